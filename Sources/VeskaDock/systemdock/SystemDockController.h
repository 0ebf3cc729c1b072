#pragma once

#include <memory>
#include <optional>
#include <string>

#include <QObject>

#include "Platform/PreferenceDomain.h"
#include "Platform/Scheduler.h"
#include "VeskaDock/docks/DockCoordinatorParts.h"
#include "VeskaDock/docks/TerminationRestores.h"
#include "VeskaDock/drops/DockTrashWatch.h"
#include "VeskaDock/systemdock/SystemDockMenuItem.h"
#include "VeskaDock/systemdock/SystemDockService.h"
#include "ZavoRovu/storage/StorageFiles.h"

namespace veskadock {

class DisplayService;
class DockStore;

// The system Dock's service as the Dock coordinator, the exit gate and the status menu
// reach it. On a desktop without a system Dock (no domain, no process) it is built as
// not allowed: nothing is ever written and nothing is offered. Main thread only.
class SystemDockController final : public SystemDockControl, public SystemDockTermination {
public:
    static constexpr const char* systemDockDomain = "com.apple.dock";

    struct Environment {
        DockStore& store;
        platform::Scheduler& scheduler;
        // The data directory's files, for the recovery record.
        zavorovu::StorageFiles files;
        // The system Dock's preferences and process; none where there is no system Dock.
        platform::PreferenceDomain* domain = nullptr;
        platform::SystemDockProcess* process = nullptr;
        // A change of the display list re-checks the system Dock, as does the application
        // becoming active; none: displays are not followed.
        DisplayService* displays = nullptr;
        bool backgroundTest = false;
        // The home Trash, whose content the Trash items show, and what tells of its
        // changes; without them (and in a background test) the Trash shows empty.
        std::string trashFolder;
        std::shared_ptr<FolderChanges> trashChanges;
        // The other volumes' Trashes, which count as well; none: the home Trash alone.
        DockTrashWatch::VolumeTrashes volumeTrashes = {};
    };

    explicit SystemDockController(Environment environment);
    ~SystemDockController() override;

    SystemDockService& service() { return *service_; }
    const SystemDockService& service() const { return *service_; }

    // The status menu's "Show the macOS Dock": none while the system Dock is neither
    // kept hidden nor has saved values or a record to put back.
    std::optional<SystemDockMenuItem> statusMenuItem() const;
    // What the item does: the setting goes through the store, then the saved values
    // are put back.
    void restoreSystemDock();

    // SystemDockControl
    bool foundRecoveryOnLaunch() const override { return service_->foundRecoveryOnLaunch(); }
    void setEdge(const std::optional<std::string>& edge) override { service_->setEdge(edge); }
    void setDesired(bool hidden) override { service_->setDesired(hidden); }
    void checkNow() override { service_->checkNow(); }
    void startMonitoring() override { service_->startMonitoring(); }
    void stopMonitoring() override { service_->stopMonitoring(); }
    void shutdown() override { service_->shutdown(); }
    void watchTrashArtwork(bool full) override;

    // SystemDockTermination
    bool holdsOriginal() const override { return service_->original().has_value(); }
    bool hasRecoveryRecord() const override { return service_->allowed() && service_->recordExists(); }
    bool isRestoring() const override { return service_->restartRunning(); }
    void beginTermination() override { service_->beginTermination(); }
    platform::Task<void> restoreForTermination(double timeout) override;

private:
    struct Absent;

    DockStore& store_;
    platform::Scheduler& scheduler_;
    std::unique_ptr<Absent> absent_;
    std::unique_ptr<SystemDockBackend> backend_;
    std::unique_ptr<SystemDockService> service_;
    std::shared_ptr<FolderChanges> trashChanges_;
    std::unique_ptr<DockTrashWatch> trash_;
    QObject context_;
    std::shared_ptr<SystemDockController*> self_ = std::make_shared<SystemDockController*>(this);
};

}  // namespace veskadock
