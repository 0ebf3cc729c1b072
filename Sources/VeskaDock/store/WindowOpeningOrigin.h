#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "ZavoRovu/foundation/Uuid.h"

namespace veskadock {

// The Space a display showed: the display's identity (or "Main" where the displays
// share their Spaces) and the Space's id.
struct WindowCreationContext {
    std::string display;
    std::uint64_t space = 0;

    friend bool operator==(const WindowCreationContext&, const WindowCreationContext&) = default;
};

// Where a new-window request started: the display of the Dock, the Space that display
// showed then (none when it could not be told), and whether the new window must land on
// that display.
struct WindowOpeningOrigin {
    std::optional<std::string> display;
    std::optional<WindowCreationContext> context;
    bool placeOnDisplay = false;

    // The key under which the newest request of one application from one Dock and display
    // is tracked: "<path>/<DOCK UUID or manager>/display/<display or unknown>". The context
    // and the placement flag are not part of it.
    std::string requestKey(const std::string& applicationPath, const std::optional<zavorovu::Uuid>& dock) const;

    friend bool operator==(const WindowOpeningOrigin&, const WindowOpeningOrigin&) = default;
};

// A path with its "." and ".." segments taken out and no trailing "/".
std::string standardizedPath(const std::string& path);

}  // namespace veskadock
