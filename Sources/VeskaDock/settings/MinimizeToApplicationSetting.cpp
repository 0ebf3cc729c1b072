/*
 * Mirrors one stored boolean in memory and announces changes of it, or of the applying state,
 * through one signal. A write shows at once, reaches the preference domain, and then blocks
 * further writes until a scheduled step ends the hold and reads the stored value back.
 */
#include "VeskaDock/settings/MinimizeToApplicationSetting.h"

#include "Platform/PreferenceDomain.h"
#include "Platform/Scheduler.h"

namespace veskadock {

MinimizeToApplicationSetting::MinimizeToApplicationSetting(platform::PreferenceDomain& domain,
                                                           platform::Scheduler& scheduler, bool backgroundTest)
    : domain_(domain), scheduler_(scheduler), backgroundTest_(backgroundTest) {
    refresh();
}

MinimizeToApplicationSetting::~MinimizeToApplicationSetting() = default;

bool MinimizeToApplicationSetting::systemValue() {
    domain_.synchronize();
    const std::optional<platform::PreferenceValue> value = domain_.value(key);
    const bool* on = value ? std::get_if<bool>(&*value) : nullptr;
    return on && *on;
}

void MinimizeToApplicationSetting::refresh() {
    const bool now = systemValue();
    if (now == enabled_) return;
    enabled_ = now;
    emit changed();
}

void MinimizeToApplicationSetting::set(bool on) {
    // A call during the hold is dropped, not queued.
    if (backgroundTest_ || applying_ || on == enabled_) return;
    applying_ = true;
    enabled_ = on;
    emit changed();
    domain_.setValue(key, platform::PreferenceValue(on));
    domain_.synchronize();
    settle_ = scheduler_.after(applyingTime, "settings.minimize-applied", [this] {
        // Cleared and announced before the refresh, which stays silent when the stored value
        // matches and would leave listeners showing the hold.
        applying_ = false;
        emit changed();
        // What the file really holds, should the write not have stuck.
        refresh();
    });
}

}  // namespace veskadock
