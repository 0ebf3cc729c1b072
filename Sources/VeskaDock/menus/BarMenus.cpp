/*
 * Gathers what a bar's context menus need to know about their surroundings and hands it to an
 * anchor. The anchor gets callbacks instead of values, so the Dock's settings, frames and edge are
 * read when a menu asks for them. The kind of menu decides the background flag, the icon frame and
 * the content. The store, the bar and this object are held by pointer or reference and must
 * outlive the anchor.
 */
#include "VeskaDock/menus/BarMenus.h"

#include "VeskaDock/bar/DockBarView.h"
#include "VeskaDock/docks/DisplayService.h"
#include "VeskaDock/menus/DockMenuContent.h"
#include "VeskaDock/menus/QtBubbleMenuPanel.h"
#include "VeskaDock/store/DockLookup.h"
#include "VeskaDock/store/DockStore.h"

namespace veskadock {

using zavorovu::Point;
using zavorovu::Rect;

// Frames are half-open: with displays spanning 0 to 100 and 100 to 200, x = 100 belongs to the
// second. A point outside them falls back to the first display, and an empty list gives a default
// Rect.
Rect BarMenus::usableArea(Point point) const {
    const auto& displays = services_.displays.displays();
    for (const DisplayInfo& display : displays) {
        const Rect& f = display.frame;
        if (point.x >= f.minX() && point.x < f.maxX() && point.y >= f.minY() && point.y < f.maxY())
            return display.visibleFrame;
    }
    return displays.empty() ? Rect{} : displays.front().visibleFrame;
}

std::unique_ptr<DockMenuAnchor> BarMenus::anchor(DockBarContent& bar, BarMenu menu) {
    return anchor(bar, menu, nullptr);
}

std::unique_ptr<DockMenuAnchor> BarMenus::anchor(DockBarContent& bar, BarMenu menu,
                                                 std::function<std::optional<Rect>()> icon) {
    DockStore* store = &services_.store;
    DockContextMenuAnchor::Source source;
    source.owner = &bar.panelState();
    const zavorovu::Uuid dockID = bar.dockID();
    // The Dock is looked up by its ID at each call, since a pointer into the configuration could
    // go stale when the store changes.
    source.config = [store, dockID]() -> std::optional<zavorovu::DockConfig> {
        const auto* dock = findDock(store->config(), dockID);
        return dock ? std::optional(*dock) : std::nullopt;
    };
    source.background = menu == BarMenu::background;
    source.plate = [&bar] { return bar.view().plateScreenFrame(); };
    source.edge = [&bar] { return bar.view().edge(); };
    source.usableArea = [this](Point point) { return usableArea(point); };
    // Whatever changes in the store (the Dock, an edit session, the copied settings) may
    // change what the open menu shows.
    source.watch = [store](std::function<void()> changed) -> std::function<void()> {
        // The store is also the context object, so Qt drops the connection if the store goes
        // first.
        const QMetaObject::Connection connection =
            QObject::connect(store, &DockStore::objectWillChange, store, std::move(changed));
        return [connection] { QObject::disconnect(connection); };
    };
    const auto inputs = [store, dockID, &bar, effect = services_.minimizeEffect](std::function<void()> manage) {
        const auto* dock = findDock(store->config(), dockID);
        return dockMenuContent::Inputs{*store, store->uuids(), dock ? *dock : zavorovu::DockConfig(), bar.displayID(),
                                       std::move(manage), effect};
    };
    if (menu == BarMenu::background) {
        source.content = [store, dockID, inputs, manage = services_.manage, &bar]() -> DockMenuPtr {
            if (!findDock(store->config(), dockID)) return nullptr;
            // The display is read while the menu is being built and kept by value, so the chosen
            // item does not go back to the bar.
            return dockMenuContent::backgroundMenu(inputs([manage, display = bar.displayID()] {
                if (manage) manage(display);
            }));
        };
    } else {
        if (icon)
            source.icon = std::move(icon);
        else
            source.icon = [&bar] { return bar.view().gripScreenFrame(); };
        source.content = [store, dockID, inputs, manage = services_.manage, &bar]() -> DockMenuPtr {
            if (!findDock(store->config(), dockID)) return nullptr;
            return dockMenuContent::operationsMenu(inputs([store, dockID, manage, display = bar.displayID()] {
                // Selection comes first, so code run by `manage` already finds this Dock selected.
                store->setSelectedID(dockID);
                if (manage) manage(display);
            }));
        };
    }
    return std::make_unique<DockContextMenuAnchor>(menus_, std::move(source));
}

std::function<std::unique_ptr<BubbleMenuSurface>(DockBubbleMenu&, BubbleMenuLevel&)> BarMenus::desktopSurfaces(
    platform::Appearance& appearance, platform::Scheduler& scheduler, const platform::Displays& displays) {
    return [&appearance, &scheduler, &displays](DockBubbleMenu& menu, BubbleMenuLevel& level) {
        return std::make_unique<QtBubbleMenuPanel>(menu, level, appearance, scheduler, displays);
    };
}

}  // namespace veskadock
