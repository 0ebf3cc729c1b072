#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "Platform/Cancellable.h"
#include "Platform/Displays.h"
#include "Platform/FrameClock.h"
#include "Platform/Scheduler.h"
#include "VeskaDock/docks/PanelWindow.h"

namespace veskadock {

// The per-window frame clock of the interactive animations: calls its callback once per
// frame of the display its window is on, while an animation runs, at no more than 60
// frames a second. While running it holds an activity that keeps the interaction from
// being throttled, measures how regularly frames arrive and what the callback costs, and
// at the end of a run hands a timing record to the hover frame trace. Without a window
// (and in the background test mode) a timer at the screen's rate drives it instead, and
// keeps no statistics. Main thread only.
class DockAnimationClock {
public:
    using ActivityToken = std::uint64_t;

    struct Environment {
        platform::FrameClock* frameClock = nullptr;
        platform::Displays* displays = nullptr;
        platform::Scheduler* scheduler = nullptr;
        bool backgroundTest = false;
        // The hover frame trace.
        std::function<void(const nlohmann::json&)> trace;
    };

    // The activity is the process's own unless both functions are given (one alone is
    // refused with std::invalid_argument).
    explicit DockAnimationClock(Environment environment, std::function<ActivityToken()> activityBegin = {},
                                std::function<void(ActivityToken)> activityEnd = {});
    ~DockAnimationClock();
    DockAnimationClock(const DockAnimationClock&) = delete;
    DockAnimationClock& operator=(const DockAnimationClock&) = delete;

    // Called once per frame.
    std::function<void()> callback;
    // Context recorded at the start and the end of every run.
    std::function<nlohmann::json()> diagnosticContext;

    // Binds the clock to a window (or to none); a running clock moves to the new window's
    // display. The window must outlive the binding.
    void bind(PanelWindow* window);
    // Starts a run; nothing when running already.
    void start();
    // Ends the current run.
    void stop();

    bool isRunning() const { return linkActive_ || timer_.isPending(); }
    // "stopped", "window-display-link" or "common-mode-timer-" and the timer's rate.
    const std::string& source() const { return source_; }
    int maximumFramesPerSecond() const { return maximumFramesPerSecond_; }
    // When the frame being delivered is shown; only while the callback runs on frames.
    const std::optional<double>& presentationTime() const { return presentationTime_; }
    bool holdsActivity() const { return activity_.has_value(); }

    nlohmann::json timingDiagnostics() const;

    // One frame of the display.
    void displayFrame(const platform::DisplayFrame& frame);

private:
    std::optional<platform::Screen> screenOfWindow() const;
    std::optional<platform::Screen> linkScreen() const;
    void startLink();
    void endActivity();
    static void append(std::deque<double>& samples, double value);

    Environment environment_;
    std::function<ActivityToken()> activityBegin_;
    std::function<void(ActivityToken)> activityEnd_;
    PanelWindow* window_ = nullptr;
    platform::ScopedCancellable link_;
    // A run on frames, also while the display sends none (it went away).
    bool linkActive_ = false;
    platform::ScopedCancellable timer_;
    platform::ScopedCancellable screenObserver_;
    std::optional<double> lastArrival_;
    long long nativeCallbacks_ = 0;
    long long lateCallbacks_ = 0;
    std::deque<double> arrivalGaps_;
    std::deque<double> callbackCosts_;
    int maximumFramesPerSecond_ = 120;
    std::optional<ActivityToken> activity_;
    ActivityToken lastActivity_ = 0;
    long long sessionCallbacks_ = 0;
    double sessionStarted_ = 0;
    nlohmann::json sessionContext_ = nlohmann::json::object();
    std::optional<double> presentationTime_;
    std::string source_ = "stopped";
};

}  // namespace veskadock
