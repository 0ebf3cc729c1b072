/*
 * Combines the three Dock sets of a Focus filter into answers about single Docks and into a
 * configuration to present. An id may stand in several sets, so the queries settle the conflict by
 * a fixed precedence.
 */
#include "ZavoRovu/operations/FocusDockSelection.h"

namespace zavorovu {

std::set<Uuid> FocusDockSelection::referencedIDs() const {
    std::set<Uuid> ids = shown;
    ids.insert(hidden.begin(), hidden.end());
    if (allowed) ids.insert(allowed->begin(), allowed->end());
    return ids;
}

// An allowed set that is present but empty still restricts, so its presence is tested and not its
// size.
bool FocusDockSelection::isUnrestricted() const { return !allowed && shown.empty() && hidden.empty(); }

std::optional<FocusDockSelection> FocusDockSelection::normalized() const {
    if (isUnrestricted()) return std::nullopt;
    return *this;
}

bool FocusDockSelection::temporarilyShows(const Uuid& dockID) const {
    return shown.contains(dockID) && !hidden.contains(dockID) && (!allowed || allowed->contains(dockID));
}

bool FocusDockSelection::displayAllowed(const DockConfig& dock, bool globallyHidden, bool individuallyHidden) const {
    // The order of the tests is the precedence: hiding beats the allowed limit, that limit beats
    // shown, and shown beats the Dock's own disabled or hidden state.
    if (globallyHidden || hidden.contains(dock.id)) return false;
    if (allowed && !allowed->contains(dock.id)) return false;
    if (shown.contains(dock.id)) return true;
    return dock.enabled && !individuallyHidden;
}

AppConfig FocusDockSelection::applying(AppConfig config) const {
    for (DockConfig& dock : config.docks) {
        if (temporarilyShows(dock.id)) dock.enabled = true;
    }
    return config;
}

}  // namespace zavorovu
