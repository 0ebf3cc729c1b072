#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QObject>

#include "Platform/Cancellable.h"
#include "VeskaDock/settings/ShellSizing.h"

namespace platform {
class Scheduler;
}

namespace veskadock {

// The shell window as its layout moves and sizes it; frames in screen space.
class ShellWindowSurface {
public:
    virtual ~ShellWindowSurface() = default;
    virtual zavorovu::Rect frame() const = 0;
    // Moves and sizes the whole window.
    virtual void setFrame(const zavorovu::Rect& frame) = 0;
    virtual bool visible() const = 0;
    virtual ShellSizing::Chrome chrome() const = 0;
    // The display the window is on, by id; none when it is on none.
    virtual std::optional<std::string> display() const = 0;
    // The content sizes a user may drag the window to.
    virtual void setContentRange(Size least, Size most) = 0;
};

// Keeps the shell window as large as its page wants and never larger than its screen's
// work area: a content limit the pages read, fitting with a smoothstep animation,
// sheets' limits, zoom, and the 640 pt cap once the settings toolbar is in. Main thread.
class ShellWindowLayout final : public QObject {
    Q_OBJECT

public:
    // The work area for a display id, or for the window's display when none is given.
    using WorkArea = std::function<std::optional<zavorovu::Rect>(const std::optional<std::string>& display)>;
    static constexpr double frameInterval = 1.0 / 60;

    ShellWindowLayout(platform::Scheduler& scheduler, ShellWindowSurface& surface, WorkArea workArea,
                      double tickInterval = frameInterval, QObject* parent = nullptr);
    ~ShellWindowLayout() override;

    const std::optional<Size>& contentLimit() const { return contentLimit_; }
    const std::optional<zavorovu::Rect>& area() const { return area_; }
    const std::optional<zavorovu::Rect>& resizeTarget() const { return resizeTarget_; }
    Size contentSize() const { return contentSize_; }
    void setContentSize(Size size) { contentSize_ = size; }
    bool toolbarInstalled() const { return toolbarInstalled_; }

    // Recomputes the area and the limit for that display (the window's when none); with
    // `resizeCurrentPage`, refits the window at once, centred when a display was given.
    void refresh(const std::optional<std::string>& display, bool resizeCurrentPage);
    void resize(bool center, bool animated);
    // The window serves the settings from now on: the cap and the size range apply.
    void installSettingsToolbar();
    std::optional<Size> sheetLimit() const;
    std::optional<zavorovu::Rect> zoomFrame() const;
    // The user drags an edge: a running animation stops where it is.
    void liveResizeStarted();

    // One frame of a running animation (the timer calls it).
    void tick();

signals:
    void contentLimitChanged(const std::optional<veskadock::Size>& value);

private:
    void stopAnimation();
    void applyRange(const zavorovu::Rect& target);

    platform::Scheduler& scheduler_;
    ShellWindowSurface& surface_;
    WorkArea workArea_;
    double tickInterval_;
    std::optional<Size> contentLimit_;
    std::optional<zavorovu::Rect> area_;
    Size contentSize_;
    std::optional<zavorovu::Rect> resizeTarget_;
    zavorovu::Rect start_;
    ShellSizing::ResizeProgress progress_;
    bool toolbarInstalled_ = false;
    platform::ScopedCancellable ticks_;
};

}  // namespace veskadock
