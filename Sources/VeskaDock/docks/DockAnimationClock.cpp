/*
 * Calls one callback per animation frame and measures how a run on display frames went. start()
 * takes the activity and picks the source: a display link when a window is bound and a screen is
 * known, otherwise a repeating timer. On the link, displayFrame() times each callback and files
 * the samples; the timer calls the callback directly. stop() cancels both sources, releases the
 * activity and may hand a record to the trace. Counters and samples are not cleared between runs,
 * so the percentiles can reach back into earlier ones.
 */
#include "VeskaDock/docks/DockAnimationClock.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>
#include <vector>

namespace veskadock {

namespace {

constexpr std::size_t keptSamples = 256;
// The display-link clock never asks for more.
constexpr int linkRateLimit = 60;

// Takes samples in seconds and returns milliseconds. The index is rounded down, so the result is a
// sample that really occurred: with 256 samples floor(255 * 0.95) picks index 242, and with two
// samples it picks index 0, the smaller one.
double percentile95(const std::deque<double>& samples) {
    if (samples.empty()) return 0;
    std::vector<double> sorted(samples.begin(), samples.end());
    std::sort(sorted.begin(), sorted.end());
    const auto n = sorted.size();
    const auto index = std::min(n - 1, static_cast<std::size_t>(std::floor(static_cast<double>(n - 1) * 0.95)));
    return sorted[index] * 1000;
}

}  // namespace

DockAnimationClock::DockAnimationClock(Environment environment, std::function<ActivityToken()> activityBegin,
                                       std::function<void(ActivityToken)> activityEnd)
    : environment_(std::move(environment)),
      activityBegin_(std::move(activityBegin)),
      activityEnd_(std::move(activityEnd)) {
    if (static_cast<bool>(activityBegin_) != static_cast<bool>(activityEnd_))
        throw std::invalid_argument("an animation clock takes both activity functions or neither");
    if (!environment_.frameClock || !environment_.displays || !environment_.scheduler)
        throw std::invalid_argument("an animation clock needs a frame clock, the displays and a scheduler");
}

DockAnimationClock::~DockAnimationClock() {
    // No trace record at tear-down.
    link_.cancel();
    timer_.cancel();
    endActivity();
    screenObserver_.cancel();
}

void DockAnimationClock::bind(PanelWindow* window) {
    if (window == window_) return;
    // Read before stop(), which makes isRunning() false. A running clock changes windows by ending
    // one run and beginning another, so the activity is released and taken again as well.
    const bool wasRunning = isRunning();
    stop();
    screenObserver_.cancel();
    window_ = window;
    if (window_) {
        screenObserver_ = window_->addScreenObserver([this] {
            // The frames follow the window to its new display, at that display's rate.
            if (linkActive_) startLink();
        });
    }
    if (wasRunning) start();
}

std::optional<platform::Screen> DockAnimationClock::screenOfWindow() const {
    if (!window_) return std::nullopt;
    const auto number = window_->screenNumber();
    if (!number) return std::nullopt;
    for (const auto& screen : environment_.displays->screens())
        if (screen.number == *number) return screen;
    return std::nullopt;
}

std::optional<platform::Screen> DockAnimationClock::linkScreen() const {
    if (auto screen = screenOfWindow()) return screen;
    return environment_.displays->primaryScreen();
}

void DockAnimationClock::startLink() {
    const auto screen = linkScreen();
    linkActive_ = true;
    // A 120 Hz display is asked for 60 frames, a reported rate of 0 becomes 1, and with no screen
    // at all the limit itself is used.
    maximumFramesPerSecond_ = screen ? std::clamp(screen->maximumFramesPerSecond, 1, linkRateLimit) : linkRateLimit;
    link_ = environment_.frameClock->start(screen ? screen->number : 0, maximumFramesPerSecond_,
                                           [this](const platform::DisplayFrame& frame) { displayFrame(frame); });
}

void DockAnimationClock::start() {
    if (isRunning()) return;
    auto& scheduler = *environment_.scheduler;
    // The total so far marks where this run begins; stop() subtracts it to get the frames of this
    // run alone.
    sessionCallbacks_ = nativeCallbacks_;
    sessionStarted_ = scheduler.uptime();
    sessionContext_ = diagnosticContext ? diagnosticContext() : nlohmann::json::object();
    if (activityBegin_)
        activity_ = activityBegin_();
    else if (!environment_.backgroundTest)
        activity_ = ++lastActivity_;
    // Without this the pause between two runs would count as one huge gap between frames.
    lastArrival_.reset();
    if (!environment_.backgroundTest && window_ && linkScreen()) {
        source_ = "window-display-link";
        startLink();
        return;
    }
    const auto screen = screenOfWindow();
    int rate = screen ? screen->maximumFramesPerSecond : 120;
    // Rates of 60 and below all run at 60, so a 50 Hz screen gives 60, while 75 or 120 is kept as
    // it is.
    if (rate < 61) rate = 60;
    maximumFramesPerSecond_ = rate;
    timer_ = scheduler.every(1.0 / rate, "dock.animation-clock", [this] {
        if (callback) callback();
    });
    source_ = "common-mode-timer-" + std::to_string(rate);
}

void DockAnimationClock::append(std::deque<double>& samples, double value) {
    if (samples.size() >= keptSamples) samples.pop_front();
    samples.push_back(value);
}

void DockAnimationClock::displayFrame(const platform::DisplayFrame& frame) {
    auto& scheduler = *environment_.scheduler;
    const double arrival = scheduler.uptime();
    presentationTime_.reset();
    if (std::isfinite(frame.targetTime) && frame.targetTime > 0) presentationTime_ = frame.targetTime;
    ++nativeCallbacks_;
    // The first frame of a run has no predecessor and so adds no gap, only a callback cost.
    if (lastArrival_) append(arrivalGaps_, std::max(arrival - *lastArrival_, 0.0));
    lastArrival_ = arrival;
    if (callback) callback();
    const double end = scheduler.uptime();
    append(callbackCosts_, std::max(end - arrival, 0.0));
    // A callback counts as late only when it ends more than a millisecond after the frame's target
    // time; frames without a usable target are never counted.
    if (presentationTime_ && *presentationTime_ + 0.001 < end) ++lateCallbacks_;
    presentationTime_.reset();
}

void DockAnimationClock::endActivity() {
    if (!activity_) return;
    // The member is emptied before the function runs, so a token is handed back once even if that
    // function calls into the clock again.
    const auto token = *std::exchange(activity_, std::nullopt);
    if (activityEnd_) activityEnd_(token);
}

void DockAnimationClock::stop() {
    const bool wasRunning = isRunning();
    // Saved here because the trace below must name the source of the run that is ending, not
    // "stopped".
    const std::string kept = source_;
    lastArrival_.reset();
    link_.cancel();
    linkActive_ = false;
    timer_.cancel();
    source_ = "stopped";
    endActivity();
    // Only displayFrame() raises the count, so timer runs and link runs that received no frame
    // leave no record.
    if (!wasRunning || nativeCallbacks_ <= sessionCallbacks_ || !environment_.trace) return;
    environment_.trace(nlohmann::json{
        {"clockSource", kept},
        {"sessionCallbacks", nativeCallbacks_ - sessionCallbacks_},
        {"sessionBeganUptime", sessionStarted_},
        {"sessionEndedUptime", environment_.scheduler->uptime()},
        {"timing", timingDiagnostics()},
        {"beginContext", sessionContext_},
        {"endContext", diagnosticContext ? diagnosticContext() : nlohmann::json::object()},
    });
}

nlohmann::json DockAnimationClock::timingDiagnostics() const {
    const double maximumGap =
        arrivalGaps_.empty() ? 0 : *std::max_element(arrivalGaps_.begin(), arrivalGaps_.end()) * 1000;
    return nlohmann::json{
        {"nativeCallbacks", nativeCallbacks_},
        {"callbacksFinishingAfterTarget", lateCallbacks_},
        {"recentCallbackGapP95MS", percentile95(arrivalGaps_)},
        {"recentCallbackCostP95MS", percentile95(callbackCosts_)},
        {"recentCallbackGapMaxMS", maximumGap},
        {"samplesKept", arrivalGaps_.size()},
        {"maximumFramesPerSecond", maximumFramesPerSecond_},
        {"interactionActivityHeld", activity_.has_value()},
        {"scope", "display-link callback timing only; not presented FPS"},
    };
}

}  // namespace veskadock
