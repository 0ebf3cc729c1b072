/*
 * Answers what the strip needs to know about one Dock entry: the side it faces, its size at each
 * scale, its names, and the runtime state to paint. The geometry builds up in steps, from
 * placement to edge, then orientation, then unscaled, laid-out and magnified size. Runtime state
 * comes in through a set of callbacks bound to the runtime service, and one call gathers it into a
 * plain value. A small tracker compares such values in turn, so that a change notice without a
 * visible difference causes no redraw.
 */
#include "VeskaDock/strip/DockCell.h"

#include <algorithm>

#include "VeskaDock/artwork/CellPainter.h"
#include "VeskaDock/strip/StripVisuals.h"
#include "ZavoRovu/localization/Localization.h"
#include "ZavoRovu/model/AppPreferences.h"
#include "ZavoRovu/model/ItemKind.h"
#include "ZavoRovu/model/ItemOptions.h"
#include "ZavoRovu/rules/ItemSizing.h"

namespace veskadock {

using zavorovu::Edge;
using zavorovu::ItemKind;

// The callbacks hold the service by reference and ask it anew at each call, so one set stays
// current but must not be used after the service is gone.
CellRuntimeFacts runtimeFacts(const RuntimeService& runtime) {
    CellRuntimeFacts facts;
    facts.presented = [&runtime](const zavorovu::DockItem& item, const platform::RunningApplicationPtr& bound,
                                 bool instanceBound) {
        return runtime.presentedApplication(item, bound, instanceBound);
    };
    facts.badge = [&runtime](const zavorovu::DockItem& item, const platform::RunningApplicationPtr& application) {
        return runtime.badge(item, application);
    };
    facts.minimized = [&runtime](std::int32_t pid) { return runtime.minimizedPIDs().contains(pid); };
    facts.hidden = [&runtime](std::int32_t pid) { return runtime.isApplicationHidden(pid); };
    facts.attention = [&runtime](std::int32_t pid) -> std::optional<double> {
        const auto found = runtime.attention().find(pid);
        if (found == runtime.attention().end()) return std::nullopt;
        return found->second;
    };
    facts.bounce = [&runtime](const std::optional<std::string>& path) { return runtime.bounce(path); };
    return facts;
}

// A display ID takes precedence over the screen's identity. Just one of the two is looked up: when
// a display ID is set but has no placement, the Dock's own placement applies and the identity is
// not tried.
ViewEdge DockCell::previewEdge() const {
    zavorovu::Placement placement = dock.placement;
    const std::optional<std::string> id = displayID ? displayID : screenIdentity;
    if (id)
        if (const auto found = dock.screenPlacements.find(*id); found != dock.screenPlacements.end())
            placement = found->second;
    switch (placement.edge) {
        case Edge::top: return ViewEdge::top;
        case Edge::left: return ViewEdge::leading;
        case Edge::right: return ViewEdge::trailing;
        // A floating Dock has no screen side, so it is treated like one at the bottom.
        case Edge::bottom:
        case Edge::floating: break;
    }
    return ViewEdge::bottom;
}

// The style alone can make a Dock vertical, so a vertical cell may still have a top or bottom
// preview edge.
bool DockCell::vertical() const {
    const ViewEdge edge = previewEdge();
    return dock.style.vertical || edge == ViewEdge::leading || edge == ViewEdge::trailing;
}

// The icon size runs across the strip and the item's length along it. With icon size 48 and length
// 20, a vertical strip gives 48 x 20 and a horizontal one 20 x 48.
ViewSize DockCell::unscaledSize() const {
    const bool v = vertical();
    const double along = zavorovu::ItemSizing::length(item, dock.style, v);
    return v ? ViewSize{dock.style.iconSize, along} : ViewSize{along, dock.style.iconSize};
}

ViewSize DockCell::baseSize() const {
    const ViewSize size = unscaledSize();
    return {size.w * layoutScale, size.h * layoutScale};
}

// Both scales multiply: a side of 48 with layout scale 0.5 is 24 in the layout, and magnification
// 1.5 then draws it at 36.
ViewSize DockCell::surfaceSize() const {
    const ViewSize base = baseSize();
    return {base.w * magnificationScale, base.h * magnificationScale};
}

// Reduces the edge to one that suits the orientation: a vertical strip placed at the bottom uses
// the leading side. Past the vertical check the edge can be just top or bottom.
ViewEdge DockCell::surfaceEdge() const {
    const ViewEdge edge = previewEdge();
    if (vertical()) return edge == ViewEdge::trailing ? ViewEdge::trailing : ViewEdge::leading;
    return edge == ViewEdge::top ? ViewEdge::top : ViewEdge::bottom;
}

bool DockCell::hasName() const { return item.kind != ItemKind::spacer && item.kind != ItemKind::divider; }

std::string DockCell::displayName() const { return CellPainter::displayName(item); }

std::string DockCell::accessibilityLabel(const std::string& fileManagerName) const {
    return item.kind == ItemKind::spacer ? zavorovu::title(ItemKind::spacer)
                                         : CellPainter::presentedName(item, fileManagerName);
}

std::string DockCell::accessibilityValue(const DockCellPresentation& presentation) const {
    return presentation.badge ? zavorovu::L("通知：") + *presentation.badge : std::string();
}

// Any callback may be empty; its fact then keeps the default value. Without a shown application,
// the process ID, dimming and attention stay unset.
DockCellPresentation DockCell::presentation(const CellRuntimeFacts& facts) const {
    DockCellPresentation p;
    const platform::RunningApplicationPtr shown =
        facts.presented ? facts.presented(item, runningApp, instanceBound) : nullptr;
    if (shown) p.pid = shown->pid();
    if (item.kind == ItemKind::app && dock.behavior.badges) {
        // Exclusions are matched by the shown application's bundle identifier. An entry that has
        // none is compared as an empty string, and its badge can still be asked for with a null
        // application.
        const std::string identifier = shown ? shown->bundleIdentifier().value_or("") : std::string();
        const auto& excluded = dock.behavior.badgeExclusions;
        if (std::find(excluded.begin(), excluded.end(), identifier) == excluded.end() && facts.badge)
            p.badge = facts.badge(item, shown);
    }
    // The target serves as the key while no application is shown, as during a launch; the bundle
    // path of a shown application then replaces it. Other kinds of item without an application ask
    // with no path.
    std::optional<std::string> bouncePath;
    if (item.kind == ItemKind::app) bouncePath = item.target;
    if (shown) {
        const std::int32_t pid = shown->pid();
        // The item's option is tested first; either being minimized or being hidden is then
        // enough.
        p.dimmed = zavorovu::ItemOptions::dimMinimized(item.options) &&
                   ((facts.minimized && facts.minimized(pid)) || (facts.hidden && facts.hidden(pid)));
        if (facts.attention) p.attention = facts.attention(pid);
        if (const auto location = shown->bundlePath()) bouncePath = location;
    }
    if (facts.bounce) p.bounce = facts.bounce(bouncePath);
    return p;
}

bool DockCell::showsIndicator(std::optional<std::int32_t> pid,
                              const std::map<std::string, std::string>& preferences) const {
    if (!showsRunningIndicator || !zavorovu::AppPreferences::runningIndicators(preferences)) return false;
    if (zavorovu::ItemOptions::hideRunningIndicator(item.options)) return false;
    return (item.kind == ItemKind::app || item.kind == ItemKind::finder) && pid.has_value();
}

std::optional<QColor> DockCell::indicatorColor(std::optional<std::int32_t> pid,
                                               const std::map<std::string, std::string>& preferences, bool dark) const {
    if (!showsIndicator(pid, preferences)) return std::nullopt;
    return StripVisuals::dotColor(dark);
}

// The raw pointers are compared by address, so a change inside those objects does not make two
// cells differ. A new field that affects drawing has to be added here, or a cell could keep its
// old picture.
bool operator==(const DockCell& a, const DockCell& b) {
    return a.store == b.store && a.runtime == b.runtime && a.dock == b.dock && a.item == b.item &&
           a.runningApp == b.runningApp && a.instanceBound == b.instanceBound && a.sourceID == b.sourceID &&
           a.minimizedWindow == b.minimizedWindow && a.screen == b.screen && a.screenIdentity == b.screenIdentity &&
           a.displayID == b.displayID && a.visible == b.visible && a.magnificationScale == b.magnificationScale &&
           a.layoutScale == b.layoutScale && a.showsRunningIndicator == b.showsRunningIndicator &&
           a.nameOwner == b.nameOwner && a.nameCoordinator == b.nameCoordinator &&
           a.hoverController == b.hoverController && a.panelState == b.panelState && a.ejecting == b.ejecting;
}

// The first value is recorded without counting. Seeing A, A, B, A returns false, false, true, true
// and leaves the revision at 2.
bool CellPresentationTracker::observe(const DockCellPresentation& presentation) {
    if (!last_) {
        last_ = presentation;
        return false;
    }
    if (*last_ == presentation) return false;
    last_ = presentation;
    ++revision_;
    return true;
}

}  // namespace veskadock
