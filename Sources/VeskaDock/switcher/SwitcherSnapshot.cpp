/*
 * Captures a picture of one window on the serial queue: take finds the window among those that can
 * be captured, pixelSize picks the picture's size, and the callback gets the image, or none when a
 * step fails.
 */
#include "VeskaDock/switcher/SwitcherSnapshot.h"

#include <algorithm>
#include <cmath>

namespace veskadock {

SwitcherSnapshot::SwitcherSnapshot(platform::WindowCapture& capture, platform::SerialQueue& queue, bool backgroundTest)
    : capture_(capture), queue_(queue), backgroundTest_(backgroundTest) {}

std::optional<std::pair<int, int>> SwitcherSnapshot::pixelSize(const zavorovu::Rect& frame) {
    if (!std::isfinite(frame.w) || !std::isfinite(frame.h) || !(frame.w > 0) || !(frame.h > 0)) return std::nullopt;
    const double scale = frame.w < 1 ? 2 : std::min(maximumWidth / frame.w, 2.0);
    const double width = std::max(1.0, std::floor(scale * frame.w));
    const double height = std::max(1.0, std::floor(scale * frame.h));
    // Compared as doubles, since the height of a very tall frame could overflow the cast to int
    // below.
    if (!(width <= platform::WindowCapture::maximumSide) || !(height <= platform::WindowCapture::maximumSide)) {
        return std::nullopt;
    }
    return std::pair{static_cast<int>(width), static_cast<int>(height)};
}

void SwitcherSnapshot::take(const SwitcherWindow& window, std::function<void(std::optional<QImage>)> done) {
    if (backgroundTest_ || !capture_.accessAllowed()) {
        // Called at once, before take returns, unlike the answers that come through the queue.
        done(std::nullopt);
        return;
    }
    // The queued answer holds only a weak reference: once this object is gone, `done` is dropped
    // without a call. The work reaches the capture through a plain pointer, so the capture must
    // outlive it.
    std::weak_ptr<int> life = life_;
    auto* capture = &capture_;
    queue_.async(
        [capture, id = window.id]() -> std::optional<QImage> {
            const auto listed = capture->capturableWindows();
            if (!listed) return std::nullopt;
            const auto found =
                std::find_if(listed->begin(), listed->end(),
                             [&](const platform::CapturableWindow& entry) { return entry.number == id; });
            if (found == listed->end()) return std::nullopt;
            const auto pixels = pixelSize(found->frame);
            if (!pixels) return std::nullopt;
            QImage image = capture->capture(id, pixels->first, pixels->second);
            if (image.isNull()) return std::nullopt;
            return image;
        },
        [life, done = std::move(done)](std::optional<QImage> image) {
            if (life.expired()) return;
            done(std::move(image));
        });
}

}  // namespace veskadock
