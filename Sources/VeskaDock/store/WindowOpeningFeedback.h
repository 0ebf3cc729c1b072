#pragma once

#include <optional>
#include <string>

#include "ZavoRovu/foundation/Uuid.h"
#include "ZavoRovu/rules/Rect.h"

namespace veskadock {

// A new-window request that failed, to be shown as a bubble on its Dock.
struct WindowOpeningFeedback {
    zavorovu::Uuid id;
    std::optional<zavorovu::Uuid> dock;
    std::string message;
    std::optional<std::string> requestKey;
    std::optional<zavorovu::Point> origin;

    friend bool operator==(const WindowOpeningFeedback&, const WindowOpeningFeedback&) = default;
};

}  // namespace veskadock
