/*
 * Keeps two pictures of each window: the actual one, and the one told so far, from which seen()
 * answers. Requests only schedule work; after answerDelay it changes the actual window, then
 * copies the changes to the told side step by step, calling tell() where a reader would see a
 * difference. The gap between the two pictures lasts longest while a new decoration is still
 * waiting for decorationDelay.
 */
#include "Platform/sim/SimWindowManager.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace platform::sim {

namespace {

using Decoration = SimWindowManager::Decoration;

const Decoration& decorationOf(const SimWindowManager::Window& window) {
    return window.maximized ? window.maximizedDecoration : window.decoration;
}

zavorovu::Rect grown(const zavorovu::Rect& content, const Decoration& by) {
    return {content.x - by.left, content.y - by.top, content.w + by.left + by.right, content.h + by.top + by.bottom};
}

bool same(const UnmaximizedWindows::Seen& a, const UnmaximizedWindows::Seen& b) {
    return a.frame == b.frame && a.contentFrame == b.contentFrame && a.maximized == b.maximized;
}

}  // namespace

void SimWindowManager::add(const std::string& id, const Window& window) {
    Entry entry;
    entry.actual = window;
    entry.content = window.content;
    entry.decoration = decorationOf(window);
    entry.maximized = window.maximized;
    // Inserted before its first frame is worked out, because seen() reads the map. Adding an id
    // again replaces the entry and its list of told frames.
    windows_.insert_or_assign(id, entry);
    windows_.at(id).frames.push_back(seen(id).frame);
}

UnmaximizedWindows::Seen SimWindowManager::seen(const std::string& id) const {
    // An id that was not added throws std::out_of_range.
    const Entry& entry = windows_.at(id);
    return {grown(entry.content, entry.decoration), entry.content, entry.maximized};
}

UnmaximizedWindows::Requests SimWindowManager::requests() {
    return {[this](const std::string& id, bool maximize, const UnmaximizedWindows::Maximized&) {
                changeMaximized(id, maximize);
            },
            [this](const std::string& id, const zavorovu::Rect& frame) { moveResize(id, frame); }};
}

void SimWindowManager::answer(std::function<void()> work) {
    // The handle is kept as long as this object lives, since the work uses `this`.
    pending_.push_back(scheduler_.after(answerDelay, "sim.window-manager answer", std::move(work)));
}

void SimWindowManager::tell(const std::string& id) {
    Entry& entry = windows_.at(id);
    const UnmaximizedWindows::Seen now = seen(id);
    // The frame joins the list before the callback runs, so a listener that reads toldFrames()
    // finds it there.
    entry.frames.push_back(now.frame);
    if (changed) changed(id, now);
}

void SimWindowManager::changeMaximized(const std::string& id, bool maximize) {
    answer([this, id, maximize] {
        Entry& entry = windows_.at(id);
        Window& window = entry.actual;
        // A request for the state the window already has changes nothing and tells nothing.
        if (window.maximized == maximize) return;
        window.maximized = maximize;
        if (maximize) {
            window.restored = window.content;
            const Decoration& by = window.maximizedDecoration;
            // The client area is the display less the decoration: a display of 0,0 1920x1080 with
            // a top of 30 gives 0,30 1920x1050, and grown() leads back to the display exactly.
            window.content = {window.display.x + by.left, window.display.y + by.top,
                              window.display.w - by.left - by.right, window.display.h - by.top - by.bottom};
        } else {
            window.content = window.restored;
        }
        // The state first, then the frame; the decoration with it or later.
        entry.maximized = maximize;
        // The told client area is still the old one here, so listeners get the new state with the
        // old frame.
        tell(id);
        const UnmaximizedWindows::Seen before = seen(id);
        entry.content = window.content;
        if (decorationDelay <= 0) entry.decoration = decorationOf(window);
        if (!same(before, seen(id))) tell(id);
        // Until this runs, the told frame joins the new client area to the old decoration: 0,30
        // 1920x1050 with an old top of 20 reads as 0,10 1920x1070.
        if (decorationDelay > 0)
            pending_.push_back(scheduler_.after(decorationDelay, "sim.window-manager decoration", [this, id] {
                Entry& later = windows_.at(id);
                const UnmaximizedWindows::Seen before = seen(id);
                // Taken from the state at this moment, so a window changed back in the meantime
                // gets the decoration that fits it now.
                later.decoration = decorationOf(later.actual);
                if (!same(before, seen(id))) tell(id);
            }));
    });
}

void SimWindowManager::moveResize(const std::string& id, const zavorovu::Rect& frame) {
    // The client's size, from the decoration as the asker last heard of it.
    const Decoration& told = windows_.at(id).decoration;
    // Reckoned when the request is sent, not when it is answered. A width of 800 with 4 told on
    // each side asks for a client 792 wide; a frame smaller than its decoration gives 1.
    const double width = std::max(1.0, std::round(frame.w - told.left - told.right));
    const double height = std::max(1.0, std::round(frame.h - told.top - told.bottom));
    answer([this, id, frame, width, height] {
        Entry& entry = windows_.at(id);
        Window& window = entry.actual;
        // A maximized window stays at the display's size.
        if (window.maximized) return;
        // The position uses the decoration the window really has, while the size came from the one
        // told. With a told top of 30 and a real one of 20, a frame 600 high gives a client of 570
        // and a real frame of 590.
        const Decoration& by = decorationOf(window);
        window.content = {std::round(frame.x) + by.left, std::round(frame.y) + by.top, width, height};
        const UnmaximizedWindows::Seen before = seen(id);
        entry.content = window.content;
        if (decorationDelay <= 0) entry.decoration = by;
        if (!same(before, seen(id))) tell(id);
    });
}

}  // namespace platform::sim
