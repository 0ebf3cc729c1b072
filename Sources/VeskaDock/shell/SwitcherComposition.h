#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QMetaObject>

#include "Platform/Cancellable.h"
#include "VeskaDock/shell/CoachMarks.h"

namespace platform {
class IconProvider;
class Platform;
class Scheduler;
}  // namespace platform

namespace veskadock {

class ActivationLogMessage;
class DockStore;
class RuntimeService;
class SwitcherController;
class SystemSwitcherTakeover;
class WindowActions;
struct SwitcherSettingsStatus;
struct SwitcherShortcut;

// The window switcher over the real desktop: its controller with its panel, the
// focus of the committed window, openbox's takeover with its watchdog, following the
// preference "displaySwitcher". Made at start, stopped at termination; the switcher
// itself is built the first time it is turned on or offered, never while it stays off.
class SwitcherComposition final {
public:
    struct Inputs {
        platform::Platform& platform;
        platform::Scheduler& scheduler;
        bool backgroundTest = false;
        std::function<void(const ActivationLogMessage&)> log;
        // The settings file of the running openbox; none under another window manager.
        std::function<std::optional<std::string>()> openboxConfig;
        // The running window manager's name (_NET_WM_NAME of its check window); none
        // when it gives none.
        std::function<std::optional<std::string>()> windowManager;
        // The program to start the watchdog with; empty: none is started.
        std::string executable;
        // The icon theme of the cards; none: cards without icons.
        std::function<std::unique_ptr<platform::IconProvider>()> icons = {};
        // Where the switcher's tip points; none: no tip.
        std::function<std::optional<CoachMark::Anchor>()> coachAnchor = {};
        // Told each time what an opening built has gone, a moment after the switcher
        // closed; none: nobody is told.
        std::function<void()> released = {};
    };

    // Its window commands go through `actions`, the Docks' own.
    SwitcherComposition(Inputs inputs, DockStore& store, RuntimeService& runtime, WindowActions& actions);
    ~SwitcherComposition();
    SwitcherComposition(const SwitcherComposition&) = delete;
    SwitcherComposition& operator=(const SwitcherComposition&) = delete;

    // None until the switcher was first turned on or offered.
    SwitcherController* controller();
    // The settings rows' choice: "option", "command", "off" or none.
    void choose(const std::optional<std::string>& value);
    SwitcherSettingsStatus status() const;
    // What "option" listens on, or would.
    SwitcherShortcut optionShortcut() const;
    void stop();

private:
    struct Parts;
    SwitcherController& ensureController();
    void apply(const std::optional<std::string>& value);
    void offerCoachMark();

    Inputs inputs_;
    DockStore& store_;
    RuntimeService& runtime_;
    WindowActions& actions_;
    std::unique_ptr<SystemSwitcherTakeover> takeover_;
    // Shared with the moves under way, which keep it until they end.
    std::shared_ptr<Parts> parts_;
    bool stopped_ = false;
    platform::Cancellable coach_;
    QMetaObject::Connection configuration_;
};

}  // namespace veskadock
