#pragma once

#include <memory>

#include <QWidget>

#include "VeskaDock/strip/OverlaySurface.h"

namespace platform {
class Displays;
}

namespace veskadock {

// An overlay surface as a frameless tool window the window manager leaves alone, that
// takes no focus and is transparent to input. The level is kept as a number only: X11 has
// one stacking order, and the window is raised above the Dock panels with every frame.
class QtOverlaySurface final : public OverlaySurface {
public:
    QtOverlaySurface(platform::Displays& displays, const zavorovu::Rect& frame);
    ~QtOverlaySurface() override;

    static OverlaySurfaceFactory factory(platform::Displays& displays);

    void setImage(std::shared_ptr<const void> image, double scale) override;
    void setFrame(const zavorovu::Rect& frame) override;
    bool visible() const override;
    void orderFront() override;
    int level() const override { return level_; }
    void setLevel(int level) override { level_ = level; }
    void orderAboveDock() override;
    void orderOut() override;

    QWidget* widget() const;

private:
    class View;

    platform::Displays& displays_;
    std::unique_ptr<View> widget_;
    int level_ = 0;
};

}  // namespace veskadock
