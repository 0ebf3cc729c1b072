/*
 * Keeps the system's hot key registrations equal to what the store's configuration asks for, and
 * turns presses into visibility toggles. install connects presses and configuration changes, then
 * makes the first pass; later changes reach registerShortcuts after a delay. Each pass compares
 * the planned entries with held_, so unchanged keys are left alone. docks_ carries the result of
 * the pass over to pressed, which looks up the Dock by id.
 */
#include "VeskaDock/shell/GlobalHotKeyController.h"

#include <algorithm>

#include <QObject>

#include "Platform/GlobalHotKeys.h"
#include "Platform/Scheduler.h"
#include "VeskaDock/shell/GlobalHotKeyPlan.h"
#include "VeskaDock/store/DockStore.h"

namespace veskadock {

// store_ is a guarded pointer that turns null when the store is destroyed, which the later methods
// check before using it.
GlobalHotKeyController::GlobalHotKeyController(Environment environment)
    : environment_(std::move(environment)), store_(&environment_.store) {}

GlobalHotKeyController::~GlobalHotKeyController() {
    close();
    self_.reset();
}

void GlobalHotKeyController::install() {
    if (installed_ || closing_) return;
    installed_ = true;
    const std::weak_ptr<GlobalHotKeyController*> weak = self_;
    presses_ = environment_.hotKeys.onPressed([weak](platform::HotKeyID id) {
        if (auto self = weak.lock()) (*self)->pressed(id);
    });
    configuration_ = QObject::connect(&environment_.store, &DockStore::configChanged, [weak](const auto&) {
        auto self = weak.lock();
        if (!self) return;
        GlobalHotKeyController& controller = **self;
        // Each change restarts the delay: changes at 0, 0.2 and 0.3 lead to one pass at 0.65, not
        // three.
        controller.settle_.cancel();
        controller.settle_ = controller.environment_.scheduler.after(settleDelay, "shell.hot keys", [weak] {
            if (auto later = weak.lock()) (*later)->registerShortcuts();
        });
    });
    registerShortcuts();
}

void GlobalHotKeyController::unregisterAll() {
    for (const std::uint32_t id : registered_) environment_.hotKeys.unregisterHotKey({GlobalHotKeyPlan::signature, id});
    registered_.clear();
    held_.clear();
    docks_.clear();
}

void GlobalHotKeyController::registerShortcuts() {
    if (!store_) return unregisterAll();
    const bool suspended = recording_ || closing_;
    // What the pass asks for, before anything is let go: a combination that moves to
    // another id, or that no entry asks for any more, is given back first.
    std::map<std::uint32_t, platform::HotKey> wanted;
    // This first run registers nothing: its callback accepts every entry just to collect the
    // combinations.
    GlobalHotKeyPlan::run(store_->config(), suspended, [&](const HotKeyEntry& entry) {
        wanted.emplace(entry.id, entry.hotKey());
        return true;
    });
    // If id 2 gives up a combination that id 3 now wants, it is released here, so the run below
    // can register it for id 3.
    for (auto it = held_.begin(); it != held_.end();) {
        const auto asked = wanted.find(it->first);
        if (asked != wanted.end() && asked->second == it->second) {
            ++it;
            continue;
        }
        environment_.hotKeys.unregisterHotKey({GlobalHotKeyPlan::signature, it->first});
        it = held_.erase(it);
    }
    const HotKeyPass pass = GlobalHotKeyPlan::run(store_->config(), suspended, [this](const HotKeyEntry& entry) {
        const platform::HotKey key = entry.hotKey();
        if (const auto kept = held_.find(entry.id); kept != held_.end() && kept->second == key) return true;
        // Returning false tells the plan that this entry was not taken, and it stays out of held_.
        if (!environment_.hotKeys.registerHotKey({GlobalHotKeyPlan::signature, entry.id}, key)) return false;
        held_.insert_or_assign(entry.id, key);
        return true;
    });
    // A kept key the pass did not take after all (a combination taken twice) goes too.
    for (auto it = held_.begin(); it != held_.end();) {
        if (std::find(pass.registered.begin(), pass.registered.end(), it->first) != pass.registered.end()) {
            ++it;
            continue;
        }
        environment_.hotKeys.unregisterHotKey({GlobalHotKeyPlan::signature, it->first});
        it = held_.erase(it);
    }
    registered_ = pass.registered;
    docks_ = pass.docks;
    if (pass.message) store_->setMessage(*pass.message);
}

void GlobalHotKeyController::setRecording(bool recording) {
    recording_ = recording;
    // Before install only the flag is kept, and the first pass then takes it into account.
    if (installed_) registerShortcuts();
}

void GlobalHotKeyController::close() {
    if (closing_) return;
    // Set first, so that from here on presses are ignored, install does nothing and any further
    // pass runs as suspended.
    closing_ = true;
    settle_.cancel();
    presses_.cancel();
    QObject::disconnect(configuration_);
    unregisterAll();
}

void GlobalHotKeyController::pressed(const platform::HotKeyID& id) {
    if (id.signature != GlobalHotKeyPlan::signature || recording_ || closing_ || !store_) return;
    // The id for all Docks is tested before the map; an id found in neither returns without asking
    // for a visibility pass.
    if (id.id == GlobalHotKeyPlan::allDocksID) {
        store_->toggleAllDocks(DockVisibilitySource::keyboardShortcut);
    } else if (const auto found = docks_.find(id.id); found != docks_.end()) {
        store_->toggleDock(found->second, DockVisibilitySource::keyboardShortcut);
    } else {
        return;
    }
    if (environment_.visibilityPass) environment_.visibilityPass();
}

}  // namespace veskadock
