/*
 * Caches whether accessibility is granted and signals when the answer changes. Application
 * activation, workspace activation and a repeating timer all lead to refresh(), which reads the
 * permission again; shutdown() cuts all three.
 */
#include "VeskaDock/docks/PermissionService.h"

#include <QGuiApplication>
#include <QPointer>

#include "Platform/Permissions.h"
#include "Platform/Scheduler.h"
#include "Platform/Workspace.h"
#include "ZavoRovu/localization/Localization.h"

namespace veskadock {

PermissionService::PermissionService(Environment environment, bool interactive, bool observe, Reader read,
                                     QObject* parent)
    : QObject(parent), environment_(std::move(environment)), interactive_(interactive), read_(std::move(read)) {
    // The default reader captures the address of the Permissions object itself, so that object
    // must outlive the service.
    if (!read_)
        read_ = [permissions = &environment_.permissions] {
            return permissions->isGranted(platform::Permission::accessibility);
        };
    checkedAt_ = environment_.scheduler.uptime();
    // Nothing can be connected to the signals yet, so a permission already granted at this point
    // is learned from accessibility(), not from a signal.
    refresh();
    if (!observe) return;
    // The guarded pointer turns null when the service is destroyed, so a late workspace or timer
    // callback does nothing.
    const QPointer<PermissionService> self(this);
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        applicationActivation_ =
            connect(application, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
                if (state == Qt::ApplicationActive) refresh();
            });
    if (environment_.workspace)
        workspaceActivation_ = environment_.workspace->subscribe(platform::WorkspaceEvent::didActivateApplication,
                                                                 [self](const platform::RunningApplicationPtr&) {
                                                                     if (self) self->refresh();
                                                                 });
    timer_ = environment_.scheduler.every(interval, "permissions.poll", [self] {
        if (self) self->refresh();
    });
}

PermissionService::PermissionService(platform::Scheduler& scheduler, platform::Permissions& permissions, bool observe,
                                     QObject* parent)
    : PermissionService(Environment{scheduler, permissions, nullptr, {}}, false, observe, {}, parent) {}

PermissionService::~PermissionService() { shutdown(); }

void PermissionService::refresh() {
    const bool granted = read_();
    if (granted != accessibility_) {
        // A directly connected slot must not call refresh(): accessibility_ still holds the old
        // value here, so the nested read would differ again and emit again.
        emit objectWillChange();
        emit accessibilityChanged(granted);
        accessibility_ = granted;
    }
    checkedAt_ = environment_.scheduler.uptime();
}

void PermissionService::enableAccessibility() {
    if (!interactive_) return;
    environment_.permissions.request(platform::Permission::accessibility);
    openSettings(accessibilityAnchor);
    // Picks up an answer that is already in force; a later grant is noticed by the observers, if
    // observing is on.
    refresh();
}

void PermissionService::openSettings(const std::string& anchor) {
    if (!interactive_) return;
    if (environment_.log)
        environment_.log("permissions: this desktop has no privacy settings to open" +
                         (anchor.empty() ? std::string() : " (asked for \"" + anchor + "\")"));
}

void PermissionService::shutdown() {
    timer_.cancel();
    workspaceActivation_.cancel();
    // Disconnecting a connection that was never made or is already cut only returns false, so this
    // holds with observing off and when the destructor follows an explicit shutdown().
    disconnect(applicationActivation_);
}

std::string PermissionNames::windowControl() { return zavorovu::L("辅助功能"); }

}  // namespace veskadock
