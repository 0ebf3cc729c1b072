/*
 * Remembers the target and when it was first given, and counts its dwell down from there. Any
 * change of edge, screen or fullscreen state makes a new target and starts the wait again.
 */
#include "ZavoRovu/rules/DockEdgeDwell.h"

namespace zavorovu {

std::optional<double> DockEdgeDwell::remaining(double now, const std::optional<Target>& newTarget) {
    if (!newTarget) {
        if (target) {
            target.reset();
            started = now;
        }
        return std::nullopt;
    }
    const double whole = newTarget->fullscreen ? fullscreenDwell : dwell;
    if (target == newTarget) {
        const double left = whole - (now - started);
        return left > 0 ? left : 0;  // also when the times make no number
    }
    target = newTarget;
    started = now;
    return whole;
}

}  // namespace zavorovu
