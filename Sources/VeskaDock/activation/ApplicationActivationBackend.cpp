/*
 * Brings applications forward, opens folders and starts applications again, over the application
 * bus first and through the workspace when the bus refuses or there is none. busReply() turns a
 * bus callback into a task, on which showFolder(), openApplicationAgain() and busNameOwner()
 * build. request() is the plain activation; recover() starts the application again, then polls
 * until it is frontmost, another process has the start, or something else comes forward. The
 * backend class binds these to one application and display. openFinder(), request(), recover() and
 * reopen() stop early in a background test.
 */
#include "VeskaDock/activation/ApplicationActivationBackend.h"

#include <fcntl.h>

#include <system_error>

#include "Platform/ApplicationBus.h"
#include "VeskaDock/runtime/RuntimeService.h"
#include "ZavoRovu/fileops/FilePaths.h"
#include "ZavoRovu/fileops/FileSystem.h"
#include "ZavoRovu/foundation/FileUrl.h"

namespace veskadock {

using platform::Task;

namespace {

// The entry's path with its links resolved, so two names of one application compare equal.
std::string resolved(zavorovu::FileSystem& fileSystem, const std::string& path) {
    try {
        return RuntimeService::standardized(zavorovu::paths::resolve(fileSystem, path));
    } catch (const std::system_error&) {
        // A path that cannot be resolved is still compared, by its standardized spelling, instead
        // of ending the caller with an exception.
        return RuntimeService::standardized(path);
    }
}

bool isFolder(zavorovu::FileSystem& fileSystem, const std::string& path) {
    try {
        return fileSystem.status(AT_FDCWD, path, 0).isDirectory();
    } catch (const std::system_error&) {
        // A path whose status cannot be read counts as no folder, so the callers report the
        // location as unavailable.
        return false;
    }
}

using BusReply = platform::ApplicationBus::Reply;

// One reply of the bus, awaited by one task.
template <class Value>
struct ReplyState {
    // Set once, by the first reply or by the lack of a bus; from then on `reply` is final.
    bool done = false;
    Value reply{};
    // Empty until a task suspends on the reply, and emptied again before that task is resumed.
    std::coroutine_handle<> waiter;
    // Keeps the waiting task's context alive between the suspension and the reply.
    std::shared_ptr<platform::detail::TaskContext> holder;
};

// A plain pointer: gcc 12 destroys an awaiter temporary that owns something twice.
template <class Value>
struct ReplyAwaiter {
    // Owned by the shared pointer in awaitReply()'s frame, which outlives this awaiter.
    ReplyState<Value>* state;

    bool await_ready() const noexcept { return state->done; }
    template <platform::detail::TaskPromise P>
    bool await_suspend(std::coroutine_handle<P> self) {
        // Both are stored before the coroutine counts as suspended for good; the reply's callback
        // finds the task through them.
        state->waiter = self;
        state->holder = self.promise().context->shared_from_this();
        return true;
    }
    Value await_resume() const noexcept { return state->reply; }
};

// The shared pointer is taken by value so that it lives in the coroutine's frame and keeps the
// state, whatever the bus does with its callback.
template <class Value>
Task<Value> awaitReply(std::shared_ptr<ReplyState<Value>> state) {
    const Value reply = co_await ReplyAwaiter<Value>{state.get()};
    co_return reply;
}

// Asks the bus through `ask` and hands its reply to the awaiting task; without a bus the
// answer is `none`.
template <class Value, class Ask>
Task<Value> busReply(platform::ApplicationBus* bus, Ask ask, Value none) {
    // Not a coroutine itself: the bus is asked during this call, not when the task is awaited. A
    // reply that comes before the await is kept in the state, and await_ready() then goes on
    // without suspending.
    auto state = std::make_shared<ReplyState<Value>>();
    state->reply = none;
    if (!bus) {
        state->done = true;
        return awaitReply(std::move(state));
    }
    ask(*bus, [state](Value reply) {
        // The first reply wins; a later one must not change a value already handed out or resume
        // the task twice.
        if (state->done) return;
        state->done = true;
        state->reply = reply;
        if (auto waiter = std::exchange(state->waiter, {})) {
            // Moved out of the state, so that the context lives until resume() has returned even
            // if the task finishes inside it, and the state no longer holds on to it.
            const auto holder = std::move(state->holder);
            waiter.resume();
        }
    });
    return awaitReply(std::move(state));
}

// The folder shown by the file manager over the bus, else by xdg-open.
Task<bool> showFolder(const FolderOpening& opening, std::string path) {
    const std::string uri = zavorovu::fileUrl(path);
    // Named first: gcc 12 mishandles temporaries inside a co_await expression.
    const auto ask = [uri](platform::ApplicationBus& bus, platform::ApplicationBus::Replied replied) {
        bus.showFolders({uri}, std::move(replied));
    };
    Task<BusReply> asked = busReply(opening.bus, ask, BusReply::refused);
    const BusReply reply = co_await std::move(asked);
    if (reply == BusReply::taken) co_return true;
    // No answer is not a refusal: the file manager may still act on the request, and opening the
    // folder by the other road could show it twice. Only a refusal, which also stands for a
    // missing bus, goes on.
    if (reply == BusReply::unanswered) co_return false;
    co_return opening.workspace.openURL(uri);
}

}  // namespace

// The path is taken by value and lives in the coroutine's frame, which is what lets `ask` capture
// it by reference. `opening` is only referred to and must outlive the task.
Task<Reopening> openApplicationAgain(const FolderOpening& opening, std::string applicationPath) {
    // Named first, as above.
    const auto ask = [&applicationPath](platform::ApplicationBus& bus, platform::ApplicationBus::Replied replied) {
        bus.activate(applicationPath, std::move(replied));
    };
    Task<BusReply> asked = busReply(opening.bus, ask, BusReply::refused);
    const BusReply reply = co_await std::move(asked);
    if (reply == BusReply::taken) co_return Reopening{Reopened::onTheBus};
    // As with folders, silence ends the attempt, since a second start could follow one the bus
    // still delivers.
    if (reply == BusReply::unanswered) co_return Reopening{};
    const platform::Workspace::Start start = opening.workspace.startApplication(applicationPath);
    if (!start.handed) co_return Reopening{};
    // The startup id and whether the application shows it go back to the caller, which uses them
    // in recover() to find the process that took the start.
    co_return Reopening{Reopened::byItsCommand, start.startupID, start.notifies};
}

Task<std::optional<std::int32_t>> busNameOwner(const FolderOpening& opening, std::string applicationPath) {
    const auto ask = [&applicationPath](platform::ApplicationBus& bus,
                                        platform::ApplicationBus::OwnerReplied replied) {
        bus.nameOwner(applicationPath, std::move(replied));
    };
    // Without a bus the owner is empty, the same as a reply that names none.
    Task<std::optional<std::int32_t>> asked = busReply(opening.bus, ask, std::optional<std::int32_t>());
    const std::optional<std::int32_t> owner = co_await std::move(asked);
    co_return owner;
}

std::optional<std::string> expandedLocation(const std::string& location, const std::string& homeFolder) {
    // A path ends at its first NUL for the system calls, so a location with one inside would name
    // another place than its text.
    if (location.empty() || location.find('\0') != std::string::npos) return std::nullopt;
    if (location == "~") return homeFolder;
    // substr(1) keeps the slash: "~/Docs" with the home folder "/home/u" gives "/home/u/Docs". A
    // form such as "~other/Docs" is returned unchanged.
    if (location.starts_with("~/")) return homeFolder + location.substr(1);
    return location;
}

Task<WindowActionResult> openFinder(const FolderOpening& opening, std::string location) {
    if (opening.backgroundTest) co_return WindowActionResult::suppressed();
    const auto path = expandedLocation(location, opening.homeFolder);
    // Checked before the bus is asked, so a missing folder is told apart from a file manager that
    // refuses.
    if (!path || !isFolder(opening.fileSystem, *path))
        co_return WindowActionResult::failed(WindowActionFailure::locationUnavailable);
    std::string folder = *path;
    const bool shown = co_await showFolder(opening, std::move(folder));
    co_return shown ? WindowActionResult::performed() : WindowActionResult::failed(WindowActionFailure::rejected);
}

namespace RunningApplicationActivation {

bool request(const FrontWindowServices& services, const platform::RunningApplication& application) {
    const bool background = services.context.backgroundTest();
    const auto log = [&services, background](const ActivationLogMessage& line) {
        // A background test leaves no lines in the log, not even for the refusal below.
        if (!background && services.log) services.log(line);
    };
    if (background || application.isTerminated()) {
        log(ActivationLogMessage::activateRequestRefused(background, application.isTerminated()));
        return false;
    }
    platform::Workspace& workspace = services.workspace;
    workspace.unhide(application);
    // X11 has no yielding activation: the request names the application's windows, back
    // to front, as a pager does.
    const bool accepted = workspace.activate(application, platform::ActivationOptions{true});
    log(ActivationLogMessage::activateRequest(application.pid(), accepted, [&workspace] {
        const auto front = workspace.frontmostApplication();
        return front && front->pid() == workspace.ownProcessIdentifier();
    }));
    // Says only that the request was accepted, not that the application is in front; isFrontmost()
    // answers that.
    return accepted;
}

// Both references are used after each co_await and must outlive the task; the application,
// location and condition are held by value. Suppressed means the attempt was overtaken or called
// off, failed that it was carried through without success.
Task<WindowActionResult> recover(const FrontWindowServices& services, const FolderOpening& opening,
                                 platform::RunningApplicationPtr application, std::optional<std::string> location,
                                 std::function<bool()> stillCurrent) {
    // Asked again after the start and after each sleep, because the wish may have lapsed while the
    // task waited.
    if (services.context.backgroundTest() || !stillCurrent()) co_return WindowActionResult::suppressed();
    const auto bundle = application->bundlePath();
    if (application->isTerminated() || application->activationPolicy() == platform::ActivationPolicy::prohibited ||
        !bundle)
        co_return WindowActionResult::failed(WindowActionFailure::targetUnavailable);
    const auto log = [&services](const ActivationLogMessage& line) {
        if (services.log) services.log(line);
    };
    const std::string target = resolved(opening.fileSystem, *bundle);
    std::vector<platform::RunningApplicationPtr> matches;
    for (const auto& running : services.workspace.runningApplications())
        if (running && !running->isTerminated() && running->bundlePath() &&
            resolved(opening.fileSystem, *running->bundlePath()) == target)
            matches.push_back(running);
    // Exactly one live process may come from this entry, and it must be this very object. With two
    // instances the start could go to either, so nothing is started.
    if (matches.size() != 1 || matches.front() != application) {
        log(ActivationLogMessage::recoveryAmbiguous(application->pid(), std::int64_t(matches.size())));
        co_return WindowActionResult::failed(WindowActionFailure::targetUnavailable);
    }
    // Read before the start: the last loop needs it to tell a front that has not moved yet from
    // one that moved elsewhere.
    const platform::RunningApplicationPtr previous = services.workspace.frontmostApplication();
    bool handed = false;
    // The process that took the start; empty means not known yet, which does not count against the
    // application.
    std::optional<std::int32_t> opened;
    Reopening reopened;
    if (location) {
        const auto path = expandedLocation(*location, opening.homeFolder);
        if (!path || !isFolder(opening.fileSystem, *path))
            co_return WindowActionResult::failed(WindowActionFailure::locationUnavailable);
        std::string folder = *path;
        handed = co_await showFolder(opening, std::move(folder));
    } else {
        // The entry's program again: a single-instance application hands the start over to
        // its running instance, which comes forward.
        std::string entry = *bundle;
        reopened = co_await openApplicationAgain(opening, std::move(entry));
        handed = reopened.road != Reopened::no;
        // Started on the bus, the start went to whoever holds the name now.
        if (reopened.road == Reopened::onTheBus) {
            std::string named = *bundle;
            opened = co_await busNameOwner(opening, std::move(named));
        }
    }
    if (!handed) {
        log(ActivationLogMessage::recoveryFailed(application->pid(), -1));
        co_return stillCurrent() ? WindowActionResult::failed(WindowActionFailure::rejected)
                                 : WindowActionResult::suppressed();
    }
    if (!stillCurrent()) co_return WindowActionResult::suppressed();
    // Started by its command line, the start went to the process whose window shows its id.
    const auto takenByAnother = [&] {
        // Asked until a process is found, then remembered in `opened`. For an application with pid
        // 400, a found 512 means another instance has the start, while 400 or nothing found lets
        // the recovery go on.
        if (!opened && !reopened.startupID.empty()) opened = services.workspace.startTakenBy(reopened.startupID);
        return application->isTerminated() || (opened && *opened != application->pid());
    };
    const auto changedInstance = [&] {
        // The pid logged is 0 when the application ended before a taker was known.
        log(ActivationLogMessage::recoveryChangedInstance(application->pid(), opened.value_or(0)));
        return WindowActionResult::failed(WindowActionFailure::targetUnavailable);
    };
    // An application that says it shows the id has taken the start once one of its windows
    // does; it is given as long as a bus call to do so, unless it comes forward first.
    if (reopened.notifies && !reopened.startupID.empty()) {
        // The first check comes without a sleep, so n checks wait n - 1 intervals. Running out of
        // checks is no failure: the taker stays unknown and the wait for the front begins.
        for (int check = 0; check < startChecks && !opened && !application->isTerminated(); ++check) {
            // A sleep that returns false ends the recovery as suppressed, here and in the loop
            // below.
            if (check > 0 && !co_await services.context.scheduler().sleep(startCheckInterval))
                co_return WindowActionResult::suppressed();
            if (!stillCurrent()) co_return WindowActionResult::suppressed();
            if (takenByAnother()) break;
            const auto front = services.workspace.frontmostApplication();
            if (front && front->pid() == application->pid()) break;
        }
    }
    // Needed even after the loop above, which also ends when the application terminates, and for a
    // start on the bus, whose taker is already known without that loop.
    if (takenByAnother()) co_return changedInstance();
    for (int check = 0; check < frontChecks; ++check) {
        if (check > 0 && !co_await services.context.scheduler().sleep(frontCheckInterval))
            co_return WindowActionResult::suppressed();
        if (!stillCurrent()) co_return WindowActionResult::suppressed();
        // Tested ahead of takenByAnother(), which is also true for an ended application and would
        // log a changed instance.
        if (application->isTerminated()) co_return WindowActionResult::failed(WindowActionFailure::targetUnavailable);
        // A window of another process that shows the id may come with it to the front.
        if (takenByAnother()) co_return changedInstance();
        const auto front = services.workspace.frontmostApplication();
        if (front && front->pid() == application->pid()) {
            log(ActivationLogMessage::recoveryFrontmost(application->pid()));
            co_return WindowActionResult::performed();
        }
        // With 300 in front before and 400 being recovered, 300 or no front at all means wait, and
        // 400 was handled above. Another pid such as 512 means the focus went elsewhere, and the
        // recovery gives way. If nothing was in front before, each other application that turns up
        // ends it.
        const bool waiting = !front || (previous && front->pid() == previous->pid());
        if (!waiting) co_return WindowActionResult::suppressed();
    }
    // Reached when the checks run out with the front still empty or unchanged.
    log(ActivationLogMessage::recoveryNotFrontmost(application->pid()));
    co_return WindowActionResult::failed(WindowActionFailure::rejected);
}

}  // namespace RunningApplicationActivation

// Members are initialised in the order of their declaration, so services_ has to come before
// native_, which is given the pointer by move.
NativeApplicationActivationBackend::NativeApplicationActivationBackend(
    std::shared_ptr<const FrontWindowServices> services, std::shared_ptr<const FolderOpening> opening,
    platform::RunningApplicationPtr application, std::optional<std::string> displayID)
    : services_(services),
      opening_(std::move(opening)),
      native_(std::move(services), std::move(application)),
      displayID_(std::move(displayID)) {}

bool NativeApplicationActivationBackend::isFrontmost() {
    const auto& application = native_.application();
    if (application->isTerminated()) return false;
    const auto front = services_->workspace.frontmostApplication();
    // Compared by pid, so two objects for the same process count as one.
    return front && front->pid() == application->pid();
}

bool NativeApplicationActivationBackend::requestActivation() {
    return RunningApplicationActivation::request(*services_, *native_.application());
}

Task<WindowActionResult> NativeApplicationActivationBackend::recoverActivation(std::optional<std::string> location,
                                                                               Condition stillCurrent) {
    // The task refers to what services_ and opening_ point to, so those objects must stay owned
    // until it ends.
    return RunningApplicationActivation::recover(*services_, *opening_, native_.application(), std::move(location),
                                                 std::move(stillCurrent));
}

RidurActivationWindow NativeApplicationActivationBackend::ridurWindow(const std::vector<std::string>& ids) {
    const auto topology = services_->topology ? services_->topology() : std::nullopt;
    // Without a topology, a display id, or a screen of that id in the topology, the answer is
    // absent. The lookup then gets the same topology the screen was found in.
    if (!topology || !displayID_) return RidurActivationWindow::absent();
    const bool known = std::any_of(topology->screens.begin(), topology->screens.end(),
                                   [this](const WindowScreenRecord& screen) { return screen.id == *displayID_; });
    if (!known) return RidurActivationWindow::absent();
    return native_.ridurWindow(ids, *displayID_, *topology);
}

Task<WindowActionResult> NativeApplicationActivationBackend::reopen(std::optional<std::string> location) {
    if (services_->context.backgroundTest()) co_return WindowActionResult::suppressed();
    const auto bundle = native_.application()->bundlePath();
    // Comes before the location is looked at: without a bundle path even a folder request fails.
    if (!bundle) {
        if (services_->log) services_->log(ActivationLogMessage::reopenMissingApplication());
        co_return WindowActionResult::failed(WindowActionFailure::targetUnavailable);
    }
    // Only the file manager is given a location: it opens that folder.
    if (location) {
        std::string folder = *location;
        const WindowActionResult opened = co_await openFinder(*opening_, std::move(folder));
        co_return opened;
    }
    std::string entry = *bundle;
    const Reopening reopened = co_await openApplicationAgain(*opening_, std::move(entry));
    const bool handed = reopened.road != Reopened::no;
    if (!handed) {
        if (services_->log) services_->log(ActivationLogMessage::reopenFailed(-1));
        co_return WindowActionResult::failed(WindowActionFailure::rejected);
    }
    // Performed means here that the start was handed over; unlike recover(), nothing waits for the
    // application to come to the front.
    co_return WindowActionResult::performed();
}

}  // namespace veskadock
