#pragma once

#include <memory>
#include <optional>

#include <QImage>

#include "Platform/Cancellable.h"
#include "ZavoRovu/rules/Rect.h"

namespace platform {
class Displays;
class Scheduler;
}  // namespace platform

namespace veskadock {

// The icon of an item just removed, vanishing where it was let go: over 0.2 s it fades
// out and shrinks about its centre to 36% of its size. A window the pointer goes through.
// Main thread.
class RemovalShrink {
public:
    static constexpr double seconds = 0.2;
    // What it loses on each side by the end, of its width and of its height.
    static constexpr double inset = 0.32;

    struct Frame {
        zavorovu::Rect rect;
        double opacity = 1;

        friend bool operator==(const Frame&, const Frame&) = default;
    };
    // Where the image stands `elapsed` seconds in, from `start` (screen space).
    static Frame at(const zavorovu::Rect& start, double elapsed);

    RemovalShrink(platform::Scheduler& scheduler, platform::Displays& displays);
    ~RemovalShrink();
    RemovalShrink(const RemovalShrink&) = delete;
    RemovalShrink& operator=(const RemovalShrink&) = delete;

    // Plays it for that image, `size` points square, centred on the point; a removal
    // still playing is cut short.
    void play(const QImage& image, zavorovu::Point centre, double size);
    bool playing() const;
    // The frame it shows now; none when it is not playing.
    std::optional<Frame> shown() const;

private:
    class View;
    void step();
    void stop();

    platform::Scheduler& scheduler_;
    platform::Displays& displays_;
    std::unique_ptr<View> view_;
    zavorovu::Rect start_;
    double began_ = 0;
    std::optional<Frame> shown_;
    platform::ScopedCancellable ticks_;
    platform::ScopedCancellable end_;
};

}  // namespace veskadock
