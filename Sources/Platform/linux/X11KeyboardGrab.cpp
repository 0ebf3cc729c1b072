/*
 * Takes the whole keyboard for one handler and turns each raw key event into a KeyEvent with its
 * code, modifiers and typed text. The listeners live as long as the object, so each event is let
 * through only while the grab is held and if it is not older than the grab request.
 */
#include "Platform/linux/X11KeyboardGrab.h"

#include <xcb/xproto.h>

#include "Platform/KeyCodes.h"
#include "Platform/linux/XcbConnection.h"

namespace platform::x11 {

X11KeyboardGrab::X11KeyboardGrab(XcbConnection& connection) : connection_(connection) {
    presses_ = connection_.onEvent(XCB_KEY_PRESS, [this](const xcb_generic_event_t& event) { key(event, true); });
    releases_ = connection_.onEvent(XCB_KEY_RELEASE, [this](const xcb_generic_event_t& event) { key(event, false); });
}

X11KeyboardGrab::~X11KeyboardGrab() {
    presses_.cancel();
    releases_.cancel();
    release();
}

KeyboardGrabResult X11KeyboardGrab::grab(Handler handler) {
    handler_ = std::move(handler);
    const xcb_grab_keyboard_cookie_t cookie = xcb_grab_keyboard(
        connection_.raw(), 0, connection_.root(), XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    // Events carry only the low 16 bits of a sequence number, so the same bits are kept here. The
    // signed difference survives a wrap: with 65530 kept, an event numbered 4 gives 10 and passes,
    // one numbered 65520 gives -10 and is dropped.
    grabSequence_ = static_cast<std::uint16_t>(cookie.sequence);
    const auto reply = connection_.reply<xcb_grab_keyboard_reply_t>(cookie.sequence);
    if (!reply) return KeyboardGrabResult::failed;
    if (reply->status == XCB_GRAB_STATUS_ALREADY_GRABBED || reply->status == XCB_GRAB_STATUS_FROZEN) {
        handler_ = nullptr;
        return KeyboardGrabResult::alreadyGrabbed;
    }
    if (reply->status != XCB_GRAB_STATUS_SUCCESS) {
        handler_ = nullptr;
        return KeyboardGrabResult::failed;
    }
    held_ = true;
    return KeyboardGrabResult::grabbed;
}

void X11KeyboardGrab::release() {
    handler_ = nullptr;
    // Only a held grab is given back, so a repeated call sends nothing.
    if (!held_) return;
    held_ = false;
    xcb_ungrab_keyboard(connection_.raw(), XCB_CURRENT_TIME);
    connection_.flush();
}

// Asks the server for the present state instead of tracking key events, so it needs no grab;
// without a reply no modifier is reported.
ModifierFlags X11KeyboardGrab::heldModifiers() {
    const auto reply =
        connection_.reply<xcb_query_pointer_reply_t>(xcb_query_pointer(connection_.raw(), connection_.root()).sequence);
    if (!reply) return {};
    return modifierFlagsOfX11State(reply->mask);
}

void X11KeyboardGrab::key(const xcb_generic_event_t& event, bool pressed) {
    if (!held_ || !handler_) return;
    const auto& raw = reinterpret_cast<const xcb_key_press_event_t&>(event);
    // A key of before the grab (the press that opened the switcher, say) is not ours.
    if (static_cast<std::int16_t>(static_cast<std::uint16_t>(raw.sequence - grabSequence_)) < 0) return;
    // The symbol of the key's first level, as the hot keys read it; the text it types
    // through the layout, with the level and group the event's state picks.
    const auto reply = connection_.reply<xcb_get_keyboard_mapping_reply_t>(
        xcb_get_keyboard_mapping(connection_.raw(), raw.detail, 1).sequence);
    // Remains -1 for a key without a known code; the handler still gets the event, with its raw
    // keycode and state.
    std::int64_t code = -1;
    TypedText typed;
    std::uint32_t symbol = 0;
    if (reply && xcb_get_keyboard_mapping_keysyms_length(reply.get()) > 0) {
        const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(reply.get());
        const std::vector<std::uint32_t> row(symbols, symbols + xcb_get_keyboard_mapping_keysyms_length(reply.get()));
        const auto found = keyCodeOfX11KeySym(row[0]);
        if (found) code = *found;
        symbol = typedKeySym(row, raw.state);
        if (pressed) typed = typedText(symbol);
    }
    // Called through a copy, because a handler that releases the grab clears handler_ while it is
    // still running.
    const Handler handler = handler_;
    handler(KeyEvent{code, modifierFlagsOfX11State(raw.state), pressed, std::move(typed.text), typed.dead, symbol,
                     raw.detail, raw.state});
}

}  // namespace platform::x11
