#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "VeskaDock/docks/TerminationRestores.h"
#include "ZavoRovu/rules/DockWorkArea.h"

namespace veskadock {

// Keeps other applications' windows out of the reserved work areas (window-server space)
// and gives their frames back; the reservation folder builds it, the Docks drive it.
class ReservationEngine : public ReservationTermination {
public:
    using Ids = std::optional<std::set<std::string>>;

    // After a layout: a request equal to the last one is ignored.
    virtual void updateForLayout(const std::vector<zavorovu::ScreenWorkArea>& areas, bool accessible) = 0;
    // One pass over these windows (none: all of them) against `areas`.
    virtual void update(const std::vector<zavorovu::ScreenWorkArea>& areas, const Ids& ids) = 0;
    virtual void suspend() = 0;
    virtual void retryRefusedWindows() = 0;
    virtual void shutdown() = 0;

    // Windows changed: the owner answers with `update` and the current areas.
    std::function<void(const Ids& ids)> onChange;
};

}  // namespace veskadock
