#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QImage>

#include "VeskaDock/settings/GeneralPaneRules.h"
#include "VeskaDock/store/DisplayInfo.h"
#include "ZavoRovu/model/DockConfig.h"

namespace platform {
class DesktopPictures;
class Scheduler;
class SerialQueue;
}  // namespace platform

namespace zavorovu {
struct DiagnosticsExport;
}

namespace veskadock {

class DisplayService;
class DockStore;
class MinimizeToApplicationSetting;
class PermissionService;

// What the settings window works with; the shell hands each part its real collaborator.
struct SettingsEnvironment {
    platform::Scheduler& scheduler;
    DockStore& store;
    DisplayService& displays;
    PermissionService* permissions = nullptr;
    // The desktop pictures of the map and the queue that reads them; none: gradients.
    platform::DesktopPictures* pictures = nullptr;
    platform::SerialQueue* pictureQueue = nullptr;
    // The Dock first-run setup would give that display alone; none when it gives none.
    std::function<std::optional<zavorovu::DockConfig>(const DisplayInfo&)> planDock{};
    // An item's picture for the map's miniature Docks.
    std::function<QImage(const zavorovu::DockItem&)> itemPicture{};
    // Up to two running applications' icons the miniatures show for open applications.
    std::function<std::vector<QImage>()> runningSamples{};
    // The system's reduced-motion setting.
    std::function<bool()> reduceMotion{};
    // A folder's name as the file manager shows it.
    std::function<std::string(const std::string& path)> displayName{};
    std::string homeFolder{};
    // The desktop's own name of the window-control permission.
    std::string permissionName{};
    std::string productName{};
    std::string version{};
    // The window switcher's state and the picker's choice ("option", "command" or none
    // for off); none: no switcher rows.
    std::function<GeneralPaneRules::SwitcherStatus()> switcherStatus{};
    std::function<void(const std::optional<std::string>&)> chooseSwitcher{};
    // The desktop's login item: whether it is on, and turning it on or off (nothing on
    // success, else why not); none: no row.
    std::function<bool()> loginEnabled{};
    std::function<std::optional<std::string>(bool on)> setLogin{};
    // None: no minimize row.
    MinimizeToApplicationSetting* minimizeToApplication = nullptr;
    // The shortcut recorder starts (true) or stops listening: the hot keys let go meanwhile.
    std::function<void(bool)> shortcutRecording{};
    // A diagnostics report gathered now; none: no export.
    std::function<std::shared_ptr<const zavorovu::DiagnosticsExport>()> diagnosticsReport{};
    // Whether the uninstall offers to remove the settings too; the uninstall itself,
    // told whether they go (none: not offered). None: no uninstall.
    std::function<bool()> uninstallRemovesSettings{};
    std::function<void(std::optional<bool> removeSettings)> uninstall{};
    // Quits and starts the application again; false when it could not, and it runs on.
    // None: no relaunch.
    std::function<bool()> relaunch{};
};

}  // namespace veskadock
