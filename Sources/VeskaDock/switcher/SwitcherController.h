#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Cancellable.h"
#include "Platform/GlobalHotKeys.h"
#include "Platform/KeyboardGrab.h"
#include "Platform/Task.h"
#include "VeskaDock/activation/WindowActionResult.h"
#include "VeskaDock/switcher/SwitcherState.h"

namespace platform {
class Platform;
class Scheduler;
struct Screen;
}  // namespace platform

namespace veskadock {

class ActivationLogMessage;
class SwitcherTitleReader;
class SwitcherToast;

enum class SwitcherTrigger { option, command };

// "option" and "command"; every other value and none mean off.
std::optional<SwitcherTrigger> switcherTrigger(const std::optional<std::string>& preference);

// What the settings rows show of the switcher.
struct SwitcherSettingsStatus {
    // The takeover of the desktop's own switcher was chosen and waits for a permission.
    bool pendingCommand = false;
    // The takeover could not be armed: Alt+Tab stands in.
    bool unavailable = false;
    // Another program holds Alt+Tab.
    bool taken = false;

    friend bool operator==(const SwitcherSettingsStatus&, const SwitcherSettingsStatus&) = default;
};

// The window the switcher draws in: the whole frame of the display it opened on, never
// taking the focus.
class SwitcherPanel {
public:
    virtual ~SwitcherPanel() = default;
    // `frame` in window-server space.
    virtual void show(const SwitcherState& state, const zavorovu::Rect& frame) = 0;
    virtual void update(const SwitcherState& state) = 0;
    virtual void hide() = 0;
};

// Turns the desktop's own window switcher off while ours holds its keys, and back on.
class SystemSwitcherTakeover {
public:
    virtual ~SystemSwitcherTakeover() = default;
    // False when its binding could not be turned off.
    virtual bool disable() = 0;
    // False when it could not be given back.
    virtual bool restore() = 0;
    // Whether the binding is left off (after a crash, say).
    virtual bool off() const = 0;
};

// The window switcher's life: the trigger in force, opening on Alt+Tab, the keys while
// open, committing when Alt goes up, closing. Main thread only.
class SwitcherController final {
public:
    static constexpr std::uint32_t forwardID = 1;
    static constexpr std::uint32_t backwardID = 2;
    static constexpr std::uint32_t signature = platform::hotKeySignature("WFSW");
    static constexpr double modifierPoll = 0.05;
    static constexpr std::int64_t tabKey = 48;
    // The window manager lets go of Alt+Tab a moment after it was told to.
    static constexpr double grabRetry = 0.1;
    static constexpr int grabRetries = 30;

    struct Environment {
        platform::Platform& platform;
        platform::Scheduler& scheduler;
        bool backgroundTest = false;
        std::function<void(const ActivationLogMessage&)> log;
        SwitcherPanel& panel;
        // Focuses the committed window.
        std::function<platform::Task<WindowActionResult>(SwitcherWindow window)> switchTo;
        // The display's identity text; none: its number.
        std::function<std::optional<std::string>(const platform::Screen& screen)> identity = {};
        // None: no takeover on this desktop.
        SystemSwitcherTakeover* takeover = nullptr;
        // None: no toasts.
        SwitcherToast* toast = nullptr;
        // None: the titles and minimized windows of the window list only.
        SwitcherTitleReader* titles = nullptr;
    };

    explicit SwitcherController(Environment environment);
    ~SwitcherController();
    SwitcherController(const SwitcherController&) = delete;
    SwitcherController& operator=(const SwitcherController&) = delete;

    // Listens for the trigger's presses; a switcher left turned off by a crash is given
    // back first.
    void start();
    // The preference "displaySwitcher" now holds `preference`.
    void apply(const std::optional<std::string>& preference);
    // Closes, lets go of every key and gives the desktop's switcher back.
    void stop();

    void hotKey(std::uint32_t id);
    void key(std::int64_t keyCode, platform::ModifierFlags modifiers);
    void modifiersChanged(platform::ModifierFlags modifiers);
    void close();

    bool isOpen() const { return open_; }
    const std::optional<SwitcherState>& state() const { return state_; }
    const SwitcherSettingsStatus& status() const { return status_; }
    std::optional<SwitcherTrigger> registeredTrigger() const { return registered_; }
    SwitcherTrigger trigger() const { return trigger_; }
    // No conflicting switchers are known on this desktop.
    static std::optional<std::string> runningConflict() { return std::nullopt; }

private:
    void open(bool backwards);
    // The toast of a committed window: on another display, minimized or hidden.
    void commitToast(const SwitcherState& state, const SwitcherItem& item);
    std::optional<SwitcherState> read() const;
    void publish(SwitcherState state);
    void apply(SwitcherState state, const SwitcherEffect& effect);
    void perform(const SwitcherEffect& effect);
    void commitSelection();
    bool armOption(bool logTaken = true);
    void retryGrabs(int left);
    bool armCommand();
    void disarmCommand();
    void unregisterHotKeys();
    void keyEvent(const platform::KeyEvent& event);
    void poll();
    // Titles and minimized windows read through Accessibility, merged in as they come.
    void refreshContent();

    Environment environment_;
    SwitcherSettingsStatus status_;
    std::optional<SwitcherTrigger> registered_;
    // The trigger the preference last asked for; none before the first.
    std::optional<std::optional<SwitcherTrigger>> applied_;
    SwitcherTrigger trigger_ = SwitcherTrigger::option;
    bool commandArmed_ = false;
    bool sticky_ = false;
    bool open_ = false;
    bool started_ = false;
    std::optional<SwitcherState> state_;
    std::vector<std::uint32_t> hotKeys_;
    platform::Cancellable presses_;
    platform::Cancellable poll_;
    platform::Cancellable retry_;
    std::shared_ptr<SwitcherController*> self_ = std::make_shared<SwitcherController*>(this);
};

}  // namespace veskadock
