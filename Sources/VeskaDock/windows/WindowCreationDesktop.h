#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>

#include "VeskaDock/store/WindowOpeningOrigin.h"
#include "ZavoRovu/rules/Rect.h"

namespace platform {
class Displays;
class Spaces;
}  // namespace platform

namespace veskadock {

// The live side of where a request started: which display is meant, which Space it
// shows now, and whether it still shows the one it showed. Reads the displays, the
// Spaces and the pointer on every call. Main thread.
class WindowCreationDesktop final {
public:
    struct Services {
        const platform::Displays& displays;
        // None: this desktop has no Spaces, and no request has a context.
        platform::Spaces* spaces = nullptr;
        // The pointer in screen space.
        std::function<zavorovu::Point()> pointer;
        bool backgroundTest = false;
    };

    explicit WindowCreationDesktop(Services services) : services_(std::move(services)) {}

    // The identities of the connected displays.
    std::set<std::string> connected() const;
    // The display under the pointer, else the first one.
    std::optional<std::string> displayUnderPointer() const;
    // The current Space of that display (of the one under the pointer when none is named).
    std::optional<WindowCreationContext> context(const std::optional<std::string>& display) const;
    WindowOpeningOrigin capture(const std::optional<std::string>& display, bool placeOnDisplay) const;
    // Throws `originUnavailable` for an origin without context, `desktopChanged` when its
    // display shows another Space now or is gone.
    void requireCurrent(const WindowOpeningOrigin& origin) const;

    bool backgroundTest() const { return services_.backgroundTest; }

private:
    Services services_;
};

}  // namespace veskadock
