#pragma once

#include <functional>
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

// A hint shown beside a Dock whose item took no files, offering to edit that Dock. `id`
// is fresh for each hint: the same text shown twice is two hints.
struct DockEditHint {
    zavorovu::Uuid dock;
    std::string text;
    zavorovu::Uuid id;

    friend bool operator==(const DockEditHint&, const DockEditHint&) = default;
};

// A pending read of the dropped items of one drop on a Dock. Its reader keeps the items;
// the store asks whether its ticket still stands and may end it (it then answers false).
struct DockDropRead {
    zavorovu::Uuid id;
    zavorovu::Uuid dock;
    std::function<bool()> stands;
    std::function<void()> cancel;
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
