/*
 * Derives from one strip input what the strip needs: lengths, magnification, insets, click actions
 * and drop-target shapes. The magnification path gathers the inputs, compares them with the stored
 * ones, rebuilds the geometry if they differ and returns a plan for the hover controller to carry
 * out. Only the magnification state passed in by the caller changes; the rest is computed from the
 * arguments.
 */
#include "VeskaDock/strip/DockStripInput.h"

#include <limits>

#include "ZavoRovu/model/ItemKind.h"
#include "ZavoRovu/rules/ItemSizing.h"

namespace veskadock {

using zavorovu::ItemKind;

const zavorovu::DockStyle& DockStripInput::effectiveStyle() const { return fit ? fit->style : dock.style; }

std::vector<double> DockStripInput::lengths() const {
    if (fit) return fit->lengths;
    std::vector<double> result;
    result.reserve(items.size());
    for (const DockRenderedItem& entry : items)
        result.push_back(zavorovu::ItemSizing::length(entry.item, dock.style, vertical));
    return result;
}

std::vector<bool> DockStripInput::scalable() const {
    std::vector<bool> result;
    result.reserve(items.size());
    for (const DockRenderedItem& entry : items)
        result.push_back(entry.item.kind != ItemKind::divider && entry.item.kind != ItemKind::spacer);
    return result;
}

bool DockStripInput::explicitEditing(const std::optional<StripEditSession>& session) const {
    return session && session->dock == dock.id && !session->quiet;
}

MagnificationInputs magnificationInputs(const DockStripInput& input, bool inverted) {
    MagnificationInputs result;
    result.lengths = input.lengths();
    result.scalable = input.scalable();
    result.spacing = input.effectiveStyle().spacing;
    result.iconSize = input.effectiveStyle().iconSize;
    const zavorovu::DockStyle& own = input.dock.style;
    // The scale applies when exactly one of the two switches is on: magnification on without
    // inversion, or off with it. Otherwise, and for a notch Dock, it is 1, which leaves the icons
    // at rest size.
    result.maximumScale = own.notch || own.magnification == inverted ? 1 : own.magnificationScale;
    result.lengthLimit = own.fullWidth && input.fit ? input.fit->stripLimit : std::numeric_limits<double>::infinity();
    return result;
}

MagnificationChange configureMagnification(MagnificationState& state, const MagnificationInputs& inputs) {
    // Equal inputs alone are not enough: before the first preparation there is no geometry to
    // keep.
    if (state.geometry && inputs == state.stored) return MagnificationChange::unchanged;
    state.stored.lengthLimit = inputs.lengthLimit;
    state.geometry.emplace(inputs.lengths, inputs.scalable, inputs.spacing, inputs.iconSize, inputs.maximumScale,
                           inputs.lengthLimit);
    ++state.geometryPreparations;
    // The first preparation always lays out, even for an empty strip whose inputs equal the
    // defaults in the state. The stored limit is already updated and the layout matches, so only
    // the scale is left to copy; the resting length stays as it was.
    if (inputs.sameLayout(state.stored) && state.layoutEvaluations > 0) {
        state.stored.maximumScale = inputs.maximumScale;
        return MagnificationChange::rescaled;
    }
    state.stored = inputs;
    ++state.layoutEvaluations;
    state.restingLength = state.geometry->layout(std::nullopt).length;
    return MagnificationChange::relaid;
}

MagnificationPlan planMagnification(MagnificationState& state, const MagnificationInputs& inputs,
                                    const HoverFacts& hover) {
    MagnificationPlan plan;
    // Must come first: it guarantees that the geometry read below exists.
    plan.change = configureMagnification(state, inputs);
    plan.pointer = hover.pointer;
    switch (plan.change) {
        case MagnificationChange::unchanged: plan.finishEasing = hover.reduceMotion && hover.clockRunning; break;
        case MagnificationChange::rescaled: plan.move = true; break;
        case MagnificationChange::relaid:
            plan.stopClock = true;
            plan.clearSettle = true;
            // Snapping commits the pointer's pose directly and leaves move false, so no easing
            // follows. That is a second layout, hence the extra count.
            if (hover.settlesNextConfiguration && hover.pointer && !hover.holders) {
                ++state.layoutEvaluations;
                plan.commit = state.geometry->layout(hover.pointer);
            } else {
                plan.commit = state.geometry->layout(std::nullopt);
                // Without a pointer the committed resting pose is already the goal.
                plan.move = hover.pointer.has_value();
            }
            break;
    }
    return plan;
}

double crossInset(const DockStripInput& input) {
    const zavorovu::DockStyle& style = input.effectiveStyle();
    // Thickness 70, icon 48 and padding 4 leave 70 - 57 = 13, an inset of 6.5, or 7 when vertical.
    // A plate thinner than its content counts as no spare room rather than a negative inset.
    const double spare = style.thickness - (style.iconSize + 2 * style.padding + 1);
    return (input.vertical ? 0.5 : 0) + (spare >= 0 ? spare : 0) * 0.5;
}

DockStripContents::DockStripContents(DockStripInput value)
    : input(std::move(value)), vertical(input.vertical), crossInset(veskadock::crossInset(input)) {}

bool primarySupports(ItemKind kind, bool editing) {
    if (editing) return false;
    switch (kind) {
        case ItemKind::spacer:
        case ItemKind::divider:
        case ItemKind::runningApps:
        case ItemKind::spaceApps:
        case ItemKind::unknown: return false;
        default: return true;
    }
}

PrimaryActivation primaryActivation(const DockRenderedItem& entry, bool editing, bool backgroundTest) {
    // The kind is checked before the stack case, so a folder in an edited Dock is ignored as well.
    if (backgroundTest || !primarySupports(entry.item.kind, editing)) return PrimaryActivation::ignored;
    if (entry.item.kind == ItemKind::folder || entry.item.kind == ItemKind::folderStack)
        return PrimaryActivation::openStack;
    return PrimaryActivation::activate;
}

StaticCellShape staticCellShape(const DockRenderedItem& entry, const DockStripInput& input,
                                const std::optional<StripEditSession>& session) {
    if (entry.isRecentAppsDivider()) return StaticCellShape::recentsDivider;
    // A quiet session does not count as editing, so a direct icon drag leaves the cells plain. The
    // recents dividers are settled above and never become drop targets.
    if (input.routesFileDropsThroughSurface && !input.explicitEditing(session)) return StaticCellShape::plain;
    return StaticCellShape::dropTarget;
}

std::string itemDropOwner(const zavorovu::Uuid& dock, const DockRenderedItem* dynamicEntry,
                          const std::optional<zavorovu::Uuid>& before) {
    std::string source;
    if (dynamicEntry && dynamicEntry->sourceID) source = dynamicEntry->sourceID->text();
    return dock.text() + "/" + source + "/" + (before ? before->text() : std::string("end"));
}

}  // namespace veskadock
