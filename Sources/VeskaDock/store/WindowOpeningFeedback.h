#pragma once

#include <optional>
#include <string>

#include "VeskaDock/store/WindowOpeningOrigin.h"
#include "ZavoRovu/foundation/Uuid.h"

namespace veskadock {

// One message for the bubble beside a Dock, such as why a new window could not be opened;
// `id` tells one showing from the next.
struct WindowOpeningFeedback {
    zavorovu::Uuid id;
    std::optional<zavorovu::Uuid> dock;
    std::string message;
    std::optional<std::string> requestKey;
    std::optional<WindowOpeningOrigin> origin;

    friend bool operator==(const WindowOpeningFeedback&, const WindowOpeningFeedback&) = default;
};

}  // namespace veskadock
