#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Platform/Cancellable.h"
#include "Platform/GlobalHotKeys.h"
#include "Platform/KeyboardGrab.h"
#include "Platform/Task.h"
#include "VeskaDock/activation/WindowActionResult.h"
#include "VeskaDock/runtime/WindowRecords.h"
#include "VeskaDock/switcher/SwitcherMotion.h"
#include "VeskaDock/switcher/SwitcherSearchText.h"
#include "VeskaDock/switcher/SwitcherState.h"
#include "VeskaDock/switcher/SwitcherTitleReader.h"
#include "VeskaDock/switcher/SwitcherViewModel.h"

namespace platform {
class InputMethodContext;
class Platform;
struct Preedit;
class Scheduler;
struct Screen;
}  // namespace platform

namespace veskadock {

class ActivationLogMessage;
class SwitcherFlights;
class SwitcherMoves;
class SwitcherSnapshot;
class SwitcherThumbnails;

class SwitcherToast;
class SwitcherWallpapers;

// "option" and "command"; every other value and none mean off.
std::optional<SwitcherTrigger> switcherTrigger(const std::optional<std::string>& preference);

// A combination the switcher listens on, Shift added going backwards.
struct SwitcherShortcut {
    std::int64_t keyCode = 48;
    // Its X key symbol's name, as window managers spell it.
    std::string keyName = "Tab";
    platform::ModifierFlags modifiers;

    friend bool operator==(const SwitcherShortcut&, const SwitcherShortcut&) = default;
};

// "Super+Tab"; the modifiers alone, "Super+Alt".
std::string switcherShortcutText(const SwitcherShortcut& shortcut);
std::string switcherModifierText(platform::ModifierFlags modifiers);

// What the settings rows show of the switcher.
struct SwitcherSettingsStatus {
    // The takeover of the desktop's own switcher was chosen and waits for a permission.
    bool pendingCommand = false;
    // The takeover could not be armed: Alt+Tab stands in.
    bool unavailable = false;
    // Another program holds the combination.
    bool taken = false;
    // The desktop's own switcher can be turned off while ours holds its keys.
    bool takeover = false;

    friend bool operator==(const SwitcherSettingsStatus&, const SwitcherSettingsStatus&) = default;
};

// What the running-application model knows of windows: all of them, and the minimized.
struct RuntimeWindows {
    std::vector<WindowInfo> all;
    std::vector<WindowInfo> minimized;
};

// The window the switcher draws in: the whole frame of the display it opened on, never
// taking the focus. It draws the view model and nothing else.
class SwitcherPanel {
public:
    virtual ~SwitcherPanel() = default;
    // `frame` in window-server space.
    virtual void show(const SwitcherViewModel& model, const zavorovu::Rect& frame) = 0;
    virtual void update(const SwitcherViewModel& model) = 0;
    virtual void hide() = 0;
    // Lays out and draws once without showing, so that the first opening builds nothing.
    virtual void prewarm(const SwitcherViewModel& model, const zavorovu::Rect& frame) {
        (void)model;
        (void)frame;
    }
    // While hidden: lets go of what the openings built to be drawn quicker next time (the
    // window's buffer, kept pictures); the next opening builds them again.
    virtual void release() {}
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
    // Whether the window manager binds the combination itself, as its settings read now:
    // the key by its X key symbol's name ("Tab", "grave").
    virtual bool binds(platform::ModifierFlags modifiers, const std::string& key) const {
        (void)modifiers;
        (void)key;
        return false;
    }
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
    static constexpr std::int64_t backspaceKey = 51;
    static constexpr std::int64_t graveKey = 50;
    static constexpr std::int64_t vKey = 9;
    static constexpr std::int64_t insertKey = 114;
    static constexpr std::int64_t homeKey = 115;
    static constexpr std::int64_t forwardDeleteKey = 117;
    static constexpr std::int64_t endKey = 119;
    // The window manager lets go of Alt+Tab a moment after it was told to.
    // After that it is tried again ever less often, up to this far apart, while the
    // takeover stands.
    static constexpr double grabRetry = 0.1;
    static constexpr int grabRetries = 30;
    static constexpr double grabRetryLongest = 8;
    // A trigger put in force, and a wake, lay the panel out this long after.
    static constexpr double prewarmDelay = 1;
    static constexpr double wakePrewarmDelay = 2;
    // The application left is read again once the user stayed this long elsewhere.
    static constexpr double backgroundRefreshDelay = 0.8;
    static constexpr std::size_t minimizedLimit = 200;
    static constexpr double thumbnailHold = 0.5;
    static constexpr double closeFade = 0.16;
    static constexpr double closeFadeReduced = 0.12;
    static constexpr double bringFlight = 0.28;
    static constexpr double sendFlight = 0.24;
    static constexpr double landingFade = 0.9;
    static constexpr double hoverDistance = 12;
    static constexpr double contentsNoteMinimum = 1.5;
    static constexpr int contentsNoteLimit = 3;
    static constexpr double coachDelay = 2;
    // What an opening built is kept this long after it closed, so that the quick openings
    // of a user switching back and forth draw from it.
    static constexpr double keepTime = 1.5;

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
        // None: cards without pictures.
        SwitcherThumbnails* thumbnails = nullptr;
        // None: windows are neither closed nor moved between displays.
        SwitcherMoves* moves = nullptr;
        // None: moves without a flight.
        SwitcherSnapshot* snapshot = nullptr;
        SwitcherFlights* flights = nullptr;
        // None: the map's tiles without desktop pictures.
        SwitcherWallpapers* wallpapers = nullptr;
        // The configuration's preferences; none: nothing is read or written.
        std::function<std::optional<std::string>(const std::string& key)> preference = {};
        std::function<void(const std::string& key, std::optional<std::string> value)> setPreference = {};
        // The first-run setup is still to come: no coach mark.
        std::function<bool()> setupPending = {};
        // Shows the tip that offers the switcher, `primary` its action; false when there is
        // no Dock to point at (nothing is written then).
        std::function<bool(bool displayAboveOrBelow, std::function<void()> primary)> showCoachMark = {};
        // Asks for the screen-capture permission of window contents.
        std::function<void()> requestCapture = {};
        // The running-application model's windows; none: no hidden or minimized windows
        // come from it.
        std::function<std::optional<RuntimeWindows>()> runtimeWindows = {};
        // The owner of the controller and of everything it acts through; a move between
        // displays holds it until the move has ended. None: nothing is held.
        std::function<std::shared_ptr<void>()> hold = {};
        // What the clipboard holds as text, for a paste into the search; none: nothing.
        std::function<std::optional<std::string>()> clipboardText = {};
        // Told each time what an opening built has gone, `keepTime` after the switcher
        // closed; none: nobody is told.
        std::function<void()> released = {};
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
    // `text`: what the key types through the keyboard's layout, a dead key's mark when
    // `dead`; empty: the key's own symbol on a US layout.
    void key(std::int64_t keyCode, platform::ModifierFlags modifiers, const std::string& text = {}, bool dead = false);
    void modifiersChanged(platform::ModifierFlags modifiers);
    void close();
    // The displays changed while open: the switcher closes.
    void screensChanged();
    // The settings rows' choice: "option", "command", "off" or none.
    void choose(const std::optional<std::string>& value);
    // The Accessibility permission is now `trusted`: a takeover waiting for it is written.
    void accessibilityChanged(bool trusted);

    // What the panel's views report.
    void select(int index);
    void activate(int index, bool bring);
    void dismiss();
    void turnOnContents();
    void queryChanged(const std::string& text);
    void pickTarget(const std::string& display);
    void pointerMoved(zavorovu::Point location);
    // Shows the tip that offers the switcher, when nothing chose or offered it yet.
    void offerCoachMark();

    // Moves `window` from `from` to `to` after the switcher has closed, with its flight,
    // toast and undo: a bring onto the display the switcher is on, a send away from it.
    void bring(const SwitcherWindow& window, const SwitcherDisplay& from, const SwitcherDisplay& to, bool reduceMotion);
    void send(const SwitcherWindow& window, const SwitcherDisplay& from, const SwitcherDisplay& to, bool reduceMotion);

    // The application `pid` became the active one (none: unknown).
    void applicationActivated(std::optional<std::int32_t> pid);
    // Lays the panel out once, hidden, with a placeholder window.
    void prewarm();
    // Minimized windows found by a read of `scanned`.
    void rememberMinimized(const std::vector<SwitcherTitleReader::Minimized>& minimized,
                           const std::set<std::int32_t>& scanned);
    const std::map<std::uint32_t, SwitcherTitleReader::Minimized>& knownMinimized() const { return knownMinimized_; }

    bool isOpen() const { return open_; }
    const std::optional<SwitcherState>& state() const { return model_.state; }
    const SwitcherViewModel& model() const { return model_; }
    SwitcherSize lastCardSize() const { return lastCardSize_; }
    const SwitcherSettingsStatus& status() const { return status_; }
    std::optional<SwitcherTrigger> registeredTrigger() const { return registered_; }
    SwitcherTrigger trigger() const { return trigger_; }
    // The takeover holds the window manager's own Alt+Tab.
    static SwitcherShortcut altTab();
    // What "option" listens on, best first: combinations window managers leave free.
    static const std::vector<SwitcherShortcut>& optionCandidates();
    // The first of them the window manager's settings leave free, as they read now.
    SwitcherShortcut optionShortcut() const { return optionShortcut(environment_.takeover); }
    static SwitcherShortcut optionShortcut(const SystemSwitcherTakeover* takeover);
    // The combination in force; none while off.
    const std::optional<SwitcherShortcut>& held() const { return held_; }
    // No conflicting switchers are known on this desktop.
    static std::optional<std::string> runningConflict() { return std::nullopt; }

private:
    struct Move;
    // `held` keeps the controller's owner until the move has ended.
    static platform::Task<void> runBring(std::weak_ptr<SwitcherController*> weak, std::shared_ptr<void> held, Move move,
                                         std::optional<QImage> image);
    static platform::Task<void> runSend(std::weak_ptr<SwitcherController*> weak, std::shared_ptr<void> held, Move move,
                                        std::optional<QImage> image);
    // With the window's picture in flight where motion is not reduced.
    void startMove(Move move);
    static platform::Task<void> runClose(std::weak_ptr<SwitcherController*> weak, SwitcherWindow window);
    static platform::Task<void> highlight(std::weak_ptr<SwitcherController*> weak, zavorovu::Rect frame);
    Move prepare(const SwitcherWindow& window, const SwitcherDisplay& from, const SwitcherDisplay& to, bool bring,
                 bool reduceMotion) const;
    void finishBring(const Move& move, const WindowActionResult& result);
    void finishSend(const Move& move, const WindowActionResult& result);
    void moveBack(SwitcherWindow moved, zavorovu::Rect original, bool minimizeAgain);
    void open(bool backwards);
    // The search's text or caret as edited; a new text is searched for.
    void editQuery(SwitcherSearchText edit);
    // The toast of a committed window: on another display, minimized or hidden.
    void commitToast(const SwitcherState& state, const SwitcherItem& item);
    std::optional<SwitcherState> read() const;
    void publish(SwitcherState state);
    void apply(SwitcherState state, const SwitcherEffect& effect);
    void perform(const SwitcherEffect& effect);
    void commitSelection();
    bool armOption();
    // Both directions of `shortcut`, those not held yet; whether forwards is held.
    bool grab(const SwitcherShortcut& shortcut, bool logTaken);
    static bool wmBinds(const SystemSwitcherTakeover* takeover, const SwitcherShortcut& shortcut);
    platform::ModifierFlags triggerModifiers() const;
    // The pause before grab attempt `attempt` + 1.
    static double grabRetryDelay(int attempt);
    void retryGrabs(int attempt);
    bool armCommand();
    void disarmCommand();
    void unregisterHotKeys();
    void keyEvent(const platform::KeyEvent& event);
    // A key the input method did not take, or every key without one.
    void ownKey(const platform::KeyEvent& event);
    // The search's context of the desktop's input method, while the search is typed in.
    void openInputMethod();
    void closeInputMethod();
    void commitComposed(const std::string& text);
    void showComposing(const platform::Preedit& preedit);
    void poll();
    // Titles and minimized windows read through Accessibility, merged in as they come.
    void refreshContent();
    void releaseHeldThumbnails();
    // What the last opening built goes, unless an opening came since.
    void release();
    // The map shows the displays' desktop pictures as they arrive.
    void loadWallpapers();
    void refreshInBackground(std::int32_t pid);
    bool refreshesInBackground() const { return registered_.has_value(); }
    // The remembered minimized windows still minimized, for the first frame.
    std::vector<SwitcherWindow> rememberedMinimized(const std::set<std::uint32_t>& known);
    void schedulePrewarm(double delay);
    int contentsNotesShown() const;
    bool captureAllowed() const;
    std::optional<std::vector<SwitcherDisplay>> displays() const;

    Environment environment_;
    SwitcherSettingsStatus status_;
    std::optional<SwitcherTrigger> registered_;
    // The trigger the preference last asked for; none before the first.
    std::optional<std::optional<SwitcherTrigger>> applied_;
    SwitcherTrigger trigger_ = SwitcherTrigger::option;
    bool commandArmed_ = false;
    bool sticky_ = false;
    // The mark of a dead key typed into the search, for the next letter.
    std::string pendingMark_;
    std::unique_ptr<platform::InputMethodContext> inputContext_;
    bool open_ = false;
    bool started_ = false;
    SwitcherViewModel model_;
    SwitcherMotion motion_;
    std::vector<std::uint32_t> hotKeys_;
    std::optional<SwitcherShortcut> held_;
    std::map<std::uint32_t, SwitcherTitleReader::Minimized> knownMinimized_;
    SwitcherSize lastCardSize_{300, 188};
    std::optional<std::int32_t> lastFrontPID_;
    bool holdingThumbnails_ = false;
    std::map<std::uint32_t, QImage> heldThumbnails_;
    std::optional<zavorovu::Point> hoverOrigin_;
    double openedAt_ = 0;
    platform::Cancellable presses_;
    platform::Cancellable poll_;
    platform::Cancellable retry_;
    platform::Cancellable prewarm_;
    platform::Cancellable pendingBackgroundRefresh_;
    platform::Cancellable holdTimer_;
    platform::Cancellable release_;
    platform::Cancellable coach_;
    platform::Cancellable activations_;
    platform::Cancellable wakes_;
    std::shared_ptr<SwitcherController*> self_ = std::make_shared<SwitcherController*>(this);
};

}  // namespace veskadock
