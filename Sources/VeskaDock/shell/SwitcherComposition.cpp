/*
 * Connects the window switcher to the platform, the Dock's store and the window manager's own
 * switcher. Construction picks a takeover for the running window manager, gives back a binding
 * left off earlier, applies the stored preference and then follows its changes. The switcher's
 * working parts are built together on first need and stay until the end, while stopping cuts the
 * timer and the store connection that could still call in. The takeover is made first because the
 * parts keep a plain pointer to it.
 */
#include "VeskaDock/shell/SwitcherComposition.h"

#include <csignal>

#include <unistd.h>
#include <QClipboard>
#include <QGuiApplication>
#include <QObject>
#include <QPointer>
#include <QProcess>

#include "Platform/IconProvider.h"
#include "Platform/Platform.h"
#include "Platform/SerialQueue.h"
#include "VeskaDock/activation/WindowActionsContext.h"
#include "VeskaDock/diagnostics/ActivationLogMessage.h"
#include "VeskaDock/runtime/RuntimeService.h"
#include "VeskaDock/shell/CoachMarkPresenter.h"
#include "VeskaDock/shell/SwitcherWatchdog.h"
#include "VeskaDock/store/DockStore.h"
#include "VeskaDock/switcher/MutterSwitcherTakeover.h"
#include "VeskaDock/switcher/OpenboxSwitcherTakeover.h"
#include "VeskaDock/switcher/SwitcherArtwork.h"
#include "VeskaDock/switcher/SwitcherController.h"
#include "VeskaDock/switcher/SwitcherFlightWindows.h"
#include "VeskaDock/switcher/SwitcherFocus.h"
#include "VeskaDock/switcher/SwitcherMoves.h"
#include "VeskaDock/switcher/SwitcherPanelView.h"
#include "VeskaDock/switcher/SwitcherSnapshot.h"
#include "VeskaDock/switcher/SwitcherThumbnails.h"
#include "VeskaDock/switcher/SwitcherTitleReader.h"
#include "VeskaDock/switcher/SwitcherToastView.h"
#include "VeskaDock/switcher/SwitcherWallpapers.h"
#include "ZavoRovu/model/PreferenceKeys.h"

namespace veskadock {

namespace {

constexpr const char* preferenceKey = "displaySwitcher";
constexpr const char* mutterNote = "switcher-window-manager-keys.txt";

// GNOME's window manager names itself so, alone or inside its shell.
bool isMutter(const std::optional<std::string>& name) {
    // Only the beginning has to match, so text after the name does no harm; a missing name is no
    // match.
    return name && (name->starts_with("Mutter") || name->starts_with("GNOME Shell"));
}

// A key that was never stored gives none, which stays distinct from a stored value that turns the
// switcher off.
std::optional<std::string> preference(const zavorovu::AppConfig& config) {
    const auto found = config.preferences.find(preferenceKey);
    if (found == config.preferences.end()) return std::nullopt;
    return found->second;
}

// The window manager's takeover with a watchdog beside it while the binding is off, so
// that a crash of ours gives it back too: the watchdog is told which of them and where.
class WatchedTakeover final : public SystemSwitcherTakeover {
public:
    // The option and path are handed on to the watchdog as they are; an empty executable means the
    // takeover works without one.
    WatchedTakeover(std::unique_ptr<SystemSwitcherTakeover> takeover, std::string option, std::string path,
                    std::string executable)
        : takeover_(std::move(takeover)),
          option_(std::move(option)),
          path_(std::move(path)),
          executable_(std::move(executable)) {}
    // The body runs before the members are destroyed, so the watchdog is told to end while the
    // wrapped takeover still exists.
    ~WatchedTakeover() override { endWatchdog(); }

    // Calling this again while a watchdog is recorded starts no second one. When the start fails,
    // the id stays 0, the takeover goes ahead without a watchdog, and the next call tries again.
    bool disable() override {
        // The watchdog comes first: a crash between the two still finds it watching.
        if (!executable_.empty() && watchdog_ <= 0) {
            qint64 pid = 0;
            // Started detached because it has to outlive this process; our process id among the
            // arguments tells it whom to watch.
            if (QProcess::startDetached(QString::fromStdString(executable_),
                                        {QStringLiteral("--switcher-watchdog"), QString::number(::getpid()),
                                         QString::fromStdString(option_), QString::fromStdString(path_)},
                                        {}, &pid))
                watchdog_ = pid;
        }
        return takeover_->disable();
    }
    bool restore() override {
        // A failed restore leaves the watchdog running, since the binding may still be off and
        // would need it after a crash.
        if (!takeover_->restore()) return false;
        endWatchdog();
        return true;
    }
    bool off() const override { return takeover_->off(); }
    bool binds(platform::ModifierFlags modifiers, const std::string& key) const override {
        return takeover_->binds(modifiers, key);
    }

private:
    void endWatchdog() {
        // The check matters: kill with process id 0 would signal our whole process group, and a
        // negative id would address other groups of processes.
        if (watchdog_ > 0) ::kill(static_cast<pid_t>(watchdog_), SIGTERM);
        // Back to 0, so that a second call signals nobody and a later disable starts a new
        // watchdog.
        watchdog_ = 0;
    }

    std::unique_ptr<SystemSwitcherTakeover> takeover_;
    std::string option_;
    std::string path_;
    std::string executable_;
    qint64 watchdog_ = 0;
};

// Makes count queues with numbered labels: a count of 2 gives "label.0" and "label.1". The caller
// owns them.
std::vector<std::unique_ptr<platform::ThreadedSerialQueue>> lanes(platform::Scheduler& scheduler, const char* label,
                                                                  int count) {
    std::vector<std::unique_ptr<platform::ThreadedSerialQueue>> made;
    for (int index = 0; index < count; ++index)
        made.push_back(std::make_unique<platform::ThreadedSerialQueue>(
            scheduler, std::string(label) + "." + std::to_string(index)));
    return made;
}

// Lends the queues out without passing ownership, in the same order; the pointers hold only as
// long as the vector of owners keeps its queues.
std::vector<platform::SerialQueue*> pointers(
    const std::vector<std::unique_ptr<platform::ThreadedSerialQueue>>& queues) {
    std::vector<platform::SerialQueue*> result;
    for (const auto& queue : queues) result.push_back(queue.get());
    return result;
}

}  // namespace

// Everything the switcher works with, in one object that can be kept alive as a whole. Members are
// built in the order of their declaration and destroyed in reverse, so each stands after those it
// refers to: icons, then artwork, then the panel, and queues before their users. The controller
// comes after all of them and is therefore gone before the first of them is.
struct SwitcherComposition::Parts {
    Parts(const Inputs& inputs, DockStore& store, RuntimeService& runtime, WindowActions& actions,
          SystemSwitcherTakeover* takeover)
        : context(actions.context()),
          windows(actions.windows()),
          // A window Accessibility cannot name is raised as any window of the window list.
          focus(context, inputs.platform.workspace(), inputs.platform.accessibility(), inputs.platform.windowServer(),
                SwitcherFocus::generalRaise(windows)),
          icons(inputs.icons ? inputs.icons() : nullptr),
          artwork(icons ? std::make_unique<SwitcherArtwork>(inputs.platform.workspace(), *icons) : nullptr),
          panel(inputs.platform.displays(), inputs.platform.appearance(), artwork.get()),
          toastWindow(inputs.platform.displays(), inputs.platform.appearance()),
          toast(inputs.scheduler, inputs.platform.displays(), inputs.platform.pointerInput(), toastWindow),
          foreground(inputs.scheduler, "switcher.titles"),
          background(inputs.scheduler, "switcher.titles.background"),
          titles(inputs.platform.accessibility(), foreground, background),
          captureLanes(lanes(inputs.scheduler, "switcher.capture", SwitcherThumbnails::openParallel)),
          backgroundLanes(
              lanes(inputs.scheduler, "switcher.capture.background", SwitcherThumbnails::backgroundParallel)),
          thumbnails(inputs.platform.windowCapture(), inputs.scheduler, pointers(captureLanes),
                     pointers(backgroundLanes), inputs.backgroundTest),
          snapshotQueue(inputs.scheduler, "switcher.snapshot"),
          snapshot(inputs.platform.windowCapture(), snapshotQueue, inputs.backgroundTest),
          moves(actions, inputs.platform.workspace(), inputs.platform.accessibility(), inputs.platform.pointerInput(),
                inputs.platform.displays()),
          flights(inputs.platform.displays()),
          wallpaperQueue(inputs.scheduler, "switcher.wallpapers"),
          wallpapers(inputs.platform.desktopPictures(), wallpaperQueue),
          coachMarks(inputs.platform.displays(), inputs.backgroundTest) {
        // Made in the body, when the other members exist, because the environment takes their
        // addresses and its functions reach them through this object.
        controller = std::make_unique<SwitcherController>(SwitcherController::Environment{
            inputs.platform,
            inputs.scheduler,
            inputs.backgroundTest,
            inputs.log,
            panel,
            [this](SwitcherWindow window) { return focus.switchTo(std::move(window)); },
            {},
            takeover,
            &toast,
            &titles,
            &thumbnails,
            &moves,
            &snapshot,
            &flights,
            &wallpapers,
            [&store](const std::string& key) -> std::optional<std::string> {
                // Read from the store on each call, so the controller sees the current value and
                // not one from the time it was built.
                const auto& preferences = store.config().preferences;
                const auto found = preferences.find(key);
                if (found == preferences.end()) return std::nullopt;
                return found->second;
            },
            [&store](const std::string& key, std::optional<std::string> value) {
                // No value removes the key instead of storing an empty text, so that later checks
                // for its presence find no choice made.
                store.mutate([&](zavorovu::AppConfig& config) {
                    if (value)
                        config.preferences[key] = *value;
                    else
                        config.preferences.erase(key);
                });
            },
            [&store] { return store.setupPending(); },
            [this, anchor = inputs.coachAnchor](bool aboveOrBelow, std::function<void()> primary) {
                // Without a function for the anchor, or when it gives no place, false tells the
                // controller that no tip was shown.
                const auto at = anchor ? anchor() : std::nullopt;
                if (!at) return false;
                coachMarks.show(CoachMark::Kind::switcher, *at, std::move(primary), aboveOrBelow);
                return true;
            },
            {},
            [runtime = QPointer<RuntimeService>(&runtime)]() -> std::optional<RuntimeWindows> {
                // The guarded pointer turns null when the runtime service is destroyed; the
                // controller then gets no windows instead of a dangling reference.
                if (!runtime) return std::nullopt;
                return RuntimeWindows{runtime->allWindows(), runtime->minimizedWindows()};
            },
            [this]() -> std::shared_ptr<void> { return self.lock(); },
            []() -> std::optional<std::string> {
                const QString text = QGuiApplication::clipboard()->text(QClipboard::Clipboard);
                // Empty clipboard text counts as none, so the caller has one case for nothing to
                // paste.
                if (text.isEmpty()) return std::nullopt;
                return text.toStdString();
            },
            inputs.released});
        // The callbacks below hold this plain pointer, which stays valid because the controller is
        // set once and not replaced while the parts live.
        SwitcherController* made = controller.get();
        panel.setActions({[made](int index) { made->select(index); },
                          [made](int index, bool bring) { made->activate(index, bring); }, [made] { made->dismiss(); },
                          [made] { made->turnOnContents(); },
                          [made](const std::string& display) { made->pickTarget(display); },
                          [made](zavorovu::Point location) { made->pointerMoved(location); },
                          [made] { return made->model().hoverArmed; }});
        screens = inputs.platform.displays().addScreenParametersObserver([made] { made->screensChanged(); });
    }
    // The observer's callback uses the controller, so it is cancelled before the members start to
    // go.
    ~Parts() { screens.cancel(); }

    // The process's one table of window actions and the services they act through: the
    // Docks' clicks use them too.
    WindowActionsContext& context;
    std::shared_ptr<const FrontWindowServices> windows;
    SwitcherFocus focus;
    // The artwork keeps working with this provider, so it must be declared first. Both are null
    // when no icon provider is given, and the panel then gets no artwork.
    std::unique_ptr<platform::IconProvider> icons;
    std::unique_ptr<SwitcherArtwork> artwork;
    SwitcherPanelView panel;
    SwitcherToastWindow toastWindow;
    SwitcherToast toast;
    platform::ThreadedSerialQueue foreground;
    platform::ThreadedSerialQueue background;
    SwitcherTitleReader titles;
    // The thumbnails receive plain pointers to the queues of both groups of lanes, so the owners
    // have to be declared before them.
    std::vector<std::unique_ptr<platform::ThreadedSerialQueue>> captureLanes;
    std::vector<std::unique_ptr<platform::ThreadedSerialQueue>> backgroundLanes;
    SwitcherThumbnails thumbnails;
    platform::ThreadedSerialQueue snapshotQueue;
    SwitcherSnapshot snapshot;
    SwitcherMoves moves;
    SwitcherFlightWindows flights;
    platform::ThreadedSerialQueue wallpaperQueue;
    SwitcherWallpapers wallpapers;
    CoachMarkPresenter coachMarks;
    // Keeps the registration for changes of the screens, so that the destructor can end it.
    platform::Cancellable screens;
    std::unique_ptr<SwitcherController> controller;
    // Weak, because a shared pointer to itself would keep the object alive for good. The
    // controller's environment locks it to hand out shared ownership to work that must not lose
    // the parts.
    std::weak_ptr<Parts> self;
};

SwitcherComposition::SwitcherComposition(Inputs inputs, DockStore& store, RuntimeService& runtime,
                                         WindowActions& actions)
    : inputs_(std::move(inputs)), store_(store), runtime_(runtime), actions_(actions) {
    // The window manager that runs now decides: an openbox that ran before may have
    // left its settings file named on the root window.
    const bool mutter = inputs_.windowManager && isMutter(inputs_.windowManager());
    // Under Mutter the openbox settings are not even asked for. When neither is found, there is no
    // takeover, and later steps have to expect a null one.
    const std::optional<std::string> config = !mutter && inputs_.openboxConfig ? inputs_.openboxConfig() : std::nullopt;
    if (mutter) {
        // The note of the emptied keys lives in the data folder.
        const std::string note = store.directory() + "/" + mutterNote;
        // The takeover and its watchdog get the same note, so either of them can find what has to
        // be given back.
        takeover_ = std::make_unique<WatchedTakeover>(
            std::make_unique<MutterSwitcherTakeover>(note, MutterSwitcherTakeover::gsettings()),
            SwitcherWatchdog::mutterOption, note, inputs_.executable);
    } else if (config && !config->empty()) {
        takeover_ = std::make_unique<WatchedTakeover>(
            std::make_unique<OpenboxSwitcherTakeover>(*config, OpenboxSwitcherTakeover::reconfigureOpenbox),
            SwitcherWatchdog::openboxOption, *config, inputs_.executable);
    }
    // A crash left the window manager's own switcher off: it comes back now, even with
    // ours turned off.
    if (!inputs_.backgroundTest && takeover_ && takeover_->off()) takeover_->restore();
    // This may already build the parts, which take the takeover's address; it therefore has to
    // follow the choice of the takeover above.
    apply(preference(store.config()));
    // The lambda holds this object, but the connection has no receiver that would end it. It is
    // kept so that stop can cut it before the object goes.
    configuration_ = QObject::connect(&store, &DockStore::configChanged,
                                      [this](const zavorovu::AppConfig& config) { apply(preference(config)); });
    // The tip that offers the switcher is the one thing it does while turned off.
    if (!inputs_.backgroundTest)
        coach_ =
            inputs_.scheduler.after(SwitcherController::coachDelay, "switcher.coach", [this] { offerCoachMark(); });
}

SwitcherComposition::~SwitcherComposition() {
    stop();
    // A move between displays still under way holds the parts; nothing runs them after
    // the platform has gone, so they are left to the process's end rather than torn down
    // after it.
    if (parts_ && parts_.use_count() > 1) new std::shared_ptr<Parts>(std::move(parts_));
}

// The pointer is borrowed: it ends with the parts, so callers should ask again rather than keep
// it.
SwitcherController* SwitcherComposition::controller() { return parts_ ? parts_->controller.get() : nullptr; }

// Builds and starts the switcher once; later calls return the same controller. Callers check for a
// stop first, since this method does not.
SwitcherController& SwitcherComposition::ensureController() {
    if (!parts_) {
        parts_ = std::make_shared<Parts>(inputs_, store_, runtime_, actions_, takeover_.get());
        // Set before the start, so that the controller can already obtain shared ownership while
        // it starts.
        parts_->self = parts_;
        parts_->controller->start();
    }
    return *parts_->controller;
}

void SwitcherComposition::apply(const std::optional<std::string>& value) {
    if (stopped_) return;
    // Built the first time a trigger is in force, and kept from then on.
    if (!parts_ && !switcherTrigger(value)) return;
    ensureController().apply(value);
}

void SwitcherComposition::offerCoachMark() {
    // Existing parts mean that the switcher was already turned on or a choice was made, so there
    // is nothing to offer; without a takeover no offer is made either.
    if (stopped_ || parts_ || !takeover_) return;
    const auto& preferences = store_.config().preferences;
    // The presence of the key is what counts: a stored choice against the switcher also ends the
    // offer. So does an earlier showing of the tip, or fewer than two screens.
    if (preferences.contains(preferenceKey) ||
        preferences.contains(std::string(zavorovu::PreferenceKeys::displaySwitcherCoachShown)) ||
        inputs_.platform.displays().screens().size() < 2)
        return;
    ensureController().offerCoachMark();
}

// Unlike apply, this builds the parts even for a value without a trigger, because the choice
// itself goes through the controller.
void SwitcherComposition::choose(const std::optional<std::string>& value) {
    if (!stopped_) ensureController().choose(value);
}

// Before the parts exist, only the presence of a takeover is filled in and the other fields keep
// their defaults; asking for the status builds nothing.
SwitcherSettingsStatus SwitcherComposition::status() const {
    if (parts_) return parts_->controller->status();
    SwitcherSettingsStatus status;
    status.takeover = takeover_ != nullptr;
    return status;
}

SwitcherShortcut SwitcherComposition::optionShortcut() const {
    if (parts_) {
        const SwitcherController& controller = *parts_->controller;
        // The shortcut in actual use comes first, but only while the option trigger is the current
        // one. Otherwise the controller names the one it would use.
        if (controller.trigger() == SwitcherTrigger::option && controller.held()) return *controller.held();
        return controller.optionShortcut();
    }
    // Without a controller the answer is worked out from the takeover alone, which may be null.
    return SwitcherController::optionShortcut(takeover_.get());
}

// Also called by the destructor, so a second call has to be harmless here. The parts stay in
// place, which lets status and the shortcut still be read afterwards.
void SwitcherComposition::stop() {
    // Set first, so that a timer or configuration callback that still arrives returns at once and
    // does not build the switcher again.
    stopped_ = true;
    coach_.cancel();
    QObject::disconnect(configuration_);
    if (parts_) parts_->controller->stop();
}

}  // namespace veskadock
