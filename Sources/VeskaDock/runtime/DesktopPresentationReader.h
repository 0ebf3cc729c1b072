#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Platform/Spaces.h"
#include "Platform/WindowServer.h"
#include "ZavoRovu/rules/Rect.h"

namespace veskadock {

// One display to judge.
struct DesktopScreenSnapshot {
    std::string id{};
    // Screen space (origin at the bottom-left corner of the primary display, y upward).
    zavorovu::Rect frame{};

    friend bool operator==(const DesktopScreenSnapshot&, const DesktopScreenSnapshot&) = default;
};

// The input of one desktop presentation read.
struct DesktopReadContext {
    // The system Dock's process; 0 when there is none.
    std::int32_t dockPID = 0;
    // Not read; a change of it makes an earlier result outdated.
    std::optional<std::int32_t> frontPID{};
    // In the system's order, the primary display first.
    std::vector<DesktopScreenSnapshot> screens{};
    // The processes whose windows can cover a display.
    std::set<std::int32_t> applicationPIDs{};

    friend bool operator==(const DesktopReadContext&, const DesktopReadContext&) = default;
};

struct DesktopReadResult {
    // Whether the system Dock shows its overview; nothing when the window list could not be read.
    std::optional<bool> overview{};
    // The current Space of each display, by display identifier.
    std::map<std::string, platform::Space> spaces{};
    // For each covered screen, the covering window's frame in window-server space.
    std::map<std::string, std::vector<zavorovu::Rect>> windows{};
    // The covered screens whose covering window says it is full screen, whatever its frame.
    std::set<std::string> fullScreenWindows{};

    friend bool operator==(const DesktopReadResult&, const DesktopReadResult&) = default;
};

namespace NativeDesktopSnapshots {

// The level of the system Dock's overview windows.
inline constexpr std::int32_t overviewLayer = 18;

// The whole read: the on-screen window list, the current Spaces and the covered screens.
// Blocking; for the presentation reader's queue.
DesktopReadResult presentation(platform::WindowServer& server, platform::Spaces& spaces,
                               const DesktopReadContext& context);

// Whether the list holds a visible overview window of the system Dock.
bool overview(const std::vector<platform::WindowListEntry>& list, std::int32_t dockPID);

// The covered screens: for each screen, the frontmost window of an application from
// level 0 up to the screen-saver level that covers at least half of it, unless that
// window says it is not in full screen (a maximized one).
std::map<std::string, std::vector<zavorovu::Rect>> presentationWindows(
    const std::vector<platform::WindowListEntry>& list, const DesktopReadContext& context,
    std::int32_t screenSaverLevel);
// The screens whose covering window (as above) says it is full screen.
std::set<std::string> fullScreenWindows(const std::vector<platform::WindowListEntry>& list,
                                        const DesktopReadContext& context, std::int32_t screenSaverLevel);

}  // namespace NativeDesktopSnapshots

}  // namespace veskadock
