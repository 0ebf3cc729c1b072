#pragma once

#include <cstdint>

#include <QImage>

namespace platform {

// What windows showed when they went off screen: a minimized window has no pixels of its
// own any more, so its picture is whatever was kept of it before. The reads block and may
// run on any thread; keep them off the main thread.
class OffscreenWindowContents {
public:
    // No picture is ever larger on a side; a window that would need more has none.
    static constexpr int maximumSide = 16384;

    OffscreenWindowContents() = default;
    OffscreenWindowContents(const OffscreenWindowContents&) = delete;
    OffscreenWindowContents& operator=(const OffscreenWindowContents&) = delete;
    virtual ~OffscreenWindowContents() = default;

    // Whether this application may see other windows' contents at all.
    virtual bool accessAllowed() = 0;
    // The window's last contents at their own size; a null image when none were kept.
    virtual QImage lastContents(std::uint32_t window) = 0;
};

}  // namespace platform
