#pragma once

#include <atomic>
#include <functional>

#include "Platform/DesktopOverview.h"
#include "Platform/Subscribers.h"

namespace platform::sim {

// The overview of the simulated desktop: the test opens and closes it, and can make it unreadable.
class SimDesktopOverview final : public DesktopOverview {
public:
    std::optional<bool> isShowing() override;
    Cancellable observe(std::function<void(bool)> changed) override;

    // Opens or closes it, telling every observer.
    void setShowing(bool showing);
    // Reads answer nothing while unset.
    void setReadable(bool readable) { readable_ = readable; }
    std::size_t observerCount() const { return observers_.count(); }

private:
    std::atomic<bool> showing_ = false;
    std::atomic<bool> readable_ = true;
    Subscribers<std::function<void(bool)>> observers_;
};

}  // namespace platform::sim
