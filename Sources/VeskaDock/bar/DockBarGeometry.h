#pragma once

#include <array>
#include <optional>
#include <vector>

#include "VeskaDock/view/ViewGeometry.h"
#include "ZavoRovu/model/DockStyle.h"
#include "ZavoRovu/model/Edge.h"
#include "ZavoRovu/rules/Rect.h"

// The geometry pass of the native bar and its pointer questions, as pure functions.
// View rectangles are flipped (y down); screen rectangles have y growing upward.
namespace veskadock::DockBarGeometry {

// The plate inside the logical rectangle: a band of `crossSize` on the side of the
// screen edge (the right of a right Dock's column, else its left; the top of a top
// Dock's row, else its bottom), so magnified icons grow away from the edge on every side.
ViewRect plate(const ViewRect& logical, double crossSize, bool vertical, zavorovu::Edge edge);

// The plate view's frame while the panel is enlarged to a hover envelope (in view
// coordinates): it spans the envelope along the bar and keeps the plate's place across
// it; a floating Dock keeps its first enlarged frame. Without an envelope: the plate.
ViewRect plateView(const ViewRect& plate, const std::optional<ViewRect>& envelope, bool floating,
                   const std::optional<ViewRect>& previousFixed, bool vertical);

// The plate's corner radius: 6 (at most half the shorter side) for a notch Dock, else
// 30 % of the shorter side.
double plateRadius(const ViewRect& plate, bool notch);

// The plate's screen frame from the panel's resting content frame `base`.
zavorovu::Rect plateScreenFrame(const zavorovu::Rect& base, double crossSize, bool vertical, zavorovu::Edge edge);

// A plate-local rectangle (y down) on screen, for a plate whose screen frame is `plate`.
zavorovu::Rect toScreen(const zavorovu::Rect& plate, const ViewRect& local);

// The inset across the bar that centres the strip in a thicker plate.
double stripCrossInset(const zavorovu::DockStyle& style);

// The controls and the strip along the bar, in this fixed order; a role without a
// host takes no room. The strip rests in the band of the resting icons and, magnified,
// keeps the side that faces the screen edge there.
enum class ChromeRole { leadingGrip, collapse, overflow, trailingGrip };
struct AlongInputs {
    ViewSize plate;
    zavorovu::DockStyle style;
    bool vertical = false;
    zavorovu::Edge edge = zavorovu::Edge::bottom;
    bool fullWidth = false;  // the Dock's own style
    double fullAlignment = 0.5;
    double poseLength = 0;
    double poseCrossSize = 0;
    double poseOffset = 0;
    std::array<std::optional<ViewSize>, 4> chrome;  // by role
};
struct AlongLayout {
    std::array<std::optional<ViewRect>, 4> chrome;  // by role, plate-local
    ViewRect strip;

    friend bool operator==(const AlongLayout&, const AlongLayout&) = default;
};
AlongLayout alongTheBar(const AlongInputs& in);

// How far a magnified bar may grow: across by (min(scale, 4) − 1) × icon size, along by
// twice 1.9318516525781368 times that, nothing along for a full-width Dock.
struct Growth {
    double cross = 0;
    double along = 0;

    friend bool operator==(const Growth&, const Growth&) = default;
};
Growth growth(const zavorovu::DockStyle& style, bool fullWidth);

// The largest panel frame around `frame`: the resting frame grown for magnification
// inside `bounds`, united with both, grown by 2 and made integral.
zavorovu::Rect maximumWindowFrame(const zavorovu::Rect& frame, const std::optional<zavorovu::Rect>& resting,
                                  const zavorovu::Rect& bounds, const zavorovu::DockStyle& style, bool fullWidth,
                                  bool vertical, zavorovu::Edge edge);
zavorovu::Rect integral(const zavorovu::Rect& rect);

// What the pointer questions know of the strip.
struct StripFacts {
    std::optional<zavorovu::Rect> presentedScreenFrame;
    std::optional<zavorovu::Rect> presentedPlateScreenFrame;
    std::vector<ViewRect> visibleIconRects;  // presented, strip-local, y down
    std::vector<zavorovu::Rect> chromeFrames;
};
// The point is over a visible presented icon.
bool overPresentedIcon(const StripFacts& strip, zavorovu::Point point);
bool inChrome(const StripFacts& strip, zavorovu::Point point);
// Whether the pointer counts as over the Dock for hover input; `surfaceContains` is
// the panel's own surface test (false without a panel).
bool containsHoverInput(const StripFacts& strip, zavorovu::Point point, bool surfaceContains);
// Whether a press asks the strip for the cell it reaches: not when it lands on a
// presented icon or a control, whose own hit tests take it.
bool asksReachedCell(const StripFacts& strip, zavorovu::Point point, bool closed);
// Whether a mouse move over a layer-posed icon goes to the pointer tracker.
bool tracksCompositedHover(const StripFacts& layerPosed, zavorovu::Point point, bool trackerEnabled);

}  // namespace veskadock::DockBarGeometry
