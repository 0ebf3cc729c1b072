#include "VeskaDock/switcher/SwitcherController.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Platform/ManualScheduler.h"
#include "Platform/Platform.h"
#include "Platform/ReportedFailures.h"
#include "Platform/SerialQueue.h"
#include "Platform/sim/Desktop.h"
#include "VeskaDock/diagnostics/ActivationLogMessage.h"
#include "VeskaDock/switcher/SwitcherTitleReader.h"
#include "VeskaDock/switcher/SwitcherToast.h"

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
    int shows = 0;
    void show(const SwitcherState& state, const zavorovu::Rect&) override {
        shown = state;
        ++shows;
    }
    void update(const SwitcherState& state) override { shown = state; }
    void hide() override { shown.reset(); }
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
        if (restoreFails) return false;
        bindingOn = true;
        return true;
    }
    bool off() const override { return !bindingOn; }
};

class SwitcherControllerTest : public ::testing::Test {
protected:
    platform::ManualScheduler scheduler{platform::failTestOnReport()};
    Desktop desktop{scheduler};
    RecordingPanel panel;
    struct Surface final : SwitcherToastSurface {
        std::optional<std::string> shown;
        void show(const std::string& message, std::function<void()>, const zavorovu::Rect&) override {
            shown = message;
        }
        void hide() override { shown.reset(); }
    } surface;
    SwitcherToast toast{scheduler, desktop.displays(), desktop.pointer(), surface};
    platform::InlineSerialQueue foreground{scheduler, "switcher-titles", platform::InlineSerialQueue::Mode::onDrain};
    platform::InlineSerialQueue background{scheduler, "switcher-background",
                                           platform::InlineSerialQueue::Mode::onDrain};
    SwitcherTitleReader titles{desktop.accessibility(), foreground, background};
    std::uint32_t folded = 0;
    FakeTakeover takeover;
    std::vector<std::string> logged;
    std::vector<std::uint32_t> focused;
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
                co_return WindowActionResult::performed();
            },
            {},
            withTakeover ? &takeover : nullptr,
            &toast,
            &titles});
        controller->start();
    }

    void holdAlt(bool shift = false) {
        desktop.keyboardGrab().setHeldModifiers(shift ? Modifier::option | Modifier::shift
                                                      : ModifierFlags(Modifier::option));
    }
    void releaseAlt() {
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
    // "command" has no takeover on this desktop: Alt+Tab stands in.
    for (const Case& c : std::vector<Case>{{"option", SwitcherTrigger::option, false},
                                           {"off", std::nullopt, false},
                                           {"command", SwitcherTrigger::option, true},
                                           {"sideways", std::nullopt, false},
                                           {std::nullopt, std::nullopt, false}}) {
        controller->apply(c.preference);
        EXPECT_EQ(controller->registeredTrigger(), c.trigger) << c.preference.value_or("none");
        EXPECT_EQ(controller->status().unavailable, c.unavailable) << c.preference.value_or("none");
        EXPECT_EQ(desktop.hotKeys().registered().size(), c.trigger ? 2u : 0u) << c.preference.value_or("none");
    }
    controller->apply("command");
    holdAlt();
    ASSERT_TRUE(desktop.hotKeys().press(altTab));
    ASSERT_TRUE(controller->isOpen()) << "Alt+Tab works in place of the takeover";
    // Applying it again neither lets go of the keys nor closes the open switcher.
    controller->apply("command");
    EXPECT_TRUE(controller->isOpen());
    controller->apply("option");
    EXPECT_FALSE(controller->isOpen()) << "a new trigger closes the switcher first";
}

TEST_F(SwitcherControllerTest, AShortcutAnotherProgramHoldsIsTakenWithItsLogLineAndTheOtherStillRegisters) {
    desktop.hotKeys().holdElsewhere(altTab);
    make();
    controller->apply("option");
    EXPECT_TRUE(controller->status().taken);
    EXPECT_EQ(controller->registeredTrigger(), SwitcherTrigger::option);
    EXPECT_EQ(logged, std::vector<std::string>{"Wharfline: the window switcher shortcut is taken (status 10)"});
    holdAlt(true);
    EXPECT_TRUE(desktop.hotKeys().press(altShiftTab));
    EXPECT_TRUE(controller->isOpen());
    EXPECT_EQ(panel.selectedTitle(), "Notes") << "a backwards opening selects the last window";

    desktop.hotKeys().holdElsewhere(altShiftTab);
    controller->apply("off");
    controller->apply("option");
    EXPECT_EQ(controller->registeredTrigger(), std::nullopt) << "with both taken the switcher is off";
}

TEST_F(SwitcherControllerTest, AltTabOpensOnTheNextWindowPressesWrapAndReleasingAltFocusesTheSelection) {
    make();
    controller->apply("option");
    holdAlt();
    desktop.hotKeys().press(altTab);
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
    releaseAlt();
    EXPECT_FALSE(controller->isOpen());
    EXPECT_FALSE(panel.shown);
    EXPECT_FALSE(desktop.keyboardGrab().held()) << "the keyboard is given back";
    EXPECT_EQ(focusedTitles(), std::vector<std::string>{"Notes"});
    EXPECT_EQ(logged.back().rfind("switcher switch pid=", 0), 0u) << logged.back();
}

TEST_F(SwitcherControllerTest, TheFirstListComesFromTheWindowListAndTheMinimizedWindowsAreReadInAfterwards) {
    make();
    controller->apply("option");
    holdAlt();
    desktop.hotKeys().press(altTab);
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
    desktop.hotKeys().press(altTab);
    EXPECT_EQ(foreground.queuedCount(), 0u);
}

TEST_F(SwitcherControllerTest, AQuickTapCommitsAtOnceAndAHeldKeyboardOpensNothing) {
    make();
    controller->apply("option");
    // Alt is up again by the time the switcher opens.
    desktop.hotKeys().press(altTab);
    EXPECT_FALSE(controller->isOpen());
    scheduler.runPending();
    EXPECT_EQ(focusedTitles(), std::vector<std::string>{"Draft"});

    focused.clear();
    desktop.keyboardGrab().setGrabResult(platform::KeyboardGrabResult::alreadyGrabbed);
    holdAlt();
    desktop.hotKeys().press(altTab);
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
        holdAlt();
        desktop.hotKeys().press(altTab);
        ASSERT_TRUE(controller->isOpen());
        desktop.keyboardGrab().press(c.key);
        releaseAlt();
        EXPECT_EQ(controller->isOpen(), c.openAfterRelease) << c.key;
        controller->close();
        scheduler.runPending();
    }
    EXPECT_TRUE(focused.empty()) << "neither key switches";
}

TEST_F(SwitcherControllerTest, QQuitsTheSelectedApplicationDropsItsWindowsAndSaysSoWhileTheSwitcherStaysOpen) {
    make();
    controller->apply("option");
    holdAlt();
    desktop.hotKeys().press(altTab);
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

}  // namespace
}  // namespace veskadock
