#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "Platform/ReservableWindows.h"
#include "ZavoRovu/rules/Rect.h"

namespace platform {

// The windows the reservation let out of their maximized state to give them a frame, and
// the window manager's way out and back, which takes it several answers: out, it puts the
// window back where it stood before it was maximized, then answers the frame requests in
// turn, each sized for the decoration as it was when it was asked, and tells its new
// decoration when it likes. Each of those frames is nobody's wish. So a window on its way
// counts as where it was asked to be until the window manager has been quiet for a while,
// and whenever it moved since the last request (a late answer of an earlier one, or one
// sized for an old decoration) it is asked again with the decoration as told now; a request
// like the last one, with nothing moved since, is still on its way and is not repeated.
// Frames in window-server space, with the decoration. Main thread.
class UnmaximizedWindows {
public:
    using Maximized = ReservableWindows::Maximized;
    // A window as the window manager last told it.
    struct Seen {
        zavorovu::Rect frame{};
        zavorovu::Rect contentFrame{};
        bool maximized = false;
    };
    // How the window manager is asked: a window maximized again or let out, and a window
    // given a whole frame, the client's size reckoned from the decoration as now seen.
    struct Requests {
        std::function<void(const std::string& id, bool maximize, const Maximized& how)> changeMaximized;
        std::function<void(const std::string& id, const zavorovu::Rect& frame)> moveResize;
    };

    // How long a window on its way out counts as where it was asked to be once the window
    // manager went quiet, or on its way back is left to it: a busy machine delays each
    // answer, not all of them together.
    static constexpr double leavingTime = 5;
    // How often a window let out is asked again at most: a window manager that keeps it
    // elsewhere, at a size of its own steps, is not asked for ever.
    static constexpr int timesAskedAgain = 8;

    // `now`: seconds on a monotonic clock.
    UnmaximizedWindows(std::function<double()> now, Requests requests);

    // Asks for `frame` for a window seen `seen`, maximized `how` (nothing: not maximized).
    // True when that is done here: a maximized window is let out and asked for the whole
    // frame, one given back the frame it had maximized is maximized again. False: the
    // caller writes the frame as asked, and a window on its way out is held to it.
    bool apply(const std::string& id, const Seen& seen, const std::optional<Maximized>& how,
               const zavorovu::Rect& frame);
    // The window manager told a change of the window; true while it is held where it was
    // asked to be, which nobody else need hear of.
    bool changed(const std::string& id, const Seen& seen);
    // The frame to tell for a read made at `readAt` (none: now) while the window is on its
    // way out; none when it is told as read.
    std::optional<zavorovu::Rect> held(const std::string& id, std::optional<double> readAt = std::nullopt) const;
    // How it stood maximized, while we hold it let out.
    std::optional<Maximized> maximized(const std::string& id) const;
    // The user has a hand on the windows: where they go now is theirs.
    void userMoves();
    void forget(const std::string& id);

private:
    struct Window {
        // The frame it had maximized, how, and the frame it was given.
        zavorovu::Rect frame{};
        Maximized how{};
        zavorovu::Rect target{};
        // On its way out: held where it was asked to be; told out of its maximized state.
        bool leaving = false;
        bool out = false;
        // Maximized again by us.
        bool returning = false;
        int askedAgain = 0;
        // The last request, as the window manager was asked it, and the frame the window
        // stood at then.
        std::optional<zavorovu::Rect> asked{};
        zavorovu::Rect askedFrom{};
        // When it was let out, maximized again, last asked, or last moved on its way out.
        double changedAt = 0;
        // When its way out ended.
        std::optional<double> leftAt{};
    };

    bool holding(const Window& window) const;
    void ask(const std::string& id, Window& window, const Seen& seen);

    std::function<double()> now_;
    Requests requests_;
    std::map<std::string, Window> windows_;
};

}  // namespace platform
