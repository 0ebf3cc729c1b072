#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QPointer>
#include <QString>
#include <QWidget>

#include "Platform/Displays.h"
#include "Platform/Subscribers.h"
#include "VeskaDock/docks/PanelWindow.h"


namespace veskadock {

class QtPanelWidget;

// A Dock panel window of Qt: a frameless top-level widget with a translucent background
// that never takes focus. On X11 it is a dock window (_NET_WM_WINDOW_TYPE_DOCK) that
// skips the taskbar and the pager, sits above normal windows (below them at a desktop
// level), is sticky when it joins every desktop and pinned through _NET_WM_DESKTOP
// otherwise; its input shape lets clicks outside its input region through, and its
// opacity is _NET_WM_WINDOW_OPACITY where a compositor runs, else a transparent window is
// unmapped; a child panel names this one in its WM_TRANSIENT_FOR. Main thread only.
class QtPanelWindow final : public PanelWindow {
public:
    struct Options {
        QString title;
        // Whether a compositor draws the desktop, asked when the panel is ordered front;
        // without one every opacity above zero shows as opaque.
        std::function<bool()> compositorRunning;
    };

    // `displays` gives the conversion to Qt's global coordinates and tells which display
    // a frame is on.
    QtPanelWindow(platform::Displays& displays, Options options);
    ~QtPanelWindow() override;

    // The top-level widget.
    QWidget* widget() const;
    // The X window, once created; 0 on other platforms.
    std::uint32_t nativeWindow() const;
    // The hosted content, placed at the content frame; the panel does not own it.
    void setContent(QWidget* content);
    QWidget* content() const { return content_; }
    // Whether the window is mapped now (false while transparent without a compositor).
    bool isMapped() const;

    zavorovu::Rect frame() const override { return frame_; }
    void setFrame(const zavorovu::Rect& frame) override;
    double alpha() const override { return alpha_; }
    void setAlpha(double alpha) override;
    bool isVisible() const override { return orderedIn_; }
    void orderFront() override;
    void orderOut() override;
    std::int32_t level() const override { return level_; }
    void setLevel(std::int32_t level) override;
    std::uint32_t behavior() const override { return behavior_; }
    void setBehavior(std::uint32_t behavior) override;
    std::optional<std::uint32_t> pinnedDesktop() const override { return desktop_; }
    void setPinnedDesktop(std::optional<std::uint32_t> desktop) override;
    bool ignoresMouseEvents() const override { return ignoresMouse_; }
    void setIgnoresMouseEvents(bool ignores) override;
    std::optional<zavorovu::Rect> inputRegion() const override { return inputRegion_; }
    void setInputRegion(const std::optional<zavorovu::Rect>& region) override;
    zavorovu::Rect contentFrame() const override { return contentFrame_; }
    void setContentFrame(const zavorovu::Rect& frame) override;
    bool clipsContent() const override { return clips_; }
    void setClipsContent(bool clips) override { clips_ = clips; }
    std::vector<PanelWindow*> children() const override { return children_; }
    void addChild(PanelWindow* child) override;
    void removeChild(PanelWindow* child) override;
    std::optional<platform::DisplayNumber> screenNumber() const override { return screen_; }
    platform::Cancellable addMoveObserver(std::function<void()> observer) override;
    platform::Cancellable addScreenObserver(std::function<void()> observer) override;
    void setEventHandler(EventHandler handler) override { eventHandler_ = std::move(handler); }
    void setDragHandler(DragHandler handler) override { dragHandler_ = std::move(handler); }
    void close() override;

private:
    friend class QtPanelWidget;
    class X11;
    class OptionClicks;

    QRect qtRect(const zavorovu::Rect& screenRect) const;
    zavorovu::Point screenPoint(const QPointF& global) const;
    void placeContent();
    void updateMapping();
    void updateInputShape();
    void keepWindowAtFrame();
    void updateScreen();
    void windowMoved();
    // The window this one belongs to, as the window manager is told; 0: none.
    void setTransientOwner(std::uint32_t owner);
    void writeTransientOwner();
    bool filter(QObject* watched, QEvent* event);
    // Alt-clicks reach the panel while the pointer is over it, past the window manager's
    // own binding of them.
    void takeOptionClicks();
    void releaseOptionClicks();
    void scheduleOptionClicksRelease();
    void reportDrag(QEvent* event);
    bool wantsMapped() const;

    platform::Displays& displays_;
    Options options_;
    std::unique_ptr<QtPanelWidget> widget_;
    std::unique_ptr<X11> x11_;
    std::unique_ptr<OptionClicks> optionClicks_;
    QPointer<QWidget> content_;
    zavorovu::Rect frame_{};
    bool framed_ = false;
    // How often the window was put back at its frame since the frame was last set.
    int frameRestores_ = 0;
    double alpha_ = 1;
    bool orderedIn_ = false;
    bool closed_ = false;
    bool compositor_ = false;
    std::int32_t level_ = 0;
    std::uint32_t behavior_ = 0;
    std::optional<std::uint32_t> desktop_;
    bool ignoresMouse_ = false;
    std::optional<zavorovu::Rect> inputRegion_;
    zavorovu::Rect contentFrame_{};
    bool clips_ = false;
    std::vector<PanelWindow*> children_;
    std::uint32_t transientOwner_ = 0;
    std::optional<platform::DisplayNumber> screen_;
    EventHandler eventHandler_;
    DragHandler dragHandler_;
    // The files of the drag over the window, read once per visit (again while its source
    // has not handed them over): another application's drag hands them over through a
    // round trip to its source.
    std::optional<std::vector<std::string>> dragFiles_;
    platform::Subscribers<std::function<void()>> moveObservers_;
    platform::Subscribers<std::function<void()>> screenObservers_;
    platform::ScopedCancellable screensChanged_;
};

}  // namespace veskadock
