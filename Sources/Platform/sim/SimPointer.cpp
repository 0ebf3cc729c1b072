/*
 * Turns scripted pointer, button, wheel and modifier actions into events and hands each to either
 * the global or the local monitors. An action updates the shared state before it goes through
 * `send`, so a handler that asks for the place, buttons or modifiers gets the new values. With no
 * button held, the window test at the pointer's place picks the side; the first press fixes that
 * side until the last release has been sent. A warp may change the actual place alone, which
 * `queryLocation` later turns into a move.
 */
#include "Platform/sim/SimPointer.h"

#include <stdexcept>
#include <utility>

namespace platform::sim {

namespace {

using Type = PointerEventType;

// Allows 0 to 31 and throws for the rest, before `press` or `release` has changed the mask or sent
// an event.
void checkButton(int button) {
    if (button < 0 || button > 31) throw std::invalid_argument("no mouse button " + std::to_string(button));
}

}  // namespace

SimPointer::SimPointer(ManualScheduler& scheduler, CallLog& log) : scheduler_(scheduler), log_(log) {}

SimPointer::~SimPointer() = default;

void SimPointer::record(std::string name, std::string argument) const {
    log_.record("PointerInput", std::move(name), std::move(argument));
}

zavorovu::Point SimPointer::location() const {
    record("location");
    return location_;
}

MouseButtonMask SimPointer::pressedButtons() const {
    record("pressedButtons");
    return buttons_;
}

ModifierFlags SimPointer::modifiers() const {
    record("modifiers");
    return modifiers_;
}

Cancellable SimPointer::addGlobalMonitor(PointerEventMask mask, GlobalHandler handler) {
    record("addGlobalMonitor", describe(mask));
    return globalMonitors_.add({mask, std::move(handler)},
                               [this, mask] { record("removeGlobalMonitor", describe(mask)); });
}

Cancellable SimPointer::addLocalMonitor(PointerEventMask mask, LocalHandler handler) {
    record("addLocalMonitor", describe(mask));
    return localMonitors_.add({mask, std::move(handler)},
                              [this, mask] { record("removeLocalMonitor", describe(mask)); });
}

void SimPointer::setOwnWindowTest(std::function<bool(zavorovu::Point)> isOverOwnWindow) {
    isOverOwnWindow_ = std::move(isOverOwnWindow);
}

// With no test set this is false for every place, which sends events to the global monitors.
bool SimPointer::isOverOwnWindow(zavorovu::Point location) const {
    return isOverOwnWindow_ && isOverOwnWindow_(location);
}

PointerEvent SimPointer::event(PointerEventType type) const {
    return {.type = type, .location = location_, .modifiers = modifiers_, .timestamp = scheduler_.uptime()};
}

void SimPointer::queryLocation() {
    record("queryLocation");
    ++queries_;
    // Sends a move or drag only when a warp left the two places apart; otherwise the query is just
    // logged and counted.
    if (actual_ != location_) moveTo(actual_);
}

// Over an own window or inside a watched area, edges included, the warp acts as `moveTo`.
// Elsewhere no event goes out: with both places at 0,0, a warp to 50,50 leaves `location()` at 0,0
// until a query or a move.
void SimPointer::warpTo(zavorovu::Point location) {
    if (isOverOwnWindow(location)) return moveTo(location);
    bool watched = false;
    arrivalWatches_.forEach([&](const std::vector<zavorovu::Rect>& areas) {
        for (const zavorovu::Rect& area : areas)
            if (location.x >= area.minX() && location.x <= area.maxX() && location.y >= area.minY() &&
                location.y <= area.maxY())
                watched = true;
        return !watched;
    });
    if (watched) return moveTo(location);
    actual_ = location;
}

Cancellable SimPointer::watchArrivals(std::vector<zavorovu::Rect> areas) {
    record("watchArrivals", std::to_string(areas.size()));
    return arrivalWatches_.add(std::move(areas), [this] { record("stopWatchingArrivals"); });
}

std::vector<zavorovu::Rect> SimPointer::watchedAreas() const {
    std::vector<zavorovu::Rect> all;
    arrivalWatches_.forEach([&](const std::vector<zavorovu::Rect>& areas) {
        all.insert(all.end(), areas.begin(), areas.end());
        return true;
    });
    return all;
}

void SimPointer::moveTo(zavorovu::Point location) {
    location_ = location;
    actual_ = location;
    if (buttons_ == 0) {
        send(event(Type::mouseMoved), isOverOwnWindow(location));
        return;
    }
    // A drag belongs to the lowest held button.
    int button = 0;
    while ((buttons_ & mouseButtonBit(button)) == 0) ++button;
    auto dragged = event(button == leftMouseButton    ? Type::leftMouseDragged
                         : button == rightMouseButton ? Type::rightMouseDragged
                                                      : Type::otherMouseDragged);
    dragged.buttonNumber = button;
    send(dragged, dragToOwnWindow_);
}

void SimPointer::followPath(const std::vector<zavorovu::Point>& points, double interval) {
    // Three points at an interval of 0.5 are reached after 0.5, 1.0 and 1.5 seconds. Each step
    // copies its point, since `points` may be gone when it runs.
    for (std::size_t i = 0; i < points.size(); ++i)
        pathSteps_.emplace_back(scheduler_.after(static_cast<double>(i + 1) * interval, "pointer path",
                                                 [this, point = points[i]] { moveTo(point); }));
    // Drops the handles of finished steps; pending steps of an earlier path stay, so two paths can
    // overlap.
    std::erase_if(pathSteps_, [](const ScopedCancellable& step) { return !step.isPending(); });
}

void SimPointer::press(int button, int clickCount) {
    checkButton(button);
    // Decided before the mask changes, and only by the first button: a second one pressed over
    // another window still follows the first.
    if (buttons_ == 0) dragToOwnWindow_ = isOverOwnWindow(location_);
    buttons_ |= mouseButtonBit(button);
    auto down = event(downType(button));
    down.buttonNumber = button;
    down.clickCount = clickCount;
    send(down, dragToOwnWindow_);
}

void SimPointer::release(int button) {
    checkButton(button);
    // Releasing a button that is not held sends nothing.
    if ((buttons_ & mouseButtonBit(button)) == 0) return;
    buttons_ &= ~mouseButtonBit(button);
    auto up = event(upType(button));
    up.buttonNumber = button;
    up.clickCount = 1;
    // The mask may be 0 by now, so the side kept from the press is used, not the window under the
    // pointer.
    send(up, dragToOwnWindow_);
}

void SimPointer::click(int button, int clickCount) {
    press(button, clickCount);
    release(button);
}

void SimPointer::scroll(double deltaX, double deltaY) {
    auto wheel = event(Type::scrollWheel);
    wheel.scrollDeltaX = deltaX;
    wheel.scrollDeltaY = deltaY;
    send(wheel, buttons_ != 0 ? dragToOwnWindow_ : isOverOwnWindow(location_));
}

void SimPointer::setModifiers(ModifierFlags modifiers) {
    if (modifiers == modifiers_) return;
    modifiers_ = modifiers;
    send(event(Type::flagsChanged), buttons_ != 0 ? dragToOwnWindow_ : isOverOwnWindow(location_));
}

void SimPointer::send(PointerEvent event, bool toOwnWindow) {
    if (!toOwnWindow) {
        globalMonitors_.forEach([&](const Global& monitor) {
            if (monitor.mask.contains(event.type)) monitor.handler(event);
            return true;
        });
        return;
    }
    // Local monitors are asked until one returns something other than `passOn`; that one counts as
    // the consumer, and the rest do not get the event.
    localMonitors_.forEach([&](const Local& monitor) {
        if (!monitor.mask.contains(event.type)) return true;
        if (monitor.handler(event) == LocalEventDisposition::passOn) return true;
        ++consumed_;
        return false;
    });
}

}  // namespace platform::sim
