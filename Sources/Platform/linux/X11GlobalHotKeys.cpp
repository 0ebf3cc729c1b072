/*
 * Turns key combinations into passive grabs on the root window and matches arriving presses
 * against them to call the subscribed handlers. Registration goes from key code to keysym to a
 * keycode of the current mapping, then grabs that keycode with its modifiers. The map of grabs is
 * both what a press is looked up in and what is registered again when the mapping changes. The
 * keysym table and the Num Lock mask are read from the server on first need and kept until a
 * mapping event drops them.
 */
#include "Platform/linux/X11GlobalHotKeys.h"

#include <algorithm>
#include <array>

#include "Platform/KeyCodes.h"
#include "Platform/linux/XcbConnection.h"

namespace platform::x11 {

namespace {

constexpr std::uint32_t numLockKeySym = 0xff7f;
// Where XKB keymaps put Num Lock when the server does not say.
constexpr std::uint16_t defaultNumLockMask = XCB_MOD_MASK_2;

// The modifier states to add to a combination so that it fires whatever the locks are: with Num
// Lock on Mod2 (0x10) these are 0, 0x02, 0x10 and 0x12.
std::array<std::uint16_t, 4> lockVariants(std::uint16_t numLock) {
    return {0, XCB_MOD_MASK_LOCK, numLock, static_cast<std::uint16_t>(XCB_MOD_MASK_LOCK | numLock)};
}

}  // namespace

X11GlobalHotKeys::X11GlobalHotKeys(XcbConnection& connection) : connection_(connection) {
    pressEvents_ = connection_.onEvent(XCB_KEY_PRESS, [this](const xcb_generic_event_t& event) { pressed(event); });
    mappingEvents_ = connection_.onEvent(XCB_MAPPING_NOTIFY, [this](const xcb_generic_event_t& event) {
        const auto& notify = reinterpret_cast<const xcb_mapping_notify_event_t&>(event);
        // A pointer mapping concerns buttons only, so the keycodes held here stay valid.
        if (notify.request == XCB_MAPPING_POINTER) return;
        remap();
    });
}

X11GlobalHotKeys::~X11GlobalHotKeys() {
    pressEvents_.cancel();
    mappingEvents_.cancel();
    for (const auto& [id, held] : grabs_) ungrab(held);
    connection_.flush();
}

bool X11GlobalHotKeys::registerHotKey(HotKeyID id, const HotKey& key) {
    // The id's former grab goes first, so registering the same combination again does not conflict
    // with itself. A failure further down therefore leaves the id with no hot key at all.
    unregisterHotKey(id);
    const auto keySym = x11KeySym(key.keyCode);
    if (!keySym) return false;
    Grab wanted{key, 0, static_cast<std::uint16_t>(x11State(key.modifiers))};
    const auto code = keycode(*keySym);
    if (!code) return false;
    wanted.keycode = *code;
    // The server lets one client grab the same combination twice; two ids may not.
    for (const auto& [other, held] : grabs_)
        if (held.keycode == wanted.keycode && held.state == wanted.state) return false;
    if (!grab(wanted)) return false;
    grabs_[id] = wanted;
    return true;
}

void X11GlobalHotKeys::unregisterHotKey(HotKeyID id) {
    const auto found = grabs_.find(id);
    if (found == grabs_.end()) return;
    ungrab(found->second);
    grabs_.erase(found);
    connection_.flush();
}

Cancellable X11GlobalHotKeys::onPressed(std::function<void(HotKeyID id)> handler) {
    return handlers_.add(std::move(handler));
}

bool X11GlobalHotKeys::grab(const Grab& held) {
    // All four requests are sent before the first is checked, so their answers need not be waited
    // for one by one.
    std::vector<xcb_void_cookie_t> cookies;
    for (const std::uint16_t variant : lockVariants(numLockMask()))
        cookies.push_back(xcb_grab_key_checked(connection_.raw(), 0, connection_.root(),
                                               static_cast<std::uint16_t>(held.state | variant), held.keycode,
                                               XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    bool taken = true;
    // The check stands left of the && so that it runs for every cookie; the other way round, the
    // first refusal would leave the later results uncollected.
    for (const xcb_void_cookie_t cookie : cookies) taken = connection_.check(cookie) && taken;
    if (!taken) {
        // Ungrabbing what another client holds does nothing to its grab.
        ungrab(held);
        connection_.flush();
    }
    return taken;
}

void X11GlobalHotKeys::ungrab(const Grab& held) {
    for (const std::uint16_t variant : lockVariants(numLockMask()))
        xcb_ungrab_key(connection_.raw(), held.keycode, connection_.root(),
                       static_cast<std::uint16_t>(held.state | variant));
}

std::optional<std::uint8_t> X11GlobalHotKeys::keycode(std::uint32_t keySym) {
    if (!keySyms_) {
        const xcb_setup_t* setup = xcb_get_setup(connection_.raw());
        const std::uint8_t minimum = setup->min_keycode;
        const std::uint8_t count = static_cast<std::uint8_t>(setup->max_keycode - minimum + 1);
        const auto reply = connection_.reply<xcb_get_keyboard_mapping_reply_t>(
            xcb_get_keyboard_mapping(connection_.raw(), minimum, count).sequence);
        // The table stays unset, so the next lookup asks the server again.
        if (!reply) return std::nullopt;
        const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(reply.get());
        const int perKeycode = reply->keysyms_per_keycode;
        const int length = xcb_get_keyboard_mapping_keysyms_length(reply.get());
        std::vector<std::vector<std::uint32_t>> table;
        // Cuts the flat list into one row for each keycode: 248 keycodes of 7 symbols give 1736
        // symbols and 248 rows. Without the test for zero symbols the loop would never advance.
        for (int start = 0; perKeycode > 0 && start + perKeycode <= length; start += perKeycode)
            table.emplace_back(symbols + start, symbols + start + perKeycode);
        keySyms_ = std::move(table);
        minimumKeycode_ = minimum;
    }
    // The key whose first symbol it is wins over one that types it in another level.
    for (std::size_t column = 0;; ++column) {
        // Stays false once the column lies beyond every row, which ends the search; an empty table
        // ends it at once.
        bool any = false;
        for (std::size_t index = 0; index < keySyms_->size(); ++index) {
            const auto& symbols = (*keySyms_)[index];
            if (column >= symbols.size()) continue;
            any = true;
            if (symbols[column] == keySym) return static_cast<std::uint8_t>(minimumKeycode_ + index);
        }
        if (!any) return std::nullopt;
    }
}

std::uint16_t X11GlobalHotKeys::numLockMask() {
    if (numLockMask_) return *numLockMask_;
    const auto numLock = keycode(numLockKeySym);
    const auto reply =
        connection_.reply<xcb_get_modifier_mapping_reply_t>(xcb_get_modifier_mapping(connection_.raw()).sequence);
    // Stands when the server does not answer, or when no modifier carries the Num Lock key.
    std::uint16_t mask = defaultNumLockMask;
    if (reply && numLock) {
        const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(reply.get());
        const int perModifier = reply->keycodes_per_modifier;
        // The reply lists the keycodes of Shift, Lock, Control and Mod1 to Mod5 in turn, so a
        // match in row 4 gives 1 << 4, the Mod2 bit.
        for (int modifier = 0; modifier < 8; ++modifier)
            for (int index = 0; index < perModifier; ++index)
                if (codes[modifier * perModifier + index] == *numLock)
                    mask = static_cast<std::uint16_t>(1u << modifier);
    }
    // A default used for want of an answer is not kept, so a later call asks again.
    if (reply) numLockMask_ = mask;
    return mask;
}

void X11GlobalHotKeys::pressed(const xcb_generic_event_t& event) {
    const auto& press = reinterpret_cast<const xcb_key_press_event_t&>(event);
    if (press.event != connection_.root()) return;
    const std::uint32_t state = press.state & x11ModelStateMask();
    for (const auto& [id, held] : grabs_) {
        if (held.keycode != press.detail || held.state != state) continue;
        // Copied, since a handler may unregister this hot key and so destroy the map entry that id
        // refers to. The return after the handlers keeps the loop from walking on through a
        // changed map.
        const HotKeyID pressedID = id;
        handlers_.forEach([&](const auto& handler) {
            handler(pressedID);
            return true;
        });
        return;
    }
}

void X11GlobalHotKeys::remap() {
    // Must come before the resets: the server knows these grabs by the old keycodes and the old
    // Num Lock mask.
    for (const auto& [id, held] : grabs_) ungrab(held);
    keySyms_.reset();
    numLockMask_.reset();
    // Emptied first, so that new keycodes are not compared with outdated ones. Ids come back in
    // ascending order: if two now meet on one combination, the lower keeps it.
    std::map<HotKeyID, Grab> previous = std::exchange(grabs_, {});
    // A key the new layout lacks, or one another client took meanwhile, is lost.
    for (const auto& [id, held] : previous) registerHotKey(id, held.key);
}

}  // namespace platform::x11
