/*
 * Drives SystemDockService through three scenarios on a simulated machine and reports pass or fail
 * under four fixed names. Each scenario builds its own Fixture, whose clock moves only when told
 * to, lets the service suppress the Dock, then changes autohide from outside as a user would. The
 * values left in the simulated domain, the recovery record and the service's phase are then
 * compared with what is expected. The scenarios share only the results map and one throw-away
 * folder tree, where each has a folder of its own for its record.
 */
#include "VeskaDock/systemdock/SystemDockOverrideChecks.h"

#include <fcntl.h>

#include <exception>
#include <memory>
#include <optional>

#include "Platform/ManualScheduler.h"
#include "Platform/sim/CallLog.h"
#include "Platform/sim/SimPreferences.h"
#include "VeskaDock/systemdock/SystemDockService.h"

namespace veskadock::SystemDockOverrideChecks {
namespace {

using P = DockPreference;
using Phase = SystemDockService::Phase;
using Kind = platform::SystemDockRestartResult::Kind;
using platform::PreferenceValue;

const std::vector<std::string> fourKeys{"autohide", "autohide-delay", "autohide-time-modifier", "orientation"};

// The user's Dock hides itself already, with a delay of its own.
const SystemDockPreferences start{{{"autohide", P::boolean(true)},
                                   {"autohide-delay", P::real(0.75)},
                                   {"autohide-time-modifier", P::real(0.25)},
                                   {"orientation", P::absent()}}};
// After the user switched auto-hide off while the Dock was kept hidden: that change
// stays, and the user's own delay comes back.
const SystemDockPreferences expected{{{"autohide", P::boolean(false)},
                                      {"autohide-delay", P::real(0.75)},
                                      {"autohide-time-modifier", P::real(0.25)},
                                      {"orientation", P::absent()}}};

// A simulated machine: one preference domain and a system Dock whose restarts are
// held until resolved, on a clock of its own.
struct Fixture {
    // The error handler keeps its own reference to the flag, so it can be called at any time in
    // the scheduler's life. Any error reported there fails the scenario, since each result also
    // requires the flag to be false.
    Fixture(std::string domainName, bool restartRequired, double startUptime)
        : scheduler([reported = reported](const std::string&, std::exception_ptr) { *reported = true; }, startUptime),
          name(std::move(domainName)),
          backend(domains.domain(name), process, restartRequired) {
        // An absent value is stored as nullopt, so orientation starts out as a key that is not
        // set.
        for (const auto& [key, value] : start.values) domains.setStored(name, key, value.stored());
    }

    // Synchronizes of the domain: every read and every write of the service.
    std::size_t accesses() const {
        // Counting synchronizes works because the backend makes exactly one in each preferences()
        // and one in each write() that gets past its completeness test.
        std::size_t count = 0;
        for (const auto& call : log.callsTo("Preferences", "synchronize"))
            if (call.argument == name) ++count;
        return count;
    }
    SystemDockPreferences current() const {
        // Reads the simulated store directly rather than through the backend, so looking at the
        // values does not raise the count in accesses().
        SystemDockPreferences values;
        for (const auto& key : fourKeys) values.values[key] = DockPreference::from(domains.stored(name, key));
        return values;
    }
    void setUser(const std::string& key, PreferenceValue value) { domains.setStored(name, key, value); }
    // Resolves held restarts, oldest first, until none is held.
    void drain() {
        while (process.pendingRestarts() > 0) process.resolve({Kind::cancelled, 0, {}});
    }
    // Advances the clock in steps of 1 ms until `condition` holds, for at most 1 s.
    template <class Condition>
    bool waitUntil(Condition condition) {
        // The condition is tested before the first step, so one that holds already costs no
        // virtual time.
        for (int step = 0; step < 1000 && !condition(); ++step) scheduler.advance(0.001);
        return condition();
    }

    // Members are built in this order and the later ones use the earlier: the scheduler's handler
    // needs the flag, the log the scheduler, the domains and the process the log, and the backend
    // the name, the domains and the process. Reordering them would hand out objects that are not
    // built yet.
    std::shared_ptr<bool> reported = std::make_shared<bool>(false);
    platform::ManualScheduler scheduler;
    platform::sim::CallLog log{scheduler};
    platform::sim::SimPreferenceDomains domains{log};
    platform::sim::SimSystemDockProcess process{log, platform::SystemDockIdentity{98765, 1.0}};
    std::string name;
    SystemDockBackend backend;
};

// Only the user's values are compared, not the override stored beside them. A record that cannot
// be read or parsed counts as a mismatch instead of ending the scenario.
bool recordIs(const zavorovu::StorageFiles& files, const SystemDockService& service,
              const SystemDockPreferences& values) {
    try {
        return SystemDockRecoveryRecord::read(files.read(service.recordPath())).original == values;
    } catch (const std::exception&) {
        return false;
    }
}

// Reads are throttled to one per 5 s; the user's change is then taken and kept.
void throttled(const zavorovu::StorageFiles& files, const std::string& folder, std::map<std::string, bool>& results) {
    // No restart is required here, so each suppression or restore completes inside the call that
    // starts it.
    Fixture fixture("zidiv.edadadova.r1-override", false, 100);
    SystemDockService service(folder, files, fixture.backend, fixture.scheduler, true, true, true);
    int told = 0;
    service.onExternalPreferencesChanged = [&told] { ++told; };

    service.setDesired(true);
    const bool a1 = service.enabled() && fixture.current().matches(SystemDockPreferences::suppressed());
    // This first check is not throttled, as none came before it. It reads once and sets the start
    // of the 5 s window at uptime 100.
    service.checkNow();
    const std::size_t reads = fixture.accesses();

    fixture.setUser("autohide", PreferenceValue{false});
    // At 104.99 the window has lasted 4.99 s, so the three checks must return before reading.
    // Starting the monitor again must add no read either.
    fixture.scheduler.advance(4.99);
    for (int pass = 0; pass < 3; ++pass) service.checkNow();
    service.startMonitoring();
    const bool a2 = service.enabled() && fixture.accesses() == reads;

    // At 105.01 more than 5 s have passed, so the change is seen by the timer or by the explicit
    // check, whichever comes first. Being told exactly once shows that the other did not handle it
    // again.
    fixture.scheduler.advance(0.02);
    service.checkNow();
    const bool a3 = !service.enabled() && !service.original() && !service.recordExists() &&
                    service.phase() == Phase::off && fixture.current() == expected && !service.monitoring() &&
                    service.automaticRepairs() == 0 && told == 1;

    // With the service off and its monitor stopped, another 5 s and a further check must not touch
    // the domain.
    const std::size_t later = fixture.accesses();
    fixture.scheduler.advance(5);
    service.checkNow();
    const bool a4 = fixture.accesses() == later;

    const bool clean = !*fixture.reported;
    results["nativeDockShortcutChecksAreThrottled"] = a1 && a2 && clean;
    results["nativeDockShortcutRestoresOriginalDelayAndKeepsAutohideOff"] = a3 && a4 && clean;
}

// A restore whose write fails keeps the merged values in its record; the next launch
// puts them back.
void failedRestore(const zavorovu::StorageFiles& files, const std::string& folder,
                   std::map<std::string, bool>& results) {
    Fixture fixture("zidiv.edadadova.r1-override-retry", false, 0);
    bool b1 = false;
    {
        // The inner scope ends the first service before the next one opens the same folder, which
        // stands for a new launch. Only the record carries the values across.
        SystemDockService service(folder, files, fixture.backend, fixture.scheduler, true, false, true);
        service.setDesired(true);
        fixture.setUser("autohide", PreferenceValue{false});
        // Writes fail only after the suppression has gone in, so the failure hits the restore. Its
        // record is rewritten before the domain and therefore already holds the merged values.
        fixture.domains.failWrites(fixture.name, true);
        service.checkNow();
        b1 = recordIs(files, service, expected) && !service.enabled() && service.phase() == Phase::restoreFailed &&
             (service.original() || service.recordExists());
    }
    fixture.domains.failWrites(fixture.name, false);
    // The constructor finds the record and restores at once. Since no restart is required, the
    // outcome can be tested on the next line.
    SystemDockService next(folder, files, fixture.backend, fixture.scheduler, true, false, true);
    const bool b2 =
        !next.original() && !next.recordExists() && next.phase() == Phase::off && fixture.current() == expected;
    results["nativeDockShortcutRecoveryReceiptSurvivesFailedRestoreAndRestart"] = b1 && b2 && !*fixture.reported;
}

// The user's change seen when the suppression's restart ends turns into a restore.
void changeDuringRestart(const zavorovu::StorageFiles& files, const std::string& folder,
                         std::map<std::string, bool>& results) {
    Fixture fixture("zidiv.edadadova.r1-override-pending", true, 0);
    SystemDockService service(folder, files, fixture.backend, fixture.scheduler, true, false, true);
    service.setDesired(true);
    // The suppression's restart stays pending until resolved below, which leaves room for the
    // user's change in between.
    const bool held = fixture.waitUntil([&] { return fixture.process.pendingRestarts() > 0; });

    fixture.setUser("autohide", PreferenceValue{false});
    fixture.process.resolve({Kind::finished, 0, {}});
    const bool d1 =
        fixture.waitUntil([&] { return fixture.process.pendingRestarts() > 0 && service.phase() == Phase::restoring; });

    fixture.process.resolve({Kind::finished, 0, {}});
    const bool d2 = fixture.waitUntil([&] { return service.phase() == Phase::off; });
    fixture.drain();

    // Two signalled processes are expected: one restart for the suppression and one for the
    // restore that replaces it.
    results["nativeDockShortcutDuringReloadCancelsSuppression"] =
        held && d1 && d2 && !service.enabled() && fixture.current() == expected &&
        fixture.process.signalledPids().size() == 2 && !*fixture.reported;
}

}  // namespace

std::map<std::string, bool> run(const zavorovu::StorageFiles& files, const std::string& dataDirectory) {
    // The names are entered as false beforehand, so a scenario that throws before storing its
    // result still shows up as failed.
    std::map<std::string, bool> results{{"nativeDockShortcutChecksAreThrottled", false},
                                        {"nativeDockShortcutRestoresOriginalDelayAndKeepsAutohideOff", false},
                                        {"nativeDockShortcutRecoveryReceiptSurvivesFailedRestoreAndRestart", false},
                                        {"nativeDockShortcutDuringReloadCancelsSuppression", false}};
    // Asked before any service runs, because a service creates the folders for its record and the
    // answer would then no longer tell who made the directory.
    const bool hadDataDirectory = files.statusIfAny(dataDirectory).has_value();
    const std::string folder = dataDirectory + "/NativeDockOverrideChecks-" + files.newUuidText();
    // A check that cannot even run has failed; the others still run.
    auto guarded = [&](auto check, const std::string& subfolder) {
        try {
            check(files, subfolder, results);
        } catch (const std::exception&) {}
    };
    // The other two folders lie below the first, so one removal clears them all, while no service
    // finds a record left by another scenario.
    guarded(throttled, folder);
    guarded(failedRestore, folder + "/retry");
    guarded(changeDuringRestart, folder + "/pending");
    files.removeTreeIgnoringErrors(folder);
    if (!hadDataDirectory) {
        try {
            // With AT_REMOVEDIR this acts like rmdir, which refuses a directory that is not empty.
            files.fileSystem().unlink(AT_FDCWD, dataDirectory, AT_REMOVEDIR);
        } catch (const std::exception&) {
            // Something else lives there now: it stays.
        }
    }
    return results;
}

}  // namespace veskadock::SystemDockOverrideChecks
