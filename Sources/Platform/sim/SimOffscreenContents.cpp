/*
 * Answers a read of a window's contents with an image filled on request from the stored size and
 * colour. A read is recorded first, then passes the access check, the scripted failures and the
 * size limits. A null image stands for each kind of miss.
 */
#include "Platform/sim/SimOffscreenContents.h"

namespace platform::sim {

bool SimOffscreenContents::accessAllowed() {
    std::lock_guard lock(mutex_);
    return allowed_;
}

QImage SimOffscreenContents::lastContents(std::uint32_t window) {
    std::lock_guard lock(mutex_);
    reads_.push_back({window, scheduler_.uptime()});
    if (!allowed_) return {};
    // A read refused for lack of access does not use up a failure. With a count of 2, the third
    // allowed read reaches the picture.
    if (auto failing = failures_.find(window); failing != failures_.end() && failing->second > 0) {
        --failing->second;
        return {};
    }
    const auto found = kept_.find(window);
    if (found == kept_.end()) return {};
    const QSize size = found->second.size;
    // `keep` takes any size, so the limits apply here; a side of exactly `maximumSide` passes.
    if (size.width() < 1 || size.height() < 1 || size.width() > maximumSide || size.height() > maximumSide) return {};
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(found->second.colour);
    return image;
}

void SimOffscreenContents::setAccessAllowed(bool allowed) {
    std::lock_guard lock(mutex_);
    allowed_ = allowed;
}

void SimOffscreenContents::keep(std::uint32_t window, QSize size, QColor colour) {
    std::lock_guard lock(mutex_);
    kept_[window] = {size, colour};
}

void SimOffscreenContents::forget(std::uint32_t window) {
    std::lock_guard lock(mutex_);
    kept_.erase(window);
}

void SimOffscreenContents::failReads(std::uint32_t window, int count) {
    std::lock_guard lock(mutex_);
    // Sets the count instead of adding to it: 2 and then 1 leaves one failure.
    failures_[window] = count;
}

std::vector<SimOffscreenContents::Read> SimOffscreenContents::reads() const {
    std::lock_guard lock(mutex_);
    return reads_;
}

}  // namespace platform::sim
