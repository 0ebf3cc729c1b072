#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include "Platform/Accessibility.h"

namespace platform::x11 {

// The element references of the X11 Accessibility service. The application element of a
// process is reference 0; a window element is the X window id; the buttons of a window
// carry a tag in the upper half, so that they stay apart from every window id.
enum class ElementPart : std::uint32_t {
    window = 0,
    minimizeButton = 1,
    closeButton = 2,
};

struct ElementReference {
    xcb_window_t window = 0;
    ElementPart part = ElementPart::window;

    friend bool operator==(const ElementReference&, const ElementReference&) = default;
};

std::uint64_t encodeReference(xcb_window_t window, ElementPart part = ElementPart::window);
// What a reference names; nothing for 0 (the application) and for references no window
// element has.
std::optional<ElementReference> decodeReference(std::uint64_t reference);

// The subrole of a window from its _NET_WM_WINDOW_TYPE (most preferred first, as EWMH
// lists them); types we do not know are passed over. A window without a known type is a
// dialog when it is transient for another, else a standard window, as EWMH asks.
std::string_view subroleOf(const std::vector<xcb_atom_t>& types, bool transient, const xcb_ewmh_connection_t& atoms);

// The Accessibility error of an X error code (0: success).
ax::Error errorOfX(std::uint8_t code);

}  // namespace platform::x11
