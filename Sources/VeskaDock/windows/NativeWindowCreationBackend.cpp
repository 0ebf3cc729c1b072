/*
 * Opens a window of one application, follows its windows through the window server and moves or
 * places one of them. scene() is the base of it: moves and placements take a new scene before they
 * act, so a candidate handed in earlier only names the window and is not believed for the rest. A
 * window is known by its number together with a token for the run of the application that owns it,
 * kept in instances_. create and placeOnScreen report failure by throwing WindowCreationError,
 * while the other methods give back none, false or an unavailable placement.
 */
#include "VeskaDock/windows/NativeWindowCreationBackend.h"

#include <set>

#include "Platform/Spaces.h"
#include "Platform/WindowServer.h"
#include "Platform/linux/BoundedFiles.h"
#include "VeskaDock/activation/WindowPlacementBackend.h"
#include "VeskaDock/activation/WindowPlacementDriver.h"
#include "ZavoRovu/foundation/Cancellation.h"

namespace veskadock {

namespace ax = platform::ax;

namespace {

// Both sizes must be exceeded: a window of 100 by 300 is left out, one of 101 by 81 counts.
constexpr double minimumWidth = 100;
constexpr double minimumHeight = 80;
// A longer list is refused whole, since searching part of it could miss a second element with the
// same number.
constexpr std::size_t maximumWindows = 128;
constexpr double applicationTimeout = 0.1;
constexpr double windowTimeout = 0.02;
// In seconds, tested before each element, so the last read can run past it by its own timeout. 128
// reads of 0.02 s could otherwise take 2.56 s.
constexpr double searchBudget = 0.25;

[[noreturn]] void fail(WindowCreationFailure failure) { throw WindowCreationError(failure); }

}  // namespace

std::string resolvedApplicationPath(const std::string& path) { return platform::x11::resolvedPath(path); }

std::optional<ax::Element> findCreatedWindow(const FrontWindowServices& services, std::int32_t pid,
                                             std::uint32_t number) {
    platform::Accessibility& accessibility = services.accessibility;
    // Zero stands for no window here; scene() skips it too.
    if (services.context.backgroundTest() || number == 0 || !accessibility.isProcessTrusted()) return std::nullopt;
    const ax::Element app = accessibility.applicationElement(pid);
    const auto list = accessibility.attribute(app, ax::attribute::windows, applicationTimeout);
    const auto* elements = list.ok() ? ax::as<std::vector<ax::Element>>(list.value()) : nullptr;
    if (!elements || elements->size() > maximumWindows) return std::nullopt;
    platform::Scheduler& scheduler = services.context.scheduler();
    // The clock starts once the list is there, so the list's own timeout of 0.1 s comes on top of
    // the budget.
    const double start = scheduler.uptime();
    std::optional<ax::Element> found;
    for (const auto& element : *elements) {
        // Gives up even with a match in hand: an element not yet read might carry the same number.
        if (scheduler.uptime() - start >= searchBudget) return std::nullopt;
        if (!accessibility.isProcessTrusted() || element.pid() != pid) continue;
        const auto read = accessibility.windowNumber(element, windowTimeout);
        // An element that can't tell its number is passed over and doesn't end the search.
        if (!read.ok() || read.value() != number) continue;
        // Two elements of one number: neither is sure.
        if (found) return std::nullopt;
        found = element;
    }
    return found;
}

NativeWindowCreationBackend::NativeWindowCreationBackend(const NativeWindowCreationServices& services, Request request)
    : services_(services), request_(std::move(request)) {}

// Keeps two cases apart: notRequested when the request asks for no display, unavailable when it
// asks for one that can't be resolved now.
WindowCreationPlacement NativeWindowCreationBackend::placement() const {
    if (!request_.placeOnDisplay) return WindowCreationPlacement::notRequested();
    if (!request_.originDisplay || !services_.windows->topology) return WindowCreationPlacement::unavailable();
    const auto topology = services_.windows->topology();
    if (!topology) return WindowCreationPlacement::unavailable();
    const auto geometry = topology->resolve(request_.originDisplay, services_.windows->context.log());
    if (!geometry) return WindowCreationPlacement::unavailable();
    const zavorovu::Rect& visible = geometry->visible;
    // Turns the visible area from y counted upwards to y counted down from the desktop's top, the
    // way window frames are compared later. With desktopTop 1080 and an area at y 100 of height
    // 900, maxY is 1000 and the result starts at y 80.
    return WindowCreationPlacement::on(
        WindowCreationScreen{*request_.originDisplay,
                             zavorovu::Rect{visible.x, geometry->desktopTop - visible.maxY(), visible.w, visible.h}});
}

// The display the request came from wins; the fallback counts only when the request names none.
std::optional<WindowCreationContext> NativeWindowCreationBackend::currentContext(
    const std::optional<std::string>& fallback) const {
    return services_.desktop.context(request_.originDisplay ? request_.originDisplay : fallback);
}

// None means the windows could not be listed, or a background test; an application without windows
// gives a scene with an empty list.
std::optional<WindowCreationScene> NativeWindowCreationBackend::scene() {
    if (services_.backgroundTest) return std::nullopt;
    platform::Workspace& workspace = services_.windows->workspace;
    // The runs of this application at this place; another copy elsewhere is not it.
    std::map<std::int32_t, zavorovu::Uuid> owners;
    std::set<const platform::RunningApplication*> seen;
    for (const auto& running : workspace.runningApplications(request_.bundleID)) {
        // The first entry of a process wins, so each pid has one token.
        if (!running || running->isTerminated() || owners.count(running->pid())) continue;
        const auto path = running->bundlePath();
        // The request's path has its links resolved already, so this side must be resolved too or
        // an application reached through a link would never match.
        if (!path || resolvedApplicationPath(*path) != request_.application) continue;
        // Keyed by the object's address. The entry holds the application as well, so that address
        // can't pass to another run while the entry stands, and the token stays the same from
        // scene to scene.
        auto& instance = instances_[running.get()];
        if (!instance.first) instance = {running, zavorovu::Uuid::random()};
        seen.insert(running.get());
        owners.emplace(running->pid(), instance.second);
    }
    // A run not met this time loses its token. Were it met again it would get a new one, and
    // candidates from before would no longer match.
    std::erase_if(instances_, [&](const auto& entry) { return !seen.count(entry.first); });

    const auto list = services_.windowServer.windowList({false, true});
    if (!list) return std::nullopt;
    std::vector<WindowCreationCandidate> windows;
    std::vector<std::uint32_t> numbers;
    for (const auto& entry : *list) {
        if (!entry.ownerPid || !entry.number || *entry.number == 0) continue;
        const auto owner = owners.find(*entry.ownerPid);
        if (owner == owners.end()) continue;
        if (!entry.layer || *entry.layer != 0) continue;
        // Written as a negated comparison so that a size that is not a number is left out as well.
        if (!entry.bounds || !(entry.bounds->w > minimumWidth) || !(entry.bounds->h > minimumHeight)) continue;
        WindowCreationCandidate candidate;
        candidate.identity = WindowCreationIdentity{*entry.number, owner->second};
        candidate.pid = *entry.ownerPid;
        candidate.onScreen = entry.onScreen.value_or(false);
        candidate.frame = entry.bounds;
        windows.push_back(std::move(candidate));
        numbers.push_back(*entry.number);
    }
    std::optional<std::map<std::uint32_t, std::vector<std::uint64_t>>> spaces;
    if (services_.spaces && !numbers.empty()) spaces = services_.spaces->spacesOfEachWindow(numbers);
    // An empty list needs no answer to count as known. If the query failed or there is no service,
    // this is false and a window on screen is kept with an empty set of Spaces; if the service
    // answered but named no Space for the window, it is dropped.
    const bool spacesKnown = services_.spaces && (numbers.empty() || spaces.has_value());
    std::vector<WindowCreationCandidate> candidates;
    for (auto& window : windows) {
        if (spaces)
            if (const auto found = spaces->find(window.identity.number); found != spaces->end())
                window.spaces.insert(found->second.begin(), found->second.end());
        // Without Spaces to ask, a window on screen still counts.
        if (window.spaces.empty() && (spacesKnown || !window.onScreen)) continue;
        candidates.push_back(std::move(window));
    }
    // Lets a request without an origin display still look at the display of its requested desktop.
    const std::optional<std::string> fallback =
        request_.requestedContext ? std::optional(request_.requestedContext->display) : std::nullopt;
    return WindowCreationScene{currentContext(fallback), std::move(candidates), placement()};
}

platform::Task<void> NativeWindowCreationBackend::create() {
    if (services_.backgroundTest) fail(WindowCreationFailure::unavailable);
    // Read from the disk again at this point, as the application at the path may have been
    // replaced or removed since the request was made.
    const auto identifier =
        services_.bundleIdentifierAt ? services_.bundleIdentifierAt(request_.application) : std::nullopt;
    if (!identifier || *identifier != request_.bundleID) fail(WindowCreationFailure::unavailable);
    // The new window opens on whatever desktop is current, so a switch since the request ends it
    // before anything is opened. A request without a context skips this.
    if (request_.requestedContext) {
        const auto now = currentContext(request_.requestedContext->display);
        if (!now || *now != *request_.requestedContext) fail(WindowCreationFailure::desktopChanged);
    }
    co_await request_.perform();
}

// Searches by token because the map is keyed by address. The pid must agree too, and a run that
// has ended gives null even while its entry is still held.
platform::RunningApplicationPtr NativeWindowCreationBackend::application(const WindowCreationCandidate& window) const {
    for (const auto& [raw, instance] : instances_)
        if (instance.second == window.identity.owner && instance.first->pid() == window.pid &&
            !instance.first->isTerminated())
            return instance.first;
    return nullptr;
}

// True means that the window is there already or that the move was asked for, not that it has
// arrived. The scene taken here also renews the tokens, so a window of an ended run is no longer
// found.
bool NativeWindowCreationBackend::requestMove(const WindowCreationCandidate& window,
                                              const WindowCreationContext& context) {
    if (services_.backgroundTest) return false;
    const auto fresh = scene();
    // A scene without a context differs from the wanted one and stops here too.
    if (!fresh || fresh->context != context) return false;
    const WindowCreationCandidate* found = nullptr;
    for (const auto& candidate : fresh->windows)
        if (candidate.identity == window.identity) found = &candidate;
    if (!found || found->pid != window.pid) return false;
    if (found->spaces.count(context.space)) {
        // On the Space already, but not shown: its application is hidden.
        const auto running = application(*found);
        if (!running) return false;
        if (running->isHidden()) return services_.windows->workspace.unhide(*running);
        return true;
    }
    // A window on two Spaces, or on none known, is left where it is: there is no single Space to
    // take it from.
    if (found->spaces.size() != 1 || !services_.spaces) return false;
    const auto presentation = services_.spaces->managedDisplaySpaces();
    if (!presentation) return false;
    std::set<std::uint64_t> desktops;
    // A Space without a type counts as a desktop. Both the window's Space and the target must be
    // in this set, so nothing is moved into or out of another kind of Space.
    for (const auto& display : *presentation)
        for (const auto& space : display.spaces)
            if (!space.type || *space.type == platform::Space::desktopType) desktops.insert(space.id);
    if (!desktops.count(*found->spaces.begin()) || !desktops.count(context.space)) return false;
    // Asked once more just before the move, since the desktop may have been switched during the
    // queries above.
    const auto now = currentContext(context.display);
    if (!now || *now != context) return false;
    services_.spaces->moveWindowsToSpace({found->identity.number}, context.space);
    // The polls tell whether it moved.
    return true;
}

// Holds only while desktop, placement and window all agree with the request. The contexts are
// compared as optionals, so a request without one matches only a scene without one.
bool NativeWindowCreationBackend::stillCurrent(const WindowCreationCandidate& window,
                                               const WindowCreationScreen& target) {
    const auto fresh = scene();
    if (!fresh || fresh->context != request_.requestedContext) return false;
    if (!(fresh->placement == WindowCreationPlacement::on(target))) return false;
    for (const auto& candidate : fresh->windows)
        if (candidate.identity == window.identity && candidate.pid == window.pid) return true;
    return false;
}

// Checks the target, finds the window's element, moves it, then checks everything again on a new
// scene. That last check decides as much as the driver's outcome does: a move that was performed
// still fails if the desktop, the display or the window changed meanwhile.
platform::Task<void> NativeWindowCreationBackend::placeOnScreen(const WindowCreationCandidate& window,
                                                                const WindowCreationScreen& target) {
    const FrontWindowServices& windows = *services_.windows;
    if (services_.backgroundTest) fail(WindowCreationFailure::displayPlacementFailed);
    if (!windows.accessibility.isProcessTrusted()) fail(WindowCreationFailure::placementPermission);
    if (!stillCurrent(window, target)) fail(WindowCreationFailure::targetGone);
    const auto running = application(window);
    if (!running) fail(WindowCreationFailure::targetGone);
    if (running->isHidden() && !windows.workspace.unhide(*running)) fail(WindowCreationFailure::targetGone);
    const auto element = findCreatedWindow(windows, window.pid, window.identity.number);
    if (!element) fail(WindowCreationFailure::targetGone);

    // Holds its own copies of the window, target and element and a share of the services, because
    // the move suspends this function. The backend itself is held by plain pointer, so it must
    // outlive the move.
    const auto available = [this, window, target, element = *element, services = services_.windows] {
        if (services_.backgroundTest || !services->accessibility.isProcessTrusted()) return false;
        if (element.pid() != window.pid) return false;
        const auto number = services->accessibility.windowNumber(element, windowTimeout);
        if (!number.ok() || number.value() != window.identity.number) return false;
        // Takes a whole scene at each call, which also renews instances_.
        return stillCurrent(window, target);
    };
    auto base = std::make_shared<NativeWindowPlacementBackend>(windows.context, windows.accessibility, windows.pointer,
                                                               *element, available);
    const PlacementLog& log = windows.context.log();
    // Resolved again rather than taken from the target, because the driver is given the visible
    // area as the topology states it, together with desktopTop, while the target's work area is
    // already flipped.
    const auto topology = windows.topology ? windows.topology() : std::nullopt;
    const auto geometry = topology ? topology->resolve(target.display, log) : std::nullopt;
    WindowActionResult outcome;
    // Kept as an outcome instead of thrown, so that the checks after the move can first report a
    // more exact cause, such as a changed desktop.
    if (!geometry) {
        log.note([present = !target.display.empty()] {
            return std::string("target unavailable idPresent=") + (present ? "true" : "false");
        });
        outcome = WindowActionResult::failed(WindowActionFailure::displayUnavailable);
    } else {
        auto validated =
            std::make_shared<ScreenValidatedPlacement>(base, target.display, *geometry, windows.topology, log);
        WindowPlacementDriver driver(windows.context);
        outcome = co_await driver.move(validated, geometry->visible, geometry->desktopTop);
        // A failure noted by the validation replaces what the driver says, even a performed move.
        // Only suppressed stays, so that it ends as a cancellation below.
        if (outcome.kind != WindowActionResult::Kind::suppressed && validated->failure())
            outcome = WindowActionResult::failed(*validated->failure());
    }
    // Comes before the last checks, so a cancelled request isn't reported as a failed one.
    const platform::CancellationToken token = co_await platform::currentCancellation();
    token.throwIfCancelled();

    // The order sets which failure is told when several hold: first the desktop, then the display,
    // then the window.
    const auto fresh = scene();
    if (!fresh) fail(WindowCreationFailure::displayUnverified);
    if (fresh->context != request_.requestedContext) fail(WindowCreationFailure::desktopChanged);
    if (!(fresh->placement == WindowCreationPlacement::on(target))) fail(WindowCreationFailure::displayChanged);
    const WindowCreationCandidate* now = nullptr;
    for (const auto& candidate : fresh->windows)
        if (candidate.identity == window.identity && candidate.pid == window.pid) now = &candidate;
    if (!now) fail(WindowCreationFailure::targetGone);

    switch (outcome.kind) {
        case WindowActionResult::Kind::performed: co_return;
        case WindowActionResult::Kind::suppressed: throw zavorovu::CancellationError();
        case WindowActionResult::Kind::failed: break;
    }
    // No case falls through, as fail never returns.
    switch (outcome.failure) {
        case WindowActionFailure::permission: fail(WindowCreationFailure::placementPermission);
        case WindowActionFailure::placementIncomplete: {
            // Left incomplete, yet inside the target: as good as placed.
            namespace policy = windowCreationDisplayPolicy;
            // Uses the frame of the scene taken after the move. Frame and work area both count y
            // downwards here, and a window without a frame or off screen doesn't pass.
            if (now->frame && now->onScreen && policy::valid(*now->frame) && policy::valid(target.workArea) &&
                policy::containsWithin(target.workArea, *now->frame, 1))
                co_return;
            fail(WindowCreationFailure::displayPlacementFailed);
        }
        case WindowActionFailure::displayUnavailable:
        case WindowActionFailure::displayChanged: fail(WindowCreationFailure::displayChanged);
        default: fail(WindowCreationFailure::displayPlacementFailed);
    }
}

}  // namespace veskadock
