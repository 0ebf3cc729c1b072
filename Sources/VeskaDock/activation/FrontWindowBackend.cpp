/*
 * Reads the windows of one application through the accessibility interface and acts on them.
 * snapshot walks the window list, gives accepted elements an id and keeps the elements in
 * references_ and their frames in frames_. raise, setMinimized, move and ridurWindow look ids up
 * there, so an id works only while the last successful snapshot contains it. The probe helpers
 * turn a callback into a task, which move awaits before placing a window so that it knows whether
 * the application answers.
 */
#include "VeskaDock/activation/FrontWindowBackend.h"

#include <algorithm>
#include <charconv>
#include <set>

#include "Platform/Responsiveness.h"
#include "VeskaDock/activation/WindowMinimization.h"
#include "VeskaDock/activation/WindowPlacementBackend.h"

namespace veskadock {

namespace ax = platform::ax;
using platform::Task;

namespace {

std::int64_t code(ax::Error error) { return static_cast<std::int64_t>(error); }

// These two errors are an answer, that there is nothing to report, and not a failed read. Callers
// go on after them where other errors end the snapshot.
bool noWindow(ax::Error error) { return error == ax::Error::noValue || error == ax::Error::attributeUnsupported; }

std::string shortestSeconds(double seconds) {
    char buffer[64];
    // to_chars writes the shortest text that reads back as the same double, so equal launch times
    // give equal keys.
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, seconds).ptr;
    std::string text(buffer, end);
    // The text form of a double always shows it is one.
    if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
    return text;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// One answer from another thread, awaited by one task.
struct ProbeState {
    bool done = false;
    bool answered = false;
    // Set while a task is suspended on the answer, and empty before that and after it is resumed.
    std::coroutine_handle<> waiter;
    // Shares ownership of the waiting task's context until the answer arrives.
    std::shared_ptr<platform::detail::TaskContext> holder;
};

// A plain pointer: gcc 12 destroys an awaiter temporary that owns something twice.
struct ProbeAwaiter {
    ProbeState* state;

    // The answer may have come before the task got this far; it then goes on without suspending,
    // as no callback would be left to resume it.
    bool await_ready() const noexcept { return state->done; }
    template <platform::detail::TaskPromise P>
    bool await_suspend(std::coroutine_handle<P> self) {
        state->waiter = self;
        state->holder = self.promise().context->shared_from_this();
        return true;
    }
    bool await_resume() const noexcept { return state->answered; }
};

// The state is the frame's own until the answer is read.
Task<bool> awaitProbe(std::shared_ptr<ProbeState> state) {
    const bool answered = co_await ProbeAwaiter{state.get()};
    co_return answered;
}

}  // namespace

ResponsivenessProbe responsivenessProbe(platform::Responsiveness& responsiveness) {
    // The reference is captured, so the Responsiveness object must outlive the returned probe.
    return [&responsiveness](std::int32_t pid, double timeout) {
        // Shared by the callback and the task, so whichever finishes last releases it.
        auto state = std::make_shared<ProbeState>();
        responsiveness.probe(pid, timeout, [state](bool answered) {
            // A second answer is dropped: the first one stands and the waiter is resumed at most
            // once.
            if (state->done) return;
            state->done = true;
            state->answered = answered;
            // The handle is taken out before it is resumed. If nobody waits yet, the stored answer
            // is found by await_ready.
            if (auto waiter = std::exchange(state->waiter, {})) {
                // Held in a local so that the context lives until resume returns, even if the task
                // lets go of everything else.
                const auto holder = std::move(state->holder);
                waiter.resume();
            }
        });
        return awaitProbe(std::move(state));
    };
}

// The launch time tells two processes apart that were given the same pid one after the other. Pid
// 812 launched at 1000.5 seconds gives "812/1000.5"; without a launch date it gives "812/running".
std::string applicationInstanceKey(const platform::RunningApplication& application) {
    const auto launch = application.launchDate();
    const std::string pid = std::to_string(application.pid());
    if (!launch) return pid + "/running";
    const double seconds = std::chrono::duration<double>(launch->time_since_epoch()).count();
    return pid + "/" + shortestSeconds(seconds);
}

// Decides whether a dialog may be listed like an ordinary window. Anything unknown counts against
// it: an unset minimized, modal or document value refuses the dialog.
bool RestorableDocumentWindow::accepted() const {
    if (subrole != ax::subrole::dialog || minimized != true) return false;
    if (!modal || *modal) return false;
    if (!windowRole || !writable || !minimizeButton || !document) return false;
    // Counts bytes, not characters; a text of exactly the maximum length still passes.
    if (document->size() > maximumDocumentBytes) return false;
    // An empty or all-blank document text is refused, because any_of finds no character that is
    // not blank.
    return std::any_of(document->begin(), document->end(), [](char c) { return !isBlank(c); });
}

// The key is made from the member, as the parameter has already been moved from; application_ must
// therefore be declared before key_. The application must not be null.
NativeFrontWindowBackend::NativeFrontWindowBackend(std::shared_ptr<const FrontWindowServices> services,
                                                   platform::RunningApplicationPtr application)
    : services_(std::move(services)),
      application_(std::move(application)),
      key_(applicationInstanceKey(*application_)) {}

void NativeFrontWindowBackend::log(const ActivationLogMessage& line) const {
    // The log callback is optional, and background test runs write no lines.
    if (!services_->context.backgroundTest() && services_->log) services_->log(line);
}

bool NativeFrontWindowBackend::trusted() const {
    return !services_->context.backgroundTest() && services_->accessibility.isProcessTrusted();
}

// Counts up with each call, so an id given to a closed window does not come back for another one
// in this backend.
std::string NativeFrontWindowBackend::newID() { return "window-" + std::to_string(++issued_); }

bool NativeFrontWindowBackend::acceptsDialog(platform::Accessibility& accessibility, const ax::Element& element,
                                             std::optional<bool> minimized, bool writable, bool backgroundTest) {
    // These facts are already known, so most unsuitable dialogs are turned down without the four
    // reads below, each of which may wait for the application.
    if (backgroundTest || minimized != true || !writable) return false;
    RestorableDocumentWindow window;
    window.subrole = std::string(ax::subrole::dialog);
    window.minimized = minimized;
    window.writable = writable;
    const auto button = accessibility.attribute(element, ax::attribute::minimizeButton, windowTimeout);
    window.minimizeButton = button.ok() && ax::as<ax::Element>(button.value());
    // A failed read or a value that is not a boolean leaves `modal` unset, and accepted() then
    // refuses the dialog.
    if (const auto modal = accessibility.attribute(element, ax::attribute::modal, windowTimeout); modal.ok())
        if (const bool* flag = ax::as<bool>(modal.value())) window.modal = *flag;
    const auto role = accessibility.attribute(element, ax::attribute::role, windowTimeout);
    const std::string* roleText = role.ok() ? ax::as<std::string>(role.value()) : nullptr;
    window.windowRole = roleText && *roleText == ax::role::window;
    if (const auto document = accessibility.attribute(element, ax::attribute::document, windowTimeout); document.ok())
        if (const std::string* text = ax::as<std::string>(document.value())) window.document = *text;
    return window.accepted();
}

std::optional<zavorovu::Rect> NativeFrontWindowBackend::frameOf(const ax::Element& element) const {
    auto& accessibility = services_->accessibility;
    const auto position = accessibility.attribute(element, ax::attribute::position, windowTimeout);
    if (!position.ok()) return std::nullopt;
    const auto size = accessibility.attribute(element, ax::attribute::size, windowTimeout);
    if (!size.ok()) return std::nullopt;
    const auto* point = ax::as<ax::Point>(position.value());
    const auto* extent = ax::as<ax::Size>(size.value());
    // Written as !(x > 0) so that NaN is refused along with zero and negative sizes.
    if (!point || !extent || !(extent->width > 0) || !(extent->height > 0)) return std::nullopt;
    return zavorovu::Rect{point->x, point->y, extent->width, extent->height};
}

FrontWindowRead NativeFrontWindowBackend::snapshot() {
    auto& accessibility = services_->accessibility;
    const bool background = services_->context.backgroundTest();
    if (background || !accessibility.isProcessTrusted() || application_->isTerminated()) {
        log(ActivationLogMessage::snapshotUnavailable(
            [&accessibility] { return accessibility.isProcessTrusted(); },
            [application = application_] { return application->isTerminated(); }));
        return {FrontWindowReadFailure::unavailable};
    }
    platform::Scheduler& scheduler = services_->context.scheduler();
    const ax::Element app = accessibility.applicationElement(application_->pid());
    // The time budget of the scan runs from here and so includes the reads of the list, the
    // focused and the main window.
    const double start = scheduler.uptime();

    const auto list = accessibility.attribute(app, ax::attribute::windows, applicationTimeout);
    const std::vector<ax::Element>* elements = list.ok() ? ax::as<std::vector<ax::Element>>(list.value()) : nullptr;
    // A list that is too long is refused whole. Cutting it would leave windows out of the cycle
    // without notice.
    if (!elements || elements->size() > maximumWindows) {
        // Error 0 with a count means the list was too long; error 0 with -1 means the value was no
        // list.
        log(ActivationLogMessage::snapshotWindowsRead(list.ok() ? 0 : code(list.error()),
                                                      elements ? std::int64_t(elements->size()) : -1));
        if (!list.ok() && list.error() == ax::Error::apiDisabled) return {FrontWindowReadFailure::windowsAPIDisabled};
        return {FrontWindowReadFailure::unavailable};
    }

    // The focused and the main window: none when the application has none.
    const auto readWindow = [&](std::string_view attribute, std::optional<ax::Element>& found) {
        // Returns true with `found` left empty when the application names no such window. False
        // means a failed read or a value of another type, and ends the snapshot.
        const auto value = accessibility.attribute(app, attribute, applicationTimeout);
        if (!value.ok()) {
            if (noWindow(value.error())) return true;
            log(ActivationLogMessage::snapshotWindowRead(std::string(attribute), code(value.error()), false));
            return false;
        }
        const ax::Element* element = ax::as<ax::Element>(value.value());
        if (!element) {
            log(ActivationLogMessage::snapshotWindowRead(std::string(attribute), 0, true));
            return false;
        }
        found = *element;
        return true;
    };
    std::optional<ax::Element> focusedElement, mainElement;
    if (!readWindow(ax::attribute::focusedWindow, focusedElement)) return {FrontWindowReadFailure::unavailable};
    if (!readWindow(ax::attribute::mainWindow, mainElement)) return {FrontWindowReadFailure::unavailable};

    // Filled apart from references_ and moved there at the end, so a scan that stops early leaves
    // the earlier ids usable.
    std::map<std::string, ax::Element> fresh;
    // Frames are cleared at once, unlike the elements. After a stopped scan some may be missing,
    // and ridurWindow then reads them itself.
    frames_.clear();
    FrontWindowSnapshot snapshot;
    bool focusedAccepted = false;
    for (const ax::Element& element : *elements) {
        // Single reads have their own timeouts, but many slow windows could add up. A scan over
        // budget is dropped whole, since a partial list would look as if windows had closed.
        if (scheduler.uptime() >= start + scanBudget) {
            log(ActivationLogMessage::snapshotScanDeadline());
            return {FrontWindowReadFailure::unavailable};
        }
        const auto subroleValue = accessibility.attribute(element, ax::attribute::subrole, windowTimeout);
        if (!subroleValue.ok()) {
            // An element without a subrole is passed over; any other error makes the whole list
            // unreliable.
            if (noWindow(subroleValue.error())) continue;
            log(ActivationLogMessage::snapshotSubroleRead(code(subroleValue.error())));
            return {FrontWindowReadFailure::unavailable};
        }
        const std::string* subrole = ax::as<std::string>(subroleValue.value());
        if (!subrole || (*subrole != ax::subrole::standardWindow && *subrole != ax::subrole::dialog)) continue;
        const bool standard = *subrole == ax::subrole::standardWindow;

        // Stays unset for a standard window that does not report the state. It is still listed,
        // and FrontWindowActionDriver::run refuses to act on it.
        std::optional<bool> minimized;
        const auto minimizedValue = accessibility.attribute(element, ax::attribute::minimized, windowTimeout);
        if (!minimizedValue.ok()) {
            log(ActivationLogMessage::snapshotMinimizedRead(code(minimizedValue.error()), standard));
            // An unreadable dialog is merely left out, while a read error on a standard window
            // ends the snapshot.
            if (!standard) continue;
            if (!noWindow(minimizedValue.error())) return {FrontWindowReadFailure::unavailable};
        } else if (const bool* flag = ax::as<bool>(minimizedValue.value())) {
            minimized = *flag;
        }
        const auto settable = accessibility.isAttributeSettable(element, ax::attribute::minimized, windowTimeout);
        // A failed query counts as not minimizable.
        const bool canMinimize = settable.ok() && settable.value();
        if (!standard && !acceptsDialog(accessibility, element, minimized, canMinimize, background)) continue;

        std::string id;
        // Elements are matched by equality, since the list delivers new element values at each
        // read.
        const auto same = [&element](const auto& entry) { return entry.second == element; };
        // An element listed twice gets the same id twice. The driver refuses a list with duplicate
        // ids, so the repetition is not hidden from it.
        if (auto it = std::find_if(fresh.begin(), fresh.end(), same); it != fresh.end()) {
            id = it->first;
        } else if (auto old = std::find_if(references_.begin(), references_.end(), same); old != references_.end()) {
            // A window known from the last snapshot keeps its id; otherwise the remembered cycle
            // order would lose its place at each click.
            id = old->first;
        } else {
            id = newID();
        }
        fresh[id] = element;
        // The time is kept so that ridurWindow can judge the frame's age. A window without a
        // readable frame is still listed.
        if (const auto frame = frameOf(element)) frames_[id] = {*frame, scheduler.uptime()};
        snapshot.windows.push_back({id, minimized, canMinimize, standard});
        if (focusedElement && *focusedElement == element) {
            snapshot.focused = id;
            focusedAccepted = true;
        }
        if (mainElement && *mainElement == element) snapshot.main = id;
    }
    // The test at the top of the loop does not cover the reads of the last window, so the budget
    // is checked once more.
    if (scheduler.uptime() >= start + scanBudget) {
        log(ActivationLogMessage::snapshotScanDeadline());
        return {FrontWindowReadFailure::unavailable};
    }
    // True when a focused window exists but was filtered out, for example a dialog that is not
    // minimized.
    snapshot.focusedUnsupported = focusedElement && !focusedAccepted;
    // Elements of windows that are gone drop out here, and their ids stop working.
    references_ = std::move(fresh);
    return {std::move(snapshot)};
}

bool NativeFrontWindowBackend::hide() {
    if (services_->context.backgroundTest() || application_->isTerminated()) return false;
    return services_->workspace.hide(*application_);
}

bool NativeFrontWindowBackend::raise(const std::string& id) {
    if (!services_->accessibility.isProcessTrusted() || application_->isTerminated()) return false;
    // Looked up before anything is changed, so an unknown id does not bring the application
    // forward.
    const auto found = references_.find(id);
    if (found == references_.end()) return false;
    // The application is unhidden and activated before its window is raised. The result is that of
    // the raise action alone.
    services_->workspace.unhide(*application_);
    services_->workspace.activate(*application_, platform::ActivationOptions{true});
    return services_->accessibility.performAction(found->second, ax::action::raise,
                                                  NativeWindowPlacementBackend::messagingTimeout) == ax::Error::success;
}

Task<WindowActionResult> NativeFrontWindowBackend::setMinimized(std::string id, bool minimized) {
    if (services_->context.backgroundTest()) co_return WindowActionResult::suppressed();
    if (!services_->accessibility.isProcessTrusted())
        co_return WindowActionResult::failed(WindowActionFailure::permission);
    // Used before the await only: a snapshot taken during the wait replaces references_ and would
    // invalidate this iterator.
    const auto found = references_.find(id);
    if (application_->isTerminated() || found == references_.end())
        co_return WindowActionResult::failed(WindowActionFailure::targetUnavailable);
    // Arguments of an awaited call are named first: gcc 12 mishandles temporaries inside a
    // co_await expression.
    std::shared_ptr<WindowMinimizationBackend> backend = std::make_shared<NativeWindowMinimizationBackend>(
        services_->context, services_->accessibility, found->second, application_);
    WindowMinimizationDriver driver(services_->context);
    const WindowActionResult result = co_await driver.set(std::move(backend), minimized, minimizeTimeout);
    co_return result;
}

Task<bool> NativeFrontWindowBackend::waitUntilResponsive() {
    // Without a probe the application counts as not answering, and move then makes a single
    // attempt.
    if (services_->context.backgroundTest() || !services_->accessibility.isProcessTrusted() ||
        application_->isTerminated() || !services_->probe)
        co_return false;
    platform::Scheduler& scheduler = services_->context.scheduler();
    const double start = scheduler.uptime();
    const bool answered = co_await services_->probe(application_->pid(), probeTimeout);
    // Logged in whole milliseconds: a wait of 0.25 seconds gives 250.
    log(ActivationLogMessage::waitedForApp(answered, std::int64_t((scheduler.uptime() - start) * 1000)));
    co_return answered;
}

// Moves one window to a display in up to moveAttempts rounds. Each round waits for the application
// to answer, asks `condition` whether the move is still wanted and then runs the placement driver.
Task<ApplicationWindowMove> NativeFrontWindowBackend::move(std::string id, std::optional<std::string> displayID,
                                                           std::function<bool()> condition) {
    const FrontWindowServices& s = *services_;
    const PlacementLog& note = s.context.log();
    const bool background = s.context.backgroundTest();
    if (background || !s.accessibility.isProcessTrusted()) {
        note.note([background] {
            return std::string("front move unavailable trusted=false background=") + (background ? "true" : "false");
        });
        co_return ApplicationWindowMove::of(WindowActionResult::failed(WindowActionFailure::permission));
    }
    const auto found = references_.find(id);
    if (application_->isTerminated() || found == references_.end()) {
        const bool terminated = application_->isTerminated(), has = found != references_.end();
        note.note([terminated, has] {
            return std::string("front move unavailable terminated=") + (terminated ? "true" : "false") +
                   " hasWindow=" + (has ? "true" : "false");
        });
        co_return ApplicationWindowMove::of(WindowActionResult::failed(WindowActionFailure::targetUnavailable));
    }
    // Remembered so that a changed launch date is noticed during the move. A hidden application
    // counts as unavailable too.
    const auto launch = application_->launchDate();
    const auto targetAvailable = [application = application_, launch, log = note] {
        const bool terminated = application->isTerminated(), hidden = application->isHidden();
        const bool sameLaunch = application->launchDate() == launch;
        if (!terminated && !hidden && sameLaunch) return true;
        log.note([=] {
            const auto f = [](bool v) { return std::string(v ? "true" : "false"); };
            return "front move target unavailable terminated=" + f(terminated) + " hidden=" + f(hidden) +
                   " sameLaunch=" + f(sameLaunch);
        });
        return false;
    };
    // One placement object serves all rounds. It is built before the first await, while `found` is
    // still valid.
    auto placement = std::make_shared<NativeWindowPlacementBackend>(s.context, s.accessibility, s.pointer,
                                                                    found->second, targetAvailable);
    WindowPlacementDriver driver(s.context);
    ApplicationWindowMove outcome = ApplicationWindowMove::of(WindowActionResult::suppressed());
    for (int attempt = 1; attempt <= moveAttempts; ++attempt) {
        // An application that does not answer still gets its move, but the result of that round is
        // then final.
        bool answered = false;
        if (s.accessibility.isProcessTrusted() && !application_->isTerminated())
            answered = co_await waitUntilResponsive();
        // Asked after the wait, because the click may have lost its meaning in the meantime.
        if (!condition()) co_return ApplicationWindowMove::of(WindowActionResult::suppressed());
        // The first round does not look at which application is in front. A repeat comes later, so
        // it stops if another one has taken the front.
        if (attempt > 1) {
            const auto front = s.workspace.frontmostApplication();
            if (!front || front->pid() != application_->pid())
                co_return ApplicationWindowMove::of(WindowActionResult::suppressed());
        }
        const auto readFullscreen = [placement, targetAvailable, &accessibility = s.accessibility] {
            // A lost target or permission is reported as an error code without asking the window.
            if (!targetAvailable()) return WindowFullscreenRead::failed(code(ax::Error::invalidUIElement));
            if (!accessibility.isProcessTrusted()) return WindowFullscreenRead::failed(code(ax::Error::apiDisabled));
            return placement->readFullscreen();
        };
        // Named first, as above.
        std::shared_ptr<WindowPlacementBackend> backend = placement;
        WindowPlacementDriver::ReadTopology readTopology = s.topology;
        WindowPlacementDriver::ReadFullscreen fullscreen = readFullscreen;
        WindowPlacementDriver::Condition stillMeant = condition;
        outcome = co_await driver.moveForActivation(std::move(backend), displayID, std::move(readTopology),
                                                    std::move(fullscreen), std::move(stillMeant), nullptr);
        const bool incomplete =
            outcome == ApplicationWindowMove::of(WindowActionResult::failed(WindowActionFailure::placementIncomplete));
        // Another round needs both an application that answered and a placement that stayed
        // incomplete. Success, any other failure or a missing answer is returned at once.
        if (!answered || !incomplete) co_return outcome;
        if (attempt < moveAttempts)
            note.note([attempt] { return "front move attempt=" + std::to_string(attempt) + " incomplete"; });
    }
    co_return outcome;
}

// Finds the first of the ids, in the given order, whose window lies on the display. Absent is a
// firm answer that no window is there; unknown means it could not be settled.
RidurActivationWindow NativeFrontWindowBackend::ridurWindow(const std::vector<std::string>& ids,
                                                            const std::string& displayID,
                                                            const WindowScreenTopology& topology) {
    if (services_->context.backgroundTest() || !services_->accessibility.isProcessTrusted() ||
        application_->isTerminated())
        return RidurActivationWindow::unknown();
    if (ids.empty()) return RidurActivationWindow::absent();
    platform::Scheduler& scheduler = services_->context.scheduler();
    const double start = scheduler.uptime();
    std::set<std::string> seen;
    bool unreadable = false;
    for (const std::string& id : ids) {
        // A repeated id would cost time and could not change the answer.
        if (!seen.insert(id).second) continue;
        // Unknown and not absent, since the ids left over were not looked at.
        if (scheduler.uptime() >= start + ridurBudget) return RidurActivationWindow::unknown();
        std::optional<zavorovu::Rect> frame;
        // A recent frame from the snapshot saves a read from the application; an older one is
        // ignored because the window may have moved.
        if (const auto stored = frames_.find(id);
            stored != frames_.end() && scheduler.uptime() - stored->second.time < frameFreshness)
            frame = stored->second.frame;
        const auto element = references_.find(id);
        if (element == references_.end()) {
            // Noted without stopping, as a later id may still be found on the display.
            unreadable = true;
            continue;
        }
        if (!frame) {
            NativeWindowPlacementBackend reader(services_->context, services_->accessibility, services_->pointer,
                                                element->second, [] { return true; });
            frame = reader.readFrame();
        }
        if (!frame || !(frame->w > 0) || !(frame->h > 0)) {
            unreadable = true;
            continue;
        }
        if (topology.display(*frame) == displayID) return RidurActivationWindow::window(id);
    }
    // With one window unreadable and the other on another display the answer is unknown; with both
    // read and elsewhere it is absent.
    return unreadable ? RidurActivationWindow::unknown() : RidurActivationWindow::absent();
}

}  // namespace veskadock
