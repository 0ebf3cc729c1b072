#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QImage>

#include "VeskaDock/docks/TerminationRestores.h"
#include "VeskaDock/docks/WakeRecovery.h"
#include "VeskaDock/settings/GeneralPaneRules.h"
#include "VeskaDock/shell/CoachMarks.h"
#include "VeskaDock/systemdock/SystemDockMenuItem.h"
#include "ZavoRovu/diagnostics/DiagnosticLedger.h"
#include "ZavoRovu/model/AppConfig.h"
#include "ZavoRovu/rules/DockWorkArea.h"

namespace platform {
class Platform;
class Scheduler;
class SerialQueue;
}  // namespace platform

namespace veskadock {

class DisplayService;
class DockStore;
class MinimizeToApplicationSetting;
class PermissionService;
class RuntimeService;
class SpaceBridge;
class WindowActions;

// What the application delegate asks of the process it runs in.
class ShellHost {
public:
    virtual ~ShellHost() = default;
    // SIGTERM and SIGINT from now on call `terminate` on the main thread.
    virtual void installTerminationSignals(std::function<void()> terminate) = 0;
    // Ends the event loop with that status.
    virtual void exit(int status) = 0;
    // One line on standard output.
    virtual void writeLine(const std::string& line) = 0;
};

// The Dock windows as start-up, the URL commands and shutdown reach them.
class DockCoordination {
public:
    virtual ~DockCoordination() = default;

    // Builds the panels from the store's presentation configuration and the displays,
    // then runs a visibility pass.
    virtual void reconcile() = 0;
    virtual void visibilityPass() = 0;
    virtual const WakeRecovery& wakeRecovery() const = 0;
    // Asked for by Dock menus: show the settings window on the asking Dock's display.
    virtual void setOnManage(std::function<void(const std::string& display)> onManage) = 0;
    // Whether a notice beside a Dock shows now (a failed drop or new window).
    virtual bool showsNoticeBesideDock() const { return false; }
    // The window actions the Docks act on other windows through, where they do.
    virtual WindowActions* windowActions() { return nullptr; }
    // The system Dock's service and the reservation, where this desktop has them.
    virtual SystemDockTermination* systemDock() { return nullptr; }
    virtual ReservationTermination* reservation() { return nullptr; }
    // The status menu's item that gives the system Dock back, when it shows now.
    virtual std::optional<SystemDockMenuItem> systemDockMenuItem() const { return std::nullopt; }
    // Where that Dock's first visible panel shows it, for a card beside it; none when no
    // panel of it is visible.
    virtual std::optional<CoachMark::Anchor> dockFrame(const zavorovu::Uuid&) { return std::nullopt; }
    // What the shown Docks on that display that keep their edge reserve of it: their edge
    // and resting frame (screen space); the shell window keeps clear of them.
    virtual std::vector<zavorovu::EdgeReservation> shellReservations(const std::string&) const { return {}; }
    // An item's picture as its Dock draws it, for the settings window's map; null when
    // there is none (yet).
    virtual QImage itemPicture(const zavorovu::DockItem&) { return {}; }
    // Up to two running applications' pictures, which the map's miniature Docks show for
    // a group of open applications; none while there are none (yet).
    virtual std::vector<QImage> runningSamples() { return {}; }
    // The diagnostic trail's events of the last day, oldest first, for the export.
    virtual std::vector<zavorovu::DiagnosticEvent> diagnosticEvents() const { return {}; }
    // Ends every session, monitor and panel; once, at termination.
    virtual void shutdown() = 0;
    // The names of the parts and hooks it was built without, each doing nothing.
    virtual std::vector<std::string> defaults() const { return {}; }
};

// Makes the Dock windows over the services start-up has built.
class DockCoordinatorFactory {
public:
    struct Services {
        DockStore& store;
        DisplayService& displays;
        RuntimeService& runtime;
        PermissionService& permissions;
        platform::Platform& platform;
        platform::Scheduler& scheduler;
        bool backgroundTest;
        // The one queue of file operations; none where the shell has none.
        platform::SerialQueue* fileQueue = nullptr;
        // The window manager's Spaces, which Docks of one Space are pinned to; none: not pinned.
        SpaceBridge* spaces = nullptr;
    };

    virtual ~DockCoordinatorFactory() = default;
    virtual std::unique_ptr<DockCoordination> make(const Services& services) = 0;
};

// Dock windows that show nothing.
class IdleDockCoordination final : public DockCoordination {
public:
    void reconcile() override {}
    void visibilityPass() override {}
    const WakeRecovery& wakeRecovery() const override { return wake_; }
    void setOnManage(std::function<void(const std::string&)>) override {}
    void shutdown() override { wake_.shutdown(); }

private:
    WakeRecovery wake_;
};

class IdleDockCoordinatorFactory final : public DockCoordinatorFactory {
public:
    std::unique_ptr<DockCoordination> make(const Services&) override {
        return std::make_unique<IdleDockCoordination>();
    }
};

// The services of the shell whose subsystems are not built yet, as hooks: each left
// empty does nothing, and stands on the composition's list of defaults until its
// subsystem gives it. Start-up and shutdown call them in their places.
struct ShellServices {
    using CheckResults = std::map<std::string, bool>;

    // The built-in checks of a check run, by name.
    std::function<CheckResults()> runSelfChecks;
    // The activation log writes its file in the data directory's "Diagnostics" from now
    // on; at termination it writes what it still holds.
    std::function<void(const std::string& dataDirectory)> diagnosticsDirectory;
    std::function<void()> flushDiagnostics;
    // The window previews take the settings of the configuration's preferences.
    std::function<void(const std::map<std::string, std::string>& preferences)> refreshWindowPreviews;
    // The window switcher follows the configuration from now on; at termination it closes
    // and gives back every key it holds.
    // Its window commands go through the Docks' window actions; none: no switcher.
    std::function<void(DockStore&, RuntimeService&, WindowActions*)> startSwitcher;
    // Where the switcher's tip points, asked each time it is to be shown; handed over
    // before the switcher starts.
    std::function<void(std::function<std::optional<CoachMark::Anchor>()>)> switcherCoachAnchor;
    std::function<void()> stopSwitcher;
    // The site icons of link items are refreshed from now on; at termination their
    // downloads stop.
    std::function<void(DockStore&)> startSiteIconRefresh;
    std::function<void(DockStore&)> stopIconDownloads;
    // The switcher's state as its settings rows read it, and the rows' choice; both do
    // nothing before the switcher starts.
    std::function<GeneralPaneRules::SwitcherStatus()> switcherStatus;
    std::function<void(const std::optional<std::string>&)> chooseSwitcher;
    // Whether minimized windows go into their application's icon.
    MinimizeToApplicationSetting* minimizeToApplication = nullptr;
};

}  // namespace veskadock
