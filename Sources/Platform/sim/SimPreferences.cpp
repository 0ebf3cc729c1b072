/*
 * Simulates preference storage in two layers, and a Dock process whose restarts wait for the test.
 * Each domain object edits its own cache and remembers the changed keys; `synchronize` merges
 * those keys into the owner's stored layer and then reloads the cache from it. Restart requests
 * queue up with their callbacks, and `resolve` answers the oldest one still pending.
 */
#include "Platform/sim/SimPreferences.h"

#include <utility>

namespace platform::sim {

// Reads come from the cache alone, so a value placed by `setStored` stays unseen until a
// synchronize succeeds.
class SimPreferenceDomains::Domain final : public PreferenceDomain {
public:
    Domain(SimPreferenceDomains& owner, std::string name) : owner_(owner), name_(std::move(name)) { reload(); }

    const std::string& name() const override { return name_; }

    std::optional<PreferenceValue> value(const std::string& key) override {
        auto found = cache_.find(key);
        if (found == cache_.end()) return std::nullopt;
        return found->second;
    }

    void setValue(const std::string& key, std::optional<PreferenceValue> value) override {
        owner_.log_.record("Preferences", "setValue", name_ + " " + key);
        if (value)
            cache_[key] = *value;
        else
            cache_.erase(key);
        // Noted for removals too, so that `synchronize` can tell a removed key from one never
        // touched.
        changed_.insert(key);
    }

    bool synchronize() override {
        owner_.log_.record("Preferences", "synchronize", name_);
        Stored& stored = owner_.stored_[name_];
        // Both failures return before `changed_` is cleared, so the edits stay in the cache for a
        // later try. After `failSynchronizes` with 2, two calls return false and the third can
        // write.
        if (stored.failing > 0) {
            --stored.failing;
            return false;
        }
        if (!changed_.empty() && stored.failingWrites) return false;
        if (!changed_.empty() && !stored.dropping) {
            // Merging just the keys changed here keeps other keys that another process stored
            // meanwhile; for the same key, this cache wins.
            for (const auto& key : changed_) {
                auto found = cache_.find(key);
                if (found == cache_.end())
                    stored.values.erase(key);
                else
                    stored.values[key] = found->second;
            }
            // Counts synchronizes, not keys: three changed keys add 1.
            ++stored.writes;
        }
        // Also reached when writes are dropped: the edits are forgotten and the reload brings the
        // stored values back.
        changed_.clear();
        reload();
        return true;
    }

private:
    void reload() { cache_ = owner_.stored_[name_].values; }

    SimPreferenceDomains& owner_;
    std::string name_;
    std::map<std::string, PreferenceValue> cache_;
    std::set<std::string> changed_;
};

SimPreferenceDomains::SimPreferenceDomains(CallLog& log) : log_(log) {}

SimPreferenceDomains::~SimPreferenceDomains() = default;

// Creates the domain on first use and returns the same object afterwards, so callers share one
// cache per name.
PreferenceDomain& SimPreferenceDomains::domain(const std::string& name) {
    auto& slot = domains_[name];
    if (!slot) slot = std::make_unique<Domain>(*this, name);
    return *slot;
}

std::optional<PreferenceValue> SimPreferenceDomains::stored(const std::string& domain, const std::string& key) const {
    auto found = stored_.find(domain);
    if (found == stored_.end()) return std::nullopt;
    auto value = found->second.values.find(key);
    if (value == found->second.values.end()) return std::nullopt;
    return value->second;
}

void SimPreferenceDomains::setStored(const std::string& domain, const std::string& key,
                                     std::optional<PreferenceValue> value) {
    auto& values = stored_[domain].values;
    if (value)
        values[key] = *value;
    else
        values.erase(key);
}

void SimPreferenceDomains::failSynchronizes(const std::string& domain, int count) { stored_[domain].failing = count; }

void SimPreferenceDomains::failWrites(const std::string& domain, bool fail) { stored_[domain].failingWrites = fail; }

void SimPreferenceDomains::dropWrites(const std::string& domain, bool drop) { stored_[domain].dropping = drop; }

int SimPreferenceDomains::writeCount(const std::string& domain) const {
    auto found = stored_.find(domain);
    return found == stored_.end() ? 0 : found->second.writes;
}

// The callback doubles as the state: while it is set the restart is pending, and cancelling or
// resolving empties it. A cancelled entry stays in the queue until `resolve` discards it.
struct SimSystemDockProcess::Pending final : Cancellable::Target {
    std::function<void(SystemDockRestartResult)> done;
    void cancel() override { done = nullptr; }
    bool isPending() const override { return static_cast<bool>(done); }
};

SimSystemDockProcess::SimSystemDockProcess(CallLog& log, std::optional<SystemDockIdentity> running)
    : log_(log), running_(running) {}

std::optional<SystemDockIdentity> SimSystemDockProcess::identity() {
    log_.record("SystemDock", "identity");
    return running_;
}

Cancellable SimSystemDockProcess::restart(SystemDockIdentity identity, double timeout,
                                          std::function<void(SystemDockRestartResult)> done) {
    log_.record("SystemDock", "restart", std::to_string(identity.pid));
    signalled_.push_back(identity.pid);
    lastTimeout_ = timeout;
    auto pending = std::make_shared<Pending>();
    pending->done = std::move(done);
    pending_.push_back(pending);
    return Cancellable(pending);
}

std::size_t SimSystemDockProcess::pendingRestarts() const {
    std::size_t count = 0;
    for (const auto& pending : pending_)
        if (pending->isPending()) ++count;
    return count;
}

// Cancelled entries at the front are discarded first, so they do not use up a result. With nothing
// pending, the result is ignored.
void SimSystemDockProcess::resolve(SystemDockRestartResult result, std::optional<SystemDockIdentity> next) {
    while (!pending_.empty() && !pending_.front()->isPending()) pending_.pop_front();
    if (pending_.empty()) return;
    auto pending = pending_.front();
    pending_.pop_front();
    if (result.kind == SystemDockRestartResult::Kind::finished && result.status == 0) {
        // Changed before the callback runs, so `identity()` called there gives the new one.
        // Without `next`, pid 500 launched at 10 becomes 501 at 11; a Dock that is not running
        // stays so.
        if (next)
            running_ = next;
        else if (running_)
            running_ = SystemDockIdentity{running_->pid + 1, running_->launched + 1};
    }
    // Emptied before the call, so a cancel from inside the callback has no effect on it.
    auto done = std::exchange(pending->done, nullptr);
    done(std::move(result));
}

}  // namespace platform::sim
