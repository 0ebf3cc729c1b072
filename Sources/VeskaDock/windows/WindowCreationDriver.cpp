/*
 * Opens one new window and polls the backend until that window can be told apart from those
 * already open, is on the starting Space and, for a screen placement, rests inside the work area.
 * The first scene fixes the known windows, the context and the placement, and later polls are
 * compared with it. A Watch carries the progress from poll to poll: identity first, then Space,
 * then frame. Cancellation is checked before and after the window is requested and at the start of
 * each poll.
 */
#include "VeskaDock/windows/WindowCreationDriver.h"

#include <algorithm>
#include <set>

#include "ZavoRovu/foundation/Cancellation.h"

namespace veskadock::windowCreationDriver {

namespace {

using Failure = WindowCreationFailure;
namespace policy = windowCreationDisplayPolicy;

[[noreturn]] void fail(Failure failure) { throw WindowCreationError(failure); }

platform::Task<void> checkCancelled() {
    const platform::CancellationToken token = co_await platform::currentCancellation();
    token.throwIfCancelled();
}

// What the polls have established so far. pending is the new window being counted and may still
// change; confirmed is set once it has been seen often enough, and from then on its disappearance
// ends the run. The three flags record how far placement got: they keep a move or placement from
// being asked for twice and choose the error when time runs out.
struct Watch {
    std::optional<WindowCreationIdentity> pending;
    std::optional<WindowCreationIdentity> confirmed;
    int sightings = 0;
    int steady = 0;
    std::optional<zavorovu::Rect> recorded;
    bool placementAttempted = false;
    bool screenPhase = false;
    bool moveRequested = false;

    // The count and the frame it refers to are dropped together, so a new run of steady frames
    // starts from a frame of its own.
    void restartSteady() {
        steady = 0;
        recorded.reset();
    }
};

}  // namespace

// Takes its arguments by reference except the context, so the scheduler and backend must outlive
// the task.
platform::Task<WindowCreationCandidate> run(platform::Scheduler& scheduler, WindowCreationBackend& backend,
                                            std::optional<WindowCreationContext> expectedContext) {
    co_await checkCancelled();
    const auto first = backend.scene();
    if (!first) fail(Failure::unavailable);
    if (expectedContext && first->context != expectedContext) fail(Failure::desktopChanged);
    // Refers into first, which lives as long as the coroutine, so it stays valid across the
    // suspensions below.
    const WindowCreationPlacement& placement = first->placement;
    // Checked before create(), so a request that could not be placed ends without leaving a new
    // window behind.
    if (placement.kind == WindowCreationPlacement::Kind::unavailable ||
        (placement.kind == WindowCreationPlacement::Kind::screen && !policy::valid(placement.screen.workArea)))
        fail(Failure::originUnavailable);
    // Must be gathered before create(): a window is recognised as new just by its identity being
    // absent from this set.
    std::set<WindowCreationIdentity> known;
    for (const auto& window : first->windows) known.insert(window.identity);

    co_await backend.create();
    co_await checkCancelled();

    const double start = scheduler.uptime();
    Watch watch;
    // The time spent inside placeOnScreen counts against the budget too. With a 0.1 s pause and 5
    // s in all, there are at most about fifty polls.
    while (scheduler.uptime() < start + watchBudget) {
        co_await checkCancelled();
        const auto scene = backend.scene();
        if (!scene) fail(Failure::unavailable);
        if (first->context && scene->context != first->context) fail(Failure::desktopChanged);
        if (!(scene->placement == placement)) fail(Failure::displayChanged);
        std::vector<const WindowCreationCandidate*> fresh;
        for (const auto& window : scene->windows)
            if (!known.count(window.identity)) fresh.push_back(&window);
        // Looked at before the other counts, so a confirmed window that was replaced by another is
        // reported as gone and the new one is not adopted in its place. A window that vanishes
        // before it is confirmed merely resets the count below.
        if (watch.confirmed && std::none_of(fresh.begin(), fresh.end(), [&](const WindowCreationCandidate* window) {
                return window->identity == *watch.confirmed;
            }))
            fail(Failure::targetGone);
        // With two new windows there is no telling which one this request made.
        if (fresh.size() >= 2) fail(Failure::multipleWindows);
        bool settle = false;
        if (fresh.empty()) {
            watch.pending.reset();
            watch.sightings = 0;
            watch.restartSteady();
        } else if (watch.pending != fresh.front()->identity) {
            watch.pending = fresh.front()->identity;
            watch.sightings = 1;
            watch.restartSteady();
        } else {
            // The first sighting set the count to 1, so the third poll in a row with the same
            // window settles it. The count keeps rising afterwards, and later polls go straight to
            // the placement checks.
            settle = ++watch.sightings >= sightingsNeeded;
        }
        if (settle) {
            const WindowCreationCandidate window = *fresh.front();
            watch.confirmed = window.identity;
            if (!first->context) fail(Failure::desktopUnverified);
            // For a screen placement the Space alone is enough here, since a window that is not on
            // screen can still be brought there by placeOnScreen; the check for inside then does
            // require it to be on screen.
            const bool onSpace = window.spaces.count(first->context->space) &&
                                 (window.onScreen || placement.kind == WindowCreationPlacement::Kind::screen);
            if (onSpace) {
                if (placement.kind == WindowCreationPlacement::Kind::notRequested) co_return window;
                if (placement.kind == WindowCreationPlacement::Kind::unavailable) fail(Failure::originUnavailable);
                const WindowCreationScreen& target = placement.screen;
                if (!window.frame || !policy::valid(*window.frame)) fail(Failure::displayUnverified);
                const bool inside = window.onScreen && policy::valid(target.workArea) &&
                                    policy::containsWithin(target.workArea, *window.frame, 1);
                if (!inside) {
                    // Asked once. If the window is still outside on later polls, the loop just
                    // waits for it until the budget ends.
                    if (!watch.placementAttempted) {
                        co_await backend.placeOnScreen(window, target);
                        watch.placementAttempted = true;
                    }
                    watch.screenPhase = true;
                    watch.restartSteady();
                } else {
                    // Each frame of a steady run is compared with its first.
                    if (watch.recorded && policy::same(*window.frame, *watch.recorded)) {
                        if (++watch.steady >= steadyFramesNeeded) co_return window;
                    } else {
                        // This frame counts as the first of its run. A window that is inside from
                        // the settling poll on returns two polls later, about 0.4 s after it was
                        // first seen.
                        watch.steady = 1;
                        watch.recorded = window.frame;
                    }
                    watch.screenPhase = true;
                }
            } else if (!watch.moveRequested) {
                // Also asked once; later polls wait for the window to turn up on the Space.
                if (!backend.requestMove(window, *first->context)) fail(Failure::placementFailed);
                watch.moveRequested = true;
            }
        }
        if (!co_await scheduler.sleep(pollInterval)) throw zavorovu::CancellationError();
    }
    // The furthest stage reached names the failure: placement on the screen before the move to the
    // Space, and notObserved when neither was begun.
    if (watch.screenPhase || watch.placementAttempted) fail(Failure::displayPlacementFailed);
    if (watch.moveRequested) fail(Failure::placementFailed);
    fail(Failure::notObserved);
}

}  // namespace veskadock::windowCreationDriver
