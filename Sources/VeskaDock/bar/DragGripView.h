#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QPointer>
#include <QWidget>

#include "Platform/Coordinates.h"
#include "VeskaDock/bar/DragGripSession.h"
#include "ZavoRovu/rules/Rect.h"

namespace platform {
class Displays;
}

namespace veskadock {

// The six-dot handle that drags a whole Dock: it moves the panel window while the mouse
// is dragged and reports the drag. Frames and points it reports are screen space.
class DragGripView final : public QWidget {
    Q_OBJECT

public:
    explicit DragGripView(QWidget* parent = nullptr);
    ~DragGripView() override;

    // The window to move; none: the grip's own window.
    using TargetProvider = std::function<std::shared_ptr<GripWindow>()>;
    void configure(DragGripSession::Callbacks callbacks, bool vertical, bool native, bool handleAtEnd);
    void setTarget(TargetProvider target);
    // The owner's state; an empty function: no owner.
    void setOwner(std::function<std::optional<GripOwnerState>()> owner);
    void setDisplayReview(bool displayReview);
    void setDark(bool dark);
    // Where the windows it moves are in Qt's coordinates; none: Qt's primary screen alone
    // says.
    void setDisplays(const platform::Displays* displays);
    platform::GlobalCoordinates coordinates() const;
    // A locked Dock's grip takes no mouse events; its help text says how to unlock.
    void setPositionLocked(bool locked);

    bool dark() const { return dark_; }
    bool vertical() const { return vertical_; }
    const DragGripSession& session() const { return session_; }
    // Ends a drag in progress; `notify`: the moving callback hears of it.
    void cancelDrag(bool notify) { session_.cancelDrag(notify); }

    // The dots' centres, in the view.
    std::vector<QPointF> dotCentres() const;
    static constexpr double dotDiameter = 2.5;
    static constexpr double dotPitch = 5;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    class WindowHandle;
    std::shared_ptr<GripWindow> handleFor(QWidget* window);
    void updateEnvironment();

    DragGripSession session_;
    TargetProvider target_;
    std::function<std::optional<GripOwnerState>()> owner_;
    const platform::Displays* displays_ = nullptr;
    bool displayReview_ = false;
    bool vertical_ = false;
    bool native_ = false;
    bool dark_ = false;
    // Hidden since it was last shown: it takes no press.
    bool hidden_ = false;
    // One handle for its window, so that the session can tell the same window again.
    std::shared_ptr<GripWindow> ownHandle_;
};

}  // namespace veskadock
