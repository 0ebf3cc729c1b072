#include "VeskaDock/switcher/SwitcherInventory.h"

#include "VeskaDock/switcher/SwitcherState.h"
#include "ZavoRovu/foundation/UnicodeText.h"
#include "ZavoRovu/localization/Localization.h"

#include <algorithm>
#include <cmath>

namespace veskadock::SwitcherInventory {

namespace {

using zavorovu::Rect;

// A window reporting NaN or infinite sizes is left out before any geometry sees it.
bool isFinite(const Rect& rect) {
    return std::isfinite(rect.x) && std::isfinite(rect.y) && std::isfinite(rect.w) && std::isfinite(rect.h);
}

bool largeEnough(const Rect& rect) { return rect.w >= minimumWidth && rect.h >= minimumHeight; }

}  // namespace

bool isBuiltInOutput(std::string_view outputName) {
    for (std::string_view prefix : {"eDP", "LVDS", "DSI"}) {
        if (outputName.starts_with(prefix)) return true;
    }
    return false;
}

std::string shortName(const std::string& name, bool builtIn) {
    if (builtIn) return zavorovu::L("Built-in");
    if (zavorovu::unicode::characterCount(name) <= shortNameLength) return name;
    return zavorovu::unicode::characterPrefix(name, shortNameLength - 1) + "\u2026";
}

std::vector<SwitcherDisplay> displays(const std::vector<Screen>& screens) {
    std::vector<Screen> sorted = screens;
    std::stable_sort(sorted.begin(), sorted.end(), [](const Screen& a, const Screen& b) {
        if (a.desk.minX() != b.desk.minX()) return a.desk.minX() < b.desk.minX();
        return a.desk.minY() < b.desk.minY();
    });
    std::vector<SwitcherDisplay> result;
    result.reserve(sorted.size());
    int number = 1;
    for (const auto& screen : sorted) {
        result.push_back({screen.id,
                          number++,
                          screen.name,
                          shortName(screen.name, screen.builtIn),
                          screen.desk,
                          screen.visible,
                          {}});
    }
    return result;
}

std::vector<Row> onScreenRows(const std::vector<platform::WindowListEntry>& entries, std::int32_t excluding) {
    std::vector<Row> rows;
    for (const auto& entry : entries) {
        if (!entry.number || !entry.ownerPid || *entry.ownerPid == excluding) continue;
        if (!entry.layer || *entry.layer != 0) continue;
        if (entry.alpha && !(*entry.alpha > 0.01)) continue;
        if (!entry.bounds || !isFinite(*entry.bounds) || !largeEnough(*entry.bounds)) continue;
        std::optional<std::string> title;
        if (entry.name && !entry.name->empty()) title = entry.name;
        rows.push_back({*entry.number, *entry.ownerPid, std::move(title), *entry.bounds});
    }
    return rows;
}

std::vector<Row> hiddenRows(const std::vector<WindowInfo>& windows, const std::set<std::int32_t>& hiddenPids) {
    std::vector<Row> rows;
    for (const auto& window : windows) {
        if (window.onScreen || !hiddenPids.contains(window.pid)) continue;
        if (!isFinite(window.bounds) || !largeEnough(window.bounds)) continue;
        rows.push_back({window.id, window.pid, window.nativeTitle, window.bounds});
    }
    return rows;
}

std::vector<SwitcherDisplay> assemble(std::vector<SwitcherDisplay> displays, const std::vector<Row>& onScreen,
                                      const std::vector<Row>& hidden, const std::vector<WindowInfo>& minimized,
                                      const ApplicationTable& applications,
                                      const std::map<std::uint32_t, std::string>& titles) {
    std::set<std::uint32_t> listed;
    enum class Pass { onScreen, hidden, minimized };

    const auto add = [&](Pass pass, std::uint32_t id, std::int32_t pid, const std::optional<std::string>& ownTitle,
                         const Rect& bounds, const std::optional<ReservationProcessIdentity>& owner) {
        const auto application = applications.find(pid);
        if (application == applications.end() || !application->second.regular) return;
        // Once seen, a window is not offered again by a later pass, placed or not.
        if (!listed.insert(id).second) return;
        if (!isFinite(bounds)) return;
        const auto place = displayOverlappingMost(displays, bounds);
        if (!place) return;
        auto& display = displays[*place];

        SwitcherWindow window;
        window.id = id;
        window.pid = pid;
        window.appName = application->second.name;
        window.bounds = bounds;
        if (ownTitle) {
            window.title = *ownTitle;
        } else if (const auto cached = titles.find(id); cached != titles.end()) {
            window.title = cached->second;
        } else {
            window.title = application->second.name;
        }
        switch (pass) {
            case Pass::onScreen:
                if (bounds == display.desk) window.state = SwitcherWindowState::fullScreen;
                break;
            case Pass::hidden: window.state = SwitcherWindowState::hidden; break;
            case Pass::minimized:
                window.state = SwitcherWindowState::minimized;
                window.minimizedOwner = owner;
                break;
        }
        display.windows.push_back(std::move(window));
    };

    for (const auto& row : onScreen) add(Pass::onScreen, row.id, row.pid, row.title, row.bounds, std::nullopt);
    // A hidden window's native title counts even when empty.
    for (const auto& row : hidden) add(Pass::hidden, row.id, row.pid, row.title, row.bounds, std::nullopt);
    for (const auto& window : minimized) {
        std::optional<std::string> title;
        if (!window.title.empty()) title = window.title;
        add(Pass::minimized, window.id, window.pid, title, window.bounds, window.minimizedOwner);
    }
    return displays;
}

std::optional<std::string> pointerDisplay(const std::vector<SwitcherDisplay>& displays,
                                          const std::optional<zavorovu::Point>& pointer) {
    if (displays.empty()) return std::nullopt;
    if (pointer) {
        for (const auto& display : displays) {
            const Rect grown{display.desk.x - 1, display.desk.y - 1, display.desk.w + 2, display.desk.h + 2};
            if (pointer->x >= grown.minX() && pointer->x < grown.maxX() && pointer->y >= grown.minY() &&
                pointer->y < grown.maxY()) {
                return display.id;
            }
        }
    }
    return displays.front().id;
}

}  // namespace veskadock::SwitcherInventory
