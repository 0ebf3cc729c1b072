#pragma once

#include <compare>
#include <optional>

#include "ZavoRovu/foundation/Uuid.h"
#include "ZavoRovu/model/AppConfig.h"

namespace veskadock {

// Downloads of custom icons chosen by address.
class CustomIconImportService {
public:
    // Where a downloaded icon goes: one item of one Dock, or the icon library (no item).
    struct Destination {
        std::optional<zavorovu::Uuid> dock;
        std::optional<zavorovu::Uuid> item;

        static Destination library() { return {}; }
        friend bool operator==(const Destination&, const Destination&) = default;
        friend auto operator<=>(const Destination&, const Destination&) = default;
    };

    virtual ~CustomIconImportService() = default;

    // Cancels the imports whose Dock or item is gone or no longer what they expected.
    virtual void reconcile(const zavorovu::AppConfig& config) = 0;
};

}  // namespace veskadock
