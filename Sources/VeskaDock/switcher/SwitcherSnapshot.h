#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include <QImage>

#include "Platform/SerialQueue.h"
#include "Platform/WindowCapture.h"
#include "VeskaDock/switcher/SwitcherValues.h"

namespace veskadock {

// One picture of a window for its flight between displays: at most 1600 pixels across
// and two pixels a point, taken once and not kept. Main thread; the capture runs on the
// queue.
class SwitcherSnapshot final {
public:
    static constexpr double maximumWidth = 1600;

    SwitcherSnapshot(platform::WindowCapture& capture, platform::SerialQueue& queue, bool backgroundTest);
    SwitcherSnapshot(const SwitcherSnapshot&) = delete;
    SwitcherSnapshot& operator=(const SwitcherSnapshot&) = delete;

    // `done` receives the picture, or nothing: headless, without access, or for a window
    // that cannot be captured now (minimized, of a hidden application).
    void take(const SwitcherWindow& window, std::function<void(std::optional<QImage>)> done);

    // The pixels of the snapshot of a window of `frame` points; nothing for one without a
    // usable size.
    static std::optional<std::pair<int, int>> pixelSize(const zavorovu::Rect& frame);

private:
    platform::WindowCapture& capture_;
    platform::SerialQueue& queue_;
    bool backgroundTest_;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace veskadock
