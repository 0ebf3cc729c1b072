#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QMetaObject>
#include <QObject>

#include "Platform/Cancellable.h"

namespace platform {
class Permissions;
class Scheduler;
class Workspace;
}  // namespace platform

namespace veskadock {

// Whether the process may read and act on other applications' windows, kept current
// while the user grants or revokes it: read at construction, every 2 s, and whenever
// this or another application becomes active. Interactive services (outside background
// tests) may ask the user. Main thread only.
//
// `accessibility` is published: a read that differs emits `objectWillChange()` and
// `accessibilityChanged(newValue)` before the member holds it; an equal read announces
// nothing but still moves `checkedAt`.
class PermissionService final : public QObject {
    Q_OBJECT

public:
    using Reader = std::function<bool()>;
    using Log = std::function<void(const std::string& line)>;

    static constexpr double interval = 2;
    static constexpr const char* accessibilityAnchor = "Privacy_Accessibility";

    struct Environment {
        platform::Scheduler& scheduler;
        platform::Permissions& permissions;
        // Told when another application becomes active; none: not followed.
        platform::Workspace* workspace;
        Log log;
    };

    // `read` replaces the platform's trust check when given.
    PermissionService(Environment environment, bool interactive, bool observe, Reader read = {},
                      QObject* parent = nullptr);
    // A service that never asks the user and polls only, with no log.
    PermissionService(platform::Scheduler& scheduler, platform::Permissions& permissions, bool observe,
                      QObject* parent = nullptr);
    ~PermissionService() override;

    bool accessibility() const { return accessibility_; }
    // Uptime of the last read.
    double checkedAt() const { return checkedAt_; }
    bool interactive() const { return interactive_; }
    bool isObserving() const { return timer_.isPending(); }

    void refresh();
    // Shows the platform's prompt, then its privacy settings; nothing unless interactive.
    void enableAccessibility();
    // Opens the privacy settings at `anchor` (empty: the page itself) where the platform
    // has them; nothing unless interactive. This desktop has none: the log says so.
    void openSettings(const std::string& anchor);
    // Stops observing; the value stays until someone calls `refresh()`.
    void shutdown();

signals:
    void objectWillChange();
    void accessibilityChanged(const bool& value);

private:
    Environment environment_;
    bool interactive_;
    Reader read_;
    bool accessibility_ = false;
    double checkedAt_ = 0;
    platform::ScopedCancellable timer_;
    platform::ScopedCancellable workspaceActivation_;
    QMetaObject::Connection applicationActivation_;
};

// The name this desktop gives the permission, for texts that ask for it.
namespace PermissionNames {
std::string windowControl();
}

}  // namespace veskadock
