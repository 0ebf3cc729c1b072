#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Displays.h"
#include "VeskaDock/activation/WindowActionsContext.h"
#include "ZavoRovu/rules/Rect.h"

namespace veskadock {

// A rectangle window placement can use: every field finite, width and height above 0.
bool usableRect(const zavorovu::Rect& rect);

// One screen of the moment, in screen space: its identity, its frame and the area
// windows may use on it.
struct WindowScreenRecord {
    std::string id;
    zavorovu::Rect frame;
    zavorovu::Rect visible;

    friend bool operator==(const WindowScreenRecord&, const WindowScreenRecord&) = default;
};

// The usable area of one display (screen space) with the top of the primary display,
// which converts it to window-server space.
struct WindowScreenGeometry {
    zavorovu::Rect visible;
    double desktopTop = 0;

    friend bool operator==(const WindowScreenGeometry&, const WindowScreenGeometry&) = default;
};

// "WindowScreenGeometry(visible: {{x, y}, {w, h}}, desktopTop: 1080)", for the log.
std::string describe(const WindowScreenGeometry& geometry);

// The screens of one moment, the primary display first. A plain value, never kept
// beyond one operation.
struct WindowScreenTopology {
    std::vector<WindowScreenRecord> screens;

    // The identity of the screen holding most of a window-server rectangle; on a tie the
    // earlier screen. None when it touches no screen.
    std::optional<std::string> display(const zavorovu::Rect& containingWindowServerRect) const;

    // The usable area of the one screen of that identity, when its geometry is sound (the
    // usable area inside the frame within 2 points); each refusal is logged.
    std::optional<WindowScreenGeometry> resolve(const std::optional<std::string>& id, const PlacementLog& log) const;

    friend bool operator==(const WindowScreenTopology&, const WindowScreenTopology&) = default;
};

// Reads the topology afresh on every call: no caching and no file access, since the
// placement checks it before and after every frame read and before every write.
class WindowScreens {
public:
    // The identity of a screen; none for one not identified yet.
    using Identity = std::function<std::optional<std::string>(const platform::Screen& screen)>;
    // The area of a screen that windows may use (its visible frame corrected for what the
    // desktop keeps).
    using Usable = std::function<zavorovu::Rect(const platform::Screen& screen)>;

    WindowScreens(const platform::Displays& displays, Identity identity, Usable usable, PlacementLog log,
                  bool backgroundTest);

    // None in the background test mode (silently), without a primary identity, or while
    // any screen has no identity.
    std::optional<WindowScreenTopology> snapshot() const;

private:
    const platform::Displays& displays_;
    Identity identity_;
    Usable usable_;
    PlacementLog log_;
    bool backgroundTest_;
};

}  // namespace veskadock
