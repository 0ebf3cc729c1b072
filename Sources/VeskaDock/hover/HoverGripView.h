#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QWidget>

#include "VeskaDock/bar/DragGripSession.h"
#include "VeskaDock/docks/DockPanel.h"
#include "VeskaDock/hover/DockHoverGrip.h"

namespace platform {
class Displays;
}

namespace veskadock {

class DockBarContent;
class DragGripView;
class QtPanelWindow;

// The hover grip's tile on screen: the Dock's surface as a rounded square, the six-dot
// grip on it, whose drag moves the Dock's own panel window, and the Dock's operations
// menu on a secondary click. Main thread.
class HoverGripView final : public QWidget, public HoverGripTile {
public:
    struct Services {
        const platform::Displays* displays = nullptr;
        // The window the drag moves: the Dock's own panel.
        std::function<std::shared_ptr<GripWindow>()> target;
        std::function<std::optional<GripOwnerState>()> owner;
        // The Dock's operations menu, pointing at the frame it is given; none: no menu.
        std::function<std::unique_ptr<DockMenuAnchor>(std::function<std::optional<zavorovu::Rect>()> icon)> menu;
        // The grip panel's frame now, screen space.
        std::function<std::optional<zavorovu::Rect>()> frame;
        // Whether the desktop is dark now.
        std::function<bool()> dark;
    };

    static constexpr double side = 32;
    static constexpr double cornerRadius = 10;

    HoverGripView(Services services, Callbacks callbacks);
    ~HoverGripView() override;

    // The grip panel of a bar's Dock: the window given, holding a tile whose drag moves the
    // bar's panel and whose menu is the Dock's operations menu.
    static HoverGripPanel makePanel(std::unique_ptr<QtPanelWindow> window, DockBarContent& bar,
                                    const platform::Displays& displays, Callbacks callbacks);

    // HoverGripTile
    void render(const Render& render) override;
    void cancelDrag() override;

    DragGripView* grip() const { return grip_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    Services services_;
    Callbacks callbacks_;
    DragGripView* grip_;
    std::unique_ptr<DockMenuAnchor> menu_;
    bool dark_ = true;
};

}  // namespace veskadock
