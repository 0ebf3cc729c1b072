#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Platform/PreferenceDomain.h"

namespace veskadock {

// One value of a system-Dock preference; `absent` is a key that is not set.
struct DockPreference {
    struct Absent {
        friend bool operator==(const Absent&, const Absent&) = default;
    };
    std::variant<bool, std::int64_t, double, std::string, Absent> value = Absent{};

    static DockPreference absent() { return {}; }
    static DockPreference boolean(bool v) { return {v}; }
    static DockPreference integer(std::int64_t v) { return {v}; }
    static DockPreference real(double v) { return {v}; }
    static DockPreference string(std::string v) { return {std::move(v)}; }

    // From a domain's value; throws ConfigError for a foreign kind or a real that is
    // no finite number.
    static DockPreference from(const std::optional<platform::PreferenceValue>& stored);
    // For a domain; nothing for `absent`.
    std::optional<platform::PreferenceValue> stored() const;

    bool isAbsent() const { return std::holds_alternative<Absent>(value); }
    // Numbers compare as numbers (a boolean counting 1 or 0); texts only with texts.
    bool matches(const DockPreference& other) const;

    friend bool operator==(const DockPreference&, const DockPreference&) = default;
};

// The system-Dock preferences this application overrides, and "orientation".
struct SystemDockPreferences {
    std::map<std::string, DockPreference> values;

    static const std::vector<std::string>& keys();  // autohide, autohide-delay, autohide-time-modifier
    static const SystemDockPreferences& suppressed();

    // The three keys and nothing but them and "orientation".
    bool isComplete() const;
    // Called on observed values with the values meant to be there; "orientation" is
    // compared only when expected.
    bool matches(const SystemDockPreferences& expected) const;
    // On saved user values: the keys changed by somebody after `override` was written
    // keep the observed value.
    SystemDockPreferences incorporatingExternalChanges(const SystemDockPreferences& observed,
                                                       const SystemDockPreferences& override) const;

    friend bool operator==(const SystemDockPreferences&, const SystemDockPreferences&) = default;
};

// The recovery record: the user's values and the override written over them, so a
// restore after a crash merges against what really was written (our own "left" or
// delay is never taken for the user's choice).
struct SystemDockRecoveryRecord {
    SystemDockPreferences original;
    std::optional<SystemDockPreferences> override;  // absent in records of older versions

    std::string encoded() const;                                   // XML property list; throws ConfigError
    static SystemDockRecoveryRecord read(std::string_view bytes);  // throws ConfigError

    friend bool operator==(const SystemDockRecoveryRecord&, const SystemDockRecoveryRecord&) = default;
};

// Reads and writes the system Dock's domain and restarts its process.
class SystemDockBackend {
public:
    SystemDockBackend(platform::PreferenceDomain& domain, platform::SystemDockProcess& process, bool restartRequired)
        : domain_(domain), process_(process), restartRequired_(restartRequired) {}

    bool restartRequired() const { return restartRequired_; }
    // The three keys and "orientation", after a synchronize; throws ConfigError.
    SystemDockPreferences preferences();
    // Sets the values (`absent` removes a key) and synchronizes; throws ConfigError.
    void write(const SystemDockPreferences& preferences);
    std::optional<platform::SystemDockIdentity> identity() { return process_.identity(); }
    // Ends the Dock of the identity seen now (2 s at most); finishes at once when no
    // restart is needed. Without a running Dock there is nothing to end: `failed`.
    platform::Cancellable restart(std::function<void(platform::SystemDockRestartResult)> done);

private:
    platform::PreferenceDomain& domain_;
    platform::SystemDockProcess& process_;
    bool restartRequired_;
};

// What the user is told of a restart's result; empty for success.
std::string message(const platform::SystemDockRestartResult& result);

}  // namespace veskadock
