#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Platform/Cancellable.h"
#include "Platform/Scheduler.h"
#include "Platform/UnmaximizedWindows.h"
#include "ZavoRovu/rules/Rect.h"

namespace platform::sim {

// A window manager as a pager meets it on a busy machine, for maximized windows: it
// answers each request `answerDelay` after it was sent, in the order sent. A window's
// decoration differs maximized and not; let out, a window goes back to the client frame it
// had before it was maximized. A request for a frame names the client's size, reckoned
// from the decoration as last told, as a pager's does. What changed is told in steps, as
// the window manager sets the properties one by one: the state first, then the frame, and
// the new decoration `decorationDelay` after that (none: with the frame).
class SimWindowManager {
public:
    struct Decoration {
        double left = 0, right = 0, top = 0, bottom = 0;
    };
    struct Window {
        // The display it is maximized on, and the decorations it has maximized and not.
        zavorovu::Rect display{};
        Decoration maximizedDecoration{};
        Decoration decoration{};
        bool maximized = false;
        // The client area now, and the one before it was maximized.
        zavorovu::Rect content{};
        zavorovu::Rect restored{};
    };

    explicit SimWindowManager(Scheduler& scheduler) : scheduler_(scheduler) {}

    double answerDelay = 0.05;
    double decorationDelay = 0;
    // Told each change: the window as it would be read now.
    std::function<void(const std::string& id, const UnmaximizedWindows::Seen& seen)> changed;

    // `window` as it stands; told as it is.
    void add(const std::string& id, const Window& window);
    const Window& window(const std::string& id) const { return windows_.at(id).actual; }
    // As last told, the frame with the decoration as told.
    UnmaximizedWindows::Seen seen(const std::string& id) const;
    // Every frame told so far, in order.
    const std::vector<zavorovu::Rect>& toldFrames(const std::string& id) const { return windows_.at(id).frames; }

    // The requests, as `UnmaximizedWindows` sends them.
    UnmaximizedWindows::Requests requests();
    void changeMaximized(const std::string& id, bool maximize);
    void moveResize(const std::string& id, const zavorovu::Rect& frame);

private:
    struct Entry {
        Window actual;
        // As told: the client area, the decoration and the state.
        zavorovu::Rect content{};
        Decoration decoration{};
        bool maximized = false;
        std::vector<zavorovu::Rect> frames;
    };

    void answer(std::function<void()> work);
    void tell(const std::string& id);

    Scheduler& scheduler_;
    std::map<std::string, Entry> windows_;
    std::vector<ScopedCancellable> pending_;
};

}  // namespace platform::sim
