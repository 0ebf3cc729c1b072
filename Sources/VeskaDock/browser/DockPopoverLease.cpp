/*
 * Borrows a popover token from a Dock's panel state and returns it when the popover closes,
 * changes panel or is destroyed. The caller runs update repeatedly: it takes a token the first
 * time and afterwards checks that the token still counts. The token, its owner and the last
 * configuration are kept together, because handing it back needs all three.
 */
#include "VeskaDock/browser/DockPopoverLease.h"

#include "Platform/Scheduler.h"

namespace veskadock {

DockPopoverLease::~DockPopoverLease() {
    // The posted task carries copies, since the lease is gone when it runs; the QPointer is null
    // by then if the panel went too.
    if (!token_ || !config_) return;
    // The panel is touched on the main thread's next turn only, however the lease went.
    scheduler_.post("popover-lease.release", [owner = owner_, token = *token_, config = *config_] {
        if (owner) owner->endPopover(token, config);
    });
}

bool DockPopoverLease::presentable(const PanelState& owner) {
    return owner.presentationAllowed && owner.panelVisible() && owner.revealed() && !owner.editing() &&
           !owner.isMoving && !owner.repositioning;
}

bool DockPopoverLease::update(bool active, PanelState& owner, const zavorovu::DockConfig& config) {
    // A token belongs to the panel that issued it, so it goes back there, with the configuration
    // it was held under, before config_ is overwritten.
    if (token_ && owner_.data() != &owner) end();
    config_ = config;
    if (!active) {
        end();
        return true;
    }
    // A token issued at generation 3 no longer counts once the panel is at 4. The lease keeps it
    // until end is called.
    if (token_) return owner_ && owner.popoverGeneration() == generation_ && owner.popoverCount() > 0;
    const auto token = owner.beginPopover(config);
    if (!token) return false;
    owner_ = &owner;
    token_ = token;
    generation_ = owner.popoverGeneration();
    return true;
}

void DockPopoverLease::end() {
    // Emptied before the panel is called, so a call back into this lease finds no token to return
    // twice. Calling it on an empty lease does nothing.
    const auto token = std::exchange(token_, std::nullopt);
    const auto config = std::exchange(config_, std::nullopt);
    const QPointer<PanelState> owner = std::exchange(owner_, nullptr);
    if (token && config && owner) owner->endPopover(*token, *config);
}

}  // namespace veskadock
