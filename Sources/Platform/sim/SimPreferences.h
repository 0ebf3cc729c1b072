#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "Platform/PreferenceDomain.h"
#include "Platform/sim/CallLog.h"

namespace platform::sim {

// Preference domains of a simulated machine: a stored layer per domain that other
// processes change at once, and this process's cache that sees those changes only at
// its next synchronize. A test makes synchronizes fail or the stored layer drop writes.
class SimPreferenceDomains final : public PreferenceDomains {
public:
    explicit SimPreferenceDomains(CallLog& log);
    ~SimPreferenceDomains() override;

    PreferenceDomain& domain(const std::string& name) override;

    // The stored layer, as another process sees it.
    std::optional<PreferenceValue> stored(const std::string& domain, const std::string& key) const;
    // Another process changes the stored layer; nothing removes the key.
    void setStored(const std::string& domain, const std::string& key, std::optional<PreferenceValue> value);
    // The next `count` synchronizes of the domain fail, changing nothing.
    void failSynchronizes(const std::string& domain, int count);
    // While set, synchronizes of the domain that carry changes fail, changing nothing;
    // those that only read still succeed.
    void failWrites(const std::string& domain, bool fail);
    // While set, synchronizes of the domain report success and keep nothing written.
    void dropWrites(const std::string& domain, bool drop);
    // How many times a synchronize wrote to the stored layer.
    int writeCount(const std::string& domain) const;

private:
    class Domain;
    struct Stored {
        std::map<std::string, PreferenceValue> values;
        int failing = 0;
        bool failingWrites = false;
        bool dropping = false;
        int writes = 0;
    };

    CallLog& log_;
    std::map<std::string, Stored> stored_;
    std::map<std::string, std::unique_ptr<Domain>> domains_;
};

// The system Dock of a simulated machine. A restart is held until the test resolves
// it; a finished restart gives the Dock a new identity unless told otherwise.
class SimSystemDockProcess final : public SystemDockProcess {
public:
    SimSystemDockProcess(CallLog& log, std::optional<SystemDockIdentity> running);

    std::optional<SystemDockIdentity> identity() override;
    Cancellable restart(SystemDockIdentity identity, double timeout,
                        std::function<void(SystemDockRestartResult)> done) override;

    void setRunning(std::optional<SystemDockIdentity> running) { running_ = running; }
    // Restarts asked for and not yet resolved or cancelled.
    std::size_t pendingRestarts() const;
    // The pids restarts were asked to end, in order.
    const std::vector<std::int32_t>& signalledPids() const { return signalled_; }
    double lastTimeout() const { return lastTimeout_; }

    // Resolves the oldest pending restart. `finished` with status 0 gives the Dock
    // `next` as its identity (a new pid and launch time when not given).
    void resolve(SystemDockRestartResult result, std::optional<SystemDockIdentity> next = std::nullopt);

private:
    struct Pending;

    CallLog& log_;
    std::optional<SystemDockIdentity> running_;
    std::deque<std::shared_ptr<Pending>> pending_;
    std::vector<std::int32_t> signalled_;
    double lastTimeout_ = 0;
};

}  // namespace platform::sim
