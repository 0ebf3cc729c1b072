#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QMetaObject>
#include <QObject>

#include "Platform/Cancellable.h"
#include "VeskaDock/store/DisplayInfo.h"
#include "ZavoRovu/model/AppConfig.h"
#include "ZavoRovu/rules/DockEdgeGuard.h"

namespace platform {
class Displays;
class Permissions;
class PreferenceDomain;
class SleepWake;
}  // namespace platform

namespace veskadock {

class DisplayService;
class DockStore;
class PermissionService;

// One installed tap on the pointer events of the whole desktop.
class SystemDockPointerTap {
public:
    virtual ~SystemDockPointerTap() = default;
    // Still installed and enabled; a tap the system switched off is enabled again by
    // the tap itself.
    virtual bool isEnabled() const = 0;
};

// Where pointer taps come from. A tap hands every pointer move and drag (window-server
// space) to its filter on the main thread and moves the event to the point the filter
// answers; none leaves it as it is.
class SystemDockPointerTaps {
public:
    using Filter = std::function<std::optional<zavorovu::Point>(zavorovu::Point)>;

    virtual ~SystemDockPointerTaps() = default;
    // None when the tap cannot be installed and enabled.
    virtual std::unique_ptr<SystemDockPointerTap> install(Filter filter) = 0;
};

// Keeps the system Dock on one display: while a lock display is chosen and the system
// Dock is left visible, a pointer tap holds the pointer 2 points off the system Dock's
// edge of every other display, so the system Dock never follows it there. Main thread.
class SystemDockLockService final : public QObject {
    Q_OBJECT

public:
    static constexpr double margin = 2;

    struct Environment {
        platform::Displays& displays;
        platform::Permissions& permissions;
        // The system Dock's domain and the taps; either none: there is no system Dock
        // (Linux), and the service never does anything.
        platform::PreferenceDomain* domain = nullptr;
        SystemDockPointerTaps* taps = nullptr;
    };

    explicit SystemDockLockService(Environment environment, QObject* parent = nullptr);
    ~SystemDockLockService() override;

    bool isActive() const { return isActive_; }
    const std::optional<std::string>& lastError() const { return lastError_; }
    const std::optional<std::string>& activeDisplayID() const { return activeDisplayID_; }

    // The display the lock wants: none while the system Dock is kept hidden.
    static std::optional<std::string> lockDisplay(const zavorovu::AppConfig& config);

    // Follows the lock display, the displays and the permission, and refreshes the
    // displays on wake. Replaces earlier subscriptions.
    void observe(DockStore& store, DisplayService& displays, PermissionService& permissions,
                 platform::SleepWake& sleepWake);
    // Drops what `observe` made; at quit, before `stop()`, so nothing installs a tap again.
    void clearSubscriptions();

    void update(const std::optional<std::string>& lockedDisplayID, const std::vector<DisplayInfo>& displays);
    void stop();

    // The system Dock's edge from its preferences (read, not synchronised).
    zavorovu::DockEdgeGuard::Side orientation() const;

signals:
    void isActiveChanged(const bool& value);
    void lastErrorChanged(const std::optional<std::string>& value);

private:
    // What the filter reads for every pointer event; updated in place when retargeted.
    struct Guard {
        std::vector<zavorovu::Rect> frames;
        zavorovu::Rect locked;
        zavorovu::DockEdgeGuard::Side side = zavorovu::DockEdgeGuard::Side::bottom;
    };

    void setActive(bool active);
    void setLastError(std::optional<std::string> error);

    Environment environment_;
    bool isActive_ = false;
    std::optional<std::string> lastError_;
    std::unique_ptr<SystemDockPointerTap> tap_;
    std::shared_ptr<Guard> guard_;
    std::optional<std::string> activeDisplayID_;
    std::optional<std::string> observedLock_;
    std::vector<QMetaObject::Connection> subscriptions_;
    platform::ScopedCancellable wake_;
};

}  // namespace veskadock
