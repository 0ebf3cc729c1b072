/*
 * Pushes the list of configured Docks to a callback whenever that list changes. The store's signal
 * passes a first comparison with `lastSeen_`, then `request` schedules at most one `check`, which
 * compares the live list with `lastCatalog_` before it calls `update_`. `start` and `stop` bracket
 * this, and each raises the generation so that a check from an earlier run does nothing.
 */
#include "VeskaDock/shell/ShortcutsRegistration.h"

#include "VeskaDock/store/DockStore.h"

namespace veskadock {

DockCatalog dockCatalog(const zavorovu::AppConfig& config) {
    DockCatalog catalog;
    catalog.reserve(config.docks.size());
    for (const zavorovu::DockConfig& dock : config.docks) catalog.push_back({dock.id, dock.name});
    return catalog;
}

ShortcutsRegistration::ShortcutsRegistration(platform::Scheduler& scheduler, std::function<bool()> allowed,
                                             std::function<void(const DockCatalog&)> update)
    : scheduler_(scheduler), allowed_(std::move(allowed)), update_(std::move(update)) {}

ShortcutsRegistration::~ShortcutsRegistration() { stop(); }

void ShortcutsRegistration::start(DockStore& store) {
    if (running_ || !allowed_()) return;
    store_ = &store;
    running_ = true;
    ++generation_;
    lastCatalog_.reset();
    subscription_ = std::make_unique<QObject>();
    // The store announces a configuration before it holds it: the check runs later and
    // reads the live one.
    QObject::connect(&store, &DockStore::configChanged, subscription_.get(), [this](const zavorovu::AppConfig& config) {
        DockCatalog catalog = dockCatalog(config);
        // Configuration changes that leave ids, names and order alone stop here.
        if (catalog == lastSeen_) return;
        lastSeen_ = std::move(catalog);
        request();
    });
    // Seeded so that the next signal is compared with the list at start.
    lastSeen_ = dockCatalog(store.config());
    request();
}

// Forgetting `lastCatalog_` makes a later start push again, even an unchanged list.
void ShortcutsRegistration::stop() {
    running_ = false;
    ++generation_;
    pending_.cancel();
    subscription_.reset();
    store_ = nullptr;
    lastSeen_.reset();
    lastCatalog_.reset();
}

void ShortcutsRegistration::request() {
    if (!running_ || !allowed_() || pending_.isPending()) return;
    const std::uint64_t generation = generation_;
    pending_ = scheduler_.after(0, "shell.shortcuts-catalog", [this, generation] { check(generation); });
}

void ShortcutsRegistration::check(std::uint64_t generation) {
    if (!running_ || generation != generation_) return;
    if (!allowed_() || !store_) return;
    DockCatalog catalog = dockCatalog(store_->config());
    // Example: a Dock renamed from A to B and back within one turn asks twice, but the single
    // check finds A again and pushes nothing.
    if (lastCatalog_ == catalog) return;
    lastCatalog_ = std::move(catalog);
    if (update_) update_(*lastCatalog_);
}

}  // namespace veskadock
