#include "VeskaDock/docks/PermissionService.h"

namespace veskadock {

PermissionService::PermissionService(platform::Scheduler& scheduler, platform::Permissions& permissions, bool observe,
                                     QObject* parent)
    : QObject(parent), scheduler_(scheduler), permissions_(permissions) {
    accessibility_ = permissions_.isGranted(platform::Permission::accessibility);
    if (observe) timer_ = scheduler_.every(interval, "permissions.accessibility", [this] { refresh(); });
}

void PermissionService::refresh() {
    if (closed_) return;
    const bool granted = permissions_.isGranted(platform::Permission::accessibility);
    if (granted == accessibility_) return;
    emit accessibilityChanged(granted);
    accessibility_ = granted;
}

void PermissionService::shutdown() {
    if (closed_) return;
    closed_ = true;
    timer_.cancel();
}

}  // namespace veskadock
