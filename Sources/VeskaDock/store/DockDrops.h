#pragma once

#include <optional>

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

// A running drop of files into a folder item.
struct DockFolderDropSession {
    zavorovu::Uuid id;
    zavorovu::Uuid dock;

    friend bool operator==(const DockFolderDropSession&, const DockFolderDropSession&) = default;
};

// A notice about a failed drop, anchored on its Dock.
struct DockApplicationDropFeedback {
    zavorovu::Uuid id;
    zavorovu::Uuid dock;
    // The item the drop landed on.
    std::optional<zavorovu::Uuid> item{};

    friend bool operator==(const DockApplicationDropFeedback&, const DockApplicationDropFeedback&) = default;
};

}  // namespace veskadock
