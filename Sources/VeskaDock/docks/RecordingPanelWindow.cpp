#include "VeskaDock/docks/RecordingPanelWindow.h"

#include <algorithm>
#include <utility>

namespace veskadock {

using zavorovu::Rect;

RecordingPanelWindow::RecordingPanelWindow(const platform::Scheduler& clock, ScreenOf screenOf)
    : clock_(clock), screenOf_(std::move(screenOf)) {}

void RecordingPanelWindow::record(Change change) {
    change.time = clock_.uptime();
    changes_.push_back(change);
    if (onChange) onChange(*this, change);
}

void RecordingPanelWindow::setFrame(const Rect& frame) {
    const bool moved = frame.x != frame_.x || frame.y != frame_.y;
    frame_ = frame;
    record({.kind = Kind::frame, .rect = frame});
    if (moved)
        moveObservers_.forEach([](const auto& observer) {
            observer();
            return true;
        });
    updateScreen();
}

void RecordingPanelWindow::updateScreen() {
    if (!screenOf_) return;
    setScreenNumber(screenOf_(frame_));
}

void RecordingPanelWindow::setScreenNumber(std::optional<platform::DisplayNumber> screen) {
    if (screen == screen_) return;
    screen_ = screen;
    screenObservers_.forEach([](const auto& observer) {
        observer();
        return true;
    });
}

void RecordingPanelWindow::setAlpha(double alpha) {
    alpha_ = alpha;
    record({.kind = Kind::alpha, .value = alpha});
}

void RecordingPanelWindow::orderFront() {
    visible_ = true;
    record({.kind = Kind::order, .value = 1});
}

void RecordingPanelWindow::orderOut() {
    visible_ = false;
    record({.kind = Kind::order, .value = 0});
}

void RecordingPanelWindow::setLevel(std::int32_t level) {
    level_ = level;
    record({.kind = Kind::level, .value = static_cast<double>(level)});
}

void RecordingPanelWindow::setBehavior(std::uint32_t behavior) {
    behavior_ = behavior;
    record({.kind = Kind::behavior, .value = static_cast<double>(behavior)});
}

void RecordingPanelWindow::setPinnedDesktop(std::optional<std::uint32_t> desktop) {
    desktop_ = desktop;
    record(
        {.kind = Kind::desktop, .value = desktop ? static_cast<double>(*desktop) : 0, .present = desktop.has_value()});
}

void RecordingPanelWindow::setIgnoresMouseEvents(bool ignores) {
    ignoresMouse_ = ignores;
    record({.kind = Kind::mouse, .value = ignores ? 1.0 : 0.0});
}

void RecordingPanelWindow::setInputRegion(const std::optional<Rect>& region) {
    inputRegion_ = region;
    record({.kind = Kind::input, .rect = region.value_or(Rect{}), .present = region.has_value()});
}

void RecordingPanelWindow::setContentFrame(const Rect& frame) {
    contentFrame_ = frame;
    record({.kind = Kind::content, .rect = frame});
}

void RecordingPanelWindow::setClipsContent(bool clips) {
    clips_ = clips;
    record({.kind = Kind::clip, .value = clips ? 1.0 : 0.0});
}

void RecordingPanelWindow::addChild(PanelWindow* child) {
    if (!child || std::find(children_.begin(), children_.end(), child) != children_.end()) return;
    children_.push_back(child);
    record({.kind = Kind::child, .value = 1, .child = child});
}

void RecordingPanelWindow::removeChild(PanelWindow* child) {
    const auto found = std::find(children_.begin(), children_.end(), child);
    if (found == children_.end()) return;
    children_.erase(found);
    record({.kind = Kind::child, .value = 0, .child = child});
}

platform::Cancellable RecordingPanelWindow::addMoveObserver(std::function<void()> observer) {
    return moveObservers_.add(std::move(observer));
}

platform::Cancellable RecordingPanelWindow::addScreenObserver(std::function<void()> observer) {
    return screenObservers_.add(std::move(observer));
}

bool RecordingPanelWindow::deliverDrag(const DragEvent& event) {
    if (!dragHandler_) return false;
    dragHandler_(event);
    return true;
}

bool RecordingPanelWindow::deliver(const platform::PointerEvent& event) {
    if (eventHandler_ && eventHandler_(event)) return false;
    delivered_.push_back(event);
    return true;
}

void RecordingPanelWindow::close() {
    visible_ = false;
    closed_ = true;
    record({.kind = Kind::close});
}

std::vector<RecordingPanelWindow::Change> RecordingPanelWindow::changes(Kind kind) const {
    std::vector<Change> found;
    std::copy_if(changes_.begin(), changes_.end(), std::back_inserter(found),
                 [kind](const Change& change) { return change.kind == kind; });
    return found;
}

std::vector<Rect> RecordingPanelWindow::frames() const {
    std::vector<Rect> found;
    for (const auto& change : changes_)
        if (change.kind == Kind::frame) found.push_back(change.rect);
    return found;
}

std::vector<double> RecordingPanelWindow::alphas() const {
    std::vector<double> found;
    for (const auto& change : changes_)
        if (change.kind == Kind::alpha) found.push_back(change.value);
    return found;
}

}  // namespace veskadock
