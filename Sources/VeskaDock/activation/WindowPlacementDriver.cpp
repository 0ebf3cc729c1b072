/*
 * Moves a window into a target rectangle and reports the outcome as performed, suppressed or
 * failed. Every entry point ends in place, the display variants by way of displayMove, which turns
 * a display identity into a rectangle first. place enters itself in the context's request table,
 * reads the starting frame, works out a centred frame, writes it in up to three passes and judges
 * a fresh read of the window. That table is shared by all calls: a newer request erases the entry
 * of an older one for the same window, and the older coroutine stops when it next looks for its
 * id. Targets arrive in screen space and backend frames in window-server space, so the two meet
 * only after windowServerRect.
 */
#include "VeskaDock/activation/WindowPlacementDriver.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "Platform/CancellationToken.h"
#include "VeskaDock/activation/PlacementText.h"
#include "VeskaDock/reservation/ReservationFrameTransactions.h"

namespace veskadock {

namespace text = placementText;
using platform::Task;
using zavorovu::Rect;

namespace {

// One fixed key is enough, because each run of place builds its own transactions object and writes
// a single window with it.
constexpr const char* transactionID = "move";

// Both extents must be positive before they are multiplied: rectangles apart on both axes give,
// say, -10 and -5, whose product of 50 would pass for an overlap.
double intersectionArea(const Rect& a, const Rect& b) {
    const double width = std::min(a.maxX(), b.maxX()) - std::max(a.minX(), b.minX());
    const double height = std::min(a.maxY(), b.maxY()) - std::max(a.minY(), b.minY());
    return width > 0 && height > 0 ? width * height : 0;
}

// More than half of the window on the target.
bool onTarget(const Rect& window, const Rect& target) {
    return intersectionArea(window, target) > window.w * window.h / 2;
}

// The limit is inclusive and applies to each field on its own, so with 2 points both x and w may
// be off by 2.
bool within(const Rect& a, const Rect& b, double points) {
    return std::abs(a.x - b.x) <= points && std::abs(a.y - b.y) <= points && std::abs(a.w - b.w) <= points &&
           std::abs(a.h - b.h) <= points;
}

// Flips y about the top of the primary display. With desktopTop 1080, a rectangle whose maxY is
// 1000 gets y 80; x and the size carry over.
Rect windowServerRect(const Rect& screenRect, double desktopTop) {
    return {screenRect.x, desktopTop - screenRect.maxY(), screenRect.w, screenRect.h};
}

}  // namespace

Task<WindowActionResult> WindowPlacementDriver::move(Backend backend, Rect target, double desktopTop) {
    // Arguments of an awaited call are named first: temporaries inside a co_await
    // expression are not safe with every compiler this builds on.
    Condition always = [] { return true; };
    // Without a topology place judges strictly: there is no position retry, and the final frame
    // must match the desired one within 1 point.
    std::optional<WindowScreenTopology> noTopology;
    const WindowActionResult result =
        co_await place(std::move(backend), target, desktopTop, std::move(noTopology), std::move(always));
    co_return result;
}

Task<WindowActionResult> WindowPlacementDriver::move(Backend backend, std::optional<std::string> displayID,
                                                     ReadTopology readTopology) {
    // The false passed below keeps the topology away from place, so this move is judged as
    // strictly as one into a plain rectangle.
    Condition always = [] { return true; };
    const WindowActionResult result = co_await displayMove(std::move(backend), std::move(displayID),
                                                           std::move(readTopology), false, std::move(always));
    co_return result;
}

Task<ApplicationWindowMove> WindowPlacementDriver::moveForActivation(Backend backend,
                                                                     std::optional<std::string> displayID,
                                                                     ReadTopology readTopology,
                                                                     ReadFullscreen readFullscreen, Condition condition,
                                                                     platform::Workspace* spaceNotifications) {
    const PlacementLog log = context_.log();
    // Declared outside the if so that the subscription handle lives until the coroutine ends;
    // inside, it would be gone before the first read.
    platform::ScopedCancellable spaceChanges;
    if (spaceNotifications)
        spaceChanges = spaceNotifications->subscribe(platform::WorkspaceEvent::activeSpaceDidChange, [log](auto&&) {
            log.note([] { return std::string("global space notification spaceChanged=true"); });
        });
    const platform::CancellationToken token = co_await platform::currentCancellation();
    // Only a readable "not full screen" leaves this loop for the move. Six attempts with 0.03 s
    // between them bound the wait at about 0.15 s of sleeping.
    for (int attempt = 1;; ++attempt) {
        // Stands at the top of the loop so that a condition which turned false during the sleep is
        // seen before the window is read again.
        if (!condition() || token.isCancelled()) {
            log.note([&] { return "fullscreen-check suppressed attempt=" + std::to_string(attempt); });
            co_return ApplicationWindowMove::of(WindowActionResult::suppressed());
        }
        const WindowFullscreenRead read = readFullscreen();
        if (read.kind == WindowFullscreenRead::Kind::value) {
            if (!read.flag) break;
            log.note([] { return std::string("fullscreen-skip fullscreen=true"); });
            co_return ApplicationWindowMove::fullScreen();
        }
        // An answer of the wrong kind is not retried. The full-screen state stays unknown, so the
        // window is left alone and the move fails.
        if (read.kind == WindowFullscreenRead::Kind::invalidValue) {
            log.note([] { return std::string("fullscreen-read invalid-value ax=0"); });
            co_return ApplicationWindowMove::of(WindowActionResult::failed(WindowActionFailure::placementIncomplete));
        }
        // Just these two errors count as passing ones; any other code fails on the first attempt.
        const bool retry = (read.code == static_cast<std::int32_t>(platform::ax::Error::cannotComplete) ||
                            read.code == static_cast<std::int32_t>(platform::ax::Error::noValue)) &&
                           attempt < frameReadAttempts;
        log.note([&] {
            return "fullscreen-read ax=" + std::to_string(read.code) + " attempt=" + std::to_string(attempt) +
                   " retry=" + text::flag(retry);
        });
        if (!retry)
            co_return ApplicationWindowMove::of(WindowActionResult::failed(WindowActionFailure::placementIncomplete));
        if (!co_await context_.scheduler().sleep(frameReadInterval)) {
            log.note([] { return std::string("fullscreen-check cancelled during retry"); });
            co_return ApplicationWindowMove::of(WindowActionResult::suppressed());
        }
    }
    // The true passed here hands the topology on to place, which then judges by the share of the
    // window on the target.
    const WindowActionResult result = co_await displayMove(std::move(backend), std::move(displayID),
                                                           std::move(readTopology), true, std::move(condition));
    co_return ApplicationWindowMove::of(result);
}

Task<WindowActionResult> WindowPlacementDriver::displayMove(Backend backend, std::optional<std::string> displayID,
                                                            ReadTopology readTopology, bool verifyDisplay,
                                                            Condition condition) {
    const PlacementLog& log = context_.log();
    // One snapshot serves both for the target geometry and for the later check of whether the
    // window filled a screen, so the two can't disagree about the layout.
    const std::optional<WindowScreenTopology> topology = readTopology();
    const std::optional<WindowScreenGeometry> geometry = topology ? topology->resolve(displayID, log) : std::nullopt;
    if (!geometry) {
        log.note([&] { return "target unavailable idPresent=" + text::flag(displayID && !displayID->empty()); });
        co_return WindowActionResult::failed(WindowActionFailure::displayUnavailable);
    }
    // The backend moves into the wrapper, so each read and write of place goes through it. The
    // pointer is kept here because its failure is asked for after place returns.
    auto wrapper = std::make_shared<ScreenValidatedPlacement>(std::move(backend), displayID, *geometry,
                                                              std::move(readTopology), log);
    std::optional<WindowScreenTopology> clicked;
    if (verifyDisplay) clicked = topology;
    const WindowActionResult result =
        co_await place(wrapper, geometry->visible, geometry->desktopTop, std::move(clicked), std::move(condition));
    // The order matters: a suppressed move stays suppressed, whatever the wrapper recorded.
    // Otherwise the wrapper's failure replaces the result of place, even a performed one, and
    // names a more exact cause than placementIncomplete.
    if (result.kind == WindowActionResult::Kind::suppressed) co_return result;
    if (wrapper->failure()) co_return WindowActionResult::failed(*wrapper->failure());
    co_return result;
}

// Reads at once, then up to five more times after a pause. An empty result can mean no frame, a
// superseded request or a cancelled sleep, so callers ask current() first to tell them apart. The
// frame is returned unchecked; callers apply usableRect themselves.
Task<std::optional<Rect>> WindowPlacementDriver::readWithRetries(Backend backend, std::function<bool()> current) {
    for (int attempt = 1; attempt <= frameReadAttempts; ++attempt) {
        if (!current()) co_return std::nullopt;
        if (auto frame = backend->frame()) co_return frame;
        // The attempt test comes first so that no time is slept away after the last read.
        if (attempt < frameReadAttempts && !co_await context_.scheduler().sleep(frameReadInterval))
            co_return std::nullopt;
    }
    co_return std::nullopt;
}

// Runs one request from registration to verdict. Once the id is in the table, every exit has to
// erase it, directly at first and through finish once the transactions exist; an entry left behind
// would hand its geometry to a later, unrelated move.
Task<WindowActionResult> WindowPlacementDriver::place(Backend backend, Rect target, double desktopTop,
                                                      std::optional<WindowScreenTopology> clickedTopology,
                                                      Condition condition) {
    const PlacementLog& log = context_.log();
    const platform::CancellationToken token = co_await platform::currentCancellation();
    auto& requests = context_.placementRequests;

    // This check and the next come before registration, so a request that is dead on arrival or
    // has an unusable target does not supersede a move still under way.
    if (!condition() || token.isCancelled()) {
        log.note([] { return std::string("suppressed before frame read"); });
        co_return WindowActionResult::suppressed();
    }
    if (!usableRect(target) || !std::isfinite(desktopTop)) {
        log.note([&] {
            return "invalid target geometry visible=" + text::rect(target) + " desktopTop=" + text::number(desktopTop);
        });
        co_return WindowActionResult::failed(WindowActionFailure::placementIncomplete);
    }

    // Every older request of this window is superseded; the newest of them that knew the
    // window's original geometry hands it on.
    const std::uint64_t id = context_.nextRequestID();
    std::optional<WindowPlacementOriginal> inherited;
    for (auto request = requests.begin(); request != requests.end();) {
        if (request->second.backend->isSameWindow(*backend)) {
            // Finished requests have erased their entries, so this reaches back only to moves
            // still running. If a first move is just shrinking a window from 800 x 600 to 700 x
            // 500, the second still takes 800 x 600 as its original size. An entry without an
            // original leaves an earlier find in place.
            if (request->second.original) inherited = request->second.original;
            // erase returns the next entry; the iterator to the erased one must not be advanced.
            request = requests.erase(request);
        } else {
            ++request;
        }
    }
    // The inherited original is stored right away, so a request superseded before its first frame
    // read can still pass it on.
    requests[id] = {backend, inherited};

    // Has to be asked again after each suspension, since another request may have run meanwhile.
    // It refers to the coroutine's own condition parameter, so neither it nor a copy may outlive
    // this call.
    const std::function<bool()> current = [&requests, id, &condition, token] {
        return requests.contains(id) && condition() && !token.isCancelled();
    };
    const auto suppressedAt = [&](const char* stage) {
        log.note([&] {
            return std::string("suppressed stage=") + stage + " cancelled=" + text::flag(token.isCancelled()) +
                   " superseded=" + text::flag(!requests.contains(id) || !condition());
        });
    };

    const std::optional<Rect> initial = co_await readWithRetries(backend, current);
    // Comes before the test of the frame, because a superseded read also returns nothing and would
    // otherwise be reported as a failure.
    if (!current()) {
        suppressedAt("initial-frame");
        requests.erase(id);
        co_return WindowActionResult::suppressed();
    }
    if (!initial || !usableRect(*initial)) {
        log.note([&] { return "initial frame unavailable or invalid frame=" + text::rect(initial); });
        requests.erase(id);
        co_return WindowActionResult::failed(WindowActionFailure::placementIncomplete);
    }

    // Stays false without a clicked topology. With one, any of its screens counts, not just the
    // target: for a usable area that converts to {0, 25, 1920, 1055}, a window at {1, 25, 1919,
    // 1055} fills the screen.
    bool fillsScreen = false;
    if (clickedTopology) {
        for (const WindowScreenRecord& record : clickedTopology->screens) {
            const auto geometry = clickedTopology->resolve(record.id, log);
            if (geometry && within(*initial, windowServerRect(geometry->visible, desktopTop), 2)) {
                fillsScreen = true;
                break;
            }
        }
    }
    // An inherited original wins as a whole, including its fillsScreen, because the frame just
    // read may be a halfway state of the superseded move.
    const WindowPlacementOriginal original =
        inherited.value_or(WindowPlacementOriginal{initial->w, initial->h, fillsScreen});
    // Uses find, since operator[] would create a missing entry anew and make a superseded request
    // look current again.
    if (const auto request = requests.find(id); request != requests.end()) request->second.original = original;

    // A window only shrinks to fit unless it filled a screen. On a 1000 x 800 target, an original
    // of 1200 x 700 becomes 1000 x 700, and one that filled its screen becomes 1000 x 800.
    const double width = original.fillsScreen ? target.w : std::min(target.w, original.width);
    const double height = original.fillsScreen ? target.h : std::min(target.h, original.height);
    const Rect quartzTarget = windowServerRect(target, desktopTop);
    // x is the same in both spaces, while y starts from the converted target. With the target at
    // {0, 0, 1000, 800} and desktopTop 900, the converted y is 100, so a height of 700 gives y
    // 150.
    const Rect desired{target.minX() + (target.w - width) / 2, quartzTarget.y + (target.h - height) / 2, width, height};

    bool positionAttempted = false;
    // The callbacks ignore the transaction id, as there is one window, and capture locals by
    // reference, so the object must not outlive this call.
    ReservationFrameTransactions transactions(
        context_.scheduler(), {1.0, 0.08, 0.02}, [](const std::string&) { return false; },
        [&](const std::string&) -> std::optional<Rect> {
            // Checked in the read and the write callback alike, so a superseded request stops
            // touching the window even in the middle of a transaction.
            if (!current()) return std::nullopt;
            auto frame = backend->frame();
            if (!frame || !usableRect(*frame)) return std::nullopt;
            return frame;
        },
        [&](const std::string&, ReservationFrameTransactions::Attribute attribute, const Rect& rect) {
            if (!current()) return false;
            if (attribute == ReservationFrameTransactions::Attribute::position) {
                // Set before the write, so a refused position also counts as attempted and rules
                // out the position retry.
                positionAttempted = true;
                if (backend->setPosition({rect.x, rect.y})) return true;
                log.note([&] { return "position write refused requested=" + text::modelRect(rect); });
                return false;
            }
            if (backend->setSize(rect.w, rect.h)) return true;
            log.note([&] { return "size write refused requested=" + text::modelRect(rect); });
            return false;
        },
        [](const std::string&) {});
    // Each exit below goes through here, so pending transactions are cancelled and the table entry
    // is gone before the result is returned.
    const auto finish = [&](WindowActionResult result) {
        transactions.cancelAll(true);
        requests.erase(id);
        return result;
    };

    // Settling is a loop over the transactions' own polls, bounded by their time-out.
    bool settled = false;
    // Pass 0 writes the desired frame, pass 1 the position at the current size, pass 2 the desired
    // frame again. A break keeps the settled value of the last pass that wrote.
    for (const int pass : {0, 1, 2}) {
        Rect wish = desired;
        if (pass == 1) {
            // The position retry, with a clicked topology only, when no position was written:
            // the window at its current size, centred (a larger one from the top-left corner).
            if (!clickedTopology || positionAttempted || !current()) break;
            const auto frame = co_await readWithRetries(backend, current);
            if (!current() || !frame || !usableRect(*frame) || onTarget(*frame, quartzTarget)) break;
            // The max keeps an oversized window at the target's top-left corner: a width of 1400
            // on 1000 gives an offset of 0, not -200.
            wish = {target.minX() + std::max(target.w - frame->w, 0.0) / 2,
                    quartzTarget.y + std::max(target.h - frame->h, 0.0) / 2, frame->w, frame->h};
            log.note([&] { return "retrying position at current size desired=" + text::modelRect(wish); });
        } else if (pass == 2) {
            // The retry got it on target at its size: once more for the desired frame.
            if (!settled || !current()) break;
            const auto fresh = backend->frame();
            if (!fresh || !usableRect(*fresh) || !onTarget(*fresh, quartzTarget) || within(*fresh, desired, 1)) break;
        }
        bool ok = false;
        if (!transactions.write(transactionID, wish)) {
            log.note([&] { return "first write failed or frame unavailable desired=" + text::modelRect(wish); });
        } else {
            ok = true;
            // An empty list means that the transaction ended, not that it succeeded; hasFailure is
            // asked about that further down.
            while (!transactions.pending().empty()) {
                if (!current() || !co_await context_.scheduler().sleep(settlePollInterval)) {
                    ok = false;
                    break;
                }
            }
        }
        settled = ok;
    }

    // Several breaks above stem from a lost request, so this has to be ruled out before an
    // unsettled pass counts as a failure.
    if (!current()) {
        suppressedAt("frame-transaction");
        co_return finish(WindowActionResult::suppressed());
    }
    // With a clicked topology an unsettled write is not the end: the window may still lie mostly
    // on the target, which the final frame decides.
    if (!settled && !clickedTopology)
        co_return finish(WindowActionResult::failed(WindowActionFailure::placementIncomplete));

    const std::optional<Rect> final = co_await readWithRetries(backend, current);
    if (!current()) {
        suppressedAt("final-frame");
        co_return finish(WindowActionResult::suppressed());
    }
    if (!final || !usableRect(*final)) {
        log.note([&] {
            return "final frame unavailable or invalid frame=" + text::rect(final) +
                   " desired=" + text::modelRect(desired);
        });
        co_return finish(WindowActionResult::failed(WindowActionFailure::placementIncomplete));
    }
    const bool transactionFailure = transactions.hasFailure(transactionID);
    // usableRect has just ensured a positive width and height, so the divisor is not 0.
    const double targetFraction = intersectionArea(*final, quartzTarget) / (final->w * final->h);
    // With a topology, a share of 0.6 is enough even if the size was refused. Without one, a
    // failed transaction or a field more than 1 point off fails the move.
    const bool placed = clickedTopology ? targetFraction > 0.5 : !transactionFailure && within(*final, desired, 1);
    log.note([&] {
        return "end performed=" + text::flag(placed) + " transactionFailure=" + text::flag(transactionFailure) +
               " targetFraction=" + text::number(targetFraction) + " sourceFilled=" + text::flag(original.fillsScreen) +
               " old=" + text::rect(*initial) + " desired=" + text::modelRect(desired) +
               " actual=" + text::rect(*final);
    });
    co_return finish(placed ? WindowActionResult::performed()
                            : WindowActionResult::failed(WindowActionFailure::placementIncomplete));
}

}  // namespace veskadock
