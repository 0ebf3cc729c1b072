#pragma once

#include <optional>
#include <string>

#include "ZavoRovu/foundation/Uuid.h"

namespace veskadock {

// The Dock a notice belongs to, and the display it was asked from there: a failure of
// something asked of a Dock is told beside it.
struct NoticePlace {
    zavorovu::Uuid dock;
    std::optional<std::string> display;

    friend bool operator==(const NoticePlace&, const NoticePlace&) = default;
};

}  // namespace veskadock
