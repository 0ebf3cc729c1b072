#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Cancellable.h"
#include "Platform/Scheduler.h"
#include "VeskaDock/systemdock/SystemDockConflict.h"
#include "VeskaDock/systemdock/SystemDockPreferences.h"
#include "ZavoRovu/storage/StorageFiles.h"

namespace veskadock {

// Keeps the system Dock hidden while asked to, and puts the user's own settings back
// when no longer asked, at quit, and at the next launch after a crash. The values it
// replaced live in memory and in a recovery record written before anything changes.
// Main thread only.
class SystemDockService {
public:
    enum class Phase { off, updating, active, waiting, needsRetry, restoring, restoreFailed };

    // `allowed` false: every operation does nothing and nothing is ever written (the
    // Linux build, where there is no system Dock).
    SystemDockService(std::string dataFolder, zavorovu::StorageFiles files, SystemDockBackend& backend,
                      platform::Scheduler& scheduler, bool allowed, bool monitoring = true,
                      bool respectsExternalPreferences = true);
    ~SystemDockService();

    static std::string recordName() { return "native-dock-recovery.plist"; }
    std::string recordPath() const { return dataFolder_ + "/" + recordName(); }

    bool allowed() const { return allowed_; }
    bool enabled() const { return enabled_; }
    Phase phase() const { return phase_; }
    const std::string& error() const { return error_; }
    // What the user is told once, apart from errors: a damaged record that was set aside.
    const std::string& notice() const { return notice_; }
    int automaticRepairs() const { return automaticRepairs_; }
    bool foundRecoveryOnLaunch() const { return foundRecoveryOnLaunch_; }
    const std::optional<SystemDockPreferences>& original() const { return original_; }
    bool restartRunning() const { return task_.isPending(); }
    // The result of the last restart; none while one is asked for.
    const std::optional<platform::SystemDockRestartResult>& lastReload() const { return lastReload_; }
    // The monitor timer runs.
    bool monitoring() const { return timer_.isPending(); }
    // Set by whoever watches our Docks and the system Dock on one edge; not used here.
    const std::optional<SystemDockConflict>& edgeConflict() const { return edgeConflict_; }
    void setEdgeConflict(std::optional<SystemDockConflict> conflict);
    bool recordExists() const;
    // Whether "Show the macOS Dock" belongs in the status menu.
    bool offersShowSystemDock() const;

    std::function<void()> onExternalPreferencesChanged;
    std::function<void()> onChange;

    void setDesired(bool desired);
    void setEdge(std::optional<std::string> edge);
    void checkNow();
    // Starts the monitor timer where it may run; after a wake, say.
    void startMonitoring();
    // Drops the monitor timer (before sleep); `startMonitoring` brings it back.
    void stopMonitoring();
    void restore(bool keepDesired, std::optional<SystemDockPreferences> observed = std::nullopt);
    // "Show the macOS Dock", after the preference was removed through the store.
    void showSystemDock();

    void beginTermination();
    // Restores and waits for its restart at most `timeout` (0.02 to 3 s); `done` runs
    // when the restore ended or the limit was reached.
    void restoreForTermination(double timeout, std::function<void()> done);
    void shutdown();

private:
    void beginEnable();
    void applySuppression();
    void requestReload(bool restoring);
    void complete(const platform::SystemDockRestartResult& result, std::uint64_t epoch, bool restoring);
    bool acceptExternalChanges(const SystemDockPreferences& values);
    // The suppression last written over the user's values; the wanted one before that.
    const SystemDockPreferences& written() const;
    void invalidate();
    void updateRetryMonitoring();
    void stopTimer();
    void writeRecord(const SystemDockPreferences& values);
    // A record that cannot be read is set aside; a Dock left hidden by it is shown.
    void recoverFromDamagedRecord(const std::string& reason);
    void changed();

    std::string dataFolder_;
    zavorovu::StorageFiles files_;
    SystemDockBackend& backend_;
    platform::Scheduler& scheduler_;
    bool allowed_;
    bool monitoring_;
    bool respectsExternalPreferences_;

    bool enabled_ = false;
    std::string error_;
    std::string notice_;
    Phase phase_ = Phase::off;
    int automaticRepairs_ = 0;
    std::optional<double> lastMonitorCheck_;
    bool hasSuppressedAutohide_ = false;
    bool receiptNeedsUpdate_ = false;
    bool foundRecoveryOnLaunch_ = false;
    std::optional<SystemDockPreferences> original_;
    // What was written over `original`; kept in the record so a later restore merges
    // against what was really written.
    std::optional<SystemDockPreferences> override_;
    SystemDockPreferences suppression_;
    platform::ScopedCancellable task_;
    platform::ScopedCancellable timer_;
    platform::ScopedCancellable terminationLimit_;
    std::shared_ptr<std::function<void()>> terminationDone_;
    std::uint64_t generation_ = 0;
    std::optional<platform::SystemDockIdentity> acknowledged_;
    std::optional<double> settlingUntil_;
    std::optional<platform::SystemDockIdentity> beforeReload_;
    bool requiresReload_ = false;
    bool closing_ = false;
    bool terminationAttempted_ = false;
    std::optional<platform::SystemDockRestartResult> lastReload_;
    std::optional<SystemDockConflict> edgeConflict_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

std::string rawValue(SystemDockService::Phase phase);

}  // namespace veskadock
