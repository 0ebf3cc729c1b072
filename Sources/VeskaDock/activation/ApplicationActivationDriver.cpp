/*
 * Carries one activation request from the click to its result. `run` reads the window list, asks
 * for the activation and then takes a road: straight to `restore`, through `reopen`, or through
 * `recover` and `afterRecovery` when the activation is refused. `waitForWindows` repeats the read
 * until `restore` has a list to work with, and `raiseChosen` brings the chosen window up. A `Flow`
 * carries the state of one request through these coroutines, while the two maps of flights are
 * shared between requests, so requests with the same key wait for one opening. The lease is asked
 * again after waits, because a newer request may have arrived meanwhile.
 */
#include "VeskaDock/activation/ApplicationActivationDriver.h"

#include <algorithm>
#include <set>

namespace veskadock {

using platform::Task;
using Kind = WindowActionResult::Kind;

namespace {

// How an exit line writes a result.
std::string exitText(const WindowActionResult& result) {
    if (result.kind != Kind::failed) return result.text();
    return "failed(VeskaDock.WindowActionFailure." + std::string(caseName(result.failure)) + ")";
}

// A flight keeps its backend until it lands, whoever waits for it.
Task<WindowActionResult> holding(std::shared_ptr<ApplicationActivationBackend> backend, Task<WindowActionResult> task) {
    const WindowActionResult result = co_await std::move(task);
    // Lets the backend go before the result is handed on; as a coroutine parameter it would
    // otherwise live until the finished frame is destroyed.
    backend.reset();
    co_return result;
}

// The focused and main ids are checked with this before use, since a snapshot may name a window
// that its own list does not hold.
bool contains(const FrontWindowSnapshot& snapshot, const std::string& id) {
    return std::any_of(snapshot.windows.begin(), snapshot.windows.end(),
                       [&id](const FrontActionWindow& window) { return window.id == id; });
}

}  // namespace

// One request: its backend, what it was asked, its lease and what it has learnt.
struct ApplicationActivationDriver::Flow {
    std::shared_ptr<ApplicationActivationBackend> backend;
    Request request;
    // Null until `run` has passed its first cancellation check.
    std::shared_ptr<WindowActionLease> lease;
    // The read from before the activation request. Later reads stay local to their method, so this
    // one keeps deciding which road is taken and which failure is reported. Without permission to
    // read windows it stays at `unavailable`.
    FrontWindowRead before{FrontWindowReadFailure::unavailable};
    // Set by `afterRecovery`: from then on the application has to be frontmost at every look, the
    // first included.
    bool requireFront = false;
};

// The context is kept by reference and must outlive the driver. The recorder may be empty; nothing
// is logged then.
ApplicationActivationDriver::ApplicationActivationDriver(WindowActionsContext& context, ActivationRecorder log)
    : context_(context), log_(std::move(log)) {}

void ApplicationActivationDriver::log(const ActivationLogMessage& line) const {
    if (!context_.backgroundTest() && log_) log_(line);
}

// Ends a request in one step: writes the exit line for a move, finishes the lease and passes the
// result through unchanged. The lease is tested because a request cancelled at the very start has
// none yet.
WindowActionResult ApplicationActivationDriver::exit(Flow& flow, const std::string& reason,
                                                     WindowActionResult result) const {
    if (flow.request.move) log(ActivationLogMessage::moveExit(reason, exitText(result)));
    if (flow.lease) flow.lease->finish();
    return result;
}

ApplicationActivationDriver::ReopenKey ApplicationActivationDriver::keyFor(
    ApplicationActivationBackend& backend, const std::optional<std::string>& location) const {
    // The location is part of the key in expanded form, so with the home folder "/home/u" the
    // locations "~/Docs" and "/home/u/Docs" share one flight. A location that cannot be expanded
    // is keyed as it was given, and no location at all is a key of its own.
    ReopenKey key{backend.windowBackend().key(), std::nullopt};
    if (location) key.location = expandedLocation(*location, homeFolder_).value_or(*location);
    return key;
}

Task<WindowActionResult> ApplicationActivationDriver::run(std::shared_ptr<ApplicationActivationBackend> backend,
                                                          Request request) {
    auto flow = std::make_shared<Flow>();
    flow->backend = backend;
    flow->request = std::move(request);
    const platform::CancellationToken token = co_await platform::currentCancellation();
    // Checked before the lease is made, so a request that is already cancelled leaves without one
    // and without asking for any activation.
    if (token.isCancelled()) co_return exit(*flow, "cancelled before activation", WindowActionResult::suppressed());
    FrontWindowBackend& windows = backend->windowBackend();
    flow->lease = std::make_shared<WindowActionLease>(context_, windows.key(), token);

    const bool trusted = windows.trusted();
    // Read ahead of the activation request, since `preserveFront` must be able to leave with
    // nothing changed.
    if (trusted) flow->before = windows.snapshot();
    const FrontWindowRead& before = flow->before;
    log(ActivationLogMessage::snapshotSummary(trusted, before.ok(), before.count()));

    const Request& r = flow->request;
    // A move never takes this way out, even when the focused window is fine as it is, because that
    // window may still have to change displays.
    if (r.preserveFront && !r.move && before.ok()) {
        const FrontWindowSnapshot& snapshot = before.snapshot();
        bool keep = snapshot.focusedUnsupported;
        // `minimized` is optional: only a window known to be unminimized counts. One whose state
        // could not be read compares unequal to false and the activation goes on.
        if (!keep && snapshot.focused)
            for (const FrontActionWindow& window : snapshot.windows)
                if (window.id == *snapshot.focused && window.minimized == false) keep = true;
        if (keep) {
            flow->lease->finish();
            co_return WindowActionResult::performed();
        }
    }

    if (!backend->requestActivation()) {
        if (!r.allowRecovery)
            co_return exit(*flow, "activation rejected", WindowActionResult::failed(WindowActionFailure::rejected));
        // The folder is handed to the recovery only when the read succeeded and showed nothing
        // open. After a failed read there may well be windows, so the application is opened again
        // without a location.
        const bool empty = before.ok() && before.snapshot().windows.empty() && !before.snapshot().focusedUnsupported;
        // Named first: gcc 12 frees a conditional's temporary inside an awaited call twice.
        std::optional<std::string> location;
        if (empty) location = r.location;
        const WindowActionResult recovered = co_await recover(backend, std::move(location), flow->lease);
        co_return co_await afterRecovery(flow, recovered);
    }
    if (!trusted) {
        // Without permission there is no list to choose from, so opening again is all that can be
        // done. Its result is the answer, and the requested location is not used.
        const WindowActionResult reopened = co_await reopen(backend, std::nullopt);
        co_return exit(*flow, "native reopen without accessibility", reopened);
    }
    if (before.usable()) {
        const WindowActionResult result = co_await restore(flow, before.snapshot(), false);
        flow->lease->finish();
        co_return result;
    }
    // The list was read but offers nothing to restore, so the application is asked for a window.
    // Only a move has to wait for that window to appear; otherwise the accepted request is enough.
    if (before.ok()) {
        const WindowActionResult reopened = co_await reopen(backend, r.location);
        if (reopened.kind != Kind::performed) co_return exit(*flow, "reopen did not complete", reopened);
        if (r.move) co_return co_await waitForWindows(flow, "after-reopen");
        flow->lease->finish();
        co_return WindowActionResult::performed();
    }
    if (r.move) co_return co_await waitForWindows(flow, "after-activation");
    if (before.failure() == FrontWindowReadFailure::windowsAPIDisabled)
        log(ActivationLogMessage::windowReadDisabled("before-activation"));
    // The application came forward, yet its window list was unreadable: one more look
    // tells whether there is a window at all to answer for.
    const FrontWindowRead again = windows.snapshot();
    flow->lease->finish();
    if (again.ok()) co_return WindowActionResult::performed();
    co_return WindowActionResult::failed(WindowActionFailure::unavailable);
}

Task<WindowActionResult> ApplicationActivationDriver::afterRecovery(std::shared_ptr<Flow> flow,
                                                                    WindowActionResult recovered) {
    // The flight may have been shared, so a request that was superseded while waiting gets the
    // same result as the newer one. It stops here and leaves the window work to that one.
    if (!flow->lease->current())
        co_return exit(*flow, "request changed during activation recovery", WindowActionResult::suppressed());
    // Tested after the lease, so a superseded request reports `suppressed` even when the recovery
    // failed.
    if (recovered.kind != Kind::performed) co_return exit(*flow, "activation recovery did not complete", recovered);
    if (!flow->backend->windowBackend().trusted())
        co_return exit(*flow, "native reopen without accessibility", WindowActionResult::performed());
    flow->requireFront = true;
    const FrontWindowRead& before = flow->before;
    // Restores from the list read before the recovery, now with the condition that the application
    // is in front.
    if (before.usable()) {
        const WindowActionResult result = co_await restore(flow, before.snapshot(), true);
        flow->lease->finish();
        co_return result;
    }
    // Unlike in `run`, no `reopen` follows an empty list: the recovery has just opened the
    // application again, and a second opening could bring up a second window.
    if (before.ok()) {
        if (flow->request.move) co_return co_await waitForWindows(flow, "after-reopen");
        flow->lease->finish();
        co_return WindowActionResult::performed();
    }
    if (flow->request.move) co_return co_await waitForWindows(flow, "after-activation");
    if (before.failure() == FrontWindowReadFailure::windowsAPIDisabled)
        log(ActivationLogMessage::windowReadDisabled("before-activation"));
    flow->lease->finish();
    co_return WindowActionResult::failed(WindowActionFailure::unavailable);
}

Task<WindowActionResult> ApplicationActivationDriver::waitForWindows(std::shared_ptr<Flow> flow, std::string reason) {
    ApplicationActivationBackend& backend = *flow->backend;
    platform::Scheduler& scheduler = context_.scheduler();
    // Judged by the read from before the activation, not by the latest look. If that one
    // succeeded, the failure is `placementIncomplete`, because the window was missing rather than
    // unreadable; if it failed, it is `unavailable`.
    const auto noSnapshot = [&flow] {
        return flow->before.ok() ? WindowActionResult::failed(WindowActionFailure::placementIncomplete)
                                 : WindowActionResult::failed(WindowActionFailure::unavailable);
    };
    bool slow = false;
    // The first look comes at once, as its delay is 0, and the next five follow 30 ms apart. The
    // 250, 500 and 750 ms delays are reached only while the read is refused with
    // `windowsAPIDisabled`; other reads without a usable list go to the slow loop after the sixth
    // look, 150 ms of sleep in.
    for (std::size_t k = 0; k < fastWindowDelays.size(); ++k) {
        if (fastWindowDelays[k] > 0 && !co_await scheduler.sleep(double(fastWindowDelays[k]) / 1000))
            co_return exit(*flow, "cancelled while waiting " + reason, WindowActionResult::suppressed());
        if (!flow->lease->current()) co_return exit(*flow, "stale request " + reason, WindowActionResult::suppressed());
        // The first six looks (k = 0 to 5) leave the application time to come forward. From the
        // seventh on it must be in front, otherwise the user has turned to something else and
        // raising a window would disturb that.
        const bool needFront = k >= std::size_t(fastAttempts) || flow->requireFront;
        if (needFront && !backend.isFrontmost())
            co_return exit(*flow, "frontmost application changed " + reason, WindowActionResult::suppressed());
        const FrontWindowRead read = backend.windowBackend().snapshot();
        if (read.usable()) {
            const WindowActionResult result = co_await restore(flow, read.snapshot(), needFront);
            flow->lease->finish();
            co_return result;
        }
        log(ActivationLogMessage::moveSnapshot(reason, read.ok(), read.count(), int(k) + 1));
        const bool refused = !read.ok() && read.failure() == FrontWindowReadFailure::windowsAPIDisabled;
        // The last look has to decide: a read still refused ends the request, while one that now
        // answers without windows earns the slow loop.
        if (k + 1 == fastWindowDelays.size()) {
            if (refused) {
                log(ActivationLogMessage::windowReadDisabled(reason));
                co_return exit(*flow, "no usable snapshot " + reason, noSnapshot());
            }
            slow = true;
            break;
        }
        // With k = 4 the loop goes on in any case; with k = 5 it goes on only for a refused read.
        if (k + 1 < std::size_t(fastAttempts) || refused) continue;
        slow = true;
        break;
    }
    if (!slow) co_return exit(*flow, "no usable snapshot " + reason, noSnapshot());
    for (std::size_t i = 0; i < slowWindowDelays.size(); ++i) {
        // Each slow look first waits for the application to respond and then sleeps, from 60 ms up
        // to 700 ms, 3.01 s over the nine looks. An application that does not respond ends the
        // wait early.
        const bool answered = co_await backend.waitUntilResponsive();
        if (!answered) co_return exit(*flow, "no usable snapshot " + reason, noSnapshot());
        if (!co_await scheduler.sleep(double(slowWindowDelays[i]) / 1000))
            co_return exit(*flow, "cancelled while waiting " + reason, WindowActionResult::suppressed());
        // Both may have changed during the two waits above, and here the front is required
        // whatever `requireFront` says.
        if (!flow->lease->current() || !backend.isFrontmost())
            co_return exit(*flow, "request changed while waiting " + reason, WindowActionResult::suppressed());
        const FrontWindowRead read = backend.windowBackend().snapshot();
        if (read.usable()) {
            log(ActivationLogMessage::moveSnapshotLate(reason, read.count()));
            const WindowActionResult result = co_await restore(flow, read.snapshot(), true);
            flow->lease->finish();
            co_return result;
        }
    }
    co_return exit(*flow, "no usable snapshot " + reason, noSnapshot());
}

Task<WindowActionResult> ApplicationActivationDriver::raiseChosen(std::shared_ptr<Flow> flow, std::string id,
                                                                  bool restored, std::function<bool()> condition,
                                                                  bool report) {
    FrontWindowBackend& windows = flow->backend->windowBackend();
    // A refused raise gets one more try once the application responds. The condition is asked
    // after that wait, so a request that has become stale does not pull its window up over a newer
    // one.
    if (windows.raise(id)) co_return WindowActionResult::performed();
    const bool answered = co_await flow->backend->waitUntilResponsive();
    if (answered && condition() && !context_.backgroundTest() && windows.raise(id))
        co_return WindowActionResult::performed();
    // After a move the caller returns the result of the placement instead, so it asks for no
    // report here.
    if (report) log(ActivationLogMessage::windowRaiseRejected(restored));
    // `restoredNotRaised` tells the caller that the window did leave its minimized state although
    // it was not raised.
    co_return WindowActionResult::failed(restored ? WindowActionFailure::restoredNotRaised
                                                  : WindowActionFailure::rejected);
}

Task<WindowActionResult> ApplicationActivationDriver::restore(std::shared_ptr<Flow> flow, FrontWindowSnapshot snapshot,
                                                              bool requireFrontmost) {
    ApplicationActivationBackend& backend = *flow->backend;
    const bool move = flow->request.move;
    // Exits here leave the lease to `run`.
    const auto leave = [this, move](const std::string& reason, WindowActionResult result) {
        if (move) log(ActivationLogMessage::moveExit(reason, exitText(result)));
        return result;
    };
    const std::shared_ptr<WindowActionLease> lease = flow->lease;
    const std::shared_ptr<ApplicationActivationBackend> held = flow->backend;
    // Captures shared pointers rather than `flow` or references, so copies handed to the backend
    // stay valid on their own. The front is asked about only when the caller requires it.
    const std::function<bool()> stillCurrent = [lease, held, requireFrontmost] {
        return lease->current() && (!requireFrontmost || held->isFrontmost());
    };

    if (!stillCurrent())
        co_return leave("request no longer current before selection", WindowActionResult::suppressed());
    // Windows are looked up by id from here on, so two with the same id would make the choice
    // ambiguous. Such a list is refused whole, as is one longer than the maximum.
    std::set<std::string> unique;
    for (const FrontActionWindow& window : snapshot.windows) unique.insert(window.id);
    if (snapshot.windows.size() > NativeFrontWindowBackend::maximumWindows || unique.size() != snapshot.windows.size())
        co_return leave("invalid window list count=" + std::to_string(snapshot.windows.size()) +
                            " unique=" + std::to_string(unique.size()),
                        WindowActionResult::failed(WindowActionFailure::unavailable));
    // The focus lies on something that is not handled here. Without a move it is left alone and
    // the activation itself counts as the result.
    if (snapshot.focusedUnsupported && !move) co_return WindowActionResult::performed();
    if (snapshot.windows.empty())
        co_return leave("window list empty", WindowActionResult::failed(WindowActionFailure::noWindow));

    std::optional<std::string> chosen;
    bool onDisplay = false;
    if (move) {
        // Ids in order of preference: focused, main, unminimized, then all, repeats included. With
        // A minimized and B both focused and main, the list is B, B, B, A, B.
        std::vector<std::string> candidates;
        const auto add = [&](const std::optional<std::string>& id) {
            if (id && contains(snapshot, *id)) candidates.push_back(*id);
        };
        add(snapshot.focused);
        add(snapshot.main);
        for (const FrontActionWindow& window : snapshot.windows)
            if (window.minimized == false) candidates.push_back(window.id);
        for (const FrontActionWindow& window : snapshot.windows) candidates.push_back(window.id);
        RidurActivationWindow found = backend.ridurWindow(candidates);
        // An unknown geometry is asked for again after the application responds. With three waits
        // allowed, `ridurWindow` is called at most four times before the request fails.
        for (int wait = 0; found.kind == RidurActivationWindow::Kind::unknown; ++wait) {
            if (wait == geometryWaits)
                co_return leave("ridur window geometry unavailable",
                                WindowActionResult::failed(WindowActionFailure::unavailable));
            if (!co_await backend.waitUntilResponsive())
                co_return leave("ridur window geometry unavailable",
                                WindowActionResult::failed(WindowActionFailure::unavailable));
            if (!lease->current() || (requireFrontmost && !backend.isFrontmost()))
                co_return leave("request no longer current while reading window geometry",
                                WindowActionResult::suppressed());
            found = backend.ridurWindow(candidates);
        }
        // Any other answer leaves `onDisplay` false, so the window chosen below goes through
        // `moveWindow`.
        if (found.kind == RidurActivationWindow::Kind::window) {
            chosen = found.id;
            onDisplay = true;
        }
    }
    // Reached without a move, or when no window was found on the clicked display. The list is not
    // empty here, so `front()` is valid as the last resort.
    if (!chosen) {
        const auto listed = [&snapshot](const std::optional<std::string>& id) {
            return id && contains(snapshot, *id) ? id : std::nullopt;
        };
        const auto firstUnminimized = [&snapshot](bool standardOnly) -> std::optional<std::string> {
            for (const FrontActionWindow& window : snapshot.windows)
                if (window.minimized == false && (!standardOnly || window.isStandard)) return window.id;
            return std::nullopt;
        };
        // With the focus on an unsupported window, which only a move brings this far, the focused
        // id is passed over. The main window comes next, then an unminimized standard one, and the
        // log says which was taken.
        if (!snapshot.focusedUnsupported) {
            chosen = listed(snapshot.focused);
            if (!chosen) chosen = listed(snapshot.main);
            if (!chosen) chosen = firstUnminimized(false);
            if (!chosen) chosen = snapshot.windows.front().id;
        } else if ((chosen = listed(snapshot.main))) {
            log(ActivationLogMessage::focusedNotStandard("main"));
        } else if ((chosen = firstUnminimized(true))) {
            log(ActivationLogMessage::focusedNotStandard("first unminimized standard window"));
        } else {
            chosen = snapshot.windows.front().id;
            log(ActivationLogMessage::focusedNotStandard("first window"));
        }
    }
    const auto window = std::find_if(snapshot.windows.begin(), snapshot.windows.end(),
                                     [&chosen](const FrontActionWindow& w) { return chosen && w.id == *chosen; });
    // `!window->minimized` asks whether the state is unknown, not whether it is false. The test
    // also covers an id from `ridurWindow` that is not in the list, and it makes the dereferences
    // below valid.
    if (window == snapshot.windows.end() || !window->minimized)
        co_return leave(std::string("window selection or minimized state unavailable hasSelection=") +
                            (window != snapshot.windows.end() ? "true" : "false"),
                        WindowActionResult::failed(WindowActionFailure::unavailable));
    const FrontActionWindow target = *window;
    if (!stillCurrent()) co_return leave("request no longer current after selection", WindowActionResult::suppressed());

    bool restored = false;
    if (*target.minimized) {
        if (!target.canMinimize)
            co_return leave("minimized window cannot be restored",
                            WindowActionResult::failed(WindowActionFailure::unsupported));
        const WindowActionResult unminimized = co_await backend.windowBackend().setMinimized(target.id, false);
        // The request is checked before the result, so a superseded one answers `suppressed` even
        // when the window could not be restored.
        if (!stillCurrent())
            co_return leave("request no longer current after restore", WindowActionResult::suppressed());
        if (unminimized.kind != Kind::performed) co_return leave("window restore failed", unminimized);
        restored = true;
    }
    // A window already on the clicked display, or a request without a move, needs only the raise,
    // and that raise decides the result.
    if (onDisplay || !move) co_return co_await raiseChosen(flow, target.id, restored, stillCurrent, true);

    // In a background test nothing is moved: this starting value stays and the method leaves with
    // `suppressed` below, before any raise.
    ApplicationWindowMove moved = ApplicationWindowMove::of(WindowActionResult::suppressed());
    if (!context_.backgroundTest()) moved = co_await backend.moveWindow(target.id, stillCurrent);
    if (!stillCurrent()) co_return leave("request no longer current after placement", WindowActionResult::suppressed());
    // A full-screen window counts as done without a placement or a raise.
    if (moved.kind == ApplicationWindowMove::Kind::fullScreen) co_return WindowActionResult::performed();
    if (moved.result.kind == Kind::suppressed) co_return WindowActionResult::suppressed();
    // The window is raised even when the placement failed, so the click still shows it. The
    // outcome of the raise is dropped: the answer is that of the placement.
    co_await raiseChosen(flow, target.id, restored, stillCurrent, false);
    co_return moved.result;
}

Task<WindowActionResult> ApplicationActivationDriver::reopen(std::shared_ptr<ApplicationActivationBackend> backend,
                                                             std::optional<std::string> location) {
    const ReopenKey key = keyFor(*backend, location);
    // No await lies between this lookup and storing the new flight, so on the main thread a second
    // request with the same key finds the first one's flight instead of opening the application
    // twice.
    if (const auto flight = reopenings_.find(key); flight != reopenings_.end()) {
        // Copied before the await, because the request that started the flight erases the entry
        // when it lands and the iterator is then invalid.
        const platform::SharedTask<WindowActionResult> joined = flight->second;
        co_return co_await joined;
    }
    // The flight is no child of the request: it outlives a cancelled request, holding
    // the backend until it lands.
    const platform::SharedTask<WindowActionResult> flight(context_.scheduler(),
                                                          holding(backend, backend->reopen(location)));
    reopenings_[key] = flight;
    WindowActionResult result = WindowActionResult::suppressed();
    try {
        result = co_await flight;
    } catch (...) {
        // Erased on failure as well as on success: an entry left behind would answer later clicks
        // with this finished flight instead of opening anything.
        reopenings_.erase(key);
        throw;
    }
    reopenings_.erase(key);
    co_return result;
}

Task<WindowActionResult> ApplicationActivationDriver::recover(std::shared_ptr<ApplicationActivationBackend> backend,
                                                              std::optional<std::string> location,
                                                              std::shared_ptr<WindowActionLease> lease) {
    const ReopenKey key = keyFor(*backend, location);
    if (auto entry = recoveries_.find(key); entry != recoveries_.end()) {
        // The newest request takes over the running recovery. If click 1 started it and click 2
        // joins, the condition asks the lease of click 2, so the superseded lease of click 1 does
        // not stop it.
        entry->second.lease = lease;
        const platform::SharedTask<WindowActionResult> joined = entry->second.task;
        co_return co_await joined;
    }
    // The recovery goes on while the newest request waiting for it is current.
    auto condition = [this, key] {
        // Looks the entry up afresh each time, which picks up a replaced lease and yields false
        // once the entry is erased.
        const auto entry = recoveries_.find(key);
        return entry != recoveries_.end() && entry->second.lease && entry->second.lease->current();
    };
    // The lease goes in before the recovery is created: a condition asked during its start would
    // otherwise find no entry and end it at once.
    recoveries_[key].lease = lease;
    const platform::SharedTask<WindowActionResult> flight(
        context_.scheduler(), holding(backend, backend->recoverActivation(location, condition)));
    recoveries_[key].task = flight;
    WindowActionResult result = WindowActionResult::suppressed();
    try {
        result = co_await flight;
    } catch (...) {
        recoveries_.erase(key);
        throw;
    }
    recoveries_.erase(key);
    co_return result;
}

}  // namespace veskadock
