#include "VeskaDock/switcher/SwitcherController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Platform/ManualScheduler.h"
#include "Platform/Platform.h"
#include "Platform/ReportedFailures.h"
#include "Platform/SerialQueue.h"
#include "Platform/sim/Desktop.h"
#include "VeskaDock/activation/WindowActionsContext.h"
#include "VeskaDock/diagnostics/ActivationLogMessage.h"
#include "VeskaDock/switcher/SwitcherFlight.h"
#include "VeskaDock/switcher/SwitcherMoves.h"
#include "VeskaDock/switcher/SwitcherSnapshot.h"
#include "VeskaDock/switcher/SwitcherThumbnails.h"
#include "VeskaDock/switcher/SwitcherTitleReader.h"
#include "VeskaDock/switcher/SwitcherToast.h"
#include "VeskaDock/switcher/SwitcherWallpapers.h"

namespace veskadock {
namespace {

using platform::HotKey;
using platform::Modifier;
using platform::ModifierFlags;
using platform::sim::Desktop;

constexpr std::int64_t tab = 48;
constexpr std::int64_t escape = 53;
constexpr std::int64_t slash = 44;

const HotKey altTab{tab, ModifierFlags(Modifier::option)};
const HotKey altShiftTab{tab, Modifier::option | Modifier::shift};

// What the panel was asked to show, as the user would see it.
struct RecordingPanel final : SwitcherPanel {
    std::optional<SwitcherState> shown;
    SwitcherViewModel model;
    int shows = 0;
    int updates = 0;
    std::optional<SwitcherViewModel> prewarmed;
    void show(const SwitcherViewModel& next, const zavorovu::Rect&) override {
        model = next;
        shown = next.state;
        ++shows;
    }
    void update(const SwitcherViewModel& next) override {
        model = next;
        shown = next.state;
        ++updates;
    }
    void hide() override { shown.reset(); }
    void prewarm(const SwitcherViewModel& next, const zavorovu::Rect&) override { prewarmed = next; }
    std::optional<std::string> selectedTitle() const {
        if (!shown) return std::nullopt;
        const auto item = shown->selected();
        return item && item->window ? std::optional(item->window->title) : std::nullopt;
    }
};

// The desktop's switcher as a flag of its own; each step can be made to fail.
struct FakeTakeover final : SystemSwitcherTakeover {
    bool bindingOn = true;
    bool disableFails = false;
    bool restoreFails = false;
    std::vector<std::string> steps;
    bool disable() override {
        steps.push_back("disable");
        if (disableFails) return false;
        bindingOn = false;
        return true;
    }
    bool restore() override {
        steps.push_back("restore");
        if (onRestore) onRestore();
        if (restoreFails) return false;
        bindingOn = true;
        return true;
    }
    bool off() const override { return !bindingOn; }
    std::vector<std::pair<ModifierFlags, std::string>> bound;
    std::function<void()> onRestore;
    bool binds(ModifierFlags modifiers, const std::string& key) const override {
        return std::find(bound.begin(), bound.end(), std::pair(modifiers, key)) != bound.end();
    }
};

// The overlays of the moves between displays, each with what was asked of it.
struct RecordingFlights final : SwitcherFlights {
    struct Flight {
        zavorovu::Rect frame{};
        bool image = false;
        std::vector<std::string> steps{};
        std::optional<zavorovu::Rect> from{};
        std::optional<zavorovu::Rect> to{};
        double duration = 0;
        bool gone = false;
    };
    struct Made final : SwitcherFlight {
        std::shared_ptr<Flight> record;
        explicit Made(std::shared_ptr<Flight> made) : record(std::move(made)) {}
        ~Made() override { record->gone = true; }
        void orderFront() override { record->steps.push_back("front"); }
        void fly(const zavorovu::Rect& from, const zavorovu::Rect& to, double duration,
                 SwitcherTiming timing) override {
            record->steps.push_back(timing == SwitcherTiming::easeOut ? "fly out" : "fly in");
            record->from = from;
            record->to = to;
            record->duration = duration;
        }
        void fade(double duration) override {
            record->steps.push_back("fade");
            record->duration = duration;
        }
    };
    std::vector<std::shared_ptr<Flight>> made;
    std::unique_ptr<SwitcherFlight> create(const zavorovu::Rect& frame, std::optional<QImage> image) override {
        made.push_back(std::make_shared<Flight>(Flight{frame, image.has_value()}));
        return std::make_unique<Made>(made.back());
    }
};

class SwitcherControllerTest : public ::testing::Test {
protected:
    platform::ManualScheduler scheduler{platform::failTestOnReport()};
    Desktop desktop{scheduler};
    RecordingPanel panel;
    struct Surface final : SwitcherToastSurface {
        std::optional<std::string> shown;
        std::function<void()> undo;
        void show(const std::string& message, std::function<void()> action, const zavorovu::Rect&) override {
            shown = message;
            undo = std::move(action);
        }
        void hide() override { shown.reset(); }
    } surface;
    SwitcherToast toast{scheduler, desktop.displays(), desktop.pointer(), surface};
    platform::InlineSerialQueue foreground{scheduler, "switcher-titles", platform::InlineSerialQueue::Mode::onDrain};
    platform::InlineSerialQueue background{scheduler, "switcher-background",
                                           platform::InlineSerialQueue::Mode::onDrain};
    SwitcherTitleReader titles{desktop.accessibility(), foreground, background};
    std::vector<std::unique_ptr<platform::InlineSerialQueue>> lanes;
    std::unique_ptr<SwitcherThumbnails> thumbnails;
    platform::InlineSerialQueue snapshots{scheduler, "switcher-snapshot", platform::InlineSerialQueue::Mode::onDrain};
    SwitcherSnapshot snapshot{desktop.windowCapture(), snapshots, false};
    WindowActionsContext context{scheduler, false, {}};
    SwitcherMoves moves{context, desktop.workspace(), desktop.accessibility(), desktop.pointer(), desktop.displays()};
    RecordingFlights flights;
    platform::InlineSerialQueue pictures{scheduler, "switcher-wallpapers", platform::InlineSerialQueue::Mode::onDrain};
    SwitcherWallpapers wallpapers{desktop.desktopPictures(), pictures};
    std::map<std::string, std::string> preferences;
    struct Coach {
        bool aboveOrBelow = false;
        std::function<void()> primary;
    };
    std::optional<Coach> coach;
    int captureRequests = 0;
    std::uint32_t folded = 0;
    FakeTakeover takeover;
    // What the running-application model knows; none: no model.
    std::function<std::optional<RuntimeWindows>()> runtimeWindows;
    std::vector<std::string> logged;
    std::vector<std::uint32_t> focused;
    WindowActionResult focusResult = WindowActionResult::performed();
    platform::Platform platform{desktop.platformServices()};
    std::unique_ptr<SwitcherController> controller;

    SwitcherControllerTest() {
        desktop.displays().addDisplay(platform::Screen{.frame = {0, 0, 1440, 900}, .visibleFrame = {0, 0, 1440, 900}});
        const auto editor = desktop.launch({"/usr/share/applications/editor.desktop", std::nullopt, "Editor"});
        const auto mail = desktop.launch({"/usr/share/applications/mail.desktop", std::nullopt, "Mail"});
        // Front to back: Inbox, Draft, Notes.
        desktop.openWindow({.pid = editor->pid(), .title = "Notes", .bounds = {40, 40, 600, 400}});
        desktop.openWindow({.pid = editor->pid(), .title = "Draft", .bounds = {60, 60, 600, 400}});
        desktop.openWindow({.pid = mail->pid(), .title = "Inbox", .bounds = {80, 80, 600, 400}});
        folded = desktop.openWindow({.pid = mail->pid(), .title = "Archive", .bounds = {90, 90, 600, 400}});
        desktop.minimize(folded);
        desktop.setTrusted(true);
        desktop.pointer().moveTo({300, 300});
        scheduler.runPending();
    }

    void make(bool withTakeover = false) {
        controller = std::make_unique<SwitcherController>(SwitcherController::Environment{
            platform,
            scheduler,
            false,
            [this](const ActivationLogMessage& message) { logged.push_back(message.text()); },
            panel,
            [this](SwitcherWindow window) -> platform::Task<WindowActionResult> {
                focused.push_back(window.id);
                co_return focusResult;
            },
            {},
            withTakeover ? &takeover : nullptr,
            &toast,
            &titles,
            thumbnails.get(),
            &moves,
            &snapshot,
            &flights,
            &wallpapers,
            [this](const std::string& key) -> std::optional<std::string> {
                const auto found = preferences.find(key);
                return found == preferences.end() ? std::nullopt : std::optional(found->second);
            },
            [this](const std::string& key, std::optional<std::string> value) {
                if (value)
                    preferences[key] = *value;
                else
                    preferences.erase(key);
            },
            [] { return false; },
            [this](bool aboveOrBelow, std::function<void()> primary) {
                coach = Coach{aboveOrBelow, std::move(primary)};
                return true;
            },
            [this] { ++captureRequests; },
            [this] { return runtimeWindows ? runtimeWindows() : std::nullopt; }});
        controller->start();
    }
    void makeThumbnails() {
        std::vector<platform::SerialQueue*> open;
        std::vector<platform::SerialQueue*> later;
        for (int index = 0; index < 6; ++index) {
            lanes.push_back(std::make_unique<platform::InlineSerialQueue>(scheduler, "switcher-capture",
                                                                          platform::InlineSerialQueue::Mode::onDrain));
            (index < 4 ? open : later).push_back(lanes.back().get());
        }
        thumbnails = std::make_unique<SwitcherThumbnails>(desktop.windowCapture(), scheduler, open, later, false);
    }
    // Every queued job and delivery, until nothing is left.
    void settle(double seconds = 0) {
        for (int round = 0; round < 200; ++round) {
            bool any = scheduler.pendingCount() > 0;
            for (auto* queue : queues()) {
                any = any || queue->queuedCount() > 0;
                queue->drain();
            }
            scheduler.runPending();
            if (!any) break;
        }
        if (seconds > 0) {
            scheduler.advance(seconds);
            settle();
        }
    }
    std::vector<platform::InlineSerialQueue*> queues() {
        std::vector<platform::InlineSerialQueue*> all{&snapshots};
        for (const auto& lane : lanes) all.push_back(lane.get());
        return all;
    }
    void openHeld() {
        holdTrigger();
        desktop.hotKeys().press(triggerKey());
        ASSERT_TRUE(controller->isOpen());
    }
    std::uint32_t selectedID() const {
        const auto item = panel.shown ? panel.shown->selected() : std::nullopt;
        return item && item->window ? item->window->id : 0;
    }

    // The combination in force, Alt+Tab while none is.
    HotKey triggerKey(bool shift = false) const {
        const auto held = controller ? controller->held() : std::nullopt;
        const HotKey key = held ? HotKey{held->keyCode, held->modifiers} : altTab;
        return shift ? HotKey{key.keyCode, key.modifiers | Modifier::shift} : key;
    }
    void holdTrigger(bool shift = false) { desktop.keyboardGrab().setHeldModifiers(triggerKey(shift).modifiers); }
    void releaseTrigger() {
        desktop.keyboardGrab().setHeldModifiers({});
        scheduler.advance(SwitcherController::modifierPoll);
        scheduler.runPending();
    }
    std::string titleOf(std::uint32_t id) {
        const auto list = desktop.windowServer().windowList({});
        for (const auto& entry : list.value_or(std::vector<platform::WindowListEntry>{}))
            if (entry.number == id) return entry.name.value_or("");
        return {};
    }
    std::vector<std::string> focusedTitles() {
        std::vector<std::string> titles;
        for (const std::uint32_t id : focused) titles.push_back(titleOf(id));
        return titles;
    }
};

TEST_F(SwitcherControllerTest, ThePreferencePutsItsTriggerInForceAndTheSameValueAgainChangesNothing) {
    make();
    struct Case {
        std::optional<std::string> preference;
        std::optional<SwitcherTrigger> trigger;
        bool unavailable;
    };
    // "command" has no takeover on this desktop: it holds Alt+Tab, which nobody else does.
    for (const Case& c : std::vector<Case>{{"option", SwitcherTrigger::option, false},
                                           {"off", std::nullopt, false},
                                           {"command", SwitcherTrigger::command, false},
                                           {"sideways", std::nullopt, false},
                                           {std::nullopt, std::nullopt, false}}) {
        controller->apply(c.preference);
        EXPECT_EQ(controller->registeredTrigger(), c.trigger) << c.preference.value_or("none");
        EXPECT_EQ(controller->status().unavailable, c.unavailable) << c.preference.value_or("none");
        EXPECT_EQ(desktop.hotKeys().registered().size(), c.trigger ? 2u : 0u) << c.preference.value_or("none");
    }
    controller->apply("command");
    holdTrigger();
    ASSERT_TRUE(desktop.hotKeys().press(triggerKey()));
    ASSERT_TRUE(controller->isOpen()) << "Alt+Tab works without a takeover";
    // Applying it again neither lets go of the keys nor closes the open switcher.
    controller->apply("command");
    EXPECT_TRUE(controller->isOpen());
    controller->apply("option");
    EXPECT_FALSE(controller->isOpen()) << "a new trigger closes the switcher first";
}

TEST_F(SwitcherControllerTest, AShortcutAnotherProgramHoldsIsTakenWithItsLogLineAndTheOtherStillRegisters) {
    // Every combination "option" may take is held forwards elsewhere: the last one tried
    // keeps its backward half.
    for (const SwitcherShortcut& candidate : SwitcherController::optionCandidates())
        desktop.hotKeys().holdElsewhere({candidate.keyCode, candidate.modifiers});
    make();
    controller->apply("option");
    EXPECT_TRUE(controller->status().taken);
    EXPECT_EQ(controller->registeredTrigger(), SwitcherTrigger::option);
    EXPECT_EQ(logged, std::vector<std::string>{"Wharfline: the window switcher shortcut is taken (status 10)"});
    holdTrigger(true);
    EXPECT_TRUE(desktop.hotKeys().press(triggerKey(true)));
    EXPECT_TRUE(controller->isOpen());
    EXPECT_EQ(panel.selectedTitle(), "Notes") << "a backwards opening selects the last window";

    desktop.hotKeys().holdElsewhere(triggerKey(true));
    controller->apply("off");
    controller->apply("option");
    EXPECT_EQ(controller->registeredTrigger(), std::nullopt) << "with both taken the switcher is off";
}

// "option" takes a combination the window manager leaves free, as its settings read;
// "command" holds Alt+Tab, and its modifier's release commits.
TEST_F(SwitcherControllerTest, OptionTakesACombinationTheWindowManagerLeavesFreeAndCommandHoldsAltTab) {
    const SwitcherShortcut superTab = SwitcherController::optionCandidates()[0];
    const SwitcherShortcut superGrave = SwitcherController::optionCandidates()[1];
    EXPECT_EQ(switcherShortcutText(superTab), "Super+Tab");
    EXPECT_EQ(switcherShortcutText(superGrave), "Super+`");
    struct Case {
        const char* what;
        std::vector<std::pair<ModifierFlags, std::string>> bound;
        std::vector<HotKey> elsewhere;
        SwitcherShortcut held;
    };
    const Case cases[] = {
        {"nothing bound", {}, {}, superTab},
        {"the window manager binds Super+Tab", {{ModifierFlags(Modifier::control), "Tab"}}, {}, superGrave},
        {"it binds Super+Shift+Tab", {{Modifier::control | Modifier::shift, "Tab"}}, {}, superGrave},
        {"another program holds Super+Tab", {}, {{tab, ModifierFlags(Modifier::control)}}, superGrave},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        takeover.bound = c.bound;
        for (const HotKey& key : c.elsewhere) desktop.hotKeys().holdElsewhere(key);
        make(true);
        EXPECT_EQ(controller->optionShortcut(), c.elsewhere.empty() ? c.held : superTab);
        controller->apply("option");
        ASSERT_TRUE(controller->held());
        EXPECT_EQ(*controller->held(), c.held);
        EXPECT_FALSE(controller->status().taken);
        holdTrigger();
        ASSERT_TRUE(desktop.hotKeys().press({c.held.keyCode, c.held.modifiers}));
        ASSERT_TRUE(controller->isOpen());
        // Alt is no part of it: only the combination's own modifier commits.
        desktop.keyboardGrab().setHeldModifiers(c.held.modifiers | Modifier::option);
        scheduler.advance(SwitcherController::modifierPoll);
        EXPECT_TRUE(controller->isOpen());
        releaseTrigger();
        EXPECT_FALSE(controller->isOpen());
        controller->stop();
        for (const HotKey& key : c.elsewhere) desktop.hotKeys().releaseElsewhere(key);
    }
    takeover.bound.clear();

    // From "command" to "option" and back: Alt+Tab is let go before the binding comes
    // back, so the window manager can take it again, and "option" never takes it.
    make(true);
    bool altTabHeldAtRestore = true;
    takeover.onRestore = [&] {
        altTabHeldAtRestore = false;
        for (const auto& [id, key] : desktop.hotKeys().registered())
            altTabHeldAtRestore = altTabHeldAtRestore || key == altTab;
    };
    controller->apply("command");
    ASSERT_EQ(controller->held(), SwitcherController::altTab());
    EXPECT_EQ(controller->model().triggerKey, "Alt") << "the footer's key to let go";
    controller->apply("option");
    EXPECT_EQ(controller->model().triggerKey, "Super");
    EXPECT_FALSE(altTabHeldAtRestore);
    EXPECT_TRUE(takeover.bindingOn);
    for (const auto& [id, key] : desktop.hotKeys().registered()) EXPECT_NE(key, altTab);
    controller->apply("command");
    controller->stop();
    EXPECT_FALSE(altTabHeldAtRestore);
    EXPECT_TRUE(takeover.bindingOn);
    EXPECT_TRUE(desktop.hotKeys().registered().empty());
}

TEST_F(SwitcherControllerTest, AltTabOpensOnTheNextWindowPressesWrapAndReleasingAltFocusesTheSelection) {
    make();
    controller->apply("option");
    holdTrigger();
    desktop.hotKeys().press(triggerKey());
    ASSERT_TRUE(panel.shown);
    EXPECT_EQ(panel.shown->items().size(), 3u);
    EXPECT_EQ(panel.selectedTitle(), "Draft") << "the window behind the front one";
    // Tab through the held keyboard and the trigger again both step on, around the end.
    desktop.keyboardGrab().press(tab);
    EXPECT_EQ(panel.selectedTitle(), "Notes");
    controller->hotKey(SwitcherController::forwardID);
    EXPECT_EQ(panel.selectedTitle(), "Inbox");
    controller->hotKey(SwitcherController::backwardID);
    EXPECT_EQ(panel.selectedTitle(), "Notes");
    scheduler.advance(1);
    EXPECT_TRUE(focused.empty()) << "nothing is committed while Alt is held";
    releaseTrigger();
    EXPECT_FALSE(controller->isOpen());
    EXPECT_FALSE(panel.shown);
    EXPECT_FALSE(desktop.keyboardGrab().held()) << "the keyboard is given back";
    EXPECT_EQ(focusedTitles(), std::vector<std::string>{"Notes"});
    EXPECT_EQ(logged.back().rfind("switcher switch pid=", 0), 0u) << logged.back();
}

// A window that could not be keyed still brings its application forward; one that
// was keyed leaves the front application to the focus.
TEST_F(SwitcherControllerTest, AFailedFocusActivatesTheWindowsApplicationAndLogsTheFailure) {
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "failed" : "performed");
        focusResult =
            fails ? WindowActionResult::failed(WindowActionFailure::rejected) : WindowActionResult::performed();
        for (const auto& application : desktop.workspace().runningApplications())
            if (application->localizedName() == "Mail") desktop.workspace().activate(*application, {});
        scheduler.runPending();
        make();
        controller->apply("option");
        const auto front = desktop.workspace().frontmostApplication();
        ASSERT_TRUE(front);
        ASSERT_EQ(front->localizedName(), "Mail");
        openHeld();
        ASSERT_EQ(panel.selectedTitle(), "Draft");
        releaseTrigger();
        scheduler.runPending();
        const auto now = desktop.workspace().frontmostApplication();
        ASSERT_TRUE(now);
        EXPECT_EQ(now->localizedName(), fails ? "Editor" : "Mail");
        EXPECT_NE(logged.back().find(fails ? "result=failed" : "result=performed"), std::string::npos) << logged.back();
        controller->stop();
    }
}

TEST_F(SwitcherControllerTest, TheFirstListComesFromTheWindowListAndTheMinimizedWindowsAreReadInAfterwards) {
    make();
    controller->apply("option");
    holdTrigger();
    desktop.hotKeys().press(triggerKey());
    ASSERT_TRUE(panel.shown);
    EXPECT_EQ(panel.shown->items().size(), 3u) << "nothing of Accessibility before the first list";
    foreground.drain();
    scheduler.runPending();
    ASSERT_EQ(panel.shown->items().size(), 4u);
    const SwitcherItem last = panel.shown->items().back();
    EXPECT_EQ(last.window->id, folded);
    EXPECT_EQ(last.window->state, SwitcherWindowState::minimized);
    EXPECT_EQ(panel.selectedTitle(), "Draft") << "the selection stays where it was";

    // A tap reads nothing: its switch is all there is.
    controller->close();
    desktop.keyboardGrab().setHeldModifiers({});
    desktop.hotKeys().press(triggerKey());
    EXPECT_EQ(foreground.queuedCount(), 0u);
}

// A minimized window whose application shows no other one, and the windows of a hidden
// application, come from the running-application model: the window list has neither.
TEST_F(SwitcherControllerTest, TheRuntimesHiddenAndMinimizedWindowsAreListedFromTheFirstFrame) {
    const auto terminal = desktop.launch({"/usr/share/applications/terminal.desktop", std::nullopt, "Terminal"});
    const auto viewer = desktop.launch({"/usr/share/applications/viewer.desktop", std::nullopt, "Viewer"});
    const std::uint32_t shell =
        desktop.openWindow({.pid = terminal->pid(), .title = "shell", .bounds = {100, 100, 500, 300}});
    const std::uint32_t photo =
        desktop.openWindow({.pid = viewer->pid(), .title = "Photo", .bounds = {120, 120, 500, 300}});
    desktop.minimize(shell);
    desktop.hide(viewer);
    scheduler.runPending();
    WindowInfo minimized{.id = shell, .pid = terminal->pid(), .title = "shell", .bounds = {100, 100, 500, 300}};
    minimized.nativeTitle = "shell";
    WindowInfo hidden{.id = photo, .pid = viewer->pid(), .title = "Photo", .bounds = {120, 120, 500, 300}};
    hidden.nativeTitle = "Photo";
    hidden.hidden = true;
    const auto listed = [&](std::uint32_t id) -> std::optional<std::optional<SwitcherWindowState>> {
        if (!panel.shown) return std::nullopt;
        for (const SwitcherItem& item : panel.shown->items())
            if (item.window && item.window->id == id) return item.window->state;
        return std::nullopt;
    };
    for (const bool withRuntime : {false, true}) {
        SCOPED_TRACE(withRuntime ? "with the runtime" : "without it");
        if (withRuntime) runtimeWindows = [&] { return RuntimeWindows{{hidden, minimized}, {minimized}}; };
        make();
        controller->apply("option");
        openHeld();
        if (!withRuntime) {
            EXPECT_FALSE(listed(shell));
            EXPECT_FALSE(listed(photo));
            controller->stop();
            continue;
        }
        EXPECT_EQ(listed(shell), std::optional(std::optional(SwitcherWindowState::minimized)));
        EXPECT_EQ(listed(photo), std::optional(std::optional(SwitcherWindowState::hidden)));
        // The title refresh reads the lone minimized window's process too.
        foreground.drain();
        scheduler.runPending();
        EXPECT_EQ(listed(shell), std::optional(std::optional(SwitcherWindowState::minimized)));
        EXPECT_TRUE(controller->knownMinimized().contains(shell)) << "its process was read";
        controller->stop();
    }
}

TEST_F(SwitcherControllerTest, AQuickTapCommitsAtOnceAndAHeldKeyboardOpensNothing) {
    make();
    controller->apply("option");
    // Alt is up again by the time the switcher opens.
    desktop.hotKeys().press(triggerKey());
    EXPECT_FALSE(controller->isOpen());
    scheduler.runPending();
    EXPECT_EQ(focusedTitles(), std::vector<std::string>{"Draft"});

    focused.clear();
    desktop.keyboardGrab().setGrabResult(platform::KeyboardGrabResult::alreadyGrabbed);
    holdTrigger();
    desktop.hotKeys().press(triggerKey());
    EXPECT_FALSE(controller->isOpen()) << "a locker or password prompt holds the keyboard";
    EXPECT_EQ(panel.shows, 1);
    scheduler.advance(1);
    EXPECT_TRUE(focused.empty());
}

TEST_F(SwitcherControllerTest, EscapeDismissesAndSlashKeepsTheSwitcherOpenPastTheRelease) {
    make();
    controller->apply("option");
    struct Case {
        std::int64_t key;
        bool openAfterRelease;
    };
    for (const Case& c : {Case{escape, false}, Case{slash, true}}) {
        holdTrigger();
        desktop.hotKeys().press(triggerKey());
        ASSERT_TRUE(controller->isOpen());
        desktop.keyboardGrab().press(c.key);
        releaseTrigger();
        EXPECT_EQ(controller->isOpen(), c.openAfterRelease) << c.key;
        controller->close();
        scheduler.runPending();
    }
    EXPECT_TRUE(focused.empty()) << "neither key switches";
}

TEST_F(SwitcherControllerTest, QQuitsTheSelectedApplicationDropsItsWindowsAndSaysSoWhileTheSwitcherStaysOpen) {
    make();
    controller->apply("option");
    holdTrigger();
    desktop.hotKeys().press(triggerKey());
    ASSERT_EQ(panel.selectedTitle(), "Draft");
    desktop.keyboardGrab().press(12);
    EXPECT_TRUE(controller->isOpen());
    ASSERT_TRUE(panel.shown);
    ASSERT_EQ(panel.shown->items().size(), 1u) << "both of the editor's windows are gone";
    EXPECT_EQ(panel.shown->items()[0].window->title, "Inbox");
    EXPECT_EQ(surface.shown, "Quit Editor");
    scheduler.runPending();
    bool editorRuns = false;
    for (const auto& application : desktop.workspace().runningApplications())
        editorRuns = editorRuns || (application->localizedName() == "Editor" && !application->isTerminated());
    EXPECT_FALSE(editorRuns);
}

TEST_F(SwitcherControllerTest, TheTakeoverIsGivenBackFirstAfterACrashAndAFailedDisableIsAFailedArming) {
    // A crash left the binding off: it comes back before anything is armed, "command" too.
    takeover.bindingOn = false;
    make(true);
    EXPECT_EQ(takeover.steps, std::vector<std::string>{"restore"});
    controller->apply("command");
    EXPECT_EQ(takeover.steps, (std::vector<std::string>{"restore", "disable"}));
    EXPECT_EQ(controller->registeredTrigger(), SwitcherTrigger::command);
    EXPECT_FALSE(controller->status().unavailable);
    EXPECT_FALSE(takeover.bindingOn);
    controller->apply("option");
    EXPECT_TRUE(takeover.bindingOn) << "leaving the takeover gives the binding back";

    takeover.steps.clear();
    takeover.disableFails = true;
    controller->apply("command");
    EXPECT_EQ(takeover.steps, (std::vector<std::string>{"disable", "restore"}));
    EXPECT_TRUE(controller->status().unavailable);
    EXPECT_EQ(controller->registeredTrigger(), SwitcherTrigger::option);

    // A binding that cannot be given back stays known as off.
    takeover.disableFails = false;
    controller->apply("off");
    controller->apply("command");
    takeover.restoreFails = true;
    controller->stop();
    EXPECT_TRUE(takeover.off());
}

TEST_F(SwitcherControllerTest, WClosesTheSelectedWindowAfterItsCardFadedAndAFailedCloseKeepsTheCard) {
    make();
    controller->apply("option");
    openHeld();
    const std::uint32_t draft = selectedID();
    ASSERT_EQ(panel.selectedTitle(), "Draft");
    desktop.keyboardGrab().press(13);
    EXPECT_EQ(panel.model.closing, std::set<std::uint32_t>{draft}) << "the card fades while the window closes";
    scheduler.advance(SwitcherController::closeFade / 2);
    EXPECT_EQ(panel.shown->items().size(), 3u) << "the card stays until its fade is over";
    scheduler.advance(SwitcherController::closeFade);
    EXPECT_TRUE(panel.model.closing.empty());
    EXPECT_TRUE(controller->isOpen()) << "closing a window keeps the switcher open";
    ASSERT_EQ(panel.shown->items().size(), 2u);
    for (const SwitcherItem& item : panel.shown->items()) EXPECT_NE(item.window->id, draft);
    EXPECT_EQ(titleOf(draft), "") << "the window itself is gone";

    // Without the permission the close fails: the card stops fading and stays.
    desktop.setTrusted(false);
    const std::uint32_t next = selectedID();
    desktop.keyboardGrab().press(13);
    EXPECT_TRUE(panel.model.closing.contains(next));
    scheduler.advance(1);
    EXPECT_TRUE(panel.model.closing.empty());
    EXPECT_EQ(panel.shown->items().size(), 2u);
    EXPECT_FALSE(titleOf(next).empty());
}

class SwitcherMovesControllerTest : public SwitcherControllerTest {
protected:
    // Window-server space.
    const zavorovu::Rect right{1440, 0, 1920, 1080};
    const zavorovu::Rect home{0, 0, 1440, 900};
    std::uint32_t far = 0;

    SwitcherMovesControllerTest() {
        // Screen space grows upward: top-aligned with the first display.
        const zavorovu::Rect screen{1440, -180, 1920, 1080};
        desktop.displays().addDisplay(platform::Screen{.frame = screen, .visibleFrame = screen});
        const auto viewer = desktop.launch({"/usr/share/applications/viewer.desktop", std::nullopt, "Viewer"});
        far = desktop.openWindow({.pid = viewer->pid(), .title = "Far", .bounds = {1600, 100, 800, 600}});
        desktop.windowCapture().addWindow(far, {1600, 100, 800, 600}, QColor(200, 40, 40));
        scheduler.runPending();
    }
    // Opens on the pointer's display and shows the second display's windows.
    void openOnFar() {
        openHeld();
        desktop.keyboardGrab().press(19);
        ASSERT_EQ(panel.selectedTitle(), "Far");
    }
};

TEST_F(SwitcherMovesControllerTest, BFliesTheWindowInMovesItHereHighlightsAndUndoPutsItBack) {
    make();
    controller->apply("option");
    openOnFar();
    desktop.keyboardGrab().press(11);
    EXPECT_FALSE(controller->isOpen()) << "the switcher closes before the move";
    const zavorovu::Rect destination = SwitcherMoves::destination({1600, 100, 800, 600}, right, home);
    settle();
    ASSERT_EQ(flights.made.size(), 1u);
    const auto flight = flights.made[0];
    EXPECT_TRUE(flight->image);
    EXPECT_EQ(flight->steps, std::vector<std::string>{"fly out"});
    EXPECT_EQ(flight->to, destination);
    EXPECT_GT(flight->from->x, destination.x + 1000) << "it comes in from the display on the right";
    EXPECT_EQ(flight->duration, SwitcherController::bringFlight);
    EXPECT_EQ(desktop.window(far).bounds, (zavorovu::Rect{1600, 100, 800, 600})) << "the move waits for the landing";
    settle(SwitcherController::bringFlight);
    settle(5);
    EXPECT_EQ(desktop.window(far).bounds, destination);
    EXPECT_TRUE(flight->gone);
    ASSERT_EQ(flights.made.size(), 2u) << "the landing highlight";
    EXPECT_FALSE(flights.made[1]->image);
    EXPECT_EQ(flights.made[1]->frame, destination);
    EXPECT_EQ(flights.made[1]->steps, (std::vector<std::string>{"front", "fade"}));
    EXPECT_TRUE(flights.made[1]->gone) << "gone after its 0.9 s";
    EXPECT_EQ(surface.shown, "Moved \u201cFar\u201d here");
    EXPECT_EQ(desktop.workspace().frontmostApplication()->localizedName(), "Viewer") << "the window is focused";

    ASSERT_TRUE(surface.undo);
    surface.undo();
    EXPECT_FALSE(toast.visible()) << "undo hides the toast first";
    settle(5);
    EXPECT_EQ(desktop.window(far).bounds, (zavorovu::Rect{1600, 100, 800, 600}));
}

TEST_F(SwitcherMovesControllerTest, AMinimizedWindowBroughtHereIsMinimizedAgainByUndo) {
    desktop.minimize(far);
    make();
    controller->apply("option");
    SwitcherWindow window;
    window.id = far;
    window.pid = desktop.window(far).pid;
    window.title = "Far";
    window.bounds = {1600, 100, 800, 600};
    window.state = SwitcherWindowState::minimized;
    SwitcherDisplay source;
    source.desk = source.visible = right;
    SwitcherDisplay target;
    target.desk = target.visible = home;
    controller->bring(window, source, target, true);
    settle(5);
    EXPECT_FALSE(desktop.window(far).minimized);
    EXPECT_EQ(desktop.window(far).bounds, SwitcherMoves::destination(window.bounds, right, home));
    ASSERT_EQ(flights.made.size(), 1u) << "reduce motion: no flight, the highlight still";
    EXPECT_FALSE(flights.made[0]->image);
    ASSERT_TRUE(surface.undo);
    surface.undo();
    settle(5);
    EXPECT_EQ(desktop.window(far).bounds, window.bounds);
    EXPECT_TRUE(desktop.window(far).minimized);
}

TEST_F(SwitcherMovesControllerTest, SSendsTheSelectedWindowToTheOtherDisplayAndUndoBringsItBack) {
    make();
    controller->apply("option");
    openHeld();
    const std::uint32_t draft = selectedID();
    const zavorovu::Rect before = desktop.window(draft).bounds;
    desktop.windowCapture().addWindow(draft, before, QColor(20, 200, 20));
    desktop.keyboardGrab().press(1);
    EXPECT_FALSE(controller->isOpen());
    settle();
    ASSERT_EQ(flights.made.size(), 1u);
    const auto flight = flights.made[0];
    EXPECT_EQ(flight->frame, before) << "the picture covers the old place";
    settle(5);
    const zavorovu::Rect destination = SwitcherMoves::destination(before, home, right);
    EXPECT_EQ(desktop.window(draft).bounds, destination);
    EXPECT_EQ(flight->steps, (std::vector<std::string>{"front", "fly in"}));
    EXPECT_EQ(flight->from, before);
    EXPECT_GT(flight->to->x, before.x + 1000) << "it flies off toward the display on the right";
    EXPECT_TRUE(flight->gone);
    EXPECT_EQ(flights.made.size(), 1u) << "a send shows no highlight";
    ASSERT_TRUE(surface.shown);
    EXPECT_EQ(surface.shown->rfind("Sent \u201cDraft\u201d to ", 0), 0u) << *surface.shown;
    ASSERT_TRUE(surface.undo);
    surface.undo();
    settle(5);
    EXPECT_EQ(desktop.window(draft).bounds, before);
}

TEST_F(SwitcherMovesControllerTest, AFailedMoveSaysSoWithoutUndoAndABringWritesItsLogLine) {
    make();
    controller->apply("option");
    struct Case {
        std::int64_t key;
        bool logs;
    };
    for (const Case& c : {Case{11, true}, Case{1, false}}) {
        logged.clear();
        flights.made.clear();
        surface.undo = {};
        desktop.setTrusted(true);
        if (c.key == 11)
            openOnFar();
        else
            openHeld();
        const std::string title = *panel.selectedTitle();
        const std::int32_t pid = panel.shown->selected()->window->pid;
        desktop.setTrusted(false);
        desktop.keyboardGrab().press(c.key);
        settle(5);
        EXPECT_EQ(surface.shown, "Couldn\u2019t move \u201c" + title + "\u201d") << c.key;
        EXPECT_FALSE(surface.undo) << c.key;
        for (const auto& flight : flights.made) {
            EXPECT_TRUE(flight->gone);
            EXPECT_TRUE(flight->image) << "no highlight after a failure";
        }
        if (c.logs)
            EXPECT_EQ(logged, std::vector<std::string>{"switcher bring pid=" + std::to_string(pid) +
                                                       " result=failed(permission)"});
        else
            EXPECT_TRUE(logged.empty());
    }
}

TEST_F(SwitcherControllerTest, ThePanelIsLaidOutAheadAndALeftApplicationIsReadAgainAfterAPause) {
    platform::RunningApplicationPtr mail;
    platform::RunningApplicationPtr editor;
    for (const auto& application : desktop.workspace().runningApplications())
        (application->localizedName() == "Mail" ? mail : editor) = application;
    ASSERT_TRUE(mail && editor);
    make();
    desktop.activate(editor);
    scheduler.runPending();
    EXPECT_FALSE(panel.prewarmed);
    controller->apply("option");
    scheduler.advance(SwitcherController::prewarmDelay);
    ASSERT_TRUE(panel.prewarmed && panel.prewarmed->state);
    const auto items = panel.prewarmed->state->items();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].window->title, "Wharfline") << "a placeholder window";
    EXPECT_FALSE(panel.shown) << "drawn, not shown";

    // Leaving Mail for the editor reads Mail again once the user stayed 0.8 s: its
    // minimized window is remembered for the next first frame.
    desktop.activate(mail);
    scheduler.runPending();
    desktop.activate(editor);
    scheduler.runPending();
    scheduler.advance(SwitcherController::backgroundRefreshDelay / 2);
    EXPECT_EQ(background.queuedCount(), 0u);
    desktop.activate(mail);
    desktop.activate(editor);
    scheduler.runPending();
    scheduler.advance(SwitcherController::backgroundRefreshDelay);
    EXPECT_EQ(background.queuedCount(), 1u) << "one read, of the application left last";
    background.drain();
    scheduler.runPending();
    ASSERT_TRUE(controller->knownMinimized().contains(folded));

    openHeld();
    EXPECT_EQ(foreground.queuedCount(), 1u);
    ASSERT_EQ(panel.shown->items().size(), 4u) << "the minimized window is in the first frame";
    EXPECT_EQ(panel.shown->items().back().window->state, SwitcherWindowState::minimized);
    controller->close();

    // Restored meanwhile: no longer remembered, and listed as an ordinary window.
    desktop.deminimize(folded);
    scheduler.runPending();
    openHeld();
    EXPECT_FALSE(controller->knownMinimized().contains(folded));
    for (const SwitcherItem& item : panel.shown->items()) EXPECT_FALSE(item.window->state.has_value());
}

TEST_F(SwitcherControllerTest, TheRememberedMinimizedWindowsAreResetToTheWholeLatestReadPastTheCap) {
    make();
    std::vector<SwitcherTitleReader::Minimized> read;
    for (std::uint32_t id = 1; id <= 250; ++id) read.push_back({id, static_cast<std::int32_t>(1000 + id), "", {}});
    controller->rememberMinimized({{7000, 1, "kept", {}}}, {});
    controller->rememberMinimized(read, {});
    ASSERT_EQ(controller->knownMinimized().size(), 250u) << "the reset keeps the whole latest read";
    EXPECT_FALSE(controller->knownMinimized().contains(7000)) << "what came before it goes";
    EXPECT_TRUE(controller->knownMinimized().contains(1));
    EXPECT_TRUE(controller->knownMinimized().contains(250));
    // Still past the cap, the next read is all that stays.
    controller->rememberMinimized({{9000, 1250, "again", {}}}, {1250});
    ASSERT_EQ(controller->knownMinimized().size(), 1u);
    EXPECT_TRUE(controller->knownMinimized().contains(9000));
    // Under the cap, reads add up and a process read again in full loses its older entries.
    controller->rememberMinimized({{9001, 1251, "", {}}}, {});
    controller->rememberMinimized({{9002, 1250, "", {}}}, {1250});
    EXPECT_EQ(controller->knownMinimized().size(), 2u);
    EXPECT_FALSE(controller->knownMinimized().contains(9000));
}

TEST_F(SwitcherControllerTest, PicturesOfTheFirstHalfSecondArriveTogetherAndTheNextOpeningStartsWithThem) {
    makeThumbnails();
    const auto listed = desktop.windowServer().windowList({.onScreenOnly = true});
    ASSERT_TRUE(listed);
    for (const auto& entry : *listed)
        if (entry.number && entry.bounds) desktop.windowCapture().addWindow(*entry.number, *entry.bounds, Qt::blue);
    make();
    controller->apply("option");
    openHeld();
    EXPECT_TRUE(panel.model.thumbnails.empty());
    const int before = panel.updates;
    settle();
    EXPECT_EQ(panel.model.thumbnails.size(), 3u);
    EXPECT_EQ(panel.updates, before + 1) << "one redraw for the pictures together";
    EXPECT_EQ(thumbnails->order().front(), selectedID()) << "the selected window is captured first";
    controller->close();

    openHeld();
    EXPECT_EQ(panel.model.thumbnails.size(), 3u) << "the cached pictures are in the first frame";
    for (auto* lane : queues()) EXPECT_EQ(lane->queuedCount(), 0u) << "captured moments ago: not again";
}

TEST_F(SwitcherControllerTest, TheContentsNoteCountsWhenItStayedUpAndStopsAtThree) {
    desktop.windowCapture().setAccessAllowed(false);
    make();
    controller->apply("option");
    struct Case {
        double shown;
        std::string countAfter;
    };
    for (const Case& c : {Case{2, "1"}, Case{1, "1"}, Case{1.5, "2"}, Case{3, "3"}}) {
        openHeld();
        EXPECT_TRUE(panel.model.contentsNote);
        scheduler.advance(c.shown);
        controller->close();
        EXPECT_EQ(preferences["displaySwitcherContentsNotes"], c.countAfter) << c.shown;
    }
    openHeld();
    EXPECT_FALSE(panel.model.contentsNote) << "offered while shown fewer than 3 times";
    controller->close();

    preferences["displaySwitcherContentsNotes"] = "many";
    openHeld();
    EXPECT_TRUE(panel.model.contentsNote) << "a count that is no number counts as 0";
    controller->turnOnContents();
    EXPECT_FALSE(controller->isOpen());
    EXPECT_EQ(preferences["displaySwitcherContentsNotes"], "3");
    EXPECT_EQ(captureRequests, 1);
}

TEST_F(SwitcherControllerTest, ThePanelPopsOverAFadingScrimAndBumpsAtAnEdgeUnlessMotionIsReduced) {
    constexpr std::int64_t up = 126;
    make();
    controller->apply("option");
    for (const bool reduced : {false, true}) {
        desktop.setReduceMotion(reduced);
        openHeld();
        EXPECT_EQ(panel.model.scrim, 0) << "the first frame has the scrim clear";
        EXPECT_EQ(panel.model.popScale, reduced ? 1 : SwitcherMotion::popStart) << reduced;
        scheduler.advance(0.5);
        EXPECT_EQ(panel.model.scrim, 1) << reduced;
        EXPECT_EQ(panel.model.popScale, 1) << reduced;
        // One row and no display above: nothing further up.
        desktop.keyboardGrab().press(up);
        scheduler.advance(0.085);
        EXPECT_EQ(panel.model.bumpOffset < -4, !reduced) << panel.model.bumpOffset;
        scheduler.advance(0.3);
        EXPECT_EQ(panel.model.bumpOffset, 0);
        EXPECT_TRUE(controller->isOpen());
        controller->close();
    }
}

TEST_F(SwitcherControllerTest, HoverArmsPastTwelvePointsAndTheViewsActionsMoveTheSelection) {
    make();
    controller->apply("option");
    openHeld();
    controller->pointerMoved({100, 100});
    controller->pointerMoved({108, 108});
    EXPECT_FALSE(controller->model().hoverArmed) << "11.3 points";
    controller->pointerMoved({109, 109});
    EXPECT_TRUE(controller->model().hoverArmed);

    const int before = panel.updates;
    controller->select(panel.shown->selection);
    EXPECT_EQ(panel.updates, before) << "hovering the selected card again publishes nothing";
    controller->select(2);
    EXPECT_EQ(panel.selectedTitle(), "Notes");
    controller->queryChanged("x");
    EXPECT_EQ(panel.shown->query, "") << "typing outside search changes nothing";
    // A click with the bring flag on a card of this display is a plain switch.
    controller->activate(0, true);
    EXPECT_FALSE(controller->isOpen());
    scheduler.runPending();
    EXPECT_EQ(focusedTitles(), std::vector<std::string>{"Inbox"});
    openHeld();
    controller->screensChanged();
    EXPECT_FALSE(controller->isOpen()) << "a change of the displays closes the switcher";
}

TEST_F(SwitcherControllerTest, ChoosingTheTakeoverWithoutPermissionWaitsForItAndTheCoachMarkOffersIt) {
    make(true);
    desktop.setTrusted(false);
    controller->choose("command");
    EXPECT_TRUE(controller->status().pendingCommand);
    EXPECT_FALSE(preferences.contains("displaySwitcher")) << "written once the permission arrives";
    controller->accessibilityChanged(true);
    EXPECT_FALSE(controller->status().pendingCommand);
    EXPECT_EQ(preferences["displaySwitcher"], "command");
    controller->choose("off");
    EXPECT_FALSE(preferences.contains("displaySwitcher")) << "off removes the choice";

    // One display: no tip, and nothing written, so it can come once a second is plugged.
    scheduler.advance(SwitcherController::coachDelay);
    EXPECT_FALSE(coach);
    EXPECT_FALSE(preferences.contains("displaySwitcherCoachShown"));

    controller.reset();
    desktop.displays().addDisplay(platform::Screen{.frame = {0, 900, 1440, 900}, .visibleFrame = {0, 900, 1440, 900}});
    desktop.setTrusted(true);
    make(true);
    scheduler.advance(SwitcherController::coachDelay);
    ASSERT_TRUE(coach);
    EXPECT_TRUE(coach->aboveOrBelow) << "the second display lies below";
    EXPECT_EQ(preferences["displaySwitcherCoachShown"], "1");
    coach->primary();
    EXPECT_EQ(preferences["displaySwitcher"], "command");
}

// Nothing announces a change of trust here: opening the switcher reads it, and a takeover
// waiting for it is stored once it is granted.
TEST_F(SwitcherControllerTest, OpeningTheSwitcherStoresATakeoverThatWaitedForPermissionOnceItIsGranted) {
    make(true);
    controller->apply("option");
    desktop.setTrusted(false);
    controller->choose("command");
    ASSERT_TRUE(controller->status().pendingCommand);
    openHeld();
    EXPECT_TRUE(controller->status().pendingCommand) << "still not granted";
    EXPECT_FALSE(preferences.contains("displaySwitcher"));
    controller->close();
    desktop.setTrusted(true);
    openHeld();
    EXPECT_FALSE(controller->status().pendingCommand);
    EXPECT_EQ(preferences["displaySwitcher"], "command");
}

TEST_F(SwitcherControllerTest, TypingInSearchFiltersTheWindowsAndBackspaceTakesALetterBack) {
    make();
    controller->apply("option");
    openHeld();
    desktop.keyboardGrab().press(slash);
    ASSERT_EQ(panel.shown->mode, SwitcherMode::search);
    // d, r: "dr" matches Draft alone.
    desktop.keyboardGrab().press(2);
    desktop.keyboardGrab().press(15);
    EXPECT_EQ(panel.shown->query, "dr");
    ASSERT_EQ(panel.shown->items().size(), 1u);
    EXPECT_EQ(panel.selectedTitle(), "Draft");
    desktop.keyboardGrab().press(SwitcherController::backspaceKey);
    EXPECT_EQ(panel.shown->query, "d");
    releaseTrigger();
    EXPECT_TRUE(controller->isOpen()) << "search stays open past the release";
    desktop.keyboardGrab().press(36);
    EXPECT_FALSE(controller->isOpen());
}

// The search takes what the keys type through the layout: accented letters, a dead
// key's mark on the next letter, letters outside ASCII; Backspace takes a whole one.
TEST_F(SwitcherControllerTest, SearchTypesThroughTheLayoutWithDeadKeys) {
    const auto cafe = desktop.launch({"/usr/share/applications/cafe.desktop", std::nullopt, "Cafe"});
    desktop.openWindow({.pid = cafe->pid(), .title = "Café Ölmühle", .bounds = {100, 100, 600, 400}});
    scheduler.runPending();
    make();
    controller->apply("option");
    openHeld();
    desktop.keyboardGrab().press(slash);
    ASSERT_EQ(panel.shown->mode, SwitcherMode::search);
    platform::sim::SimKeyboardGrab& keys = desktop.keyboardGrab();
    keys.type(8, "C");
    keys.type(0, "a");
    keys.type(3, "f");
    // A dead acute, then e: é.
    keys.type(39, "\u0301", true);
    EXPECT_EQ(panel.shown->query, "Caf") << "a dead key types nothing by itself";
    keys.type(14, "e");
    EXPECT_EQ(panel.shown->query, "Caf\u00e9");
    ASSERT_EQ(panel.shown->items().size(), 1u);
    EXPECT_EQ(panel.selectedTitle(), "Café Ölmühle");
    desktop.keyboardGrab().press(SwitcherController::backspaceKey);
    EXPECT_EQ(panel.shown->query, "Caf") << "Backspace takes the whole letter";
    keys.type(49, " ");
    keys.type(41, "\u00d6");
    EXPECT_EQ(panel.shown->query, "Caf \u00d6");
}

TEST_F(SwitcherControllerTest, TheMapShowsTheDesktopPictureOnceItArrives) {
    QImage picture(320, 200, QImage::Format_ARGB32);
    picture.fill(Qt::darkCyan);
    desktop.desktopPictures().setRootPicture(picture);
    // The map needs a second display.
    desktop.displays().addDisplay(
        platform::Screen{.frame = {1440, 0, 1440, 900}, .visibleFrame = {1440, 0, 1440, 900}});
    for (const platform::Screen& screen : desktop.displays().screens())
        desktop.desktopPictures().setSource(
            screen.name, platform::DesktopPictureSource{platform::DesktopPictureSource::Kind::rootPicture, {}});
    make();
    controller->apply("option");
    openHeld();
    EXPECT_EQ(pictures.queuedCount(), 0u) << "the strip reads no pictures";
    desktop.keyboardGrab().press(0);
    ASSERT_EQ(panel.shown->mode, SwitcherMode::map);
    EXPECT_EQ(panel.model.wallpaperTick, 0);
    pictures.drain();
    scheduler.runPending();
    EXPECT_EQ(panel.model.wallpaperTick, 2) << "the map is drawn again with each display's picture";
    ASSERT_TRUE(panel.model.wallpapers);
    ASSERT_NE(panel.model.wallpapers->image(panel.shown->here), nullptr);
}

}  // namespace
}  // namespace veskadock
