#pragma once

#include <QObject>

#include "Platform/Cancellable.h"
#include "Platform/Permissions.h"
#include "Platform/Scheduler.h"

namespace veskadock {

// Whether this process is trusted for Accessibility, kept current while it observes: read
// at start and every 2 s. Published: `accessibilityChanged` is emitted before the value
// changes. Main thread only.
class PermissionService final : public QObject {
    Q_OBJECT

public:
    static constexpr double interval = 2;

    PermissionService(platform::Scheduler& scheduler, platform::Permissions& permissions, bool observe,
                      QObject* parent = nullptr);

    bool accessibility() const { return accessibility_; }
    bool isObserving() const { return timer_.isPending(); }
    // Reads the trust state now.
    void refresh();
    // Stops observing; later calls do nothing.
    void shutdown();

signals:
    void accessibilityChanged(bool value);

private:
    platform::Scheduler& scheduler_;
    platform::Permissions& permissions_;
    bool accessibility_ = false;
    bool closed_ = false;
    platform::ScopedCancellable timer_;
};

}  // namespace veskadock
