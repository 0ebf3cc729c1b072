/*
 * Judges from one window list whether the system Dock's overview is open and which screens a
 * window covers. `presentation` gathers the list, the current Spaces and the screen-saver level,
 * then passes them to the pure functions above it. `presentationWindows` and `fullScreenWindows`
 * share the search in `coveringWindows` and differ in how they treat a window that does not say
 * whether it is full screen.
 */
#include "VeskaDock/runtime/DesktopPresentationReader.h"

#include <algorithm>

#include "Platform/Coordinates.h"

namespace veskadock::NativeDesktopSnapshots {

namespace {

// An entry without an alpha value counts as visible.
bool visible(const platform::WindowListEntry& entry) { return !entry.alpha || *entry.alpha > 0; }

double overlapArea(const zavorovu::Rect& a, const zavorovu::Rect& b) {
    const double w = std::min(a.maxX(), b.maxX()) - std::max(a.minX(), b.minX());
    const double h = std::min(a.maxY(), b.maxY()) - std::max(a.minY(), b.minY());
    // Both sides must be positive, because two negative ones, from rectangles apart in both
    // directions, would multiply to a positive area. Rectangles that only touch give 0.
    return w > 0 && h > 0 ? w * h : 0;
}

}  // namespace

bool overview(const std::vector<platform::WindowListEntry>& list, std::int32_t dockPID) {
    // 0 stands for no Dock process and must not be matched against window owners.
    if (dockPID == 0) return false;
    return std::ranges::any_of(list, [dockPID](const platform::WindowListEntry& entry) {
        return entry.ownerPid == dockPID && entry.layer == overviewLayer && visible(entry);
    });
}

namespace {

// For each screen, the frontmost application window from level 0 up to the screen-saver
// level that covers at least half of it.
std::map<std::string, const platform::WindowListEntry*> coveringWindows(
    const std::vector<platform::WindowListEntry>& list, const DesktopReadContext& context,
    std::int32_t screenSaverLevel) {
    // Candidates keep the list's order, on which "frontmost" depends. The pointers lead into
    // `list`, so the result must not outlive it.
    std::vector<const platform::WindowListEntry*> candidates;
    for (const auto& entry : list) {
        if (!entry.ownerPid || !context.applicationPIDs.contains(*entry.ownerPid)) continue;
        // An entry that lacks an owner, a level or bounds can't be judged and is dropped.
        if (!entry.layer || *entry.layer < 0 || *entry.layer > screenSaverLevel) continue;
        if (!visible(entry) || !entry.bounds) continue;
        candidates.push_back(&entry);
    }
    std::map<std::string, const platform::WindowListEntry*> covering;
    if (context.screens.empty()) return covering;
    // The conversion is based on the primary display, so `screens` must have it in front.
    const auto flip = platform::CoordinateFlip::forPrimaryFrame(context.screens.front().frame);
    for (const DesktopScreenSnapshot& screen : context.screens) {
        // Window bounds are in window-server space, so the screen's frame is converted before the
        // two are compared.
        const zavorovu::Rect frame = flip.windowServerRect(screen.frame);
        const double half = frame.w * frame.h / 2;
        // Takes the first candidate that is large enough, so a small window in front does not hide
        // a covering one behind it. On a 1920 by 1080 screen half is 1036800, which a 960 by 1080
        // window just reaches.
        const auto found = std::ranges::find_if(candidates, [&](const platform::WindowListEntry* window) {
            return overlapArea(*window->bounds, frame) >= half;
        });
        if (found != candidates.end()) covering[screen.id] = *found;
    }
    return covering;
}

}  // namespace

// A window that does not state its full-screen mode counts as covering here.
std::map<std::string, std::vector<zavorovu::Rect>> presentationWindows(
    const std::vector<platform::WindowListEntry>& list, const DesktopReadContext& context,
    std::int32_t screenSaverLevel) {
    std::map<std::string, std::vector<zavorovu::Rect>> covered;
    // A window that says it is not in full screen is not, however large: a maximized one
    // fills its display as well.
    for (const auto& [screen, window] : coveringWindows(list, context, screenSaverLevel))
        if (window->fullScreen != false) covered[screen] = {*window->bounds};
    return covered;
}

// Stricter than `presentationWindows`: the window has to state that it is full screen, and silence
// is not enough.
std::set<std::string> fullScreenWindows(const std::vector<platform::WindowListEntry>& list,
                                        const DesktopReadContext& context, std::int32_t screenSaverLevel) {
    std::set<std::string> full;
    for (const auto& [screen, window] : coveringWindows(list, context, screenSaverLevel))
        if (window->fullScreen == true) full.insert(screen);
    return full;
}

DesktopReadResult presentation(platform::WindowServer& server, platform::Spaces& spaces,
                               const DesktopReadContext& context) {
    DesktopReadResult result;
    const auto list = server.windowList({.onScreenOnly = true});
    static const std::vector<platform::WindowListEntry> none;
    // Left without a value when the list could not be read, which keeps that case apart from a
    // closed overview.
    if (list) result.overview = overview(*list, context.dockPID);
    if (const auto displays = spaces.managedDisplaySpaces())
        for (const auto& display : *displays)
            if (display.current) result.spaces[display.display] = *display.current;
    const std::int32_t screenSaver = server.windowLevel(platform::WindowLevelKey::screenSaver);
    // An unreadable list is treated as empty, so no screen is reported as covered. The missing
    // `overview` value is what tells the two cases apart.
    result.windows = presentationWindows(list ? *list : none, context, screenSaver);
    result.fullScreenWindows = fullScreenWindows(list ? *list : none, context, screenSaver);
    return result;
}

}  // namespace veskadock::NativeDesktopSnapshots
