#pragma once

#include <functional>
#include <memory>

#include "VeskaDock/bar/DockBarContent.h"
#include "VeskaDock/menus/DockBubbleMenu.h"
#include "VeskaDock/menus/DockContextMenuAnchor.h"

namespace platform {
class Appearance;
class Displays;
}  // namespace platform

namespace veskadock {

class MinimizeEffectSetting;

// The menus of the bars of the application: the background's and the grip's anchors, over
// the one set of bubble menus. Main thread.
class BarMenus final {
public:
    struct Services {
        DockStore& store;
        DisplayService& displays;
        // "Dock Settings…": the settings window, read when chosen, on the display of the Dock that asks.
        std::function<void(const std::string& display)> manage;
        // The window manager's minimize effect, for "Minimize using"; none: not offered.
        std::shared_ptr<MinimizeEffectSetting> minimizeEffect{};
    };

    BarMenus(BubbleMenus& menus, Services services) : menus_(menus), services_(std::move(services)) {}

    // The anchor of one of a bar's menus.
    std::unique_ptr<DockMenuAnchor> anchor(DockBarContent& bar, BarMenu menu);
    // The grip's menu on a grip other than the bar's own, pointing at the frame `icon` gives.
    std::unique_ptr<DockMenuAnchor> anchor(DockBarContent& bar, BarMenu menu,
                                           std::function<std::optional<zavorovu::Rect>()> icon);

    // The usable area of the display that holds a point (the first display when none does).
    zavorovu::Rect usableArea(zavorovu::Point point) const;
    const DisplayService& displays() const { return services_.displays; }
    const std::shared_ptr<MinimizeEffectSetting>& minimizeEffect() const { return services_.minimizeEffect; }

    // The bubble menus drawn on the desktop: each level a panel of its own.
    static std::function<std::unique_ptr<BubbleMenuSurface>(DockBubbleMenu&, BubbleMenuLevel&)> desktopSurfaces(
        platform::Appearance& appearance, platform::Scheduler& scheduler, const platform::Displays& displays);

private:
    BubbleMenus& menus_;
    Services services_;
};

}  // namespace veskadock
