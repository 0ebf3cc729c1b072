#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <QMetaObject>
#include <QPointer>

#include "Platform/Cancellable.h"
#include "Platform/GlobalHotKeys.h"
#include "ZavoRovu/foundation/Uuid.h"

namespace platform {
class Scheduler;
}  // namespace platform

namespace veskadock {

class DockStore;

// The application's system-wide hot keys: one that shows or hides all Docks and one per
// Dock with a shortcut. Registered anew whenever the configuration has settled, let go
// of while the shortcut recorder records, and for good at termination. A press toggles
// through the store with the source "keyboardShortcut", then asks for a visibility
// pass; presses of other owners' hot keys (the window switcher's) are not its own. Main
// thread only.
class GlobalHotKeyController final {
public:
    static constexpr double settleDelay = 0.35;

    struct Environment {
        platform::GlobalHotKeys& hotKeys;
        platform::Scheduler& scheduler;
        DockStore& store;
        std::function<void()> visibilityPass;
    };

    explicit GlobalHotKeyController(Environment environment);
    ~GlobalHotKeyController();
    GlobalHotKeyController(const GlobalHotKeyController&) = delete;
    GlobalHotKeyController& operator=(const GlobalHotKeyController&) = delete;

    // Listens for presses and settled configurations, and registers; once.
    void install();
    // A full registration pass. A hot key whose combination stays the same is kept as it
    // is held: letting it go and taking it again would lose a press in between.
    void registerShortcuts();
    // The shortcut recorder starts or stops recording.
    void setRecording(bool recording);
    // Lets go of every hot key; nothing is registered or acted on afterwards.
    void close();

    const std::vector<std::uint32_t>& registeredIDs() const { return registered_; }
    const std::map<std::uint32_t, zavorovu::Uuid>& shortcutDocks() const { return docks_; }

private:
    void unregisterAll();
    void pressed(const platform::HotKeyID& id);

    Environment environment_;
    QPointer<DockStore> store_;
    std::vector<std::uint32_t> registered_;
    // What each registered id holds.
    std::map<std::uint32_t, platform::HotKey> held_;
    std::map<std::uint32_t, zavorovu::Uuid> docks_;
    bool installed_ = false;
    bool recording_ = false;
    bool closing_ = false;
    platform::Cancellable presses_;
    platform::Cancellable settle_;
    QMetaObject::Connection configuration_;
    std::shared_ptr<GlobalHotKeyController*> self_ = std::make_shared<GlobalHotKeyController*>(this);
};

}  // namespace veskadock
