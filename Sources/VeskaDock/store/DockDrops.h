#pragma once

#include <functional>
#include <optional>
#include <string>

#include "VeskaDock/store/WindowOpeningOrigin.h"
#include "ZavoRovu/foundation/Uuid.h"

namespace veskadock {

// Dropped files waiting to be handed to an application.
struct DockApplicationDropRequest {
    zavorovu::Uuid id;
    zavorovu::Uuid dock;

    friend bool operator==(const DockApplicationDropRequest&, const DockApplicationDropRequest&) = default;
};

// The AirDrop share in progress.
struct DockAirDropDelivery {
    zavorovu::Uuid id;

    friend bool operator==(const DockAirDropDelivery&, const DockAirDropDelivery&) = default;
};

// A running drop of files into a folder item, as the sweeps see it: whether its drop
// still holds, and how it is stopped (between two items, its prompt answered cancel).
struct DockFolderDropSessionEntry {
    zavorovu::Uuid id;
    zavorovu::Uuid dock;
    // Its transfer in the list.
    zavorovu::Uuid activity;
    std::function<bool()> stands;
    std::function<void()> stop;
};

// A notice about a failed drop, anchored on its Dock. `id` is the failed request's (or
// the one that blocks), else a new one.
struct DockApplicationDropFeedback {
    zavorovu::Uuid id;
    zavorovu::Uuid dock;
    // The item the drop landed on: withdrawals match it.
    std::optional<zavorovu::Uuid> item{};
    std::string message{};
    // Where the drop came from: the display it names places the notice.
    std::optional<WindowOpeningOrigin> origin{};

    friend bool operator==(const DockApplicationDropFeedback&, const DockApplicationDropFeedback&) = default;
};

}  // namespace veskadock
