#include "VeskaDock/systemdock/SystemDockController.h"

#include <utility>

#include <QGuiApplication>

#include "VeskaDock/docks/DisplayService.h"
#include "VeskaDock/store/DockStore.h"
#include "ZavoRovu/localization/Localization.h"

namespace veskadock {

// Stands in for the system Dock where there is none; a service that is not allowed
// never reaches it.
struct SystemDockController::Absent final : platform::PreferenceDomain, platform::SystemDockProcess {
    const std::string& name() const override { return domainName; }
    std::optional<platform::PreferenceValue> value(const std::string&) override { return std::nullopt; }
    void setValue(const std::string&, std::optional<platform::PreferenceValue>) override {}
    bool synchronize() override { return false; }
    std::optional<platform::SystemDockIdentity> identity() override { return std::nullopt; }
    platform::Cancellable restart(platform::SystemDockIdentity, double,
                                  std::function<void(platform::SystemDockRestartResult)> done) override {
        done({platform::SystemDockRestartResult::Kind::failed, 0, "no system Dock"});
        return {};
    }

    std::string domainName = systemDockDomain;
};

SystemDockController::SystemDockController(Environment environment)
    : store_(environment.store), scheduler_(environment.scheduler) {
    platform::PreferenceDomain* domain = environment.domain;
    platform::SystemDockProcess* process = environment.process;
    const bool present = domain && process;
    if (!present) {
        absent_ = std::make_unique<Absent>();
        domain = absent_.get();
        process = absent_.get();
    }
    const bool testing = environment.backgroundTest;
    // A test run never touches the real system Dock; the checks use domains of their own.
    const bool allowed = present && !(testing && domain->name() == systemDockDomain);
    backend_ = std::make_unique<SystemDockBackend>(*domain, *process, !testing);
    // The service restores at once when it finds a record of an earlier run.
    service_ = std::make_unique<SystemDockService>(store_.directory(), environment.files, *backend_, scheduler_,
                                                   allowed, !testing, true);
    if (!testing && !environment.trashFolder.empty() && environment.trashChanges) {
        trashChanges_ = std::move(environment.trashChanges);
        trash_ =
            std::make_unique<DockTrashWatch>(store_.trash(), environment.files.fileSystem(), scheduler_, *trashChanges_,
                                             environment.trashFolder, std::move(environment.volumeTrashes));
    }
    const std::weak_ptr<SystemDockController*> weak = self_;
    service_->onExternalPreferencesChanged = [weak] {
        auto self = weak.lock();
        if (!self) return;
        DockStore& store = (*self)->store_;
        // The user chose the system Dock's own settings elsewhere: our setting goes.
        if (!store.hidesMacOSDock()) return;
        store.setHidesMacOSDock(false);
        if (!store.hidesMacOSDock()) store.flush();
    };
    // Coming to the front, the application looks at the system Dock again.
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance()); application && !testing) {
        QObject::connect(application, &QGuiApplication::applicationStateChanged, &context_,
                         [this, weak](Qt::ApplicationState state) {
                             if (state != Qt::ApplicationActive) return;
                             scheduler_.post("systemdock.activation", [weak] {
                                 if (auto self = weak.lock()) (*self)->service_->checkNow();
                             });
                         });
    }
    if (environment.displays && !testing) {
        QObject::connect(environment.displays, &DisplayService::displaysChanged, &context_, [this, weak](const auto&) {
            scheduler_.post("systemdock.displays", [weak] {
                if (auto self = weak.lock()) (*self)->service_->checkNow();
            });
        });
    }
}

SystemDockController::~SystemDockController() { self_.reset(); }

void SystemDockController::watchTrashArtwork(bool full) {
    if (trash_) trash_->watch(full);
}

std::optional<SystemDockMenuItem> SystemDockController::statusMenuItem() const {
    if (!service_->offersShowSystemDock()) return std::nullopt;
    const std::weak_ptr<SystemDockController*> weak = self_;
    return SystemDockMenuItem{zavorovu::L("Show the macOS Dock"), [weak] {
                                  if (auto self = weak.lock()) (*self)->restoreSystemDock();
                              }};
}

void SystemDockController::restoreSystemDock() {
    // A refused edit shows in the store's message; the system Dock comes back all the same.
    store_.setHidesMacOSDock(false);
    service_->showSystemDock();
}

platform::Task<void> SystemDockController::restoreForTermination(double timeout) {
    auto done = std::make_shared<bool>(false);
    service_->restoreForTermination(timeout, [done] { *done = true; });
    // The service ends the wait itself at its limit; a cancelled quit stops waiting.
    while (!*done)
        if (!co_await scheduler_.sleep(0.01)) co_return;
}

}  // namespace veskadock
