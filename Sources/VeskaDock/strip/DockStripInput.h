#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "VeskaDock/strip/DockRenderedItem.h"
#include "VeskaDock/view/ViewGeometry.h"
#include "ZavoRovu/model/DockConfig.h"
#include "ZavoRovu/rules/DockContentFit.h"
#include "ZavoRovu/rules/DockMagnification.h"

namespace veskadock {

// The edit session of a Dock as the strip sees it: a quiet one is the session a direct
// icon drag opens, which does not count as editing.
struct StripEditSession {
    zavorovu::Uuid dock;
    bool quiet = false;

    friend bool operator==(const StripEditSession&, const StripEditSession&) = default;
};

// Everything one Dock's icon strip is made from on one display. The live objects it
// belongs to (store, runtime model, hover controller, panel state, screen) take part
// only by identity: a strip handed another one of them starts over with its context.
struct DockStripInput {
    const void* store = nullptr;
    const void* runtime = nullptr;
    const void* controller = nullptr;
    const void* panelState = nullptr;
    const void* screen = nullptr;

    zavorovu::DockConfig dock;
    std::vector<DockRenderedItem> items;
    bool vertical = false;
    ViewEdge edge = ViewEdge::bottom;           // the side of every icon that faces the screen edge
    std::optional<zavorovu::Rect> screenFrame;  // screen space
    bool visible = true;
    bool reduceMotion = false;
    std::optional<std::string> displayID;
    std::optional<zavorovu::DockContentFit> fit;
    bool routesFileDropsThroughSurface = false;

    // The fitted style when there is a fit, else the Dock's own; the magnification
    // switches are always read from the Dock's own style.
    const zavorovu::DockStyle& effectiveStyle() const;
    // Each entry's length along the bar: the fit's lengths, else each item's own.
    std::vector<double> lengths() const;
    // Dividers and spacers never scale.
    std::vector<bool> scalable() const;
    bool explicitEditing(const std::optional<StripEditSession>& session) const;
};

// What the magnification of one bar is prepared from.
struct MagnificationInputs {
    std::vector<double> lengths;
    std::vector<bool> scalable;
    double spacing = 0;
    double iconSize = 48;
    double maximumScale = 1;
    double lengthLimit = 0;

    bool sameLayout(const MagnificationInputs& other) const {
        return lengths == other.lengths && scalable == other.scalable && spacing == other.spacing &&
               iconSize == other.iconSize;
    }
    friend bool operator==(const MagnificationInputs&, const MagnificationInputs&) = default;
};

// The six inputs; `inverted` is the hover controller's magnification inversion, which
// turns magnification on for a Dock that has it off and off for one that has it on. A
// notch Dock never magnifies; only a full-width Dock is limited in length.
MagnificationInputs magnificationInputs(const DockStripInput& input, bool inverted);

// The part of the hover controller that the strip input prepares.
struct MagnificationState {
    MagnificationInputs stored;
    std::optional<zavorovu::PreparedDockMagnification> geometry;
    double restingLength = 0;
    int layoutEvaluations = 0;
    int geometryPreparations = 0;
};

enum class MagnificationChange {
    unchanged,  // nothing to do, save finishing an easing under reduced motion
    rescaled,   // only the largest scale or the length limit: re-target from the pointer
    relaid,     // the layout changed: commit the resting pose, then ease back in
};
// Compares first, so that re-running with the same inputs prepares nothing.
MagnificationChange configureMagnification(MagnificationState& state, const MagnificationInputs& inputs);

// What the hover controller is doing when the magnification is prepared again.
struct HoverFacts {
    std::optional<double> pointer;  // along the strip; none while the pointer is away
    bool holders = false;           // a text selection or a context menu holds the hover
    bool settlesNextConfiguration = false;
    bool reduceMotion = false;
    bool clockRunning = false;  // easing towards a pose
};

// What the hover controller does after a preparation.
struct MagnificationPlan {
    MagnificationChange change = MagnificationChange::unchanged;
    bool finishEasing = false;  // jump to the end of the easing in progress
    bool stopClock = false;
    bool clearSettle = false;
    std::optional<zavorovu::MagnifiedStrip> commit;  // committed at once, without easing
    bool move = false;                               // then eases towards `pointer` (also when none)
    std::optional<double> pointer;
};
// After a layout change the controller commits the resting pose and eases back in, or
// snaps to the pointer's pose when it asked to settle the next configuration and nothing
// holds the hover; after a change of scale or limit alone it re-targets from the pointer.
MagnificationPlan planMagnification(MagnificationState& state, const MagnificationInputs& inputs,
                                    const HoverFacts& hover);

// The inset across the bar that centres the icons in a thicker plate.
double crossInset(const DockStripInput& input);

// One input as the strip receives it; a new object is a new input, compared by identity.
struct DockStripContents {
    DockStripInput input;
    bool vertical = false;
    double crossInset = 0;

    explicit DockStripContents(DockStripInput value);
};
using DockStripContentsPtr = std::shared_ptr<const DockStripContents>;

// The kinds a click target acts on: none while the Dock is edited, and never the
// spacers, dividers, group items and unknown items.
bool primarySupports(zavorovu::ItemKind kind, bool editing);

// What a primary click on an entry does.
enum class PrimaryActivation {
    ignored,    // unsupported, edited, or headless
    openStack,  // folders and stacks open their stack through the panel
    activate,   // the cell decides
};
PrimaryActivation primaryActivation(const DockRenderedItem& entry, bool editing, bool backgroundTest);

// How a cell hosts its entry.
enum class StaticCellShape {
    recentsDivider,  // no drop target, hidden from accessibility
    plain,           // file drops go through the bar's surface
    dropTarget,      // the icon is its own drop target
};
StaticCellShape staticCellShape(const DockRenderedItem& entry, const DockStripInput& input,
                                const std::optional<StripEditSession>& session);
// The key of an item drop target: Dock, "/", dynamic source (empty), "/", before item or "end".
std::string itemDropOwner(const zavorovu::Uuid& dock, const DockRenderedItem* dynamicEntry,
                          const std::optional<zavorovu::Uuid>& before);

}  // namespace veskadock
