#pragma once

#include <optional>
#include <string>

#include "ZavoRovu/foundation/Uuid.h"

namespace veskadock {

// Editing one Dock in place on one display. A quiet session is the one a direct icon
// drag opens for its time: the Dock is arranged, but not shown as edited. `id` is the
// edit revision the session began with, so a late call of an ended session that looked
// the same never ends a newer one.
struct DockEditSession {
    zavorovu::Uuid dock;
    std::string displayID;
    bool quiet = false;
    zavorovu::Uuid id;

    friend bool operator==(const DockEditSession&, const DockEditSession&) = default;
};

// A hint shown next to one Dock while it is edited.
struct DockEditHint {
    zavorovu::Uuid dock;
    std::string text;

    friend bool operator==(const DockEditHint&, const DockEditHint&) = default;
};

// A pending read of the item providers of one drop on a Dock.
struct DockDropRead {
    zavorovu::Uuid id;
    zavorovu::Uuid dock;

    friend bool operator==(const DockDropRead&, const DockDropRead&) = default;
};

// An item dragged off its Dock to be removed.
struct DockDirectRemoval {
    zavorovu::Uuid dock;
    zavorovu::Uuid item;
    // The item's shared identity when the Dock is bound to one display: its mirrored
    // copies on the other single-display Docks go with it.
    std::optional<std::string> sharedIdentity;

    friend bool operator==(const DockDirectRemoval&, const DockDirectRemoval&) = default;
};

}  // namespace veskadock
