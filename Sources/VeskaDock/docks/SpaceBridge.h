#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Displays.h"
#include "Platform/Spaces.h"

namespace veskadock {

// The one place that asks the window manager about Spaces. Where the platform offers
// none, every answer is the neutral one (empty, nothing, false) and the application
// carries on without Space awareness. Holds no state of its own; `pin` on the main
// thread, the rest from any thread.
class SpaceBridge final {
public:
    // The current Space of one display.
    struct CurrentSpace {
        std::uint64_t id = 0;
        // The platform's type number; 0 is an ordinary desktop.
        std::optional<std::int32_t> type{};

        friend bool operator==(const CurrentSpace&, const CurrentSpace&) = default;
    };

    // Display identifier and its current Space, in the platform's display order.
    using OrderedPresentation = std::vector<std::pair<std::string, CurrentSpace>>;

    // In the background test mode nothing is asked of the window manager about windows.
    SpaceBridge(platform::Spaces& spaces, bool backgroundTest) : spaces_(spaces), backgroundTest_(backgroundTest) {}

    // The ids of the desktop Spaces of all displays, display by display, each once.
    std::vector<std::uint64_t> list() const;
    // The current Space of each display, by the display's identifier (its UUID text).
    std::map<std::string, CurrentSpace> currentPresentation() const;
    // Whether the window is on the current Space of the screen (any display's when no
    // screen is given or its display is not listed); nothing when that cannot be told.
    std::optional<bool> isOnCurrentSpace(std::uint32_t window, const platform::Screen* screen) const;
    // Makes one of our own windows a member of exactly that desktop Space; 0 is a window
    // that is not on screen yet.
    bool pin(std::uint32_t window, std::uint64_t space) const;

    // The current Spaces as the platform lists them: a display without a current Space is
    // left out; the type is the current Space's own, else that of the listed Space with
    // the same id; a display listed again replaces its earlier entry in place.
    static OrderedPresentation decodePresentation(const std::vector<platform::DisplaySpaces>& displays);
    static std::vector<std::uint64_t> desktopSpaces(const std::vector<platform::DisplaySpaces>& displays);

private:
    OrderedPresentation orderedPresentation() const;

    platform::Spaces& spaces_;
    bool backgroundTest_;
};

}  // namespace veskadock
