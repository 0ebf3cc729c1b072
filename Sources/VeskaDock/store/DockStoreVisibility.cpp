/*
 * Decides which Docks are shown or hidden, and keeps the state behind that in memory: a global
 * hide, a set of hidden Docks, a Focus selection with overrides for single Docks, and requests to
 * reveal Docks hidden by window overlap. Requests copy the state, change the copy and hand it to a
 * setter, which publishes it and reconciles Dock editing. Setters also drop data that has lost its
 * basis, such as the source of a hide that has ended. The final answer lays the overrides over the
 * Focus selection and tests the Dock against the result together with both kinds of hiding.
 */
#include <algorithm>
#include <utility>

#include "VeskaDock/store/DockLookup.h"
#include "VeskaDock/store/DockStore.h"
#include "VeskaDock/store/Published.h"

namespace veskadock {

using zavorovu::DockConfig;
using zavorovu::FocusDockSelection;
using zavorovu::Uuid;

namespace {

// Requests from these sources decide for the Dock they name against the Focus
// selection; Shortcuts and URL commands defer to it.
bool isInteractive(DockVisibilitySource source) {
    return source != DockVisibilitySource::shortcut && source != DockVisibilitySource::url;
}

}  // namespace

// Published visibility state and its hooks.

void DockStore::setGloballyHidden(bool value) {
    publish(*this, globallyHidden_, std::move(value), &DockStore::globallyHiddenChanged);
    // The source is meaningful only while the global hide lasts, so ending the hide clears it.
    // When hiding, the caller sets the source after this returns.
    if (!globallyHidden_) setGlobalHiddenSource(std::nullopt);
    reconcileDockEditing();
}

void DockStore::setHiddenDocks(DockIDSet value) {
    publish(*this, hiddenDocks_, std::move(value), &DockStore::hiddenDocksChanged);
    DockVisibilitySources kept = dockHiddenSources_;
    // Forgets the source of each Dock that is no longer hidden: going from hidden A and B to B
    // alone leaves only B's entry.
    std::erase_if(kept, [&](const auto& entry) { return !hiddenDocks_.contains(entry.first); });
    if (kept != dockHiddenSources_) setDockHiddenSources(std::move(kept));
    reconcileDockEditing();
}

void DockStore::setFocusVisibilityOverrides(FocusVisibilityOverrides value) {
    publish(*this, focusVisibilityOverrides_, std::move(value), &DockStore::focusVisibilityOverridesChanged);
    reconcileDockEditing();
}

void DockStore::setFocusSelection(std::optional<FocusDockSelection> value) {
    // Compared before publishing, because publishing moves the value into the member. Setting an
    // equal selection again keeps the overrides.
    const bool changed = value != focusSelection_;
    publish(*this, focusSelection_, std::move(value), &DockStore::focusSelectionChanged);
    // Overrides answer one selection; a different one decides afresh.
    if (changed) setFocusVisibilityOverrides({});
    reconcileDockEditing();
}

// Requests.

void DockStore::hideDock(const Uuid& dockID, DockVisibilitySource source) {
    if (!findDock(config_, dockID)) return;
    DockIDSet hidden = hiddenDocks_;
    hidden.insert(dockID);
    setHiddenDocks(std::move(hidden));
    DockVisibilitySources sources = dockHiddenSources_;
    sources.insert_or_assign(dockID, source);
    setDockHiddenSources(std::move(sources));
    // Overrides exist only against a selection. An interactive hide records false for the Dock;
    // another source removes any earlier override, so the selection decides again.
    if (focusSelection_) {
        FocusVisibilityOverrides overrides = focusVisibilityOverrides_;
        if (isInteractive(source))
            overrides.insert_or_assign(dockID, false);
        else
            overrides.erase(dockID);
        setFocusVisibilityOverrides(std::move(overrides));
    }
}

// If anything is hidden globally or by overlap, even a single Dock, the toggle shows; it hides
// only when neither holds. Docks hidden one by one do not influence the choice.
void DockStore::toggleAllDocks(DockVisibilitySource source) {
    if (!globallyHidden_ && windowOverlapHiddenDocks_.empty()) {
        setGloballyHidden(true);
        setGlobalHiddenSource(source);
        return;
    }
    showAllDocks();
}

// Lifts the global hide and asks for a reveal past overlapping windows. Docks that were hidden
// individually or are disabled stay that way and get no request.
void DockStore::showAllDocks() {
    setGloballyHidden(false);
    DockIDSet shown;
    for (const DockConfig& dock : config_.docks) {
        if (dock.enabled && !hiddenDocks_.contains(dock.id)) shown.insert(dock.id);
    }
    requestOverlapReveal(shown);
}

void DockStore::revealDock(const Uuid& dockID, bool overrideFocus) {
    if (!findDock(config_, dockID)) return;
    // A refused enable shows its message; the Dock is still shown in memory.
    edit(dockID, [](DockConfig& dock) { dock.enabled = true; });
    // Showing one Dock also lifts the global hide, so other Docks that only this hide kept away
    // may return with it.
    setGloballyHidden(false);
    DockIDSet hidden = hiddenDocks_;
    hidden.erase(dockID);
    setHiddenDocks(std::move(hidden));
    if (focusSelection_) {
        FocusVisibilityOverrides overrides = focusVisibilityOverrides_;
        if (overrideFocus)
            overrides.insert_or_assign(dockID, true);
        else
            overrides.erase(dockID);
        setFocusVisibilityOverrides(std::move(overrides));
    }
    requestOverlapReveal({dockID});
}

void DockStore::toggleDock(const Uuid& dockID, DockVisibilitySource source) {
    const DockConfig* dock = findDock(config_, dockID);
    if (!dock) return;
    const bool overlapped = windowOverlapHiddenDocks_.contains(dockID);
    if (isInteractive(source)) {
        // Interactive requests go by whether the Dock may show at present, Focus selection
        // included. A Dock hidden only by that selection is therefore revealed with an override of
        // true. Overlap is tested separately because displayAllowed does not consider it.
        if (!displayAllowed(*dock) || overlapped)
            revealDock(dockID, true);
        else
            hideDock(dockID, source);
        return;
    }
    // Shortcuts and URL commands look only at the requests themselves: a Dock that
    // only the Focus selection hides is hidden by the toggle, not shown.
    if (globallyHidden_ || hiddenDocks_.contains(dockID) || !dock->enabled || overlapped)
        revealDock(dockID, false);
    else
        hideDock(dockID, source);
}

void DockStore::requestOverlapReveal(const DockIDSet& dockIDs) {
    DockIDSet known;
    for (const DockConfig& dock : config_.docks) known.insert(dock.id);
    const double now = scheduler_.uptime();
    OverlapRevealRequests requests = overlapRevealRequests_;
    // Drops requests for Docks that no longer exist and those whose age has reached the freshness
    // limit. Written as a negated "less than", the test also drops an entry whose age is not a
    // number.
    std::erase_if(requests, [&](const auto& entry) {
        return !known.contains(entry.first) || !(now - entry.second.issuedAt < overlapRevealFreshness);
    });
    for (const Uuid& dockID : dockIDs) {
        // Each request gets a new id, so asking again for the same Dock replaces the old entry
        // with one that can be told apart from it.
        if (known.contains(dockID)) requests.insert_or_assign(dockID, WindowOverlapReveal{uuids_.next(), now});
    }
    setOverlapRevealRequests(std::move(requests));
}

// Works on a copy, so the selection itself keeps no trace of the overrides and clearing them
// brings it back unchanged. Without a selection the overrides have no effect and the result is
// empty.
std::optional<FocusDockSelection> DockStore::visibilityFocusSelection() const {
    if (!focusSelection_) return std::nullopt;
    FocusDockSelection selection = *focusSelection_;
    for (const auto& [dockID, shows] : focusVisibilityOverrides_) {
        if (shows) {
            selection.hidden.erase(dockID);
            selection.shown.insert(dockID);
            // A selection without an allowed list stays without one; creating a list here with a
            // single Dock would bring in a restriction the selection did not have.
            if (selection.allowed) selection.allowed->insert(dockID);
        } else {
            selection.hidden.insert(dockID);
            selection.shown.erase(dockID);
        }
    }
    return selection.normalized();
}

// An empty selection stands in when there is none, so the global and the individual hide are
// tested by the same rule in both cases.
bool DockStore::displayAllowed(const DockConfig& dock) const {
    const FocusDockSelection selection = visibilityFocusSelection().value_or(FocusDockSelection());
    return selection.displayAllowed(dock, globallyHidden_, hiddenDocks_.contains(dock.id));
}

}  // namespace veskadock
