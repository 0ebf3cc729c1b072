/*
 * Builds a complete coordinator for tests, with simulated surroundings and parts that write what
 * they are told into one shared log. A test sets the fixture's hooks and scripted values, then
 * calls start, which writes the config, creates the store and the services on it, and ends in
 * construct, where the coordinator receives them by reference. From then on the test drives
 * virtual time and reads the log, the window log and the entries. Hooks are read once, in
 * construct, so they must be set before it; scripted parts are shared with the coordinator and can
 * be changed at any time.
 */
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../store/DockStoreTestSupport.h"
#include "Platform/Platform.h"
#include "Platform/SerialQueue.h"
#include "Platform/sim/Desktop.h"
#include "VeskaDock/docks/DisplayService.h"
#include "VeskaDock/docks/DockCoordinator.h"
#include "VeskaDock/docks/PermissionService.h"
#include "VeskaDock/docks/RecordingPanelWindow.h"
#include "VeskaDock/runtime/RuntimeService.h"
#include "VeskaDock/store/DockEditState.h"

namespace veskadock::test {

// Every call a part of the coordinator receives, in one log.
struct CallLog {
    // Open to the tests, which clear it before the act they want to observe.
    std::vector<std::string> calls;
    void add(std::string call) { calls.push_back(std::move(call)); }
    // Matches whole entries: with "edge left" in the log, counting "edge" gives 0. Use the prefix
    // filter below for such families of calls.
    std::size_t count(const std::string& call) const {
        return static_cast<std::size_t>(std::count(calls.begin(), calls.end(), call));
    }
};

// The calls that start with `prefix`, in order.
inline std::vector<std::string> only(const std::vector<std::string>& calls, const std::string& prefix) {
    std::vector<std::string> result;
    for (const std::string& call : calls)
        if (call.starts_with(prefix)) result.push_back(call);
    return result;
}

// Records what the coordinator asks of the system dock and scripts one answer, whether a launch
// finds leftovers to recover from.
class LoggingSystemDock final : public SystemDockControl {
public:
    explicit LoggingSystemDock(CallLog& log) : log_(log) {}
    bool recovery = false;
    bool foundRecoveryOnLaunch() const override { return recovery; }
    // No edge is logged as "edge none", which keeps it apart from a call that was never made.
    void setEdge(const std::optional<std::string>& edge) override { log_.add("edge " + edge.value_or("none")); }
    void setDesired(bool hidden) override { log_.add(hidden ? "desired true" : "desired false"); }
    void stopConflictMonitor() override { log_.add("conflict stop"); }
    void shutdown() override { log_.add("system dock shutdown"); }
    void stopMonitoring() override { log_.add("system dock stop monitoring"); }
    void checkNow() override { log_.add("system dock check"); }
    void startMonitoring() override { log_.add("system dock start monitoring"); }

private:
    // Held by reference, here and in the other parts, so the log must outlive them.
    CallLog& log_;
};

// A presentation monitor under the test's control. Changing its values announces nothing: a test
// either calls onChange itself or asks the coordinator directly.
class ScriptedPresentation final : public DesktopPresentationSource {
public:
    explicit ScriptedPresentation(CallLog& log) : log_(log) {}
    zavorovu::DesktopPresentation current;
    // False plays a monitor that has no reading yet, whatever the current value holds.
    bool snapshot = true;
    zavorovu::DesktopPresentation state() const override { return current; }
    bool hasSnapshot() const override { return snapshot; }
    void shutdown() override { log_.add("presentation shutdown"); }
    void setSleeping(bool sleeping) override { log_.add(sleeping ? "presentation asleep" : "presentation awake"); }
    void refresh(bool invalidating) override {
        // The shorter text is a prefix of the longer one: a prefix filter finds both kinds of
        // refresh, an exact count tells them apart.
        log_.add(invalidating ? "presentation refresh invalidating" : "presentation refresh");
    }

private:
    CallLog& log_;
};

class ScriptedOverlap final : public WindowOverlapWatch {
public:
    explicit ScriptedOverlap(CallLog& log) : log_(log) {}
    // Holds entry keys, made of Dock and display, not display names. Filling it announces nothing,
    // so the test has to ask for a visibility pass.
    std::set<std::string> covered;
    bool hidden(const std::string& key) const override { return covered.contains(key); }
    void stop() override { log_.add("overlap stop"); }

private:
    CallLog& log_;
};

// The fixture keeps no pointer to the default instance, so a test can follow it through the log
// alone.
class LoggingReservation final : public ScreenReservation {
public:
    explicit LoggingReservation(CallLog& log) : log_(log) {}
    void shutdown() override { log_.add("reservation shutdown"); }
    void suspend() override { log_.add("reservation suspend"); }
    void retryRefusedWindows() override { log_.add("reservation retry"); }

private:
    CallLog& log_;
};

// Ending the drops and closing the presentation are logged apart, because shutdown has to do them
// in that order.
class LoggingEditing final : public DockEditingPresentation {
public:
    explicit LoggingEditing(CallLog& log) : log_(log) {}
    void close() override { log_.add("edit close"); }
    void cancelDrops() override { log_.add("drops cancel"); }

private:
    CallLog& log_;
};

// Serves for both feedback bubbles; the name in front tells them apart, as in "window opening
// close".
class LoggingBubble final : public DockFeedbackBubble {
public:
    LoggingBubble(CallLog& log, std::string name) : log_(log), name_(std::move(name)) {}
    void close() override { log_.add(name_ + " close"); }

private:
    CallLog& log_;
    std::string name_;
};

// Stopping the monitors and suspending are separate entries, so a test can tell a final stop from
// a pause.
class LoggingPointer final : public DockPointerTracking {
public:
    explicit LoggingPointer(CallLog& log) : log_(log) {}
    void stopMouseMonitors() override { log_.add("mouse monitors stop"); }
    void suspend() override { log_.add("pointer suspend"); }

private:
    CallLog& log_;
};

class LoggingTrail final : public DockDiagnosticTrail {
public:
    explicit LoggingTrail(CallLog& log) : log_(log) {}
    void record(const std::string& kind, const std::map<std::string, std::string>& fields) override {
        // Logs the kind alone, so a configuration record becomes "trail configuration", the entry
        // that tests count to see whether a reconcile ran.
        log_.add("trail " + kind);
        records.emplace_back(kind, fields);
    }
    // The fields are kept here and not in the log, so order checks need not spell them out.
    std::vector<std::pair<std::string, std::map<std::string, std::string>>> records;
    void flush() override { log_.add("trail flush"); }

private:
    CallLog& log_;
};

class LoggingPerformance final : public DockPerformanceSampler {
public:
    explicit LoggingPerformance(CallLog& log) : log_(log) {}
    void stop() override { log_.add("performance stop"); }

private:
    CallLog& log_;
};

// A coordinator on the simulated desktop in virtual time: a 1440 × 900 primary display
// "A" and a 1920 × 1080 display "B" on its right, a store in a fresh data directory,
// the runtime model, recording panel windows and logging parts.
class DockCoordinatorTest : public DockStoreTest {
public:
    DockCoordinatorTest() : desktop(scheduler) {
        // Only the first display is added to the simulated desktop here; the display service gets
        // its list from `shown`, which has both.
        desktop.displays().addDisplay(platform::Screen{.frame = {0, 0, 1440, 900}});
        shown = {displayA(), displayB()};
    }
    // The coordinator goes first, since it holds references to the display service and the others.
    // Left to the members' reverse order, the window log and window map, declared after it, would
    // already be gone when its closing panels report to them.
    ~DockCoordinatorTest() override {
        coordinator.reset();
        displays.reset();
    }

    static DisplayInfo displayA() { return DisplayInfo{"A", "A", {0, 0, 1440, 900}, {0, 0, 1440, 875}, 2, 1, true}; }
    static DisplayInfo displayB() {
        return DisplayInfo{"B", "B", {1440, 0, 1920, 1080}, {1440, 0, 1920, 1080}, 1, 2, false};
    }

    // One Dock named "Dock"; `change` shapes it before the store starts.
    zavorovu::AppConfig configWith(std::vector<std::function<void(zavorovu::DockConfig&)>> changes) {
        // Asks for as many Docks as there are changes, and the change at an index shapes the Dock
        // at that index. An empty list therefore asks for no Dock.
        zavorovu::AppConfig config = settledConfig(changes.size());
        for (std::size_t index = 0; index < changes.size(); ++index) changes[index](config.docks[index]);
        // Tests get the validated form, which may differ from what a change wrote.
        return config.validated();
    }

    void start(const zavorovu::AppConfig& config, bool displayReview = false, bool backgroundTest = false) {
        // The config has to be on disk before the store is made, because the store starts from
        // that file.
        writeSettled(config);
        store = makeStore();
        runtime = std::make_unique<RuntimeService>(RuntimeEnvironment{
            scheduler, platform,
            [this](const std::string& label) {
                // The queue is given the test's scheduler, so the runtime's background work also
                // runs in virtual time.
                return std::make_shared<platform::InlineSerialQueue>(scheduler, label);
            },
            uuids, zavorovu::FileSystem::system(), [] { return 800'000'000.0; }, false, fileManager});
        permissions = std::make_unique<PermissionService>(scheduler, desktop.permissions(), true);
        // Reads the list anew whenever it is asked, so a test changes the displays by assigning
        // `shown` and refreshing.
        displays = std::make_unique<DisplayService>([this] { return shown; }, scheduler);
        construct(displayReview, backgroundTest);
    }

    // Separate from start so that a test can create the services with other settings first. Store,
    // displays, runtime and permissions must exist by now, as they are dereferenced here.
    void construct(bool displayReview = false, bool backgroundTest = false) {
        DockCoordinatorParts parts;
        parts.makeEntryParts = entryParts;
        parts.shownItems = shownItems;
        parts.presentedDock = presentedDock;
        parts.systemDock = systemDock;
        parts.presentation = presentation;
        // A factory set by the test wins over the default part. It runs here, late enough to use
        // the store and displays.
        parts.windowOverlap = makeOverlap ? makeOverlap() : overlap;
        parts.reservation = makeReservation ? makeReservation() : std::make_shared<LoggingReservation>(log);
        parts.editing = makeEditing ? makeEditing() : std::make_shared<LoggingEditing>(log);
        parts.windowOpeningBubble = std::make_shared<LoggingBubble>(log, "window opening");
        parts.applicationDropBubble = std::make_shared<LoggingBubble>(log, "application drop");
        parts.pointer = makePointer ? makePointer() : std::make_shared<LoggingPointer>(log);
        parts.trail = trail;
        parts.performance = std::make_shared<LoggingPerformance>(log);
        coordinator = std::make_unique<DockCoordinator>(
            DockCoordinatorEnvironment{
                scheduler,
                platform,
                *store,
                *displays,
                *runtime,
                *permissions,
                [this](const std::string& key, const std::string& title) {
                    // Keeps the last title given for a key; a panel made again overwrites it.
                    titles[key] = title;
                    auto window = std::make_unique<RecordingPanelWindow>(scheduler);
                    // The coordinator takes ownership on return and the map keeps a bare pointer.
                    // A window made again for the same key is appended, so the last one is the
                    // current one.
                    windows[key].push_back(window.get());
                    window->onChange = [this, key](const RecordingPanelWindow&,
                                                   const RecordingPanelWindow::Change& change) {
                        using Kind = RecordingPanelWindow::Kind;
                        // Closing and ordering are the changes recorded here; other kinds leave no
                        // line.
                        if (change.kind == Kind::close) windowLog.push_back(key + " close");
                        if (change.kind == Kind::order) windowLog.push_back(key + (change.value ? " front" : " out"));
                    };
                    return window;
                },
                backgroundTest,
                displayReview,
                {},
                {},
                [this](PanelWindow&, std::uint64_t space) {
                    // Logs the space and reports success, so a pin never fails in these tests.
                    log.add("pin " + std::to_string(space));
                    return true;
                },
                [this](const ActivationLogMessage& line) { activationLines.push_back(line.text()); },
                [this] { return frontIsSelf; }},
            std::move(parts));
    }

    std::vector<std::string> keys() const {
        std::vector<std::string> result;
        for (const auto& [key, entry] : coordinator->entries()) result.push_back(key);
        return result;
    }
    std::string key(std::size_t dock, const std::string& display) const {
        // Reads the Dock's id from the store, so it works after start; an index beyond the last
        // Dock throws.
        return DockCoordinator::entryKey(store->config().docks.at(dock).id, display);
    }
    // Dereferences without a check: the key must have an entry. Ask the coordinator itself when
    // the entry may be missing.
    DockCoordinator::Entry& entry(const std::string& k) { return *coordinator->entry(k); }
    RecordingPanelWindow& window(const std::string& k) { return *windows.at(k).back(); }
    // Moves virtual time, two seconds by default, so delays and animations can finish without real
    // waiting.
    void settle(double seconds = 2) { scheduler.advance(seconds); }

    // Must stay ahead of the platform, which is initialised from this desktop's services.
    platform::sim::Desktop desktop;
    platform::Platform platform{desktop.platformServices()};
    // Must stay ahead of the logging parts below, whose initialisers take a reference to it.
    CallLog log;
    // The activation log's lines, and whether this application is the front one for them.
    std::vector<std::string> activationLines;
    // Read through a lambda, so a change after start still takes effect.
    bool frontIsSelf = false;
    // What each new entry gets; none: the parts that do nothing.
    std::function<DockEntryParts(const std::string&, DockPanel&, PanelState&)> entryParts;
    // The items a Dock's bar is sized for; none: the configured ones.
    std::function<std::vector<zavorovu::DockItem>(const zavorovu::DockConfig&, const DisplayInfo&)> shownItems;
    // The desktop's file manager the runtime is given.
    std::optional<std::string> fileManager;
    // The Dock a panel is laid out for; none: the configured one.
    std::function<zavorovu::DockConfig(const zavorovu::DockConfig&)> presentedDock;
    // The pointer part, made once the store and displays exist; none: a logging one.
    std::function<std::shared_ptr<DockPointerTracking>()> makePointer;
    // Likewise the reservation part; none: a logging one.
    std::function<std::shared_ptr<ScreenReservation>()> makeReservation;
    // Likewise the window-overlap part; none: the scripted one.
    std::function<std::shared_ptr<WindowOverlapWatch>()> makeOverlap;
    // Likewise the editing part; none: a logging one.
    std::function<std::shared_ptr<DockEditingPresentation>()> makeEditing;
    std::shared_ptr<LoggingSystemDock> systemDock = std::make_shared<LoggingSystemDock>(log);
    std::shared_ptr<ScriptedPresentation> presentation = std::make_shared<ScriptedPresentation>(log);
    std::shared_ptr<ScriptedOverlap> overlap = std::make_shared<ScriptedOverlap>(log);
    std::shared_ptr<LoggingTrail> trail = std::make_shared<LoggingTrail>(log);
    std::vector<DisplayInfo> shown;
    std::unique_ptr<DockStore> store;
    std::unique_ptr<RuntimeService> runtime;
    std::unique_ptr<PermissionService> permissions;
    std::unique_ptr<DisplayService> displays;
    std::unique_ptr<DockCoordinator> coordinator;
    // Only the last window of a key that still has its entry may be read.
    std::map<std::string, std::vector<RecordingPanelWindow*>> windows;
    std::vector<std::string> windowLog;
    std::map<std::string, std::string> titles;
};

}  // namespace veskadock::test
