#include "VeskaDock/shell/SwitcherComposition.h"

#include <csignal>

#include <unistd.h>
#include <QObject>
#include <QProcess>

#include "Platform/Platform.h"
#include "Platform/SerialQueue.h"
#include "VeskaDock/activation/WindowActionsContext.h"
#include "VeskaDock/diagnostics/ActivationLogMessage.h"
#include "VeskaDock/shell/SwitcherWatchdog.h"
#include "VeskaDock/store/DockStore.h"
#include "VeskaDock/switcher/OpenboxSwitcherTakeover.h"
#include "VeskaDock/switcher/SwitcherController.h"
#include "VeskaDock/switcher/SwitcherFocus.h"
#include "VeskaDock/switcher/SwitcherListPanel.h"
#include "VeskaDock/switcher/SwitcherTitleReader.h"

namespace veskadock {

namespace {

constexpr const char* preferenceKey = "displaySwitcher";

std::optional<std::string> preference(const zavorovu::AppConfig& config) {
    const auto found = config.preferences.find(preferenceKey);
    if (found == config.preferences.end()) return std::nullopt;
    return found->second;
}

// openbox's takeover with a watchdog beside it while the binding is off, so that a
// crash of ours gives it back too.
class WatchedTakeover final : public SystemSwitcherTakeover {
public:
    WatchedTakeover(std::string configFile, std::string executable)
        : openbox_(configFile, OpenboxSwitcherTakeover::reconfigureOpenbox),
          configFile_(std::move(configFile)),
          executable_(std::move(executable)) {}
    ~WatchedTakeover() override { endWatchdog(); }

    bool disable() override {
        // The watchdog comes first: a crash between the two still finds it watching.
        if (!executable_.empty() && watchdog_ <= 0) {
            qint64 pid = 0;
            if (QProcess::startDetached(
                    QString::fromStdString(executable_),
                    {QStringLiteral("--switcher-watchdog"), QString::number(::getpid()),
                     QString::fromLatin1(SwitcherWatchdog::openboxOption), QString::fromStdString(configFile_)},
                    {}, &pid))
                watchdog_ = pid;
        }
        return openbox_.disable();
    }
    bool restore() override {
        if (!openbox_.restore()) return false;
        endWatchdog();
        return true;
    }
    bool off() const override { return openbox_.off(); }

private:
    void endWatchdog() {
        if (watchdog_ > 0) ::kill(static_cast<pid_t>(watchdog_), SIGTERM);
        watchdog_ = 0;
    }

    OpenboxSwitcherTakeover openbox_;
    std::string configFile_;
    std::string executable_;
    qint64 watchdog_ = 0;
};

}  // namespace

struct SwitcherComposition::Parts {
    Parts(Inputs& inputs)
        : context(inputs.scheduler, inputs.backgroundTest, {}),
          focus(context, inputs.platform.workspace(), inputs.platform.accessibility(), inputs.platform.windowServer(),
                {}),
          panel(inputs.platform.displays()),
          toastWindow(inputs.platform.displays()),
          toast(inputs.scheduler, inputs.platform.displays(), inputs.platform.pointerInput(), toastWindow),
          foreground(inputs.scheduler, "switcher.titles"),
          background(inputs.scheduler, "switcher.titles.background"),
          titles(inputs.platform.accessibility(), foreground, background) {
        const std::optional<std::string> config = inputs.openboxConfig ? inputs.openboxConfig() : std::nullopt;
        if (config && !config->empty()) takeover = std::make_unique<WatchedTakeover>(*config, inputs.executable);
        controller = std::make_unique<SwitcherController>(
            SwitcherController::Environment{inputs.platform,
                                            inputs.scheduler,
                                            inputs.backgroundTest,
                                            inputs.log,
                                            panel,
                                            [this](SwitcherWindow window) { return focus.switchTo(std::move(window)); },
                                            {},
                                            takeover.get(),
                                            &toast,
                                            &titles});
    }

    WindowActionsContext context;
    SwitcherFocus focus;
    SwitcherListPanel panel;
    SwitcherToastWindow toastWindow;
    SwitcherToast toast;
    platform::ThreadedSerialQueue foreground;
    platform::ThreadedSerialQueue background;
    SwitcherTitleReader titles;
    std::unique_ptr<SystemSwitcherTakeover> takeover;
    std::unique_ptr<SwitcherController> controller;
};

SwitcherComposition::SwitcherComposition(Inputs inputs, DockStore& store) : parts_(std::make_unique<Parts>(inputs)) {
    SwitcherController* controller = parts_->controller.get();
    controller->start();
    controller->apply(preference(store.config()));
    configuration_ =
        QObject::connect(&store, &DockStore::configChanged,
                         [controller](const zavorovu::AppConfig& config) { controller->apply(preference(config)); });
}

SwitcherComposition::~SwitcherComposition() { stop(); }

SwitcherController& SwitcherComposition::controller() { return *parts_->controller; }

void SwitcherComposition::stop() {
    QObject::disconnect(configuration_);
    if (parts_) parts_->controller->stop();
}

}  // namespace veskadock
