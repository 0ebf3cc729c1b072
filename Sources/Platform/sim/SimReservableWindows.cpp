/*
 * Serves window queries, writes and snapshots from the public `windows` list, which the test may
 * edit between calls. Snapshots wait in a queue and read the list when they are answered; a
 * delayed write looks its window up again when it runs. The let-out flag ties these together:
 * `apply` sets it on a maximized window, `maximize` clears it, and both snapshots and writes test
 * it.
 */
#include "Platform/sim/SimReservableWindows.h"

#include <algorithm>
#include <charconv>
#include <utility>

namespace platform::sim {

namespace {

// Gives the shortest text that reads back as the same double, such as 40 or 1.5, which fits in 32
// characters.
std::string number(double value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string describe(const zavorovu::Rect& frame) {
    return number(frame.x) + "," + number(frame.y) + " " + number(frame.w) + "x" + number(frame.h);
}

}  // namespace

// The pointer goes into the `windows` vector, so adding or removing entries can invalidate it.
SimReservableWindows::Window* SimReservableWindows::find(const std::string& id) {
    for (auto& [key, window] : windows)
        if (key == id) return &window;
    return nullptr;
}

// Follows the order of `windows`, not of the ids, and leaves out unknown ids.
std::vector<ReservableWindow> SimReservableWindows::read(const Ids& ids) const {
    std::vector<ReservableWindow> result;
    for (const auto& [key, window] : windows)
        if (!ids || ids->contains(key))
            result.push_back(
                {key, window.frame, window.eligible, window.menuOpen, window.maximized.has_value() && !window.letOut});
    return result;
}

void SimReservableWindows::snapshot(const Ids& ids, std::function<void(std::vector<ReservableWindow>)> completion) {
    std::string asked = "all";
    if (ids) {
        asked.clear();
        for (const std::string& id : *ids) asked += (asked.empty() ? "" : " ") + id;
    }
    log_.record("ReservableWindows", "snapshot", asked);
    held_.emplace_back(ids, std::move(completion));
    // Each posted pass answers all that is held: of two snapshots asked before it runs, the first
    // pass answers both and the second finds none.
    if (answerAtOnce) scheduler_.post("sim.reservable-windows snapshot", [this] { answerSnapshots(); });
}

void SimReservableWindows::answerSnapshots() {
    // Emptied first, so a completion that asks for another snapshot adds to a new list, not to the
    // one being walked.
    auto held = std::exchange(held_, {});
    for (auto& [ids, completion] : held) completion(read(ids));
}

bool SimReservableWindows::contains(const std::string& id) const {
    return std::any_of(windows.begin(), windows.end(), [&](const auto& entry) { return entry.first == id; });
}

std::optional<zavorovu::Rect> SimReservableWindows::frame(const std::string& id) {
    const Window* window = find(id);
    if (!window || !window->eligible) return std::nullopt;
    return window->frame;
}

// True means that the write was accepted, not that the frame has changed: a delayed one can still
// be dropped.
bool SimReservableWindows::apply(const std::string& id, Attribute attribute, const zavorovu::Rect& frame) {
    log_.record("ReservableWindows", "apply",
                id + (attribute == Attribute::size ? " size " : " position ") + describe(frame));
    Window* window = find(id);
    if (!window || !window->eligible || window->refuses) return false;
    // Set when the write is asked for, so a snapshot during the delay already shows the window as
    // not maximized.
    if (window->maximized) window->letOut = true;
    // Keeps the id, not the pointer, because the list may change during the delay. If `maximize`
    // runs in between, it clears `letOut` and this write is dropped.
    const auto take = [this, id, attribute, frame] {
        Window* taking = find(id);
        if (!taking || (taking->maximized && !taking->letOut)) return;
        if (attribute == Attribute::size) {
            // With a minimum width of 200, a request for 150 gives 200.
            taking->frame.w = std::max(frame.w, taking->minimumWidth);
            taking->frame.h = std::max(frame.h, taking->minimumHeight);
        } else {
            taking->frame.x = frame.x;
            taking->frame.y = frame.y;
        }
    };
    if (writeDelay > 0)
        writes_.push_back(scheduler_.after(writeDelay, "sim.reservable-windows write", take));
    else
        take();
    return true;
}

bool SimReservableWindows::menuOpen(const std::string& id) const {
    for (const auto& [key, window] : windows)
        if (key == id) return window.menuOpen;
    return false;
}

std::optional<WindowOwner> SimReservableWindows::owner(const std::string& id) const {
    for (const auto& [key, window] : windows)
        if (key == id) return window.owner;
    return std::nullopt;
}

// Still returns the mode after a write let the window out, unlike the flag in a snapshot.
std::optional<ReservableWindows::Maximized> SimReservableWindows::maximized(const std::string& id) const {
    for (const auto& [key, window] : windows)
        if (key == id) return window.maximized;
    return std::nullopt;
}

bool SimReservableWindows::maximize(const std::string& id, const Maximized& how) {
    log_.record("ReservableWindows", "maximize",
                id + (how.vertically ? " vertically" : "") + (how.horizontally ? " horizontally" : ""));
    // Ineligible and refusing windows are maximized too, and the frame stays as it is.
    Window* window = find(id);
    if (!window) return false;
    window->maximized = how;
    window->letOut = false;
    return true;
}

void SimReservableWindows::observe(Observer observer) {
    log_.record("ReservableWindows", "observe");
    observer_ = std::move(observer);
}

void SimReservableWindows::stopObserving() {
    log_.record("ReservableWindows", "stopObserving");
    observer_.reset();
}

void SimReservableWindows::setPointerTracking(bool enabled) {
    log_.record("ReservableWindows", "pointer", enabled ? "on" : "off");
    pointerTracking_ = enabled;
}

}  // namespace platform::sim
