#pragma once

#include <optional>

#include <QPointer>

#include "VeskaDock/docks/PanelState.h"

namespace platform {
class Scheduler;
}

namespace veskadock {

// The hold an open popover keeps on its Dock: a popover token of the Dock's panel state,
// which keeps the Dock revealed and expanded while it is out. The popover exists only while
// the panel grants it, and every token goes back exactly once: through `end()`, or on the
// next turn after the lease is freed still holding one. Main thread.
class DockPopoverLease final {
public:
    explicit DockPopoverLease(platform::Scheduler& scheduler) : scheduler_(scheduler) {}
    ~DockPopoverLease();
    DockPopoverLease(const DockPopoverLease&) = delete;
    DockPopoverLease& operator=(const DockPopoverLease&) = delete;

    // Whether the popover may be open now (`active`) on that panel; false: it must close at
    // once. Asks for a token the first time, checks it every time after.
    bool update(bool active, PanelState& owner, const zavorovu::DockConfig& config);
    // Hands the token back, if any, and empties the lease.
    void end();

    bool holds() const { return token_.has_value(); }

    // Whether a popover on that panel may stay open: the Dock is presented, shown,
    // revealed, not edited and not being moved.
    static bool presentable(const PanelState& owner);

private:
    platform::Scheduler& scheduler_;
    QPointer<PanelState> owner_;
    std::optional<PanelState::Token> token_;
    // The panel's popover generation when the token was issued: a new one means every
    // popover token was cancelled.
    PanelState::Token generation_ = 0;
    std::optional<zavorovu::DockConfig> config_;
};

}  // namespace veskadock
