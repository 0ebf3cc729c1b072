#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VeskaDock/docks/SystemDockReservation.h"
#include "VeskaDock/view/ViewGeometry.h"
#include "ZavoRovu/model/DockConfig.h"
#include "ZavoRovu/model/DockItem.h"
#include "ZavoRovu/model/Placement.h"
#include "ZavoRovu/rules/DockContentFit.h"
#include "ZavoRovu/rules/Rect.h"

// What one Dock's bar shows on one display, and the measures of its controls. Pure.
namespace veskadock::DockBarRules {

// The placement of the Dock on the display: its own entry there, else the main one.
zavorovu::Placement effectivePlacement(const zavorovu::DockConfig& dock, std::string_view displayID);

bool isVertical(const zavorovu::DockConfig& dock, const zavorovu::Placement& placement);

// The side of the panel the content hugs.
ViewEdge contentEdge(zavorovu::Edge edge, bool vertical);

// Where a full-width Dock's content sits along its free room.
enum class Alignment { leading, center, trailing, top, bottom };
Alignment fullWidthAlignment(double alignment, bool vertical);
// The same as a fraction of the free room: 0, 0.5 or 1.
double fullAlignmentFraction(double alignment);

// Measures across the bar, from the fitted style.
struct CrossMeasures {
    double content = 0;       // the plate's thickness
    double controlInset = 0;  // padding on each side of a control, across the bar
    double control = 0;       // a control's thickness

    friend bool operator==(const CrossMeasures&, const CrossMeasures&) = default;
};
CrossMeasures crossMeasures(const zavorovu::DockStyle& fitted, bool vertical);

// The display's frames, screen space.
struct Screen {
    zavorovu::Rect frame;
    zavorovu::Rect visibleFrame;
};

// The length the bar may take: the padded usable length less 40, or 800 without a
// screen. A notch Dock ignores its placement's offset and paddings.
double fitLimit(const zavorovu::DockConfig& dock, const zavorovu::Placement& placement, bool vertical,
                const std::optional<Screen>& screen, SystemDockReservation::State systemDock);

// Whether the bar carries a collapse control.
bool countsCollapseControl(const zavorovu::DockConfig& dock);

// The permanent handle's side: true for the end (right of a row, bottom of a column).
struct HandleSideInputs {
    bool isMoving = false;
    std::optional<bool> dragHandleAtEnd;         // the side kept since the drag began
    zavorovu::Rect restingFrame;                 // screen space
    std::optional<zavorovu::Rect> usableScreen;  // none: the screen is unknown
};
bool permanentHandleEnd(const zavorovu::DockConfig& dock, const zavorovu::Placement& placement, bool vertical,
                        const HandleSideInputs& inputs);

zavorovu::DockContentFit fit(const zavorovu::DockConfig& dock, const zavorovu::Placement& placement,
                             const std::vector<zavorovu::DockItem>& items, bool vertical, bool handle,
                             const std::optional<Screen>& screen, SystemDockReservation::State systemDock);

// What fills the panel.
enum class Content { nativeSurface, folded, stack, empty };
struct ContentDecision {
    Content content = Content::empty;
    bool hidden = false;

    bool foldedShown() const { return content == Content::folded; }
    bool stackContent() const { return content == Content::folded || content == Content::stack; }

    friend bool operator==(const ContentDecision&, const ContentDecision&) = default;
};
struct ContentInputs {
    bool nativePresentation = true;
    bool revealed = true;
    bool expanded = true;
    // Whether the Dock counts as collapsed, given whether it keeps its tucked surface.
    std::function<bool(bool retainTuckedSurface)> collapsed;
};
ContentDecision decideContent(const zavorovu::DockConfig& dock, const zavorovu::Placement& placement,
                              const ContentInputs& inputs);

// One control hosted beside the strip on the native surface.
struct Chrome {
    enum class Role { leadingGrip, collapse, overflow, trailingGrip };
    Role role = Role::leadingGrip;
    ViewSize size;

    friend bool operator==(const Chrome&, const Chrome&) = default;
};
std::vector<Chrome> chrome(const zavorovu::DockConfig& dock, const zavorovu::DockContentFit& fit, bool vertical,
                           bool showsHandle, bool handleAtEnd);

inline constexpr double gripLength = 28;
inline constexpr double overflowLength = 28;

// The collapse control's length along the bar.
double collapseLength(const zavorovu::DockStyle& fitted, std::string_view text);

// The chevron of the fold control, and of the folded control's expand symbol.
std::string collapseFallbackSymbol(bool vertical);
std::string expansionSymbol(const zavorovu::DockBehavior& behavior, bool vertical);

// "release to snap to" and the edge's name, localized.
std::string snapText(std::optional<zavorovu::Edge> edge);
// The overflow control's help text for the items left out.
std::string overflowHelp(std::size_t renderedCount, int visibleCount);
std::string gripHelp(bool positionLocked);

// Where the panel's content sits when the panel is larger than the bar. A vertical Dock
// hugs its trailing side or else its leading side; a row hugs the top or else the bottom.
ViewEdge contentAlignmentEdge(ViewEdge contentEdge, bool vertical);

// The bar laid out inside the panel's rectangle: the plate hugging the content edge,
// the controls and the strip along it, centred across the plate.
struct Layout {
    ViewRect plate;
    ViewRect strip;  // where the icon strip goes
    struct Placed {
        Chrome::Role role;
        ViewRect frame;
        friend bool operator==(const Placed&, const Placed&) = default;
    };
    std::vector<Placed> chrome;
};
// `stripLength`: the strip's length in a magnified pose, which pushes the controls
// apart; none: the fitted lengths at rest.
Layout layout(const ViewRect& panel, const zavorovu::DockContentFit& fit, const std::vector<Chrome>& chrome,
              bool vertical, ViewEdge edge, double alignmentFraction, std::optional<double> stripLength = std::nullopt);

// The panel state the bar's pointer handling reads.
struct PointerInputs {
    bool panelVisible = true;
    bool revealed = true;
    bool desktopPointerBlocked = false;
    bool isMoving = false;
    bool overflowShown = false;
    bool popoverOrMenuOpen = false;  // a popover owner or a context-menu owner exists
    bool draggingItem = false;       // an item of the Dock is being dragged
};
// Whether the Dock's pointer tracking runs.
bool pointerTrackingEnabled(const ContentDecision& decision, const PointerInputs& in);
// Whether the icon strip shows its icons.
bool stripVisible(const ContentDecision& decision, const PointerInputs& in);

// The area the pointer tracking measures edge reveals against: the usable area of an
// edge Dock's screen; none for a notch or floating Dock, or without a screen.
std::optional<zavorovu::Rect> edgeScreen(const zavorovu::DockConfig& dock, const zavorovu::Placement& placement,
                                         const std::optional<Screen>& screen, SystemDockReservation::State systemDock);

// What the pointer entering or leaving the surface does.
enum class SurfaceHover {
    ignored,         // the overflow popover is open
    panelHover,      // the panel reveals and hides by itself
    pointerChanged,  // the coordinator re-evaluates reveal from the pointer
};
SurfaceHover surfaceHover(const zavorovu::DockConfig& dock, bool overflowShown, bool fullscreenRevealed);

// The drag types the Dock accepts, in order.
std::vector<std::string> acceptedDropTypes(Content content);
inline constexpr std::string_view editItemDropType = "application/x-veskadock-edit-item";

// Whether an open overflow popover closes: the Dock hid or folded, or its panel was hidden.
bool closesOverflow(const ContentDecision& before, const ContentDecision& after, bool panelWasVisible,
                    bool panelVisible);

// What the grip's owner does when a drag of the whole Dock starts or ends.
struct MovingHooks {
    std::function<void()> cancelPopoverInteractions;
    std::function<void()> clearDropHover;
    std::function<void()> cancelPendingHideAndReveal;
    std::function<void()> resetHover;
    std::function<void(bool)> movementChanged;  // may be empty
    std::function<void(bool)> setRevealed;
    std::function<void(bool)> setExpanded;
    std::function<void()> hoverEnded;  // the pointer counts as gone
};
struct MovingState {
    bool isMoving = false;
    std::optional<bool> dragHandleAtEnd;
};
void applyMoving(bool moving, bool handleAtEnd, MovingState& state, const MovingHooks& hooks);

}  // namespace veskadock::DockBarRules
