#include "Platform/UnmaximizedWindows.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "ZavoRovu/rules/DockWorkArea.h"

namespace platform {

namespace {

bool near(const zavorovu::Rect& a, const zavorovu::Rect& b) {
    return zavorovu::DockWorkArea::approximatelyEqual(a, b, 1);
}

// What the window manager is asked for `frame`: its corner, and the client's size without
// the decoration as seen now.
zavorovu::Rect request(const UnmaximizedWindows::Seen& seen, const zavorovu::Rect& frame) {
    return {std::round(frame.x), std::round(frame.y),
            std::max(1.0, std::round(frame.w - (seen.frame.w - seen.contentFrame.w))),
            std::max(1.0, std::round(frame.h - (seen.frame.h - seen.contentFrame.h)))};
}

}  // namespace

UnmaximizedWindows::UnmaximizedWindows(std::function<double()> now, Requests requests)
    : now_(std::move(now)), requests_(std::move(requests)) {}

bool UnmaximizedWindows::holding(const Window& window) const {
    return window.leaving && now_() - window.changedAt <= leavingTime;
}

void UnmaximizedWindows::ask(const std::string& id, Window& window, const Seen& seen) {
    window.asked = request(seen, window.target);
    window.askedFrom = seen.frame;
    window.changedAt = now_();
    requests_.moveResize(id, window.target);
}

bool UnmaximizedWindows::apply(const std::string& id, const Seen& seen, const std::optional<Maximized>& how,
                               const zavorovu::Rect& frame) {
    const auto known = windows_.find(id);
    if (known != windows_.end() && near(known->second.frame, frame)) {
        // Given back the frame it had maximized: maximized again, as the user left it. Asked
        // again while the window manager is at it, it is left to it.
        Window& window = known->second;
        const double now = now_();
        if (!window.returning || now - window.changedAt > leavingTime) {
            if (window.leaving) window.leftAt = now;
            window.leaving = false;
            window.returning = true;
            window.changedAt = now;
            requests_.changeMaximized(id, true, window.how);
        }
        return true;
    }
    // Already where it is asked to be, as the window manager holds it.
    if (how && near(seen.frame, frame)) return true;
    if (how) {
        // The window manager holds a maximized window at the display's size: it is let out
        // and asked for the whole frame at once.
        Window window;
        window.frame = seen.frame;
        window.how = *how;
        window.target = frame;
        window.leaving = true;
        Window& let = windows_.insert_or_assign(id, window).first->second;
        requests_.changeMaximized(id, false, *how);
        ask(id, let, seen);
        return true;
    }
    if (known == windows_.end()) return false;
    Window& window = known->second;
    window.target = frame;
    if (!holding(window)) return false;
    // Still on its way out: the whole frame, as its next correction would ask.
    if (window.asked != request(seen, frame) || seen.frame != window.askedFrom) ask(id, window, seen);
    return true;
}

bool UnmaximizedWindows::changed(const std::string& id, const Seen& seen) {
    const auto known = windows_.find(id);
    if (known == windows_.end() || !known->second.leaving) return false;
    Window& window = known->second;
    if (!holding(window)) {
        window.leaving = false;
        window.leftAt = window.changedAt + leavingTime;
        return false;
    }
    if (seen.maximized) {
        // Out already, it was maximized again by the user or its client; else not out yet.
        if (window.out) {
            window.leaving = false;
            window.leftAt = now_();
        }
        return false;
    }
    window.out = true;
    if (!near(seen.frame, window.target) && window.askedAgain < timesAskedAgain) {
        // Moved since the last request, that one was answered, or overtaken by an earlier
        // one's late answer; a new decoration makes a new request. Neither: it is on its way.
        if (window.asked != request(seen, window.target) || seen.frame != window.askedFrom) {
            ++window.askedAgain;
            ask(id, window, seen);
        } else {
            window.changedAt = now_();
        }
    }
    return true;
}

std::optional<zavorovu::Rect> UnmaximizedWindows::held(const std::string& id, std::optional<double> readAt) const {
    const auto known = windows_.find(id);
    if (known == windows_.end()) return std::nullopt;
    const Window& window = known->second;
    // A frame read while it was on its way, told later, is one of the way's too.
    if (!window.leaving)
        return readAt && window.leftAt && *readAt <= *window.leftAt ? std::optional(window.target) : std::nullopt;
    const double end = window.changedAt + leavingTime;
    if (now_() <= end || (readAt && *readAt <= end)) return window.target;
    return std::nullopt;
}

std::optional<UnmaximizedWindows::Maximized> UnmaximizedWindows::maximized(const std::string& id) const {
    const auto known = windows_.find(id);
    if (known == windows_.end()) return std::nullopt;
    return known->second.how;
}

void UnmaximizedWindows::userMoves() {
    const double now = now_();
    for (auto& [id, window] : windows_) {
        if (!window.leaving) continue;
        window.leaving = false;
        window.leftAt = now;
    }
}

void UnmaximizedWindows::forget(const std::string& id) { windows_.erase(id); }

}  // namespace platform
