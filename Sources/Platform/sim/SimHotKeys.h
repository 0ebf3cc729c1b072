#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "Platform/GlobalHotKeys.h"
#include "Platform/Subscribers.h"
#include "Platform/sim/CallLog.h"

namespace platform::sim {

// System-wide hot keys the test scripts: combinations "another program" holds refuse
// registration, key codes outside the model's 0 to 127 refuse it too, and `press`
// delivers to the id that holds a combination inside the call.
class SimHotKeys final : public GlobalHotKeys {
public:
    explicit SimHotKeys(CallLog& log);

    bool registerHotKey(HotKeyID id, const HotKey& key) override;
    void unregisterHotKey(HotKeyID id) override;
    Cancellable onPressed(std::function<void(HotKeyID id)> handler) override;

    // Another program takes `key` (or lets it go); what this application holds stays.
    void holdElsewhere(const HotKey& key);
    void releaseElsewhere(const HotKey& key);
    // The user presses `key`: the id holding it is told; false when none holds it.
    bool press(const HotKey& key);

    const std::map<HotKeyID, HotKey>& registered() const { return registered_; }

private:
    CallLog& log_;
    std::map<HotKeyID, HotKey> registered_;
    std::vector<HotKey> elsewhere_;
    Subscribers<std::function<void(HotKeyID)>> handlers_;
};

}  // namespace platform::sim
