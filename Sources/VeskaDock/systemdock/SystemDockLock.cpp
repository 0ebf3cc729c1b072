/*
 * Holds the pointer off the system Dock's edge on the displays other than the chosen one. observe
 * turns changes of the configuration, the display list and the permission into calls of update,
 * which either stops the lock or fills a Guard with display frames and makes sure a tap is
 * running. The tap's filter shares that Guard with the service and reads it for each pointer
 * event. The outcome is published through setActive and setLastError.
 */
#include "VeskaDock/systemdock/SystemDockLock.h"

#include <algorithm>

#include <QPointer>

#include "Platform/Displays.h"
#include "Platform/Permissions.h"
#include "Platform/PreferenceDomain.h"
#include "Platform/SleepWake.h"
#include "VeskaDock/docks/DisplayService.h"
#include "VeskaDock/docks/PermissionService.h"
#include "VeskaDock/store/DockStore.h"
#include "ZavoRovu/localization/Localization.h"
#include "ZavoRovu/model/AppPreferences.h"

namespace veskadock {

using zavorovu::DockEdgeGuard;
using zavorovu::L;

SystemDockLockService::SystemDockLockService(Environment environment, QObject* parent)
    : QObject(parent), environment_(environment) {}

// Subscriptions go first so that no signal can reach update during teardown. The tap is dropped
// directly, not through stop, so a dying object emits nothing.
SystemDockLockService::~SystemDockLockService() {
    clearSubscriptions();
    tap_.reset();
}

// Keeping the system Dock hidden wins over a chosen lock display, even if one is still stored.
std::optional<std::string> SystemDockLockService::lockDisplay(const zavorovu::AppConfig& config) {
    if (zavorovu::AppPreferences::deepHideNativeDock(config.preferences)) return std::nullopt;
    return zavorovu::AppPreferences::macOSDockLockDisplay(config.preferences);
}

void SystemDockLockService::observe(DockStore& store, DisplayService& displays, PermissionService& permissions,
                                    platform::SleepWake& sleepWake) {
    clearSubscriptions();
    observedLock_ = lockDisplay(store.config());
    // The store, the permission service or a wake can call back after the display service is gone;
    // the guarded pointer then turns the callback into a no-op.
    const QPointer<DisplayService> service(&displays);
    // The display service announces a new list before it holds it: the signal's value
    // is the one to use.
    subscriptions_.push_back(
        connect(&store, &DockStore::configChanged, this, [this, service](const zavorovu::AppConfig& config) {
            auto next = lockDisplay(config);
            // Most settings have no bearing on the lock, so an unchanged lock display leaves the
            // tap alone.
            if (next == observedLock_) return;
            observedLock_ = std::move(next);
            if (service) update(observedLock_, service->displays());
        }));
    subscriptions_.push_back(connect(&displays, &DisplayService::displaysChanged, this,
                                     [this](const std::vector<DisplayInfo>& list) { update(observedLock_, list); }));
    subscriptions_.push_back(connect(&permissions, &PermissionService::accessibilityChanged, this, [this, service] {
        if (service) update(observedLock_, service->displays());
    }));
    wake_ = sleepWake.observe(platform::SleepWakeEvent::didWake, [service] {
        if (service) service->refresh();
    });
    update(observedLock_, displays.displays());
}

void SystemDockLockService::clearSubscriptions() {
    for (const auto& connection : subscriptions_) disconnect(connection);
    subscriptions_.clear();
    wake_.cancel();
}

// Falls back to the bottom when there is no domain, no value, a value that is not a string, or any
// text other than "left" and "right".
DockEdgeGuard::Side SystemDockLockService::orientation() const {
    if (!environment_.domain) return DockEdgeGuard::Side::bottom;
    const auto value = environment_.domain->value("orientation");
    const auto* text = value ? std::get_if<std::string>(&*value) : nullptr;
    if (text && (*text == "left" || *text == "right")) return *DockEdgeGuard::side(*text);
    return DockEdgeGuard::Side::bottom;
}

void SystemDockLockService::update(const std::optional<std::string>& lockedDisplayID,
                                   const std::vector<DisplayInfo>& displays) {
    // Without a system Dock there is nothing to lock and nothing to tell.
    if (!environment_.domain || !environment_.taps) return stop();
    const auto flip = environment_.displays.coordinateFlip();
    const auto screens = environment_.displays.screens();
    // Yields a zero rectangle when no screen has the display's number or there is no coordinate
    // flip; the caller treats that as an empty frame.
    const auto bounds = [&](const DisplayInfo& display) -> zavorovu::Rect {
        for (const platform::Screen& screen : screens)
            if (screen.number == display.number && flip) return flip->windowServerRect(screen.frame);
        return {};
    };
    // Written as a negated comparison so that a NaN size also counts as empty.
    const auto empty = [](const zavorovu::Rect& r) { return !(r.w > 0) || !(r.h > 0); };
    std::vector<zavorovu::Rect> frames;
    std::optional<zavorovu::Rect> locked;
    for (const DisplayInfo& display : displays) {
        if (!environment_.displays.isOnline(display.number)) continue;
        const zavorovu::Rect frame = bounds(display);
        if (!empty(frame)) frames.push_back(frame);
        if (lockedDisplayID && display.id == *lockedDisplayID && !locked) locked = frame;
    }
    // Needs a usable lock frame and at least one different frame. With a single display, or
    // mirrored ones sharing one frame, there is no other edge to guard.
    if (!locked || empty(*locked) ||
        std::ranges::none_of(frames, [&](const zavorovu::Rect& frame) { return !(frame == *locked); }))
        return stop();
    if (!environment_.permissions.isGranted(platform::Permission::accessibility) &&
        !environment_.permissions.isGranted(platform::Permission::postEvents)) {
        // stop clears the last error, so the message has to be set after it.
        stop();
        setLastError(L("需要辅助功能或事件发送权限才能锁定系统 Dock。"));
        return;
    }
    const DockEdgeGuard::Side side = orientation();
    // A working tap is retargeted by overwriting the Guard its filter already holds, which avoids
    // installing it again.
    if (tap_ && tap_->isEnabled() && guard_) {
        *guard_ = Guard{std::move(frames), *locked, side};
    } else {
        tap_.reset();
        guard_ = std::make_shared<Guard>(Guard{std::move(frames), *locked, side});
        // The filter captures the shared Guard and not the service, so the frames live as long as
        // the filter does.
        tap_ = environment_.taps->install([guard = guard_](zavorovu::Point point) {
            return DockEdgeGuard::clamp(point, guard->frames, guard->locked, guard->side, margin);
        });
        if (!tap_) guard_.reset();
    }
    if (tap_) {
        activeDisplayID_ = lockedDisplayID;
        setLastError(std::nullopt);
    } else {
        activeDisplayID_.reset();
        setLastError(L("无法安装系统 Dock 锁定所需的鼠标事件监听。"));
    }
    // Comes last, so a listener already finds the new display ID and error in place.
    setActive(activeDisplayID_.has_value());
}

void SystemDockLockService::stop() {
    tap_.reset();
    guard_.reset();
    activeDisplayID_.reset();
    setActive(false);
    setLastError(std::nullopt);
}

void SystemDockLockService::setActive(bool active) {
    if (active == isActive_) return;
    isActive_ = active;
    emit isActiveChanged(isActive_);
}

void SystemDockLockService::setLastError(std::optional<std::string> error) {
    if (error == lastError_) return;
    // Stored before the signal, so a listener that calls lastError gets the new value.
    lastError_ = std::move(error);
    emit lastErrorChanged(lastError_);
}

}  // namespace veskadock
