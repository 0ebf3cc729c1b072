#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>

#include "Platform/Cancellable.h"
#include "Platform/Scheduler.h"
#include "ZavoRovu/foundation/Uuid.h"
#include "ZavoRovu/model/AppConfig.h"

namespace veskadock {

class DockStore;

// One configured Dock as automations name it.
struct DockCatalogEntry {
    zavorovu::Uuid id;
    std::string name;

    friend bool operator==(const DockCatalogEntry&, const DockCatalogEntry&) = default;
};

// Every configured Dock, in configuration order.
using DockCatalog = std::vector<DockCatalogEntry>;
DockCatalog dockCatalog(const zavorovu::AppConfig& config);

// Tells the automations outside the application the Docks they can name, once at start
// and then after every change of the catalog (a Dock added, removed, moved or renamed);
// changes within one turn of the main loop make one check, which reads the catalog when
// it runs and pushes only when it differs from the one pushed last. Main thread only.
class ShortcutsRegistration {
public:
    // `allowed` false: nothing is ever pushed (the background test).
    ShortcutsRegistration(platform::Scheduler& scheduler, std::function<bool()> allowed,
                          std::function<void(const DockCatalog&)> update);
    ~ShortcutsRegistration();
    ShortcutsRegistration(const ShortcutsRegistration&) = delete;
    ShortcutsRegistration& operator=(const ShortcutsRegistration&) = delete;

    void start(DockStore& store);
    void stop();
    bool isRunning() const { return running_; }

private:
    void request();
    void check(std::uint64_t generation);

    platform::Scheduler& scheduler_;
    std::function<bool()> allowed_;
    std::function<void(const DockCatalog&)> update_;
    QPointer<DockStore> store_;
    std::unique_ptr<QObject> subscription_;
    std::optional<DockCatalog> lastSeen_;
    platform::ScopedCancellable pending_;
    std::uint64_t generation_ = 0;
    std::optional<DockCatalog> lastCatalog_;
    bool running_ = false;
};

}  // namespace veskadock
