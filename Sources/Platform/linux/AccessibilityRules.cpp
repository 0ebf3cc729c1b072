/*
 * Translates between X11 terms and accessibility ones: element references packed into one number
 * and unpacked again, window types to subroles, and X error codes to accessibility errors. The
 * functions keep no state.
 */
#include "Platform/linux/AccessibilityRules.h"

namespace platform::x11 {

namespace {

constexpr std::uint64_t partShift = 32;
constexpr std::uint64_t windowMask = 0xFFFFFFFFull;

}  // namespace

std::uint64_t encodeReference(xcb_window_t window, ElementPart part) {
    // The part fills the high 32 bits and the window the low ones: part 2 of window 0x500001 gives
    // 0x200500001. The part is widened first, since a shift by 32 needs a 64-bit value.
    return (static_cast<std::uint64_t>(part) << partShift) | window;
}

std::optional<ElementReference> decodeReference(std::uint64_t reference) {
    const auto window = static_cast<xcb_window_t>(reference & windowMask);
    if (window == 0) return std::nullopt;
    // The high half may hold any number, so only the parts listed here are accepted.
    switch (const auto part = static_cast<ElementPart>(reference >> partShift)) {
        case ElementPart::window:
        case ElementPart::minimizeButton:
        case ElementPart::closeButton: return ElementReference{window, part};
    }
    return std::nullopt;
}

std::string_view subroleOf(const std::vector<xcb_atom_t>& types, bool transient, const xcb_ewmh_connection_t& atoms) {
    // A window lists its types in order of preference, so the first one known here decides;
    // unknown ones are passed over.
    for (const xcb_atom_t type : types) {
        if (type == XCB_ATOM_NONE) continue;
        if (type == atoms._NET_WM_WINDOW_TYPE_NORMAL) return ax::subrole::standardWindow;
        if (type == atoms._NET_WM_WINDOW_TYPE_DIALOG) return ax::subrole::dialog;
        if (type == atoms._NET_WM_WINDOW_TYPE_UTILITY || type == atoms._NET_WM_WINDOW_TYPE_TOOLBAR ||
            type == atoms._NET_WM_WINDOW_TYPE_MENU)
            return ax::subrole::floatingWindow;
        if (type == atoms._NET_WM_WINDOW_TYPE_DESKTOP || type == atoms._NET_WM_WINDOW_TYPE_DOCK ||
            type == atoms._NET_WM_WINDOW_TYPE_SPLASH || type == atoms._NET_WM_WINDOW_TYPE_DROPDOWN_MENU ||
            type == atoms._NET_WM_WINDOW_TYPE_POPUP_MENU || type == atoms._NET_WM_WINDOW_TYPE_TOOLTIP ||
            type == atoms._NET_WM_WINDOW_TYPE_NOTIFICATION || type == atoms._NET_WM_WINDOW_TYPE_COMBO ||
            type == atoms._NET_WM_WINDOW_TYPE_DND)
            return "AXUnknown";
    }
    // Reached with an empty list or no known type: being transient for another window then marks a
    // dialog.
    return transient ? ax::subrole::dialog : ax::subrole::standardWindow;
}

ax::Error errorOfX(std::uint8_t code) {
    switch (code) {
        case 0: return ax::Error::success;
        // A window that is gone answers BadWindow, or BadDrawable to a geometry request.
        case XCB_WINDOW:
        case XCB_DRAWABLE: return ax::Error::invalidUIElement;
        default: return ax::Error::failure;
    }
}

}  // namespace platform::x11
