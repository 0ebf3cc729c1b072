#include "Platform/linux/X11FrameClock.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <stdexcept>
#include <utility>

#include <QTimer>

namespace platform::x11 {

// One running clock. Its frames fall on a grid of slots one interval apart from the
// moment it (re)started; a late frame skips the slots it missed, so the rate never
// exceeds the one asked for however the timer is delayed.
class X11FrameClock::Clock final : public Cancellable::Target {
public:
    Clock(const Displays& displays, const Scheduler& scheduler, DisplayNumber display, int requested, int rate,
          std::function<void(const DisplayFrame&)> callback)
        : displays_(displays),
          scheduler_(scheduler),
          display_(display),
          requested_(requested),
          callback_(std::move(callback)) {
        timer_.setSingleShot(true);
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
        setRate(rate);
    }

    void cancel() override { stop(); }
    bool isPending() const override { return active_; }

    DisplayNumber display() const { return display_; }
    int requested() const { return requested_; }
    int rate() const { return rate_; }
    // Stopped and not inside its callback, so it may be destroyed.
    bool isFinished() const { return !active_ && !running_; }

    void setRate(int rate) {
        if (!active_) return;
        rate_ = rate;
        interval_ = 1.0 / rate;
        origin_ = scheduler_.uptime();
        slot_ = 0;
        arm();
    }

    void stop() {
        active_ = false;
        timer_.stop();
        // A callback that cancels its own clock is released once it returns.
        if (!running_) callback_ = nullptr;
    }

private:
    void arm() {
        const double now = scheduler_.uptime();
        const auto elapsed = static_cast<long long>(std::floor((now - origin_) / interval_));
        nextSlot_ = std::max(slot_ + 1, elapsed + 1);
        wait(now);
    }

    void wait(double now) {
        // Rounded up, so a frame never comes before its slot.
        const double milliseconds = std::ceil((due() - now) * 1000.0);
        timer_.start(static_cast<int>(std::clamp(milliseconds, 0.0, double(std::numeric_limits<int>::max()))));
    }

    double due() const { return origin_ + double(nextSlot_) * interval_; }

    void tick() {
        if (!active_) return;
        if (!displays_.isOnline(display_)) {
            stop();
            return;
        }
        const double now = scheduler_.uptime();
        if (now < due()) {
            // The timer's clock is coarser than ours.
            wait(now);
            return;
        }
        slot_ = nextSlot_;
        const DisplayFrame frame{display_, now + interval_};
        running_ = true;
        try {
            callback_(frame);
        } catch (...) {
            // The event loop must not see it; the clock runs on, as a repeating timer does.
            scheduler_.reportFailure("frame clock", std::current_exception());
        }
        running_ = false;
        if (!active_) {
            callback_ = nullptr;
            return;
        }
        arm();
    }

    const Displays& displays_;
    const Scheduler& scheduler_;
    const DisplayNumber display_;
    const int requested_;
    std::function<void(const DisplayFrame&)> callback_;
    QTimer timer_;
    int rate_ = 0;
    double interval_ = 0;
    double origin_ = 0;
    long long slot_ = 0;
    long long nextSlot_ = 0;
    bool active_ = true;
    bool running_ = false;
};

X11FrameClock::X11FrameClock(Displays& displays, const Scheduler& scheduler)
    : displays_(displays), scheduler_(scheduler) {
    screensObserver_ = displays_.addScreenParametersObserver([this] { onScreensChanged(); });
}

X11FrameClock::~X11FrameClock() = default;

Cancellable X11FrameClock::start(DisplayNumber display, int framesPerSecond,
                                 std::function<void(const DisplayFrame&)> callback) {
    if (framesPerSecond <= 0) throw std::invalid_argument("a frame clock needs a positive rate");
    std::erase_if(clocks_, [](const auto& clock) { return clock->isFinished(); });
    if (!callback) return {};
    const auto rate = rateOn(display, framesPerSecond);
    if (!rate) return {};
    auto clock = std::make_shared<Clock>(displays_, scheduler_, display, framesPerSecond, *rate, std::move(callback));
    clocks_.push_back(clock);
    return Cancellable(clock);
}

std::optional<int> X11FrameClock::rateOn(DisplayNumber display, int framesPerSecond) const {
    if (!displays_.isOnline(display)) return std::nullopt;
    for (const auto& screen : displays_.screens())
        if (screen.number == display) return std::min(framesPerSecond, std::max(1, screen.maximumFramesPerSecond));
    return std::nullopt;
}

void X11FrameClock::onScreensChanged() {
    // Copied: stopping a clock must not disturb the walk.
    const auto clocks = clocks_;
    for (const auto& clock : clocks) {
        if (!clock->isPending()) continue;
        const auto rate = rateOn(clock->display(), clock->requested());
        if (!rate)
            clock->stop();
        else if (*rate != clock->rate())
            clock->setRate(*rate);
    }
}

}  // namespace platform::x11
