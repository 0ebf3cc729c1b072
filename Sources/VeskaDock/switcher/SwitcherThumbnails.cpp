/*
 * Captures window thumbnails on worker queues and keeps the latest ones in a bounded cache. A run
 * first lists the capturable windows on one lane, then each lane takes the next window as soon as
 * its last capture is finished, until none remain. One foreground run, which reports images and
 * its end, can exist beside one quiet background run; both store into the same cache. Completions
 * check life_ before they touch the object and the run's cancelled flag before they use a result.
 */
#include "VeskaDock/switcher/SwitcherThumbnails.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace veskadock {

// One pass over a set of windows, shared by its owner and the pending completions, so it outlives
// its slot in the object. next is the first entry of work not yet handed out, running the number
// of captures under way.
struct SwitcherThumbnails::Run {
    std::vector<std::uint32_t> targets;
    SwitcherSize maxSize;
    std::size_t parallel = 1;
    std::vector<platform::SerialQueue*> lanes;
    OnImage onImage;
    OnDone onDone;
    bool background = false;
    bool cancelled = false;
    // The windows to capture with their pixel sizes, in the wanted order.
    std::vector<std::pair<std::uint32_t, std::pair<int, int>>> work;
    std::size_t next = 0;
    std::size_t running = 0;
};

SwitcherThumbnails::SwitcherThumbnails(platform::WindowCapture& capture, platform::Scheduler& scheduler,
                                       std::vector<platform::SerialQueue*> lanes,
                                       std::vector<platform::SerialQueue*> backgroundLanes, bool backgroundTest)
    : capture_(capture),
      scheduler_(scheduler),
      lanes_(std::move(lanes)),
      backgroundLanes_(std::move(backgroundLanes)),
      backgroundTest_(backgroundTest) {}

// Pending completions may still hold these runs; the flag marks their results as unwanted.
SwitcherThumbnails::~SwitcherThumbnails() {
    if (foreground_) foreground_->cancelled = true;
    if (background_) background_->cancelled = true;
}

// Fits the frame into maxSize without enlarging it, at two pixels a point. A frame of 1600 by 1000
// in 400 by 300 scales by min(0.25, 0.3, 1) and gives 800 by 500 pixels. Thin windows keep at
// least one pixel a side.
std::optional<std::pair<int, int>> SwitcherThumbnails::pixelSize(const zavorovu::Rect& frame, SwitcherSize maxSize) {
    const double width = frame.w;
    const double height = frame.h;
    if (!std::isfinite(width) || !std::isfinite(height) || !(width > 0) || !(height > 0)) return std::nullopt;
    const double scale =
        std::min({maxSize.width / std::max(width, 1.0), height < 1 ? maxSize.height : maxSize.height / height, 1.0});
    const double pixelsWide = std::max(1.0, std::floor(scale * width * 2));
    const double pixelsHigh = std::max(1.0, std::floor(scale * height * 2));
    if (!(pixelsWide <= platform::WindowCapture::maximumSide) ||
        !(pixelsHigh <= platform::WindowCapture::maximumSide)) {
        return std::nullopt;
    }
    return std::pair{static_cast<int>(pixelsWide), static_cast<int>(pixelsHigh)};
}

std::optional<double> SwitcherThumbnails::capturedAt(std::uint32_t window) const {
    const auto found = capturedAt_.find(window);
    if (found == capturedAt_.end()) return std::nullopt;
    return found->second;
}

std::vector<std::uint32_t> SwitcherThumbnails::targets(const std::vector<SwitcherWindow>& windows,
                                                       double minimumAge) const {
    const double now = scheduler_.uptime();
    std::vector<std::uint32_t> result;
    for (const auto& window : windows) {
        // Minimized and hidden windows are left out; full-screen ones are captured like ordinary
        // ones.
        if (window.state && window.state != SwitcherWindowState::fullScreen) continue;
        const auto taken = capturedAt(window.id);
        // A window never captured counts as infinitely old and so passes any finite minimum age.
        const double age = taken ? now - *taken : std::numeric_limits<double>::infinity();
        if (age >= minimumAge) result.push_back(window.id);
    }
    return result;
}

void SwitcherThumbnails::capture(const std::vector<SwitcherWindow>& windows, SwitcherSize maxSize, double minimumAge,
                                 int parallel, OnImage onImage, OnDone onDone) {
    // Comes before the checks, so a call that finds nothing to do still ends the previous run.
    // That run's onDone is not called.
    cancel();
    auto wanted = targets(windows, minimumAge);
    if (backgroundTest_ || wanted.empty() || lanes_.empty() || !capture_.accessAllowed()) {
        // Nothing to capture: the caller hears the end at once, before capture() returns.
        if (onDone) onDone();
        return;
    }
    foreground_ = start(std::move(wanted), maxSize, parallel, lanes_, std::move(onImage), std::move(onDone));
}

// Does nothing while a background run is under way, instead of replacing it as capture() does. The
// targets keep the given order, so the cut leaves the first windows.
void SwitcherThumbnails::refreshInBackground(const std::vector<SwitcherWindow>& windows, SwitcherSize maxSize) {
    if (backgroundTest_ || background_ || backgroundLanes_.empty() || !capture_.accessAllowed()) return;
    auto wanted = targets(windows, backgroundMinimumAge);
    if (wanted.size() > backgroundWindows) wanted.resize(backgroundWindows);
    if (wanted.empty()) return;
    background_ = start(std::move(wanted), maxSize, backgroundParallel, backgroundLanes_, {}, {});
    // Set after the listing is queued, so this counts on the completion arriving later and not
    // from inside async().
    background_->background = true;
}

// Stops the foreground run only. Captures already queued still run, but finished() drops their
// results.
void SwitcherThumbnails::cancel() {
    if (!foreground_) return;
    foreground_->cancelled = true;
    foreground_.reset();
}

// Expects at least one lane, as the listing goes to the first; both callers check this.
std::shared_ptr<SwitcherThumbnails::Run> SwitcherThumbnails::start(std::vector<std::uint32_t> targets,
                                                                   SwitcherSize maxSize, int parallel,
                                                                   const std::vector<platform::SerialQueue*>& lanes,
                                                                   OnImage onImage, OnDone onDone) {
    auto run = std::make_shared<Run>();
    run->targets = std::move(targets);
    run->maxSize = maxSize;
    run->lanes = lanes;
    // At least one capture at a time and at most one per lane: 0 becomes 1, and 6 with two lanes
    // becomes 2.
    run->parallel = std::min<std::size_t>(static_cast<std::size_t>(std::max(parallel, 1)), lanes.size());
    run->onImage = std::move(onImage);
    run->onDone = std::move(onDone);
    std::weak_ptr<int> life = life_;
    // The work uses this plain pointer without checking life_, so the capture object must outlive
    // everything queued.
    auto* capture = &capture_;
    run->lanes.front()->async([capture] { return capture->capturableWindows(); },
                              [this, life, run](std::optional<std::vector<platform::CapturableWindow>> windows) {
                                  if (life.expired()) return;
                                  listed(run, std::move(windows));
                              });
    return run;
}

void SwitcherThumbnails::listed(const std::shared_ptr<Run>& run,
                                std::optional<std::vector<platform::CapturableWindow>> windows) {
    if (run->cancelled) return;
    if (windows) {
        std::map<std::uint32_t, zavorovu::Rect> frames;
        // A number listed twice counts as first listed.
        for (const auto& window : *windows) frames.emplace(window.number, window.frame);
        // Walks the targets, not the listing, to keep the wanted order. The size comes from the
        // frame just listed; windows no longer listed or without a usable size are passed over.
        for (const auto target : run->targets) {
            const auto frame = frames.find(target);
            if (frame == frames.end()) continue;
            if (const auto pixels = pixelSize(frame->second, run->maxSize)) run->work.emplace_back(target, *pixels);
        }
    }
    for (std::size_t lane = 0; lane < run->parallel && run->next < run->work.size(); ++lane) launch(run, lane);
    // Nothing was launched, because the listing failed or no target was left. Window 0 stands for
    // no result and takes the run straight to its end.
    if (run->running == 0) finished(run, 0, 0, {});
}

void SwitcherThumbnails::launch(const std::shared_ptr<Run>& run, std::size_t lane) {
    // Advances next before queueing, so no two lanes get the same entry. Callers make sure that
    // one is left.
    const auto [window, pixels] = run->work[run->next++];
    ++run->running;
    std::weak_ptr<int> life = life_;
    auto* capture = &capture_;
    run->lanes[lane]->async(
        [capture, window = window, pixels = pixels] { return capture->capture(window, pixels.first, pixels.second); },
        [this, life, run, lane, window = window](QImage image) {
            if (life.expired()) return;
            --run->running;
            finished(run, lane, window, std::move(image));
        });
}

void SwitcherThumbnails::finished(const std::shared_ptr<Run>& run, std::size_t lane, std::uint32_t window,
                                  QImage image) {
    if (run->cancelled) return;
    // A failed capture is skipped without ending the run; an older picture of that window stays in
    // the cache.
    if (window != 0 && !image.isNull()) {
        store(window, image);
        if (run->onImage) run->onImage(window, image);
    }
    if (run->next < run->work.size()) {
        launch(run, lane);
        return;
    }
    // Other lanes are still busy; the last one to finish ends the run.
    if (run->running > 0) return;
    // The run is over.
    if (run->background) {
        if (background_ == run) background_.reset();
        return;
    }
    // The slot is emptied before onDone, so a callback that starts a new capture finds no old run
    // to cancel.
    if (foreground_ == run) foreground_.reset();
    if (run->onDone) run->onDone();
}

// Orders the cache by time of capture, not of use. With room for three, capturing 1, 2, 3 and 1
// again leaves 2, 3, 1, so a fourth window pushes out 2.
void SwitcherThumbnails::store(std::uint32_t window, QImage image) {
    images_[window] = std::move(image);
    capturedAt_[window] = scheduler_.uptime();
    std::erase(order_, window);
    order_.push_back(window);
    while (order_.size() > cacheLimit) {
        const auto oldest = order_.front();
        order_.pop_front();
        images_.erase(oldest);
        capturedAt_.erase(oldest);
    }
}

// Images, times and order must lose the same windows, or the size check in store() would count
// entries that no longer have a picture.
void SwitcherThumbnails::forget(const std::set<std::uint32_t>& windows) {
    for (const auto window : windows) {
        images_.erase(window);
        capturedAt_.erase(window);
    }
    std::erase_if(order_, [&](std::uint32_t window) { return windows.contains(window); });
}

}  // namespace veskadock
