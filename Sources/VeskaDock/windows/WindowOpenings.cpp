/*
 * Turns a click in a Dock into a new application or browser window and reports the end of it to
 * the store. The public methods capture the origin at once, register the request under its key and
 * start a task. The task resolves the application, waits in the creation queue under the resolved
 * path, and there a backend is driven with a `perform` function that asks for the window. Failures
 * travel up the coroutines as exceptions and become a result just before the store is told. Tasks
 * share the services, the queue and an alive flag, so they can outlast the WindowOpenings object,
 * but then report nothing.
 */
#include "VeskaDock/windows/WindowOpenings.h"

#include <algorithm>
#include <iterator>

#include <QPointer>

#include "Platform/SerialQueue.h"
#include "Platform/Workspace.h"
#include "VeskaDock/store/DockLookup.h"
#include "VeskaDock/store/FileTransferState.h"
#include "VeskaDock/windows/NativeWindowMenuSelection.h"
#include "VeskaDock/windows/QueuedWork.h"
#include "ZavoRovu/foundation/Cancellation.h"
#include "ZavoRovu/localization/Localization.h"

namespace veskadock {

// The first matching clause wins, so the order matters: WindowLaunchError is a std::exception too,
// and below that clause it would show its English `what()` instead of the localized sentence. A
// null error means success and has to be sorted out first, as rethrowing a null pointer is
// undefined.
DockStore::WindowOpeningEnd windowOpeningEnd(std::exception_ptr error) {
    using End = DockStore::WindowOpeningEnd;
    if (!error) return End{End::Kind::success, {}};
    try {
        std::rethrow_exception(error);
    } catch (const zavorovu::CancellationError&) {
        return End{End::Kind::cancelled, {}};
    } catch (const WindowCreationError& failure) {
        return End{End::Kind::failed, text(failure.failure())};
    } catch (const BrowserProfileError& failure) {
        return End{End::Kind::failed, text(failure.failure())};
    } catch (const NativeWindowMenuError& failure) {
        return End{End::Kind::failed, text(failure.failure())};
    } catch (const WindowLaunchError&) {
        return End{End::Kind::failed, zavorovu::L("无法新建窗口：") + zavorovu::L("应用没有启动。")};
    } catch (const std::exception& other) {
        return End{End::Kind::failed, zavorovu::L("无法新建窗口：") + other.what()};
    } catch (...) {
        return End{End::Kind::failed, zavorovu::L("无法新建窗口：")};
    }
}

namespace {

// The one run of the application at `resolved` to ask: the frontmost of several, else the
// only one; none when it does not run or several do and none is in front.
platform::RunningApplicationPtr runningInstance(platform::Workspace& workspace, const std::string& resolved,
                                                const std::string& bundleID) {
    std::vector<platform::RunningApplicationPtr> found;
    for (const auto& running : workspace.runningApplications(bundleID)) {
        if (!running || running->isTerminated()) continue;
        const auto path = running->bundlePath();
        if (!path || resolvedApplicationPath(*path) != resolved) continue;
        // One process listed twice must count once, else a single instance would look like two
        // and, when not in front, yield none.
        if (std::none_of(found.begin(), found.end(), [&](const auto& seen) { return seen->pid() == running->pid(); }))
            found.push_back(running);
    }
    std::vector<platform::RunningApplicationPtr> active;
    std::copy_if(found.begin(), found.end(), std::back_inserter(active), [](const auto& each) { return each->isActive(); });
    // Two instances with one active give the active one; two with none active, or both, give null,
    // because `found` then holds two. A lone instance is returned whether active or not.
    if (active.size() == 1) return active.front();
    return found.size() == 1 ? found.front() : nullptr;
}

// A new window the way the application itself offers one: its own New Window pressed in
// the menus it exports, else its entry's new-window action, else another instance started.
platform::Task<void> newWindow(std::shared_ptr<const NativeWindowCreationServices> services, std::string application,
                               std::string bundleID) {
    platform::Workspace& workspace = services->windows->workspace;
    // Null also when no menu service was given, which leads straight to the entry's action below.
    const auto running = services->pressNewWindow
                             ? runningInstance(workspace, resolvedApplicationPath(application), bundleID)
                             : nullptr;
    if (running) {
        platform::Task<WindowActionResult> press = services->pressNewWindow(running);
        const WindowActionResult pressed = co_await std::move(press);
        // Three ways on from here: performed ends the request, `unavailable` and
        // `targetUnavailable` fall through to the action and the launch, and any other result
        // throws.
        if (pressed == WindowActionResult::performed()) co_return;
        using Failure = WindowActionFailure;
        // A command that is there and was refused is not tried another way.
        if (pressed != WindowActionResult::failed(Failure::unavailable) &&
            pressed != WindowActionResult::failed(Failure::targetUnavailable))
            throw NativeWindowMenuError(NativeWindowMenuFailure::unavailable);
    }
    // A missing action and one that returns false are treated alike: both go on to start another
    // instance.
    if (services->newWindowAction && services->newWindowAction(application)) co_return;
    if (!workspace.launchNewInstance(application, {})) throw WindowLaunchError();
}

// The part of an application request that runs once the queue reaches it. `open` made the same
// Space test before queueing, but that answer can be out of date by now.
platform::Task<void> runQueued(std::shared_ptr<const NativeWindowCreationServices> services, std::string application,
                               std::string bundleID, WindowOpeningOrigin origin,
                               std::function<platform::Task<void>()> perform) {
    // The Space may have changed while the request waited.
    services->desktop.requireCurrent(origin);
    // The backend is a local of this coroutine and `services` a parameter held in its frame, so
    // both stay alive until the driver is done.
    NativeWindowCreationBackend backend(
        *services, NativeWindowCreationBackend::Request{application, bundleID, origin.context, origin.display,
                                                        origin.placeOnDisplay, std::move(perform)});
    co_await windowCreationDriver::run(services->windows->context.scheduler(), backend, origin.context);
}

// The outermost task of an application request. It takes its arguments by value because it goes on
// after openApplicationWindow has returned, and it catches everything, so each failure ends as a
// result for the store.
platform::Task<void> request(QPointer<DockStore> store, std::shared_ptr<const NativeWindowCreationServices> services,
                             std::shared_ptr<WindowCreationQueue> queue, std::shared_ptr<bool> alive,
                             std::string application, WindowOpeningOrigin origin, std::string key, zavorovu::Uuid id,
                             std::optional<zavorovu::Uuid> dock) {
    std::exception_ptr error;
    try {
        // A missing identifier becomes an empty string for `perform`; `open` makes its own lookup
        // and throws when that finds none.
        const auto bundleID =
            services->bundleIdentifierAt ? services->bundleIdentifierAt(resolvedApplicationPath(application))
                                         : std::nullopt;
        // The lambda is not a coroutine itself: it copies its captures into newWindow's
        // parameters, so the task does not depend on how long the lambda lives.
        std::function<platform::Task<void>()> perform = [services, application, id = bundleID.value_or("")] {
            return newWindow(services, application, id);
        };
        co_await WindowOpenings::open(services, *queue, application, origin, std::move(perform));
    } catch (...) {
        error = std::current_exception();
    }
    // Reached after success too, with a null error. The store may have been destroyed during the
    // wait, which the QPointer shows, or the WindowOpenings object, which `alive` shows; in both
    // cases nobody is told.
    if (store && *alive) store->finishWindowOpening(windowOpeningEnd(error), key, id, dock, origin);
}

// Called around the waits of a browser request, so that one cancelled meanwhile does not go on to
// queue, check or launch.
platform::Task<void> checkCancelled() {
    const platform::CancellationToken token = co_await platform::currentCancellation();
    token.throwIfCancelled();
}

// The browser started again with the prepared arguments, on the Space the request saw.
platform::Task<void> launchBrowser(std::shared_ptr<const NativeWindowCreationServices> services,
                                   std::string application, std::string bundleID, std::vector<std::string> arguments,
                                   WindowOpeningOrigin origin) {
    services->desktop.requireCurrent(origin);
    const auto now = services->bundleIdentifierAt ? services->bundleIdentifierAt(application) : std::nullopt;
    // An empty optional never equals a string, so an application whose identifier can no longer be
    // read is refused like one whose identifier changed.
    if (now != bundleID) throw BrowserProfileError(BrowserProfileFailure::unsupported);
    if (!services->windows->workspace.launchNewInstance(application, arguments)) throw WindowLaunchError();
    // Nothing is awaited here, so this statement is what makes the function a coroutine, and the
    // throws above go into the task rather than out of the call.
    co_return;
}

// The part of a browser request that runs once the queue reaches it: the prepared arguments are
// checked again on the read queue, the browser is identified anew, and only then is the launch
// handed to the backend.
platform::Task<void> runBrowserQueued(std::shared_ptr<const NativeWindowCreationServices> services,
                                      platform::SerialQueue& reads, ChromiumProfileDirectory directory,
                                      WindowOpenings::BrowserRequest request, std::vector<std::string> arguments,
                                      WindowOpeningOrigin origin) {
    co_await checkCancelled();
    // The profile, its folder and the state file may have changed while the request waited.
    QueuedWork<bool> check(reads, [directory, application = request.application, browser = request.browser, arguments,
                                   identify = services->bundleIdentifierAt] {
        // The work yields true whatever is found, so a failed check can reach this coroutine only
        // as an exception.
        directory.revalidate(application, browser, arguments, identify);
        return true;
    });
    const bool checked = co_await std::move(check);
    (void)checked;
    co_await checkCancelled();
    // openBrowserWindow returns early in a background test, but `openBrowser` is public and can be
    // called without it; this stops such a call before any launch.
    if (services->backgroundTest) throw BrowserProfileError(BrowserProfileFailure::unavailable);
    const auto bundleID =
        services->bundleIdentifierAt ? services->bundleIdentifierAt(request.application) : std::nullopt;
    if (!bundleID || !ChromiumBrowser::matching(*bundleID))
        throw BrowserProfileError(BrowserProfileFailure::unsupported);
    // Without a context there is no Space to tie the new window to, so the request fails before
    // the backend is made.
    if (!origin.context) throw WindowCreationError(WindowCreationFailure::originUnavailable);
    std::function<platform::Task<void>()> perform = [services, application = request.application, id = *bundleID,
                                                     arguments, origin] {
        return launchBrowser(services, application, id, arguments, origin);
    };
    NativeWindowCreationBackend backend(
        *services,
        NativeWindowCreationBackend::Request{resolvedApplicationPath(request.application), *bundleID, origin.context,
                                             origin.display, origin.placeOnDisplay, std::move(perform)});
    co_await windowCreationDriver::run(services->windows->context.scheduler(), backend, origin.context);
}

// The counterpart of `request` for browsers. It also holds the shared pointer to the read queue,
// which `openBrowser` takes only by reference.
platform::Task<void> browserRequest(QPointer<DockStore> store,
                                    std::shared_ptr<const NativeWindowCreationServices> services,
                                    std::shared_ptr<WindowCreationQueue> queue, std::shared_ptr<bool> alive,
                                    std::shared_ptr<platform::SerialQueue> reads, ChromiumProfileDirectory directory,
                                    WindowOpenings::BrowserRequest request, WindowOpeningOrigin origin, std::string key,
                                    zavorovu::Uuid id, std::optional<zavorovu::Uuid> dock) {
    std::exception_ptr error;
    try {
        co_await WindowOpenings::openBrowser(services, *queue, *reads, directory, request, origin);
    } catch (...) {
        error = std::current_exception();
    }
    if (store && *alive) store->finishWindowOpening(windowOpeningEnd(error), key, id, dock, origin);
}

}  // namespace

// Arguments are built before the request takes its place in the creation queue, so a request for
// the same application that queues during the build goes first. That is why runBrowserQueued
// checks them again.
platform::Task<void> WindowOpenings::openBrowser(std::shared_ptr<const NativeWindowCreationServices> services,
                                                 WindowCreationQueue& queue, platform::SerialQueue& reads,
                                                 ChromiumProfileDirectory directory, BrowserRequest request,
                                                 WindowOpeningOrigin origin) {
    co_await checkCancelled();
    QueuedWork<std::vector<std::string>> building(reads, [directory, request, identify = services->bundleIdentifierAt] {
        return directory.arguments(request.application, request.browser, request.profile, request.privateWindow,
                                   identify);
    });
    std::vector<std::string> arguments = co_await std::move(building);
    co_await checkCancelled();
    // Every request for one application waits for the ones before it, from any Dock.
    const std::string key = resolvedApplicationPath(request.application);
    // `reads` is captured by reference: the caller must keep that queue alive until the await
    // below ends.
    WindowCreationQueue::Operation operation = [services, &reads, directory, request, arguments, origin] {
        return runBrowserQueued(services, reads, directory, request, arguments, origin);
    };
    co_await queue.run(key, std::move(operation));
}

void WindowOpenings::openBrowserWindow(const std::string& application, const ChromiumBrowser& browser,
                                       const std::optional<ChromiumProfile>& profile, bool privateWindow,
                                       const std::optional<zavorovu::Uuid>& dock,
                                       const std::optional<std::string>& display) {
    DockStore& store = services_.store;
    // These returns come before startWindowOpening, so the store is left with no request that
    // would never finish.
    if (native_->backgroundTest || store.fileOperations().fileOperationsClosing()) return;
    if (!services_.profiles || !services_.reads) return;
    // No Dock, or one no longer in the configuration, gives null, and the window is then not tied
    // to the display.
    const zavorovu::DockConfig* found = dock ? findDock(store.config(), *dock) : nullptr;
    const bool placeOnDisplay = found && found->behavior.bringToScreen;
    // Captured now rather than in the task, since the user may switch Space before the task gets
    // to run.
    const WindowOpeningOrigin origin = native_->desktop.capture(display, placeOnDisplay);
    const std::string key = origin.requestKey(application, dock);
    // The key groups repeated requests and the id marks this one; both go back to the store at the
    // end, so it can tell a newer request from this one.
    const zavorovu::Uuid id = store.startWindowOpening(key);
    platform::start(
        services_.scheduler,
        browserRequest(QPointer<DockStore>(&store), native_, queue_, alive_, services_.reads, *services_.profiles,
                       BrowserRequest{application, browser, profile, privateWindow}, origin, key, id, dock));
}

// The later initialisers read `services_`, not the parameter, which has been moved from. This
// relies on `services_` being declared first.
WindowOpenings::WindowOpenings(Services services)
    : services_(std::move(services)),
      native_(std::make_shared<const NativeWindowCreationServices>(services_.native)),
      queue_(std::make_shared<WindowCreationQueue>(services_.scheduler)),
      alive_(std::make_shared<bool>(true)) {}

// Lowers the flag only. Running tasks are not cancelled here, and they keep the queue and the
// native services alive through their own pointers.
WindowOpenings::~WindowOpenings() { *alive_ = false; }

platform::Task<void> WindowOpenings::open(std::shared_ptr<const NativeWindowCreationServices> services,
                                          WindowCreationQueue& queue, std::string application,
                                          WindowOpeningOrigin origin, std::function<platform::Task<void>()> perform) {
    // Nothing is built or started for a request whose Space cannot be told.
    services->desktop.requireCurrent(origin);
    const std::string resolved = resolvedApplicationPath(application);
    const auto bundleID = services->bundleIdentifierAt ? services->bundleIdentifierAt(resolved) : std::nullopt;
    // An application that cannot be identified fails here, before it takes a place in the queue.
    if (!bundleID) throw WindowCreationError(WindowCreationFailure::unavailable);
    // Named, not a temporary of the awaited call: gcc 12 destroys those twice.
    WindowCreationQueue::Operation operation = [services, resolved, id = *bundleID, origin,
                                                perform = std::move(perform)] {
        return runQueued(services, resolved, id, origin, perform);
    };
    // The resolved path is the key, so requests through two paths that resolve to the same one
    // wait for each other, browser requests included.
    co_await queue.run(resolved, std::move(operation));
}

void WindowOpenings::openApplicationWindow(const std::string& application, const std::optional<zavorovu::Uuid>& dock,
                                           const std::optional<std::string>& display) {
    DockStore& store = services_.store;
    if (native_->backgroundTest || store.fileOperations().fileOperationsClosing()) return;
    const zavorovu::DockConfig* found = dock ? findDock(store.config(), *dock) : nullptr;
    const bool placeOnDisplay = found && found->behavior.bringToScreen;
    const WindowOpeningOrigin origin = native_->desktop.capture(display, placeOnDisplay);
    const std::string key = origin.requestKey(application, dock);
    const zavorovu::Uuid id = store.startWindowOpening(key);
    // The store goes in as a QPointer and the rest as shared pointers or copies, so the task holds
    // no reference into this object.
    platform::start(services_.scheduler,
                    request(QPointer<DockStore>(&store), native_, queue_, alive_, application, origin, key, id, dock));
}

}  // namespace veskadock
