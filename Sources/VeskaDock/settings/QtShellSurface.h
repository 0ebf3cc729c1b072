#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "VeskaDock/settings/ShellWindowLayout.h"
#include "VeskaDock/store/DisplayInfo.h"

namespace platform {
class Displays;
namespace x11 {
class FrameExtentsWatch;
}
}  // namespace platform

namespace veskadock {

// The shell window as a Qt top-level widget: its frame converted between Qt's global
// coordinates and screen space, with the window manager's decoration and what the window
// shows around its page (the toolbar, the message under it) as its chrome.
class QtShellSurface final : public ShellWindowSurface {
public:
    using Inner = std::function<ShellSizing::Chrome()>;
    using Displays = std::function<std::vector<DisplayInfo>()>;

    QtShellSurface(QWidget& window, const platform::Displays& screens, Displays displays, Inner inner);
    ~QtShellSurface() override;

    zavorovu::Rect frame() const override;
    void setFrame(const zavorovu::Rect& frame) override;
    bool visible() const override;
    ShellSizing::Chrome chrome() const override;
    std::optional<std::string> display() const override;
    void setContentRange(Size least, Size most) override;

    // Whether the window manager's decoration changed since the last call: the window
    // was framed after it took its size, which then needs fitting again.
    bool decorationChanged();
    // Whether the user gave the window its size since the last frame set: a refit for a
    // decoration learnt late gives way to it.
    bool sizedByUser() const { return sizedByUser_; }

    // The window manager was asked to maximize the window (its zoom); the window is not
    // left maximized, the layout decides its frame.
    std::function<void()> zoomAsked;
    // The window took a size it was not given: the user drags its frame.
    std::function<void()> resizedByUser;
    // The window manager named the window's decoration while Qt's widget frame did not
    // follow (the window was framed where it stands): the window may need fitting again.
    std::function<void()> decorationNamed;

private:
    // The decoration the window manager puts around the window; while it is hidden or not
    // framed yet, the one it had when it was last framed.
    ShellSizing::Chrome decoration() const;
    QMargins margins() const;
    bool framedNow() const;
    // The window manager framed the window: a frame set with another decoration than the
    // one it got is set again, so the whole window is the frame asked for.
    void settle();
    void stateChanged();
    void resized();
    void give(const QSize& size);
    void extentsChanged();

    QPointer<QWidget> window_;
    const platform::Displays& screens_;
    Displays displays_;
    Inner inner_;
    ShellSizing::Chrome seen_;
    mutable ShellSizing::Chrome known_;
    std::optional<zavorovu::Rect> asked_;
    // The inside sizes the recent frames gave the window, the newest last: a fit sets a
    // frame each tick, and under load the window manager's answers to earlier ones come
    // in after later ones were set.
    static constexpr std::size_t recentFrames = 64;
    std::deque<QSize> given_;
    ShellSizing::Chrome askedWith_;
    bool sizedByUser_ = false;
    std::unique_ptr<QObject> watch_;
    std::unique_ptr<platform::x11::FrameExtentsWatch> extents_;
};

}  // namespace veskadock
