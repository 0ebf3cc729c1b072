#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Cancellable.h"
#include "Platform/ReservableWindows.h"
#include "Platform/Scheduler.h"
#include "Platform/sim/CallLog.h"

namespace platform::sim {

// Other applications' windows as a test scripts them. A snapshot answers on the main
// thread when the test lets it (`answerSnapshots`), or at once when `answerAtOnce`; a
// write takes effect at once unless the window refuses it, keeps a size of its own or is
// gone, `writeDelay` after it was asked for; a write to a maximized window lets it out. Records "ReservableWindows
// snapshot|apply|maximize|observe|stopObserving|pointer".
class SimReservableWindows final : public ReservableWindows {
public:
    struct Window {
        zavorovu::Rect frame{};
        bool eligible = true;
        bool menuOpen = false;
        // Writes fail.
        bool refuses = false;
        // The smallest size it takes.
        double minimumWidth = 0;
        double minimumHeight = 0;
        WindowOwner owner{1, 1};
        // How it stands maximized, or stood before a write let it out; set by `maximize`.
        std::optional<Maximized> maximized{};
        // A write let it out of its maximized state; a write asked before it was maximized
        // is not taken, as the window manager holds a maximized window at its size.
        bool letOut = false;
    };

    SimReservableWindows(Scheduler& scheduler, CallLog& log) : scheduler_(scheduler), log_(log) {}

    // The windows in snapshot order.
    std::vector<std::pair<std::string, Window>> windows;
    // Snapshots are answered on the next pass of the scheduler, else held until
    // `answerSnapshots`.
    bool answerAtOnce = true;
    // Seconds after which a write takes effect, as a window manager answers; 0: at once.
    double writeDelay = 0;

    Window* find(const std::string& id);
    // Answers every held snapshot with the windows as they are now.
    void answerSnapshots();
    std::size_t heldSnapshots() const { return held_.size(); }
    const std::optional<Observer>& observer() const { return observer_; }
    bool pointerTracking() const { return pointerTracking_; }

    void snapshot(const Ids& ids, std::function<void(std::vector<ReservableWindow>)> completion) override;
    bool contains(const std::string& id) const override;
    std::optional<zavorovu::Rect> frame(const std::string& id) override;
    bool apply(const std::string& id, Attribute attribute, const zavorovu::Rect& frame) override;
    bool menuOpen(const std::string& id) const override;
    std::optional<WindowOwner> owner(const std::string& id) const override;
    std::optional<Maximized> maximized(const std::string& id) const override;
    bool maximize(const std::string& id, const Maximized& how) override;
    void observe(Observer observer) override;
    void stopObserving() override;
    void setPointerTracking(bool enabled) override;

private:
    std::vector<ReservableWindow> read(const Ids& ids) const;

    Scheduler& scheduler_;
    CallLog& log_;
    std::vector<std::pair<Ids, std::function<void(std::vector<ReservableWindow>)>>> held_;
    std::optional<Observer> observer_;
    bool pointerTracking_ = false;
    std::vector<ScopedCancellable> writes_;
};

}  // namespace platform::sim
