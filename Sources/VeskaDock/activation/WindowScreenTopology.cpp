/*
 * Captures the screens as a plain value and answers from it which screen holds a rectangle and
 * which usable area belongs to an identity. WindowScreens::snapshot builds the value in the order
 * of the display list, or returns nothing if an identity is lacking. display and resolve then work
 * on that value without asking the system again. Both take the top of the first screen as the
 * origin for flipping y, so the order of the records must be kept.
 */
#include "VeskaDock/activation/WindowScreenTopology.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "VeskaDock/activation/PlacementText.h"
#include "VeskaDock/activation/WindowActionsContext.h"

namespace veskadock {

namespace text = placementText;

bool usableRect(const zavorovu::Rect& rect) {
    // The finite test is needed besides the size test, because an infinite width would pass as
    // above 0.
    return std::isfinite(rect.x) && std::isfinite(rect.y) && std::isfinite(rect.w) && std::isfinite(rect.h) &&
           rect.w > 0 && rect.h > 0;
}

std::string describe(const WindowScreenGeometry& geometry) {
    return "WindowScreenGeometry(visible: " + text::rect(geometry.visible) +
           ", desktopTop: " + text::number(geometry.desktopTop) + ")";
}

std::optional<std::string> WindowScreenTopology::display(const zavorovu::Rect& quartz) const {
    if (screens.empty()) return std::nullopt;
    const double desktopTop = screens.front().frame.maxY();
    // Turns the window-server rectangle into screen space, where the records are: with desktopTop
    // 1080, y 25 and height 1055 become y 0.
    const zavorovu::Rect rect{quartz.x, desktopTop - quartz.maxY(), quartz.w, quartz.h};
    const WindowScreenRecord* best = nullptr;
    double bestArea = 0;
    for (const WindowScreenRecord& record : screens) {
        const double width = std::min(rect.maxX(), record.frame.maxX()) - std::max(rect.minX(), record.frame.minX());
        const double height = std::min(rect.maxY(), record.frame.maxY()) - std::max(rect.minY(), record.frame.minY());
        // NaN compares false, so an unreadable rectangle touches nothing.
        if (!(width > 0 && height > 0)) continue;
        // The strict comparison leaves the earlier screen in place on equal areas.
        if (const double area = width * height; area > bestArea) {
            bestArea = area;
            best = &record;
        }
    }
    if (!best) return std::nullopt;
    return best->id;
}

std::optional<WindowScreenGeometry> WindowScreenTopology::resolve(const std::optional<std::string>& id,
                                                                  const PlacementLog& log) const {
    if (!id || id->empty()) {
        log.note([] { return std::string("screen target missing identifier"); });
        return std::nullopt;
    }
    // The first screen must be usable even when another one is the target, since desktopTop comes
    // from it.
    if (screens.empty() || !usableRect(screens.front().frame)) {
        log.note([&] { return "screen coordinate origin unavailable screenCount=" + std::to_string(screens.size()); });
        return std::nullopt;
    }
    // Runs through all screens instead of stopping at the first match: two screens with the same
    // identity give a count of 2 and are refused, as the target would be ambiguous.
    const WindowScreenRecord* match = nullptr;
    std::size_t count = 0;
    for (const WindowScreenRecord& record : screens)
        if (record.id == *id) {
            match = &record;
            ++count;
        }
    if (count != 1) {
        log.note([&] { return "screen target matchCount=" + std::to_string(count); });
        return std::nullopt;
    }
    const zavorovu::Rect& frame = match->frame;
    const zavorovu::Rect& visible = match->visible;
    constexpr double tolerance = 2;
    // Each edge may stick out by up to 2 points: with a frame ending at 1080, a usable area ending
    // at 1082 passes and one ending at 1083 does not.
    const bool inside = visible.minX() >= frame.minX() - tolerance && visible.minY() >= frame.minY() - tolerance &&
                        visible.maxX() <= frame.maxX() + tolerance && visible.maxY() <= frame.maxY() + tolerance;
    if (!usableRect(frame) || !usableRect(visible) || !inside) {
        log.note([&] {
            return "screen target invalid geometry frame=" + text::rect(frame) + " visible=" + text::rect(visible);
        });
        return std::nullopt;
    }
    // The top is that of the first screen, not of the matched one, because window-server y is
    // measured from there for every display.
    return WindowScreenGeometry{visible, screens.front().frame.maxY()};
}

WindowScreens::WindowScreens(const platform::Displays& displays, Identity identity, Usable usable, PlacementLog log,
                             bool backgroundTest)
    : displays_(displays),
      identity_(std::move(identity)),
      usable_(std::move(usable)),
      log_(std::move(log)),
      backgroundTest_(backgroundTest) {}

// Gives all screens or none. A partial list could put the wrong screen first, and with it the
// wrong origin, or hide a duplicate identity from resolve.
std::optional<WindowScreenTopology> WindowScreens::snapshot() const {
    if (backgroundTest_) return std::nullopt;
    const std::vector<platform::Screen> screens = displays_.screens();
    // The first screen is checked ahead of the loop so that a missing primary identity gets its
    // own log entry, with the screen count.
    if (screens.empty() || !identity_(screens.front())) {
        log_.note(
            [&] { return "screen inventory missing primary identity screenCount=" + std::to_string(screens.size()); });
        return std::nullopt;
    }
    WindowScreenTopology topology;
    for (const platform::Screen& screen : screens) {
        auto id = identity_(screen);
        if (!id) {
            log_.note([] { return std::string("screen inventory contains an unidentified screen"); });
            return std::nullopt;
        }
        topology.screens.push_back({std::move(*id), screen.frame, usable_(screen)});
    }
    return topology;
}

}  // namespace veskadock
