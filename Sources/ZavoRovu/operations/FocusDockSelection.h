#pragma once

#include "ZavoRovu/foundation/Uuid.h"
#include "ZavoRovu/model/AppConfig.h"
#include "ZavoRovu/model/DockConfig.h"

#include <optional>
#include <set>
#include <utility>

namespace zavorovu {

// The Docks a system Focus filter lets show, shows anyway, or hides.
struct FocusDockSelection {
    // Present: only these Docks may show (an empty set allows none). Absent: no limit.
    std::optional<std::set<Uuid>> allowed;
    std::set<Uuid> shown;   // shown even when disabled or hidden on their own
    std::set<Uuid> hidden;  // hidden whatever else says

    FocusDockSelection() = default;
    FocusDockSelection(std::optional<std::set<Uuid>> allowed, std::set<Uuid> shown, std::set<Uuid> hidden)
        : allowed(std::move(allowed)), shown(std::move(shown)), hidden(std::move(hidden)) {}

    std::set<Uuid> referencedIDs() const;
    bool isUnrestricted() const;
    // None when the selection restricts nothing.
    std::optional<FocusDockSelection> normalized() const;
    bool temporarilyShows(const Uuid& dockID) const;
    bool displayAllowed(const DockConfig& dock, bool globallyHidden, bool individuallyHidden) const;
    // The configuration to present: every Dock the Focus shows is enabled; nothing is
    // disabled and the stored configuration stays as it is.
    AppConfig applying(AppConfig config) const;

    friend bool operator==(const FocusDockSelection&, const FocusDockSelection&) = default;
};

}  // namespace zavorovu
