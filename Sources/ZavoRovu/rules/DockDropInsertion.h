#pragma once

#include <optional>
#include <vector>

#include "ZavoRovu/foundation/Uuid.h"
#include "ZavoRovu/model/ItemKind.h"

namespace zavorovu {

// Where dropped items go among a Dock's shown entries.
struct DockDropInsertion {
    int index = 0;               // among the shown entries
    std::optional<Uuid> before;  // the entry the items go before; none at the end

    // What an entry tells about the slots around it.
    struct Entry {
        ItemKind kind = ItemKind::unknown;
        bool dynamic = false;  // made at run time, not configured

        friend bool operator==(const Entry&, const Entry&) = default;
    };
    struct Range {
        int lower = 0;  // both inclusive
        int upper = 0;

        friend bool operator==(const Range&, const Range&) = default;
    };

    // Applications go among the applications, after a leading file manager and before
    // the first run-time entry or divider; other files go among the files, after the
    // last divider or run-time entry before them, and never past the Trash. None when
    // no slot is left.
    static std::optional<Range> allowedSlots(const std::vector<Entry>& entries, bool applications);

    friend bool operator==(const DockDropInsertion&, const DockDropInsertion&) = default;
};

}  // namespace zavorovu
