#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include <QImage>

#include "Platform/Scheduler.h"
#include "Platform/SerialQueue.h"
#include "Platform/WindowCapture.h"
#include "VeskaDock/switcher/SwitcherValues.h"

namespace veskadock {

// Live pictures of the switcher's windows, a few captured at once and the newest 48
// kept in memory with the time each was taken, so a window captured moments ago is not
// captured again. Minimized and hidden windows are never captured. Main thread; the
// captures run on the lanes given, one at a time on each.
class SwitcherThumbnails final {
public:
    using OnImage = std::function<void(std::uint32_t window, const QImage& image)>;
    using OnDone = std::function<void()>;

    static constexpr std::size_t cacheLimit = 48;
    // What an open switcher and the background refresh ask for.
    static constexpr double openMinimumAge = 3;
    static constexpr int openParallel = 4;
    static constexpr double backgroundMinimumAge = 20;
    static constexpr int backgroundParallel = 2;
    static constexpr std::size_t backgroundWindows = 6;

    SwitcherThumbnails(platform::WindowCapture& capture, platform::Scheduler& scheduler,
                       std::vector<platform::SerialQueue*> lanes, std::vector<platform::SerialQueue*> backgroundLanes,
                       bool backgroundTest);
    ~SwitcherThumbnails();
    SwitcherThumbnails(const SwitcherThumbnails&) = delete;
    SwitcherThumbnails& operator=(const SwitcherThumbnails&) = delete;

    // Captures the qualifying windows not captured within `minimumAge` seconds, at most
    // `parallel` at once, in the given order. Supersedes the previous capture, whose later
    // pictures are then neither kept nor reported and whose `onDone` never runs.
    void capture(const std::vector<SwitcherWindow>& windows, SwitcherSize maxSize, double minimumAge, int parallel,
                 OnImage onImage, OnDone onDone);
    // Up to six qualifying windows older than 20 s, two at a time; dropped while another
    // background capture runs.
    void refreshInBackground(const std::vector<SwitcherWindow>& windows, SwitcherSize maxSize);
    // The switcher closed: the running capture delivers nothing more.
    void cancel();
    void forget(const std::set<std::uint32_t>& windows);

    const std::map<std::uint32_t, QImage>& images() const { return images_; }
    std::optional<double> capturedAt(std::uint32_t window) const;
    // Oldest stored first.
    const std::deque<std::uint32_t>& order() const { return order_; }
    bool backgroundCapturing() const { return background_ != nullptr; }

    // The pixels of a capture of a window of `frame` points within `maxSize` points: never
    // enlarged, two pixels a point; nothing for a frame without size or a picture larger
    // than the capture allows.
    static std::optional<std::pair<int, int>> pixelSize(const zavorovu::Rect& frame, SwitcherSize maxSize);

private:
    struct Run;

    std::vector<std::uint32_t> targets(const std::vector<SwitcherWindow>& windows, double minimumAge) const;
    std::shared_ptr<Run> start(std::vector<std::uint32_t> targets, SwitcherSize maxSize, int parallel,
                               const std::vector<platform::SerialQueue*>& lanes, OnImage onImage, OnDone onDone);
    void listed(const std::shared_ptr<Run>& run, std::optional<std::vector<platform::CapturableWindow>> windows);
    void launch(const std::shared_ptr<Run>& run, std::size_t lane);
    void finished(const std::shared_ptr<Run>& run, std::size_t lane, std::uint32_t window, QImage image);
    void store(std::uint32_t window, QImage image);

    platform::WindowCapture& capture_;
    platform::Scheduler& scheduler_;
    std::vector<platform::SerialQueue*> lanes_;
    std::vector<platform::SerialQueue*> backgroundLanes_;
    bool backgroundTest_;
    std::map<std::uint32_t, QImage> images_;
    std::map<std::uint32_t, double> capturedAt_;
    std::deque<std::uint32_t> order_;
    std::shared_ptr<Run> foreground_;
    std::shared_ptr<Run> background_;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace veskadock
