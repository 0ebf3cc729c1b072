#include "VeskaDock/menus/ApplicationWindowSections.h"

#include "VeskaDock/windows/NativeWindowMenuSelection.h"
#include "ZavoRovu/localization/Localization.h"

namespace veskadock::applicationWindowSections {

using zavorovu::L;

std::vector<DockMenuItem> browserProfileItems(const std::optional<BrowserProfileReadResult>& result,
                                              const OpenBrowserWindow& open) {
    const auto choose = [open](std::optional<ChromiumProfile> profile, bool privateWindow) {
        return [open, profile = std::move(profile), privateWindow] {
            if (open) open(profile, privateWindow);
        };
    };
    std::vector<DockMenuItem> profiles;
    if (result && result->available)
        for (const ChromiumProfile& profile : result->profiles)
            profiles.push_back(DockMenuItem::button(profile.menuTitle(result->profiles), choose(profile, false)));
    if (profiles.empty()) profiles.push_back(DockMenuItem::button(browserProfilePlaceholder(result), nullptr, false));

    std::vector<DockMenuItem> items;
    items.push_back(DockMenuItem::button(L("新建窗口"), choose(std::nullopt, false)));
    items.push_back(DockMenuItem::button(L("新建无痕窗口"), choose(std::nullopt, true)));
    items.push_back(DockMenuItem::menu(L("使用配置档案新建窗口"), DockMenu::make(std::move(profiles))));
    return items;
}

bool offersNewWindow(const std::optional<std::string>& bundleID) {
    return NativeWindowApplication::at(bundleID) || (bundleID && ChromiumBrowser::matching(*bundleID));
}

}  // namespace veskadock::applicationWindowSections
