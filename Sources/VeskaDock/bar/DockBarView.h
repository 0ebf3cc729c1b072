#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QWidget>

#include "Platform/Appearance.h"
#include "Platform/Cancellable.h"
#include "VeskaDock/bar/DockBarRules.h"
#include "VeskaDock/bar/DockGlass.h"
#include "VeskaDock/bar/DragGripSession.h"
#include "VeskaDock/bar/SurfacePainter.h"
#include "VeskaDock/strip/DockRenderedItem.h"

namespace platform {
class Scheduler;
}

namespace veskadock {

class CollapseControlView;
class DockStripView;
class DragGripView;
class ExpansionControls;
class IconCache;
class OverflowButton;

// What the bar shows: one Dock on one display, and the panel's state as the panel sees it.
struct DockBarInputs {
    zavorovu::DockConfig dock;  // as presented (a previewed icon size applied)
    std::string displayID;
    std::optional<DockBarRules::Screen> screen;
    SystemDockReservation::State systemDock = SystemDockReservation::State::unknown;
    std::vector<zavorovu::DockItem> items;  // as rendered, in order
    // The shown entries whose items `items` are, for the icon strip; when they do not
    // match, the strip shows the items as configured entries.
    std::vector<DockRenderedItem> entries;
    bool nativePresentation = true;

    bool revealed = true;
    bool expanded = true;
    bool panelVisible = true;
    bool reduceMotion = false;
    std::optional<zavorovu::Edge> snapEdge;
    zavorovu::Rect restingFrame;  // screen space
    // Whether the Dock counts as collapsed, given whether it keeps its tucked surface;
    // empty: never.
    std::function<bool(bool)> collapsed;
};

// What the bar reports.
struct DockBarActions {
    std::function<void(const zavorovu::Rect&, const zavorovu::Point&)> moved;
    std::function<void(const zavorovu::Rect&, const zavorovu::Point&)> dragged;
    DockBarRules::MovingHooks moving;
    std::function<void(bool)> setExpanded;
    std::function<void()> overflowPressed;  // before the popover toggles: the hover resets
    std::function<void(bool)> overflowShownChanged;
    std::function<std::optional<GripOwnerState>()> gripOwner;
};

// The content of one Dock panel: the plate, the permanent handle, the collapse and
// overflow controls, or the folded control, and the snap indicator while the Dock is
// dragged. The icon strip of the bar goes into `layout().strip`. Main thread.
class DockBarView final : public QWidget {
    Q_OBJECT

public:
    DockBarView(platform::Scheduler& scheduler, platform::Appearance& appearance, ExpansionControls& controls,
                QWidget* parent = nullptr);
    ~DockBarView() override;

    void setInputs(DockBarInputs inputs);
    void setActions(DockBarActions actions);
    // Where the strip's faces come from; the bar then presents its strip itself.
    void setArtwork(IconCache* cache);

    const DockBarInputs& inputs() const { return inputs_; }
    const zavorovu::DockContentFit& fit() const { return fit_; }
    const DockBarRules::ContentDecision& decision() const { return decision_; }
    const DockBarRules::Layout& layout() const { return layout_; }
    const DockBarRules::MovingState& movingState() const { return moving_; }
    bool vertical() const { return vertical_; }
    ViewEdge contentEdge() const { return contentEdge_; }
    bool handleAtEnd() const { return handleAtEnd_; }
    DockSurface::Material material() const;
    bool dark() const { return appearance_.current().dark; }
    bool effectVisible() const;
    bool animating() const { return animation_.isPending(); }
    bool overflowShown() const { return overflowShown_; }
    // The plate drawn now, in the view; none while the panel shows nothing.
    std::optional<DockGlassShape> plateShape() const;

    DragGripView* grip() const { return grip_; }
    CollapseControlView* collapseControl() const { return collapse_; }
    CollapseControlView* foldedControl() const { return folded_; }
    OverflowButton* overflowButton() const { return overflow_; }
    // The icon strip, in `layout().strip` while the bar shows its native surface.
    DockStripView* strip() const { return strip_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void recompute();
    void placeChildren();
    void updateStrip();
    void applyAppearance();
    void updateAnimation();
    void updateBlur();
    void onMoving(bool moving);
    void setOverflowShown(bool shown);
    void paintSnapIndicator(QPainter& painter);

    platform::Scheduler& scheduler_;
    platform::Appearance& appearance_;
    ExpansionControls& controls_;
    DockBarInputs inputs_;
    DockBarActions actions_;

    zavorovu::Placement placement_;
    bool vertical_ = false;
    ViewEdge contentEdge_ = ViewEdge::bottom;
    bool showsHandle_ = false;
    bool handleAtEnd_ = false;
    zavorovu::DockContentFit fit_;
    DockBarRules::ContentDecision decision_;
    std::vector<DockBarRules::Chrome> chrome_;
    DockBarRules::Layout layout_;
    DockBarRules::MovingState moving_;

    DragGripView* grip_ = nullptr;
    CollapseControlView* collapse_ = nullptr;
    CollapseControlView* folded_ = nullptr;
    OverflowButton* overflow_ = nullptr;
    DockStripView* strip_ = nullptr;

    platform::ScopedCancellable appearanceObserver_;
    platform::ScopedCancellable animation_;
    DockGlassRim rim_;
    DockHairlineDepth hairline_;
    bool blurRequested_ = false;
    bool overflowShown_ = false;
};

}  // namespace veskadock
