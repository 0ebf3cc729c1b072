#pragma once

#include <QObject>

#include "Platform/Cancellable.h"

namespace platform {
class PreferenceDomain;
class Scheduler;
}  // namespace platform

namespace veskadock {

// Whether minimized windows go into their application's icon: one shared value over the
// preference file, read by the settings row and by the runtime's minimized windows.
// There is no system Dock to restart here, so a write just holds the row for a moment.
// Main thread.
class MinimizeToApplicationSetting final : public QObject {
    Q_OBJECT

public:
    static constexpr const char* key = "minimize-to-application";
    static constexpr double applyingTime = 0.6;

    MinimizeToApplicationSetting(platform::PreferenceDomain& domain, platform::Scheduler& scheduler,
                                 bool backgroundTest = false);
    ~MinimizeToApplicationSetting() override;

    bool enabled() const { return enabled_; }
    bool applying() const { return applying_; }
    // The stored value after a synchronize; absent or not a boolean: false.
    bool systemValue();
    // Reads the stored value again; announces only a change.
    void refresh();
    // Writes `on`; dropped while a write is applying or when nothing would change.
    void set(bool on);

signals:
    void changed();

private:
    platform::PreferenceDomain& domain_;
    platform::Scheduler& scheduler_;
    bool backgroundTest_;
    bool enabled_ = false;
    bool applying_ = false;
    platform::ScopedCancellable settle_;
};

}  // namespace veskadock
