/*
 * Moves windows between displays, and closes them, in coroutines that outlast the calls that start
 * them. Both directions of a move are described by prepare and go through startMove, which takes a
 * picture of the window when the move is to be animated and then starts runBring or runSend. Those
 * move the real window before or after a flight of the picture and end in finishBring or
 * finishSend, whose toast offers a way back through moveBack. The coroutines reach the controller
 * through a weak token that is locked again after a wait, while an optional hold from the
 * environment keeps alive what they use in between.
 */
#include "VeskaDock/switcher/SwitcherController.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "Platform/Appearance.h"
#include "Platform/Displays.h"
#include "Platform/KeyCodes.h"
#include "Platform/Permissions.h"
#include "Platform/Platform.h"
#include "Platform/PointerInput.h"
#include "Platform/Scheduler.h"
#include "Platform/SleepWake.h"
#include "Platform/WindowCapture.h"
#include "Platform/WindowServer.h"
#include "Platform/Workspace.h"
#include "VeskaDock/diagnostics/ActivationLogMessage.h"
#include "VeskaDock/switcher/SwitcherFlight.h"
#include "VeskaDock/switcher/SwitcherGeometry.h"
#include "VeskaDock/switcher/SwitcherInventory.h"
#include "VeskaDock/switcher/SwitcherLayout.h"
#include "VeskaDock/switcher/SwitcherMoves.h"
#include "VeskaDock/switcher/SwitcherSnapshot.h"
#include "VeskaDock/switcher/SwitcherThumbnails.h"
#include "VeskaDock/switcher/SwitcherTitleReader.h"
#include "VeskaDock/switcher/SwitcherToast.h"
#include "VeskaDock/switcher/SwitcherWallpapers.h"
#include "ZavoRovu/localization/Localization.h"
#include "ZavoRovu/model/PreferenceKeys.h"

#include <QString>

namespace veskadock {

namespace {

// A window without a title goes by its app's name, so the toasts still have something to quote.
std::string titleOf(const SwitcherWindow& window) { return window.title.empty() ? window.appName : window.title; }

zavorovu::Point centre(const zavorovu::Rect& rect) { return {rect.x + rect.w / 2, rect.y + rect.h / 2}; }

zavorovu::Rect offsetBy(const zavorovu::Rect& rect, zavorovu::Point offset) {
    return {rect.x + offset.x, rect.y + offset.y, rect.w, rect.h};
}

// The window and the rectangle are taken by value because the coroutine goes on after moveBack has
// returned. The moves object is a reference and has to outlive the task.
platform::Task<void> moveBackTask(SwitcherMoves& moves, SwitcherWindow moved, zavorovu::Rect original,
                                  bool minimizeAgain) {
    co_await moves.move(moved, original);
    // A bring of a minimized window is undone all the way, even when the move back failed.
    if (minimizeAgain) {
        // The bounds still name the place the window was moved to, so they are set to the place it
        // was just sent back to before minimize gets the window.
        moved.bounds = original;
        co_await moves.minimize(moved);
    }
}

}  // namespace

// Everything one move needs, copied when it starts, so that the flight, the messages and the undo
// do not depend on what the switcher shows by then.
struct SwitcherController::Move {
    SwitcherWindow window;
    SwitcherDisplay from;
    SwitcherDisplay to;
    zavorovu::Rect destination;
    // The bounds before the move: a send's picture starts its flight here, and the undo returns
    // the window here.
    zavorovu::Rect original;
    // Set for a bring alone; it makes the undo minimize the window again.
    bool wasMinimized = false;
    bool bringing = false;
    // Toward the display the window comes from (bring) or goes to (send), scaled to the
    // display the switcher is on.
    zavorovu::Point offset;
    bool reduceMotion = false;
};

// Tells what choosing an item did, with one message at most. The other display is tested first, so
// a minimized window over there is told as switched to, not as restored. A window on this display
// that is neither minimized nor hidden gets no toast.
void SwitcherController::commitToast(const SwitcherState& state, const SwitcherItem& item) {
    if (!environment_.toast || !item.window) return;
    const SwitcherWindow& window = *item.window;
    const std::string title = titleOf(window);
    if (item.display != state.here) {
        // The lookup can come back null, and the display's name is then left empty.
        const SwitcherDisplay* display = state.display(item.display);
        environment_.toast->show(
            zavorovu::LF("Switched to \u201c%@\u201d on %@", {title, display ? display->shortName : ""}));
    } else if (window.state == SwitcherWindowState::minimized) {
        environment_.toast->show(zavorovu::LF("Restored \u201c%@\u201d", {title}));
    } else if (window.state == SwitcherWindowState::hidden) {
        environment_.toast->show(zavorovu::LF("Showed \u201c%@\u201d", {title}));
    }
}

// Works out the whole move before anything happens. The display the switcher is on is the target
// of a bring and the source of a send, and the offset is measured from it.
SwitcherController::Move SwitcherController::prepare(const SwitcherWindow& window, const SwitcherDisplay& from,
                                                     const SwitcherDisplay& to, bool bringing,
                                                     bool reduceMotion) const {
    Move move;
    move.window = window;
    move.from = from;
    move.to = to;
    move.reduceMotion = reduceMotion;
    move.destination = SwitcherMoves::destination(window.bounds, from.visible, to.visible);
    move.original = window.bounds;
    move.bringing = bringing;
    move.wasMinimized = bringing && window.state == SwitcherWindowState::minimized;
    const SwitcherDisplay& here = bringing ? to : from;
    const SwitcherDisplay& other = bringing ? from : to;
    const zavorovu::Point a = centre(other.desk);
    const zavorovu::Point b = centre(here.desk);
    // At least 1, so two desks with the same centre give a zero offset instead of a division by
    // zero.
    const double length = std::max(std::hypot(a.x - b.x, a.y - b.y), 1.0);
    // The direction to the other desk has length 1 and is then scaled to this desk's size. With
    // the other desk straight to the right and this one 1920 wide, the offset is 0.85 * 1920 =
    // 1632 across and 0 down.
    move.offset = {(a.x - b.x) / length * 0.85 * here.desk.w, (a.y - b.y) / length * 0.95 * here.desk.h};
    return move;
}

void SwitcherController::bring(const SwitcherWindow& window, const SwitcherDisplay& from, const SwitcherDisplay& to,
                               bool reduceMotion) {
    startMove(prepare(window, from, to, true, reduceMotion));
}

void SwitcherController::send(const SwitcherWindow& window, const SwitcherDisplay& from, const SwitcherDisplay& to,
                              bool reduceMotion) {
    startMove(prepare(window, from, to, false, reduceMotion));
}

// Without a picture the same coroutines run and move the window with no flight. That is the case
// with reduced motion, and where the environment has no snapshot or no flights.
void SwitcherController::startMove(Move move) {
    std::weak_ptr<SwitcherController*> weak = self_;
    // The controller and what it moves through stay until the move has ended, whatever
    // happens to the switcher meanwhile.
    std::shared_ptr<void> held = environment_.hold ? environment_.hold() : nullptr;
    platform::Scheduler* scheduler = &environment_.scheduler;
    // Captures the scheduler and the hold instead of the controller, because the snapshot's
    // callback may run it after this function has returned.
    const auto run = [weak, scheduler, held](Move move, std::optional<QImage> image) {
        const bool bringing = move.bringing;
        platform::start(*scheduler, bringing ? runBring(weak, held, std::move(move), std::move(image))
                                             : runSend(weak, held, std::move(move), std::move(image)));
    };
    if (move.reduceMotion || !environment_.snapshot || !environment_.flights) {
        run(std::move(move), std::nullopt);
        return;
    }
    // Copied first: the lambda below takes the move over, and the order in which call arguments
    // are evaluated is not fixed, so move.window could already be empty when passed directly.
    const SwitcherWindow window = move.window;
    environment_.snapshot->take(
        window, [run, move = std::move(move)](std::optional<QImage> image) { run(move, std::move(image)); });
}

// Flies the picture in first and moves the window after it. The parameters are values because they
// have to live in the coroutine's frame across the waits.
platform::Task<void> SwitcherController::runBring(std::weak_ptr<SwitcherController*> weak, std::shared_ptr<void> held,
                                                  Move move, std::optional<QImage> image) {
    auto self = weak.lock();
    if (!self || !(*self)->environment_.moves) co_return;
    platform::Scheduler& scheduler = (*self)->environment_.scheduler;
    SwitcherMoves& moves = *(*self)->environment_.moves;
    std::unique_ptr<SwitcherFlight> flight;
    if (image && (*self)->environment_.flights) {
        // The picture comes in from the side of the display the window leaves.
        const zavorovu::Rect start = offsetBy(move.destination, move.offset);
        flight = (*self)->environment_.flights->create(start, std::move(image));
        flight->fly(start, move.destination, bringFlight, SwitcherTiming::easeOut);
        // The token holds a pointer to the controller, not the controller itself. A lock kept over
        // a wait would not keep the controller alive, it would just let later checks pass after it
        // is gone.
        self.reset();
        co_await scheduler.sleep(bringFlight);
    }
    self.reset();
    // The real window moves under the landed picture.
    const WindowActionResult result = co_await moves.move(move.window, move.destination);
    // The picture goes once the move has come back, so it covers the destination until then.
    // Without a flight this does nothing.
    flight.reset();
    self = weak.lock();
    if (self) (*self)->finishBring(move, result);
    self.reset();
    // Its owner may let go of the controller from now on.
    held.reset();
}

// A failed move is told and logged, and the window is neither focused nor given an undo. After a
// successful one, the copy is brought up to date first, because both the focus and the undo work
// from it.
void SwitcherController::finishBring(const Move& move, const WindowActionResult& result) {
    const std::string title = titleOf(move.window);
    if (result.kind != WindowActionResult::Kind::performed) {
        if (environment_.toast) environment_.toast->show(zavorovu::LF("Couldn\u2019t move \u201c%@\u201d", {title}));
        if (environment_.log) environment_.log(ActivationLogMessage::switcherBring(move.window.pid, result.text()));
        return;
    }
    SwitcherWindow moved = move.window;
    moved.bounds = move.destination;
    // A window that was minimized or hidden counts as an ordinary one after the bring; full screen
    // is kept.
    moved.state = move.window.state == SwitcherWindowState::fullScreen ? move.window.state : std::nullopt;
    moved.minimizedOwner.reset();
    std::weak_ptr<SwitcherController*> weak = self_;
    // Started as a task of its own, so the toast below does not wait for the focus.
    if (environment_.moves) platform::start(environment_.scheduler, environment_.moves->focus(moved));
    if (environment_.flights) platform::start(environment_.scheduler, highlight(weak, move.destination));
    if (!environment_.toast) return;
    // The undo carries its own copies, and does nothing when the controller is gone by the time it
    // is chosen.
    environment_.toast->show(zavorovu::LF("Moved \u201c%@\u201d here", {title}),
                             [weak, moved, original = move.original, again = move.wasMinimized] {
                                 if (auto self = weak.lock()) (*self)->moveBack(moved, original, again);
                             });
}

// Marks the landing place with a flight that has no picture and fades out where it is.
platform::Task<void> SwitcherController::highlight(std::weak_ptr<SwitcherController*> weak, zavorovu::Rect frame) {
    auto self = weak.lock();
    if (!self || !(*self)->environment_.flights) co_return;
    platform::Scheduler& scheduler = (*self)->environment_.scheduler;
    std::unique_ptr<SwitcherFlight> flight = (*self)->environment_.flights->create(frame, std::nullopt);
    flight->orderFront();
    flight->fade(landingFade);
    self.reset();
    // The flight is a local of this coroutine, so this wait is what keeps it until the fade has
    // ended.
    co_await scheduler.sleep(landingFade);
}

// The reverse order of runBring: the window moves first, under its picture, and the picture flies
// afterwards. Starting the flight earlier would uncover the old place while the window is still
// leaving it.
platform::Task<void> SwitcherController::runSend(std::weak_ptr<SwitcherController*> weak, std::shared_ptr<void> held,
                                                 Move move, std::optional<QImage> image) {
    auto self = weak.lock();
    if (!self || !(*self)->environment_.moves) co_return;
    platform::Scheduler& scheduler = (*self)->environment_.scheduler;
    SwitcherMoves& moves = *(*self)->environment_.moves;
    WindowActionResult result;
    if (image && (*self)->environment_.flights) {
        // The picture covers the old place while the real window leaves, then flies off.
        std::unique_ptr<SwitcherFlight> flight = (*self)->environment_.flights->create(move.original, std::move(image));
        flight->orderFront();
        self.reset();
        result = co_await moves.move(move.window, move.destination);
        flight->fly(move.original, offsetBy(move.original, move.offset), sendFlight, SwitcherTiming::easeIn);
        // Leaving this block destroys the flight, so the wait lasts as long as the flight does.
        co_await scheduler.sleep(sendFlight);
    } else {
        self.reset();
        result = co_await moves.move(move.window, move.destination);
    }
    self = weak.lock();
    if (self) (*self)->finishSend(move, result);
    self.reset();
    // Its owner may let go of the controller from now on.
    held.reset();
}

// Without a toast there is nothing left to do, since a sent window is not focused. The undo passes
// false because a send does not record whether the window was minimized.
void SwitcherController::finishSend(const Move& move, const WindowActionResult& result) {
    if (!environment_.toast) return;
    const std::string title = titleOf(move.window);
    if (result.kind != WindowActionResult::Kind::performed) {
        environment_.toast->show(zavorovu::LF("Couldn\u2019t move \u201c%@\u201d", {title}));
        return;
    }
    SwitcherWindow moved = move.window;
    moved.bounds = move.destination;
    std::weak_ptr<SwitcherController*> weak = self_;
    environment_.toast->show(zavorovu::LF("Sent \u201c%@\u201d to %@", {title, move.to.shortName}),
                             [weak, moved, original = move.original] {
                                 if (auto self = weak.lock()) (*self)->moveBack(moved, original, false);
                             });
}

void SwitcherController::moveBack(SwitcherWindow moved, zavorovu::Rect original, bool minimizeAgain) {
    if (!environment_.moves) return;
    platform::start(environment_.scheduler,
                    moveBackTask(*environment_.moves, std::move(moved), original, minimizeAgain));
}

// Closes the window while its card fades, then settles the card according to the result.
platform::Task<void> SwitcherController::runClose(std::weak_ptr<SwitcherController*> weak, SwitcherWindow window) {
    auto self = weak.lock();
    if (!self) co_return;
    platform::Scheduler& scheduler = (*self)->environment_.scheduler;
    SwitcherMoves* moves = (*self)->environment_.moves;
    self.reset();
    // Stays the result when there is nothing to close with, so that case ends like any failed
    // close.
    WindowActionResult result = WindowActionResult::failed(WindowActionFailure::unsupported);
    if (moves) result = co_await moves->close(window);
    self = weak.lock();
    const bool reduced = self && (*self)->model_.reduceMotion;
    self.reset();
    // The card fades out meanwhile.
    co_await scheduler.sleep(reduced ? closeFadeReduced : closeFade);
    self = weak.lock();
    // The switcher may have been closed during the waits; its model is then left alone.
    if (!self || !(*self)->open_) co_return;
    SwitcherController& controller = **self;
    controller.model_.closing.erase(window.id);
    if (result.kind == WindowActionResult::Kind::performed && controller.model_.state) {
        // The window leaves the state, the model's pictures and the thumbnail store together, so
        // none of them keeps an entry for a window that is gone.
        controller.model_.state->remove(std::set<std::uint32_t>{window.id});
        controller.model_.thumbnails.erase(window.id);
        if (controller.environment_.thumbnails) controller.environment_.thumbnails->forget({window.id});
    }
    // A failed close only stops the fade: the card stays.
    controller.environment_.panel.update(controller.model_);
}

}  // namespace veskadock
