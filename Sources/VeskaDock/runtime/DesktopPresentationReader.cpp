#include "VeskaDock/runtime/DesktopPresentationReader.h"

#include <algorithm>

#include "Platform/Coordinates.h"

namespace veskadock::NativeDesktopSnapshots {

namespace {

bool visible(const platform::WindowListEntry& entry) { return !entry.alpha || *entry.alpha > 0; }

double overlapArea(const zavorovu::Rect& a, const zavorovu::Rect& b) {
    const double w = std::min(a.maxX(), b.maxX()) - std::max(a.minX(), b.minX());
    const double h = std::min(a.maxY(), b.maxY()) - std::max(a.minY(), b.minY());
    return w > 0 && h > 0 ? w * h : 0;
}

}  // namespace

bool overview(const std::vector<platform::WindowListEntry>& list, std::int32_t dockPID) {
    if (dockPID == 0) return false;
    return std::ranges::any_of(list, [dockPID](const platform::WindowListEntry& entry) {
        return entry.ownerPid == dockPID && entry.layer == overviewLayer && visible(entry);
    });
}

std::map<std::string, std::vector<zavorovu::Rect>> presentationWindows(
    const std::vector<platform::WindowListEntry>& list, const DesktopReadContext& context,
    std::int32_t screenSaverLevel) {
    std::vector<zavorovu::Rect> candidates;
    for (const auto& entry : list) {
        if (!entry.ownerPid || !context.applicationPIDs.contains(*entry.ownerPid)) continue;
        if (!entry.layer || *entry.layer < 0 || *entry.layer > screenSaverLevel) continue;
        if (!visible(entry) || !entry.bounds) continue;
        candidates.push_back(*entry.bounds);
    }
    std::map<std::string, std::vector<zavorovu::Rect>> covered;
    if (context.screens.empty()) return covered;
    const auto flip = platform::CoordinateFlip::forPrimaryFrame(context.screens.front().frame);
    for (const DesktopScreenSnapshot& screen : context.screens) {
        const zavorovu::Rect frame = flip.windowServerRect(screen.frame);
        const double half = frame.w * frame.h / 2;
        const auto found = std::ranges::find_if(
            candidates, [&](const zavorovu::Rect& window) { return overlapArea(window, frame) >= half; });
        if (found != candidates.end()) covered[screen.id] = {*found};
    }
    return covered;
}

DesktopReadResult presentation(platform::WindowServer& server, platform::Spaces& spaces,
                               const DesktopReadContext& context) {
    DesktopReadResult result;
    const auto list = server.windowList({.onScreenOnly = true});
    static const std::vector<platform::WindowListEntry> none;
    if (list) result.overview = overview(*list, context.dockPID);
    if (const auto displays = spaces.managedDisplaySpaces())
        for (const auto& display : *displays)
            if (display.current) result.spaces[display.display] = *display.current;
    result.windows =
        presentationWindows(list ? *list : none, context, server.windowLevel(platform::WindowLevelKey::screenSaver));
    return result;
}

}  // namespace veskadock::NativeDesktopSnapshots
