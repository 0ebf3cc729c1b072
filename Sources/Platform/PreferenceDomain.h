#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "Platform/Cancellable.h"

namespace platform {

// A value kept in a preference domain that none of the plain kinds can hold (a date,
// data, an array, a dictionary); readers that expect a plain value treat it as foreign.
struct ForeignPreference {
    friend bool operator==(const ForeignPreference&, const ForeignPreference&) = default;
};

using PreferenceValue = std::variant<bool, std::int64_t, double, std::string, ForeignPreference>;

// The preferences of one application's domain, possibly another application's.
// Reads and writes go to this process's cache of the domain; `synchronize` writes the
// cache's changes to the stored layer and then reloads the cache from it, which is
// the only moment changes made by others become visible. A synchronize may fail, and
// a stored layer may drop a write while the synchronize reports success, so a writer
// that must know reads its values back after a synchronize. Main thread only.
class PreferenceDomain {
public:
    virtual ~PreferenceDomain() = default;

    virtual const std::string& name() const = 0;
    // From the cache; nothing when the key is not set.
    virtual std::optional<PreferenceValue> value(const std::string& key) = 0;
    // Into the cache; nothing removes the key.
    virtual void setValue(const std::string& key, std::optional<PreferenceValue> value) = 0;
    // False when the stored layer could not be read or written.
    virtual bool synchronize() = 0;
};

// Opens domains by name; one object per domain name for the process's life.
class PreferenceDomains {
public:
    virtual ~PreferenceDomains() = default;
    virtual PreferenceDomain& domain(const std::string& name) = 0;
};

// One run of the system Dock process: a different identity means it was restarted.
struct SystemDockIdentity {
    std::int32_t pid = 0;
    double launched = 0;  // seconds since 1970

    friend bool operator==(const SystemDockIdentity&, const SystemDockIdentity&) = default;
};

struct SystemDockRestartResult {
    enum class Kind { finished, failed, timedOut, cancelled };
    Kind kind = Kind::finished;
    std::int32_t status = 0;  // finished: the exit status of the restart
    std::string reason;       // failed: why it could not start

    friend bool operator==(const SystemDockRestartResult&, const SystemDockRestartResult&) = default;
};

// The running system Dock and its restart. A restart ends only the process of the
// given identity (by its pid, never by a process name); the system starts a new one.
// Main thread only; `done` runs on the main thread exactly once, unless the returned
// handle is cancelled first, which stops waiting and never calls it.
class SystemDockProcess {
public:
    virtual ~SystemDockProcess() = default;

    virtual std::optional<SystemDockIdentity> identity() = 0;
    virtual Cancellable restart(SystemDockIdentity identity, double timeout,
                                std::function<void(SystemDockRestartResult)> done) = 0;
};

}  // namespace platform
