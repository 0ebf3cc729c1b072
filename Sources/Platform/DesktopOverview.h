#pragma once

#include <functional>
#include <optional>

#include "Platform/Cancellable.h"

namespace platform {

// The desktop's overview mode, where the window manager has one: on the X desktop the
// show-desktop mode, which the window manager announces on the root window.
class DesktopOverview {
public:
    virtual ~DesktopOverview() = default;

    // Whether the overview shows; none when it cannot be read. Any thread.
    virtual std::optional<bool> isShowing() = 0;
    // Calls `changed` on the main thread each time the overview opens (true) or closes
    // (false), until the handle is cancelled. Main thread.
    virtual Cancellable observe(std::function<void(bool showing)> changed) = 0;
};

}  // namespace platform
