#pragma once

#include <memory>

#include "VeskaDock/hover/DockNameCoordinator.h"

namespace platform {
class Appearance;
class Displays;
}  // namespace platform

namespace veskadock {

// The name label's window: a top-level of its own that the window manager does not
// manage, that never takes the focus and lets every click through to what is below
// it. Shaped to the bubble where no compositor blends translucent windows. Main thread.
class DockNameLabel final : public DockNameSurface {
public:
    DockNameLabel(platform::Displays& displays, platform::Appearance& appearance);
    ~DockNameLabel() override;

    void show(const Label& label, bool animated) override;
    void hide(bool animated) override;
    bool shown() const override;

    // The text layout of the label's fonts (14 pt name, 12 pt detail).
    static DockNameMeasure::Text text();

private:
    class View;
    platform::Displays& displays_;
    platform::Appearance& appearance_;
    std::unique_ptr<View> view_;
};

}  // namespace veskadock
