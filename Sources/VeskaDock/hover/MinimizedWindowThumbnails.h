#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include <QImage>

#include "Platform/Cancellable.h"
#include "Platform/Subscribers.h"
#include "VeskaDock/artwork/MinimizedWindowFace.h"
#include "VeskaDock/diagnostics/ActivationLogMessage.h"
#include "VeskaDock/runtime/WindowRecords.h"

namespace platform {
class OffscreenWindowContents;
class Scheduler;
class SerialQueue;
}  // namespace platform

namespace veskadock {

// One small picture per minimized window, for the tiles that stand for them. Missing
// pictures are read in the background, one at a time on a serial queue; a read that finds
// nothing is tried again after 0.6, 1.5 and 3 seconds, then left alone until the window
// leaves the minimized list and comes back. Pictures of windows no longer minimized are
// dropped. Main thread, but for the reads.
class MinimizedWindowThumbnails final : public MinimizedWindowPictures {
public:
    static constexpr std::array<double, 3> retryDelays{0.6, 1.5, 3.0};
    // The longer side of every picture, pixels.
    static constexpr int maxPixels = 320;
    static constexpr const char* queueLabel = "zidiv.edadadova.minimized-thumbnails";

    struct Environment {
        platform::Scheduler& scheduler;
        // Runs the reads, one at a time.
        platform::SerialQueue& queue;
        platform::OffscreenWindowContents& contents;
        // In a background test nothing is read and nothing logged.
        bool backgroundTest = false;
        // The activation log; none: nothing is logged.
        std::function<void(const ActivationLogMessage&)> record{};
    };

    explicit MinimizedWindowThumbnails(Environment environment);
    ~MinimizedWindowThumbnails() override;

    // The runtime model's minimized windows; `shown` false while they get no tiles.
    void sync(const std::vector<WindowInfo>& windows, bool shown);
    // Reading may have become possible: every wanted window without a picture, neither
    // under way nor given up, is read now.
    void availabilityChanged();

    Picture picture(std::uint32_t window) const override;
    platform::Cancellable observePictures(std::function<void()> observer) override;

    const std::map<std::uint32_t, Picture>& images() const { return images_; }
    bool pending(std::uint32_t window) const { return pending_.count(window) > 0; }
    bool attempted(std::uint32_t window) const { return attempted_.count(window) > 0; }
    // Whether pictures can be read now.
    bool available() const;

    // `image` at most `maxPixels` on its longer side, proportions kept (halves rounded
    // away from zero, each side at least 1); a smaller one unchanged. A null image for an
    // empty one or one larger than the platform keeps.
    static QImage scaled(const QImage& image, int maxPixels);

private:
    void captureMissing();
    void capture(std::uint32_t window, int attempt);
    void finish(std::uint32_t window, int attempt, QImage image);
    void publish();

    Environment environment_;
    std::map<std::uint32_t, Picture> images_;
    std::set<std::uint32_t> current_;
    std::set<std::uint32_t> pending_;
    std::set<std::uint32_t> attempted_;
    std::map<std::uint32_t, platform::ScopedCancellable> retries_;
    platform::Subscribers<std::function<void()>> observers_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace veskadock
