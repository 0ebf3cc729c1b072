/*
 * Runs a switcher controller against a simulated desktop and checks what its panel, hot keys, log
 * and stored preferences show afterwards. A test arranges the desktop first, builds the controller
 * with make(), puts a trigger in force with apply() and then opens the switcher by a key press or
 * openHeld(). Time and queued work move by hand: advance() and runPending() drive the scheduler,
 * drain() runs the reads waiting in a queue. A check placed before those calls therefore sees the
 * state before a result arrived, and the order of the steps is part of what is tested.
 */
#include "VeskaDock/switcher/SwitcherController.h"

#include "VeskaDockApp/switcher/SwitcherControllerTestSupport.h"

namespace veskadock {
namespace {

TEST_F(SwitcherControllerTest, ThePreferencePutsItsTriggerInForceAndTheSameValueAgainChangesNothing) {
    make();
    struct Case {
        std::optional<std::string> preference;
        // Empty means that no trigger is in force, which the loop also takes to mean that no hot
        // key is registered.
        std::optional<SwitcherTrigger> trigger;
        bool unavailable;
    };
    // "command" has no takeover on this desktop: it holds Alt+Tab, which nobody else does.
    for (const Case& c : std::vector<Case>{{"option", SwitcherTrigger::option, false},
                                           {"off", std::nullopt, false},
                                           {"command", SwitcherTrigger::command, false},
                                           {"sideways", std::nullopt, false},
                                           {std::nullopt, std::nullopt, false}}) {
        // One controller goes through all the rows, so each starts from what the row before it
        // left. The "off" row after "option" thus also shows that the earlier keys were let go,
        // and "sideways" that an unknown value turns the trigger off.
        controller->apply(c.preference);
        EXPECT_EQ(controller->registeredTrigger(), c.trigger) << c.preference.value_or("none");
        EXPECT_EQ(controller->status().unavailable, c.unavailable) << c.preference.value_or("none");
        // A trigger in force holds two hot keys, one forwards and one backwards. A count of 4 here
        // would mean that the keys of the previous row were still registered.
        EXPECT_EQ(desktop.hotKeys().registered().size(), c.trigger ? 2u : 0u) << c.preference.value_or("none");
    }
    // The last row left no trigger, so this registers Alt+Tab anew before the switcher is opened
    // with it.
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
    // The forward keys are already held elsewhere at this point, so registration has to go through
    // the whole list of candidates and end with half of the last one.
    controller->apply("option");
    EXPECT_TRUE(controller->status().taken);
    // Half a shortcut still counts as a trigger in force: "taken" and a registered trigger are
    // both true at once.
    EXPECT_EQ(controller->registeredTrigger(), SwitcherTrigger::option);
    // The whole log is compared, so the refusals of the earlier candidates must leave no line of
    // their own.
    EXPECT_EQ(logged, std::vector<std::string>{"Wharfline: the window switcher shortcut is taken (status 10)"});
    // The argument true asks for the backward half, the only one that was registered here.
    holdTrigger(true);
    EXPECT_TRUE(desktop.hotKeys().press(triggerKey(true)));
    EXPECT_TRUE(controller->isOpen());
    EXPECT_EQ(panel.selectedTitle(), "Notes") << "a backwards opening selects the last window";

    // The backward key is read from the trigger still in force, so this has to come before "off"
    // lets go of it. The next "option" then finds that half refused as well.
    desktop.hotKeys().holdElsewhere(triggerKey(true));
    controller->apply("off");
    controller->apply("option");
    EXPECT_EQ(controller->registeredTrigger(), std::nullopt) << "with both taken the switcher is off";
}

// "option" takes a combination the window manager leaves free, as its settings read;
// "command" holds Alt+Tab, and its modifier's release commits.
TEST_F(SwitcherControllerTest, OptionTakesACombinationTheWindowManagerLeavesFreeAndCommandHoldsAltTab) {
    // The order of the candidates is their order of preference: the first is taken when it is
    // free, the second is what the cases below fall back to.
    const SwitcherShortcut superTab = SwitcherController::optionCandidates()[0];
    const SwitcherShortcut superGrave = SwitcherController::optionCandidates()[1];
    EXPECT_EQ(switcherShortcutText(superTab), "Super+Tab");
    EXPECT_EQ(switcherShortcutText(superGrave), "Super+`");
    struct Case {
        const char* what;
        // What the window manager's settings bind. In these key sets Modifier::control stands for
        // Super, as the text "Super+Tab" above and the rows below show together, while
        // Modifier::option is Alt.
        std::vector<std::pair<ModifierFlags, std::string>> bound;
        // Keys another program holds. The settings say nothing of them, so they come to light only
        // when registering fails.
        std::vector<HotKey> elsewhere;
        SwitcherShortcut held;
    };
    // The row with Super+Shift+Tab matters because a candidate needs both directions: a binding on
    // its backward half alone already rules out Super+Tab.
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
        // optionShortcut() goes by the window manager's settings alone. In the last row it still
        // names Super+Tab, although apply() then ends up holding Super+`, because the other
        // program's grab is not in those settings.
        EXPECT_EQ(controller->optionShortcut(), c.elsewhere.empty() ? c.held : superTab);
        controller->apply("option");
        ASSERT_TRUE(controller->held());
        EXPECT_EQ(*controller->held(), c.held);
        // Moving on to a candidate that is wholly free is not reported as taken; that status is
        // for a shortcut of which some half could not be had.
        EXPECT_FALSE(controller->status().taken);
        holdTrigger();
        ASSERT_TRUE(desktop.hotKeys().press({c.held.keyCode, c.held.modifiers}));
        ASSERT_TRUE(controller->isOpen());
        // Alt is no part of it: only the combination's own modifier commits.
        desktop.keyboardGrab().setHeldModifiers(c.held.modifiers | Modifier::option);
        // A release is noticed by polling the held modifiers, so one full poll interval must pass
        // before staying open proves anything.
        scheduler.advance(SwitcherController::modifierPoll);
        EXPECT_TRUE(controller->isOpen());
        releaseTrigger();
        EXPECT_FALSE(controller->isOpen());
        // The controller lets go of its keys and the other program's keys are released, so that
        // the next row starts with the same free keyboard.
        controller->stop();
        for (const HotKey& key : c.elsewhere) desktop.hotKeys().releaseElsewhere(key);
    }
    takeover.bound.clear();

    // From "command" to "option" and back: Alt+Tab is let go before the binding comes
    // back, so the window manager can take it again, and "option" never takes it.
    make(true);
    // Starts as true so that a restore that never happens fails the check below, just as one in
    // the wrong order does.
    bool altTabHeldAtRestore = true;
    // Samples the registered keys at the very moment the binding comes back. Looking after apply()
    // has returned could not tell which of the two steps came first.
    takeover.onRestore = [&] {
        altTabHeldAtRestore = false;
        for (const auto& [id, key] : desktop.hotKeys().registered())
            altTabHeldAtRestore = altTabHeldAtRestore || key == altTab;
    };
    controller->apply("command");
    ASSERT_EQ(controller->held(), SwitcherController::altTab());
    // The key named in the footer follows the trigger in force: Alt for "command", Super once
    // "option" has replaced it.
    EXPECT_EQ(controller->model().triggerKey, "Alt") << "the footer's key to let go";
    controller->apply("option");
    EXPECT_EQ(controller->model().triggerKey, "Super");
    EXPECT_FALSE(altTabHeldAtRestore);
    EXPECT_TRUE(takeover.bindingOn);
    for (const auto& [id, key] : desktop.hotKeys().registered()) EXPECT_NE(key, altTab);
    // The takeover is armed once more so that stop() is covered too: it has to give the binding
    // back and leave no key registered, as a change of preference does.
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
    // The list runs Inbox, Draft, Notes with the front window first, so a forward opening starts
    // at index 1 and not on the window already in use.
    EXPECT_EQ(panel.selectedTitle(), "Draft") << "the window behind the front one";
    // Tab through the held keyboard and the trigger again both step on, around the end.
    desktop.keyboardGrab().press(tab);
    EXPECT_EQ(panel.selectedTitle(), "Notes");
    // The registered key firing again is played by calling hotKey() with its id. Notes is the last
    // of three, so a step forwards wraps to Inbox, and the step backwards after it wraps to Notes
    // again.
    controller->hotKey(SwitcherController::forwardID);
    EXPECT_EQ(panel.selectedTitle(), "Inbox");
    controller->hotKey(SwitcherController::backwardID);
    EXPECT_EQ(panel.selectedTitle(), "Notes");
    // A second is time enough for the modifier polling to run, so a commit made without a release
    // would show up here.
    scheduler.advance(1);
    EXPECT_TRUE(focused.empty()) << "nothing is committed while Alt is held";
    releaseTrigger();
    EXPECT_FALSE(controller->isOpen());
    EXPECT_FALSE(panel.shown);
    // The keyboard is grabbed while the switcher is open; if the grab outlived it, no other
    // program would receive keys.
    EXPECT_FALSE(desktop.keyboardGrab().held()) << "the keyboard is given back";
    EXPECT_EQ(focusedTitles(), std::vector<std::string>{"Notes"});
    // rfind with position 0 can match at the very start only, so a result of 0 means that the line
    // begins with this text.
    EXPECT_EQ(logged.back().rfind("switcher switch pid=", 0), 0u) << logged.back();
}

// A window that could not be keyed still brings its application forward; one that
// was keyed leaves the front application to the focus.
TEST_F(SwitcherControllerTest, AFailedFocusActivatesTheWindowsApplicationAndLogsTheFailure) {
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "failed" : "performed");
        // Decides what the focus step reports for this pass; everything else in the two passes is
        // the same.
        focusResult =
            fails ? WindowActionResult::failed(WindowActionFailure::rejected) : WindowActionResult::performed();
        for (const auto& application : desktop.workspace().runningApplications())
            if (application->localizedName() == "Mail") desktop.workspace().activate(*application, {});
        // Lets the activation of Mail take effect before the controller is built, so that both
        // passes start with Mail in front and Draft as the next window.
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
        // Draft belongs to Editor. After a failed focus the controller activates Editor itself;
        // after a successful one it must not, so Mail stays in front here, where the focus is only
        // played.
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
    // Two steps are needed: drain() performs the queued read, and runPending() delivers its result
    // to the controller, which then adds the fourth window.
    foreground.drain();
    scheduler.runPending();
    ASSERT_EQ(panel.shown->items().size(), 4u);
    const SwitcherItem last = panel.shown->items().back();
    // Windows read in later go to the end of the list, which is why the selected index still
    // points at Draft.
    EXPECT_EQ(last.window->id, folded);
    EXPECT_EQ(last.window->state, SwitcherWindowState::minimized);
    EXPECT_EQ(panel.selectedTitle(), "Draft") << "the selection stays where it was";

    // A tap reads nothing: its switch is all there is.
    controller->close();
    // With no modifier held the next press is a tap, which commits at once, so a read for the list
    // would come too late to be of use.
    desktop.keyboardGrab().setHeldModifiers({});
    desktop.hotKeys().press(triggerKey());
    EXPECT_EQ(foreground.queuedCount(), 0u);
}

// A minimized window whose application shows no other one, and the windows of a hidden
// application, come from the running-application model: the window list has neither.
TEST_F(SwitcherControllerTest, TheRuntimesHiddenAndMinimizedWindowsAreListedFromTheFirstFrame) {
    // Two applications cover the two gaps: Terminal has one window and it is minimized, Viewer has
    // one window and is hidden as a whole.
    const auto terminal = desktop.launch({"/usr/share/applications/terminal.desktop", std::nullopt, "Terminal"});
    const auto viewer = desktop.launch({"/usr/share/applications/viewer.desktop", std::nullopt, "Viewer"});
    const std::uint32_t shell =
        desktop.openWindow({.pid = terminal->pid(), .title = "shell", .bounds = {100, 100, 500, 300}});
    const std::uint32_t photo =
        desktop.openWindow({.pid = viewer->pid(), .title = "Photo", .bounds = {120, 120, 500, 300}});
    desktop.minimize(shell);
    desktop.hide(viewer);
    scheduler.runPending();
    // These records are written by hand with the ids of the windows opened above, since the lookup
    // below and the known minimized windows go by id.
    WindowInfo minimized{.id = shell, .pid = terminal->pid(), .title = "shell", .bounds = {100, 100, 500, 300}};
    minimized.nativeTitle = "shell";
    WindowInfo hidden{.id = photo, .pid = viewer->pid(), .title = "Photo", .bounds = {120, 120, 500, 300}};
    hidden.nativeTitle = "Photo";
    hidden.hidden = true;
    // The two levels of optional mean different things: an empty outer one says the window is not
    // listed, an empty inner one that it is listed as an ordinary window. The expectations below
    // therefore wrap the state twice.
    const auto listed = [&](std::uint32_t id) -> std::optional<std::optional<SwitcherWindowState>> {
        if (!panel.shown) return std::nullopt;
        for (const SwitcherItem& item : panel.shown->items())
            if (item.window && item.window->id == id) return item.window->state;
        return std::nullopt;
    };
    for (const bool withRuntime : {false, true}) {
        SCOPED_TRACE(withRuntime ? "with the runtime" : "without it");
        // The minimized window is handed over in both lists, the hidden one in the first alone,
        // and they must come out with different states.
        if (withRuntime) runtimeWindows = [&] { return RuntimeWindows{{hidden, minimized}, {minimized}}; };
        make();
        controller->apply("option");
        openHeld();
        // The pass without the runtime is the control: it shows that the window list alone brings
        // neither window, so their presence in the second pass comes from the runtime.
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
        // The state is checked again after the read was delivered, since a refresh that replaced
        // the list could drop or relabel the window.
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
    // The press came without holdTrigger(), so no modifier is down and the switcher commits
    // instead of waiting for a release.
    EXPECT_FALSE(controller->isOpen());
    scheduler.runPending();
    EXPECT_EQ(focusedTitles(), std::vector<std::string>{"Draft"});

    focused.clear();
    // From here the grab is refused. Without the keyboard the switcher could not take Tab or
    // Escape, so it must not open at all.
    desktop.keyboardGrab().setGrabResult(platform::KeyboardGrabResult::alreadyGrabbed);
    holdTrigger();
    desktop.hotKeys().press(triggerKey());
    EXPECT_FALSE(controller->isOpen()) << "a locker or password prompt holds the keyboard";
    // The one showing counted is that of the tap above; the refused opening adds none.
    EXPECT_EQ(panel.shows, 1);
    // Gives a delayed commit the chance to happen, so the empty list means that the refused
    // opening switches nothing later either.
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
    // Escape has closed the switcher before the release comes, so there is nothing left to commit.
    // Slash moves it into search, where a release no longer commits.
    for (const Case& c : {Case{escape, false}, Case{slash, true}}) {
        holdTrigger();
        desktop.hotKeys().press(triggerKey());
        ASSERT_TRUE(controller->isOpen());
        desktop.keyboardGrab().press(c.key);
        releaseTrigger();
        EXPECT_EQ(controller->isOpen(), c.openAfterRelease) << c.key;
        // close() ends the switcher without a switch, so the row left open adds nothing to the
        // focused windows checked after the loop.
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
    // Key code 12 is Q. Draft is selected, so the application to quit is Editor, which owns Notes
    // as well.
    desktop.keyboardGrab().press(12);
    EXPECT_TRUE(controller->isOpen());
    ASSERT_TRUE(panel.shown);
    // The windows leave the list before the scheduler runs, so the panel does not wait for the
    // application to have ended: 3 windows less Editor's 2 leaves Inbox.
    ASSERT_EQ(panel.shown->items().size(), 1u) << "both of the editor's windows are gone";
    EXPECT_EQ(panel.shown->items()[0].window->title, "Inbox");
    EXPECT_EQ(surface.shown, "Quit Editor");
    scheduler.runPending();
    // An application that has quit may be gone from the list or still be in it and marked as
    // terminated; the loop accepts both.
    bool editorRuns = false;
    for (const auto& application : desktop.workspace().runningApplications())
        editorRuns = editorRuns || (application->localizedName() == "Editor" && !application->isTerminated());
    EXPECT_FALSE(editorRuns);
}

TEST_F(SwitcherControllerTest, TheTakeoverIsGivenBackFirstAfterACrashAndAFailedDisableIsAFailedArming) {
    // A crash left the binding off: it comes back before anything is armed, "command" too.
    takeover.bindingOn = false;
    make(true);
    // Building the controller is enough to bring the binding back; no preference has been applied
    // yet.
    EXPECT_EQ(takeover.steps, std::vector<std::string>{"restore"});
    controller->apply("command");
    // Arming "command" adds a single disable, so the restore done at the start is not repeated.
    EXPECT_EQ(takeover.steps, (std::vector<std::string>{"restore", "disable"}));
    EXPECT_EQ(controller->registeredTrigger(), SwitcherTrigger::command);
    EXPECT_FALSE(controller->status().unavailable);
    EXPECT_FALSE(takeover.bindingOn);
    controller->apply("option");
    EXPECT_TRUE(takeover.bindingOn) << "leaving the takeover gives the binding back";

    // Cleared so that the next comparison sees the steps of the failed arming alone.
    takeover.steps.clear();
    takeover.disableFails = true;
    controller->apply("command");
    // A failed disable is followed by a restore, because the binding may have been changed part of
    // the way.
    EXPECT_EQ(takeover.steps, (std::vector<std::string>{"disable", "restore"}));
    EXPECT_TRUE(controller->status().unavailable);
    // The switcher falls back to "option" and stays usable, while the status tells that the
    // takeover is unavailable.
    EXPECT_EQ(controller->registeredTrigger(), SwitcherTrigger::option);

    // A binding that cannot be given back stays known as off.
    takeover.disableFails = false;
    // Going through "off" leaves the fallback, so that "command" is armed afresh now that
    // disabling works again.
    controller->apply("off");
    controller->apply("command");
    takeover.restoreFails = true;
    controller->stop();
    // The binding is still off after stop() and is still recorded as such, which is what lets a
    // later start put it back as at the top of this test.
    EXPECT_TRUE(takeover.off());
}

// The window manager lets go of Alt+Tab a moment after its binding went off, or another
// program holds it a while: the takeover keeps trying, ever less often, until it is ours.
TEST_F(SwitcherControllerTest, AltTabHeldElsewhereLongAfterTheTakeoverIsTakenOnceItIsLetGo) {
    make(true);
    desktop.hotKeys().holdElsewhere(altTab);
    desktop.hotKeys().holdElsewhere(altShiftTab);
    controller->apply("command");
    // The trigger counts as in force while neither of its keys is held yet; the retries run behind
    // it.
    EXPECT_EQ(controller->registeredTrigger(), SwitcherTrigger::command);
    EXPECT_FALSE(controller->status().taken) << "the window manager has its moment first";
    // The first phase is grabRetries tries at a distance of grabRetry. Only when it is used up
    // does the status turn to taken and the log get its lines.
    scheduler.advance(SwitcherController::grabRetry * SwitcherController::grabRetries);
    EXPECT_TRUE(controller->status().taken);
    EXPECT_EQ(logged.size(), 2u) << "each half is told once";
    // A minute later, and the gaps between tries have stopped growing.
    scheduler.advance(60);
    // The tries of the whole minute add no line, so the log does not grow with the retries.
    EXPECT_EQ(logged.size(), 2u);
    // Both halves have to be released, as one still held elsewhere would keep the status at taken.
    desktop.hotKeys().releaseElsewhere(altTab);
    desktop.hotKeys().releaseElsewhere(altShiftTab);
    // The longest gap between two tries is enough time for one try to fall into it, wherever in
    // the gap the release happened.
    scheduler.advance(SwitcherController::grabRetryLongest);
    EXPECT_FALSE(controller->status().taken);
    holdTrigger();
    ASSERT_TRUE(desktop.hotKeys().press(altTab));
    EXPECT_TRUE(controller->isOpen());
    releaseTrigger();
    // Once held, nothing tries again; giving the takeover back stops any try.
    controller->apply("off");
    EXPECT_TRUE(takeover.bindingOn);
    EXPECT_TRUE(desktop.hotKeys().registered().empty());
}

TEST_F(SwitcherControllerTest, WClosesTheSelectedWindowAfterItsCardFadedAndAFailedCloseKeepsTheCard) {
    make();
    controller->apply("option");
    openHeld();
    // The id is kept now because the selection moves on once the card is gone.
    const std::uint32_t draft = selectedID();
    ASSERT_EQ(panel.selectedTitle(), "Draft");
    // Key code 13 is W.
    desktop.keyboardGrab().press(13);
    EXPECT_EQ(panel.model.closing, std::set<std::uint32_t>{draft}) << "the card fades while the window closes";
    scheduler.advance(SwitcherController::closeFade / 2);
    EXPECT_EQ(panel.shown->items().size(), 3u) << "the card stays until its fade is over";
    // Half a fade and then a whole one make 1.5 fades since the key press, which is past the end
    // of it.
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
    // The fade starts before the outcome of the close is known, so a failure has to take the
    // window out of the closing set again.
    EXPECT_TRUE(panel.model.closing.contains(next));
    scheduler.advance(1);
    EXPECT_TRUE(panel.model.closing.empty());
    EXPECT_EQ(panel.shown->items().size(), 2u);
    // The window still has its title, so it really exists and the card that stayed is not a
    // leftover.
    EXPECT_FALSE(titleOf(next).empty());
}

TEST_F(SwitcherControllerTest, ThePanelIsLaidOutAheadAndALeftApplicationIsReadAgainAfterAPause) {
    platform::RunningApplicationPtr mail;
    platform::RunningApplicationPtr editor;
    // Two applications run at this point, so whichever is not Mail is the editor.
    for (const auto& application : desktop.workspace().runningApplications())
        (application->localizedName() == "Mail" ? mail : editor) = application;
    ASSERT_TRUE(mail && editor);
    make();
    desktop.activate(editor);
    scheduler.runPending();
    // Without a trigger in force nothing is laid out ahead, as there is no opening to prepare for.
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
    // Half the delay is too short a stay, so the read of Mail is not queued yet.
    scheduler.advance(SwitcherController::backgroundRefreshDelay / 2);
    EXPECT_EQ(background.queuedCount(), 0u);
    // Going back to Mail and leaving it again starts the wait anew. The first leave must not add a
    // read of its own, which the count of 1 below checks.
    desktop.activate(mail);
    desktop.activate(editor);
    scheduler.runPending();
    scheduler.advance(SwitcherController::backgroundRefreshDelay);
    EXPECT_EQ(background.queuedCount(), 1u) << "one read, of the application left last";
    background.drain();
    scheduler.runPending();
    ASSERT_TRUE(controller->knownMinimized().contains(folded));

    openHeld();
    // Opening still queues a fresh read, but that has not been drained when the fourth window is
    // already in the list, so the window comes from memory.
    EXPECT_EQ(foreground.queuedCount(), 1u);
    ASSERT_EQ(panel.shown->items().size(), 4u) << "the minimized window is in the first frame";
    EXPECT_EQ(panel.shown->items().back().window->state, SwitcherWindowState::minimized);
    controller->close();

    // Restored meanwhile: no longer remembered, and listed as an ordinary window.
    desktop.deminimize(folded);
    // The controller has to hear that the window was restored before the next opening; otherwise
    // its memory would list it as minimized.
    scheduler.runPending();
    openHeld();
    EXPECT_FALSE(controller->knownMinimized().contains(folded));
    for (const SwitcherItem& item : panel.shown->items()) EXPECT_FALSE(item.window->state.has_value());
}

TEST_F(SwitcherControllerTest, TheRememberedMinimizedWindowsAreResetToTheWholeLatestReadPastTheCap) {
    make();
    std::vector<SwitcherTitleReader::Minimized> read;
    // Window n belongs to process 1000 + n, so window 250 belongs to process 1250, which the later
    // calls use.
    for (std::uint32_t id = 1; id <= 250; ++id) read.push_back({id, static_cast<std::int32_t>(1000 + id), "", {}});
    controller->rememberMinimized({{7000, 1, "kept", {}}}, {});
    // One remembered window and 250 new ones go past the cap. The memory is then replaced by the
    // latest read as a whole, not trimmed to the cap, which leaves 250 entries without 7000.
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
    // The second argument names the processes read in full. Before this call 9000 (process 1250)
    // and 9001 (process 1251) are remembered; 9002 replaces 9000 because 1250 is named, and 9001
    // stays, which makes 2.
    controller->rememberMinimized({{9002, 1250, "", {}}}, {1250});
    EXPECT_EQ(controller->knownMinimized().size(), 2u);
    EXPECT_FALSE(controller->knownMinimized().contains(9000));
}

TEST_F(SwitcherControllerTest, PicturesOfTheFirstHalfSecondArriveTogetherAndTheNextOpeningStartsWithThem) {
    makeThumbnails();
    const auto listed = desktop.windowServer().windowList({.onScreenOnly = true});
    ASSERT_TRUE(listed);
    // An entry without a number or bounds is skipped, as both are needed to give it a picture.
    for (const auto& entry : *listed)
        if (entry.number && entry.bounds) desktop.windowCapture().addWindow(*entry.number, *entry.bounds, Qt::blue);
    make();
    controller->apply("option");
    openHeld();
    EXPECT_TRUE(panel.model.thumbnails.empty());
    // The count is taken after the opening, so that the redraws of the opening itself are left out
    // of the comparison.
    const int before = panel.updates;
    settle();
    EXPECT_EQ(panel.model.thumbnails.size(), 3u);
    // Three pictures arrive but the count rises by one: they are gathered and published together
    // instead of redrawing the panel for each.
    EXPECT_EQ(panel.updates, before + 1) << "one redraw for the pictures together";
    EXPECT_EQ(thumbnails->order().front(), selectedID()) << "the selected window is captured first";
    controller->close();

    openHeld();
    // No settle() comes before this check, so the pictures can only be those kept from the first
    // opening.
    EXPECT_EQ(panel.model.thumbnails.size(), 3u) << "the cached pictures are in the first frame";
    for (auto* lane : queues()) EXPECT_EQ(lane->queuedCount(), 0u) << "captured moments ago: not again";
}

TEST_F(SwitcherControllerTest, TheContentsNoteCountsWhenItStayedUpAndStopsAtThree) {
    // The note is about window contents that cannot be captured, so it takes a desktop that denies
    // the access.
    desktop.windowCapture().setAccessAllowed(false);
    make();
    controller->apply("option");
    struct Case {
        double shown;
        std::string countAfter;
    };
    // The rows share one stored count. 2 s raises it to 1, 1 s is too short and leaves it at 1,
    // 1.5 s raises it to 2 and 3 s to 3. The time that counts therefore lies above 1 s and at 1.5
    // s or less.
    for (const Case& c : {Case{2, "1"}, Case{1, "1"}, Case{1.5, "2"}, Case{3, "3"}}) {
        openHeld();
        EXPECT_TRUE(panel.model.contentsNote);
        scheduler.advance(c.shown);
        controller->close();
        // The count is kept as text and is up to date once close() has returned.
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
    // Accepting writes the limit at once, here from a value that was no number, so the note is not
    // offered again.
    EXPECT_EQ(preferences["displaySwitcherContentsNotes"], "3");
    EXPECT_EQ(captureRequests, 1);
}

TEST_F(SwitcherControllerTest, ThePanelPopsOverAFadingScrimAndBumpsAtAnEdgeUnlessMotionIsReduced) {
    // The key code of the up arrow.
    constexpr std::int64_t up = 126;
    make();
    controller->apply("option");
    for (const bool reduced : {false, true}) {
        // Set before the opening, because the very first frame already has to know whether the pop
        // starts small or at full size.
        desktop.setReduceMotion(reduced);
        openHeld();
        EXPECT_EQ(panel.model.scrim, 0) << "the first frame has the scrim clear";
        EXPECT_EQ(panel.model.popScale, reduced ? 1 : SwitcherMotion::popStart) << reduced;
        scheduler.advance(0.5);
        // The scrim ends fully drawn in both passes; reduced motion takes away the pop and the
        // bump, not the scrim.
        EXPECT_EQ(panel.model.scrim, 1) << reduced;
        EXPECT_EQ(panel.model.popScale, 1) << reduced;
        // One row and no display above: nothing further up.
        desktop.keyboardGrab().press(up);
        // 85 ms after the press lies inside the bump, where its offset is large enough to be told
        // from standing still.
        scheduler.advance(0.085);
        // One comparison serves both passes: the offset must be under -4 with motion and must not
        // be with motion reduced.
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
    // The distance is measured from the first point, not from the last move. (8, 8) away is 11.3
    // points, (9, 9) away is 12.7, although that last step alone covers only 1.4.
    controller->pointerMoved({109, 109});
    EXPECT_TRUE(controller->model().hoverArmed);

    const int before = panel.updates;
    // Selecting what is selected already has to stay silent, since each publication means another
    // update of the panel.
    controller->select(panel.shown->selection);
    EXPECT_EQ(panel.updates, before) << "hovering the selected card again publishes nothing";
    controller->select(2);
    EXPECT_EQ(panel.selectedTitle(), "Notes");
    controller->queryChanged("x");
    EXPECT_EQ(panel.shown->query, "") << "typing outside search changes nothing";
    // A click with the bring flag on a card of this display is a plain switch.
    controller->activate(0, true);
    // Clicking a card commits and closes at once, though the trigger is still held.
    EXPECT_FALSE(controller->isOpen());
    scheduler.runPending();
    EXPECT_EQ(focusedTitles(), std::vector<std::string>{"Inbox"});
    openHeld();
    controller->screensChanged();
    EXPECT_FALSE(controller->isOpen()) << "a change of the displays closes the switcher";
}

TEST_F(SwitcherControllerTest, ChoosingTheTakeoverWithoutPermissionWaitsForItAndTheCoachMarkOffersIt) {
    make(true);
    // The permission is taken away after the controller was built, so the choice below meets a
    // desktop that does not trust it.
    desktop.setTrusted(false);
    // choose() stores a preference, unlike apply(), which puts one in force. Without the
    // permission it only marks the choice as pending.
    controller->choose("command");
    EXPECT_TRUE(controller->status().pendingCommand);
    EXPECT_FALSE(preferences.contains("displaySwitcher")) << "written once the permission arrives";
    // The news of the permission completes the pending choice: the mark goes and the preference is
    // written.
    controller->accessibilityChanged(true);
    EXPECT_FALSE(controller->status().pendingCommand);
    EXPECT_EQ(preferences["displaySwitcher"], "command");
    controller->choose("off");
    EXPECT_FALSE(preferences.contains("displaySwitcher")) << "off removes the choice";

    // One display: no tip, and nothing written, so it can come once a second is plugged.
    scheduler.advance(SwitcherController::coachDelay);
    EXPECT_FALSE(coach);
    EXPECT_FALSE(preferences.contains("displaySwitcherCoachShown"));

    // The old controller goes before the display is added, so the one made below starts with two
    // displays and its own wait for the tip.
    controller.reset();
    // The new display starts at y = 900 with the same x, so it lies under the first and not beside
    // it.
    desktop.displays().addDisplay(platform::Screen{.frame = {0, 900, 1440, 900}, .visibleFrame = {0, 900, 1440, 900}});
    desktop.setTrusted(true);
    make(true);
    scheduler.advance(SwitcherController::coachDelay);
    ASSERT_TRUE(coach);
    EXPECT_TRUE(coach->aboveOrBelow) << "the second display lies below";
    // Recorded when the tip is shown, not when it is answered.
    EXPECT_EQ(preferences["displaySwitcherCoachShown"], "1");
    // The tip's main button makes the same choice as choose("command"). The permission is there by
    // now, so the preference is written at once.
    coach->primary();
    EXPECT_EQ(preferences["displaySwitcher"], "command");
}

// Nothing announces a change of trust here: opening the switcher reads it, and a takeover
// waiting for it is stored once it is granted.
TEST_F(SwitcherControllerTest, OpeningTheSwitcherStoresATakeoverThatWaitedForPermissionOnceItIsGranted) {
    make(true);
    // Gives the switcher a shortcut to open with while the choice of "command" is still waiting.
    controller->apply("option");
    desktop.setTrusted(false);
    controller->choose("command");
    ASSERT_TRUE(controller->status().pendingCommand);
    openHeld();
    EXPECT_TRUE(controller->status().pendingCommand) << "still not granted";
    EXPECT_FALSE(preferences.contains("displaySwitcher"));
    controller->close();
    // Changed without a call to accessibilityChanged(), so the next opening has to find out by
    // itself.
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
    // Key code 36 is Return, which takes the selection in search, where the release of the trigger
    // no longer does.
    desktop.keyboardGrab().press(36);
    EXPECT_FALSE(controller->isOpen());
}

// The search takes what the keys type through the layout: accented letters, a dead
// key's mark on the next letter, letters outside ASCII; Backspace takes a whole one.
TEST_F(SwitcherControllerTest, SearchTypesThroughTheLayoutWithDeadKeys) {
    const auto cafe = desktop.launch({"/usr/share/applications/cafe.desktop", std::nullopt, "Cafe"});
    // The title holds letters outside ASCII, each of which takes more than one byte in UTF-8.
    desktop.openWindow({.pid = cafe->pid(), .title = "Café Ölmühle", .bounds = {100, 100, 600, 400}});
    scheduler.runPending();
    make();
    controller->apply("option");
    openHeld();
    desktop.keyboardGrab().press(slash);
    ASSERT_EQ(panel.shown->mode, SwitcherMode::search);
    platform::sim::SimKeyboardGrab& keys = desktop.keyboardGrab();
    // type() passes the text the layout makes of a key together with its code; the text is what
    // ends up in the query. A third argument of true marks a dead key.
    keys.type(8, "C");
    keys.type(0, "a");
    keys.type(3, "f");
    // A dead acute, then e: é.
    keys.type(39, "\u0301", true);
    EXPECT_EQ(panel.shown->query, "Caf") << "a dead key types nothing by itself";
    keys.type(14, "e");
    // The mark was typed before its letter but is joined with it into the single character U+00E9,
    // so the query holds no separate mark.
    EXPECT_EQ(panel.shown->query, "Caf\u00e9");
    ASSERT_EQ(panel.shown->items().size(), 1u);
    EXPECT_EQ(panel.selectedTitle(), "Café Ölmühle");
    desktop.keyboardGrab().press(SwitcherController::backspaceKey);
    EXPECT_EQ(panel.shown->query, "Caf") << "Backspace takes the whole letter";
    keys.type(49, " ");
    keys.type(41, "\u00d6");
    EXPECT_EQ(panel.shown->query, "Caf \u00d6");
}

// With an input method running the search is typed through it: what it composes shows
// at the caret and searches nothing, what it commits goes in at the caret, and the keys
// it leaves (Backspace, Escape, Return with nothing composed) are the switcher's own.
TEST_F(SwitcherControllerTest, TheSearchTypesThroughTheInputMethodAndShowsWhatItComposes) {
    const auto reader = desktop.launch({"/usr/share/applications/reader.desktop", std::nullopt, "Reader"});
    desktop.openWindow({.pid = reader->pid(), .title = "\u4f60\u597d notes", .bounds = {100, 100, 600, 400}});
    scheduler.runPending();
    platform::sim::SimInputMethod& method = desktop.inputMethod();
    method.setRunning(true);
    // The one word the simulated method knows: the letters ni3 turn into the character U+4F60.
    method.setWords({{"ni3", "\u4f60"}});
    make();
    controller->apply("option");
    openHeld();
    platform::sim::SimKeyboardGrab& keys = desktop.keyboardGrab();
    // The input method answers through the scheduler, so each key needs a run of it before the
    // panel can be checked.
    const auto type = [&](std::int64_t code, const char* text) {
        keys.type(code, text);
        scheduler.runPending();
    };
    EXPECT_EQ(method.contexts(), 0) << "the strip takes no input method";
    keys.press(slash);
    scheduler.runPending();
    ASSERT_EQ(panel.shown->mode, SwitcherMode::search);
    EXPECT_EQ(method.contexts(), 1);
    // The trigger is let go here so that the keys that follow come without its modifier; the
    // search stays open.
    releaseTrigger();

    type(45, "n");
    type(34, "i");
    type(20, "3");
    EXPECT_EQ(panel.model.preedit, "\u4f60");
    // U+4F60 takes three bytes in UTF-8, so a caret of 3 stands right behind it.
    EXPECT_EQ(panel.model.preeditCaret, 3u);
    EXPECT_EQ(panel.shown->query, "") << "what is composed is not searched for";
    type(SwitcherController::backspaceKey, "");
    // The method takes back the 3, after which ni matches no word and shows as plain letters
    // again.
    EXPECT_EQ(panel.model.preedit, "ni") << "Backspace takes a letter of the composition";
    type(20, "3");
    // The space commits the composition. It is used up by that, so the query ends with the
    // character and not with a blank.
    type(49, " ");
    EXPECT_EQ(panel.model.preedit, "");
    EXPECT_EQ(panel.shown->query, "\u4f60");
    ASSERT_EQ(panel.shown->items().size(), 1u);
    EXPECT_EQ(panel.selectedTitle(), "\u4f60\u597d notes");

    // Escape drops a composition and leaves the search only with nothing composed.
    type(4, "h");
    EXPECT_EQ(panel.model.preedit, "h");
    // Key code 53 is Escape. The method takes it while h is being composed, so the query and the
    // mode are untouched.
    type(53, "");
    EXPECT_EQ(panel.model.preedit, "");
    EXPECT_EQ(panel.shown->mode, SwitcherMode::search);
    EXPECT_EQ(panel.shown->query, "\u4f60");
    type(SwitcherController::backspaceKey, "");
    EXPECT_EQ(panel.shown->query, "") << "with nothing composed Backspace edits the search";
    type(53, "");
    EXPECT_EQ(panel.shown->mode, SwitcherMode::strip);
    EXPECT_EQ(method.contexts(), 0) << "the context ends with the search";

    // Return with nothing composed takes the selection; the switcher's close ends the context.
    keys.press(slash);
    scheduler.runPending();
    // Each search gets a context of its own; the count back at 1 shows that the earlier one was
    // not kept beside it.
    EXPECT_EQ(method.contexts(), 1);
    type(36, "");
    EXPECT_FALSE(controller->isOpen());
    EXPECT_EQ(method.contexts(), 0);
}

// The search field edits at its caret: the arrows, Home and End move it, Backspace and
// Delete take the letter before and after it, Ctrl+V and Shift+Insert paste there.
TEST_F(SwitcherControllerTest, TheSearchEditsAtItsCaretAndPastesTheClipboardThere) {
    make();
    controller->apply("option");
    openHeld();
    platform::sim::SimKeyboardGrab& keys = desktop.keyboardGrab();
    keys.press(slash);
    ASSERT_EQ(panel.shown->mode, SwitcherMode::search);
    releaseTrigger();
    // The letters all come with key code 0, which shows that the query is made from the text and
    // not from the code.
    for (const char* letter : {"r", "a", "f", "t"}) keys.type(0, letter);
    keys.press(SwitcherController::homeKey);
    EXPECT_EQ(panel.model.caret, 0u);
    keys.type(2, "D");
    EXPECT_EQ(panel.shown->query, "Draft");
    // The letter goes in at position 0 and the caret moves behind it, so the next one would follow
    // it.
    EXPECT_EQ(panel.model.caret, 1u);
    EXPECT_EQ(panel.selectedTitle(), "Draft");
    keys.press(SwitcherController::endKey);
    // Key code 123 is the left arrow: from the end of Draft at 5, two presses lead to 3, between a
    // and f.
    keys.press(123);
    keys.press(123);
    EXPECT_EQ(panel.model.caret, 3u);
    keys.press(SwitcherController::backspaceKey);
    // Backspace at caret 3 takes the a before it and moves the caret to 2.
    EXPECT_EQ(panel.shown->query, "Drft");
    keys.press(SwitcherController::forwardDeleteKey);
    // Delete at caret 2 takes the f behind it and leaves the caret where it is.
    EXPECT_EQ(panel.shown->query, "Drt");
    // Key code 124 is the right arrow: from 2 to 3, which is the end of Drt.
    keys.press(124);
    EXPECT_EQ(panel.model.caret, 3u);
    keys.press(124);
    EXPECT_EQ(panel.model.caret, 3u) << "the caret stops at the end";

    // A paste replaces line breaks by a space and goes in at the caret.
    for (int letter = 0; letter < 3; ++letter) keys.press(SwitcherController::backspaceKey);
    EXPECT_EQ(panel.shown->query, "");
    clipboard = "Inb\n";
    // Modifier::command is the Ctrl key in these key sets.
    keys.setHeldModifiers(ModifierFlags(Modifier::command));
    keys.press(SwitcherController::vKey);
    // The line break of the clipboard text has become a space, since the field has a single line.
    EXPECT_EQ(panel.shown->query, "Inb ");
    EXPECT_EQ(panel.selectedTitle(), "Inbox");
    keys.press(0);
    EXPECT_EQ(panel.shown->query, "Inb ") << "Ctrl with another letter types nothing";
    keys.setHeldModifiers(ModifierFlags(Modifier::shift));
    clipboard = "x";
    // The caret goes to the start first, so the pasted x lands before the old text and shows that
    // pasting follows the caret.
    keys.press(SwitcherController::homeKey);
    keys.press(SwitcherController::insertKey);
    EXPECT_EQ(panel.shown->query, "xInb ");
    clipboard.reset();
    keys.press(SwitcherController::insertKey);
    EXPECT_EQ(panel.shown->query, "xInb ") << "an empty clipboard pastes nothing";
    keys.setHeldModifiers({});
    // Searching anew starts with an empty field and its caret at the start.
    keys.press(escape);
    // Escape left the search and slash enters it again; the text typed before must not come back.
    keys.press(slash);
    EXPECT_EQ(panel.shown->query, "");
    EXPECT_EQ(panel.model.caret, 0u);
}

TEST_F(SwitcherControllerTest, TheMapShowsTheDesktopPictureOnceItArrives) {
    QImage picture(320, 200, QImage::Format_ARGB32);
    picture.fill(Qt::darkCyan);
    desktop.desktopPictures().setRootPicture(picture);
    // The map needs a second display.
    desktop.displays().addDisplay(
        platform::Screen{.frame = {1440, 0, 1440, 900}, .visibleFrame = {1440, 0, 1440, 900}});
    // Each display is told to use the root picture, as the sources are kept by the display's name.
    for (const platform::Screen& screen : desktop.displays().screens())
        desktop.desktopPictures().setSource(
            screen.name, platform::DesktopPictureSource{platform::DesktopPictureSource::Kind::rootPicture, {}});
    make();
    controller->apply("option");
    openHeld();
    EXPECT_EQ(pictures.queuedCount(), 0u) << "the strip reads no pictures";
    // Key code 0 is A, which opens the map from the strip. The pictures are read only from then
    // on.
    desktop.keyboardGrab().press(0);
    ASSERT_EQ(panel.shown->mode, SwitcherMode::map);
    EXPECT_EQ(panel.model.wallpaperTick, 0);
    // drain() loads the pictures and runPending() hands them to the panel, so the tick is still 0
    // before these two steps.
    pictures.drain();
    scheduler.runPending();
    // Two displays with one picture each raise the tick from 0 to 2.
    EXPECT_EQ(panel.model.wallpaperTick, 2) << "the map is drawn again with each display's picture";
    ASSERT_TRUE(panel.model.wallpapers);
    // Looks up the picture for the display the switcher stands on, so the tick is backed by an
    // image that can be drawn.
    ASSERT_NE(panel.model.wallpapers->image(panel.shown->here), nullptr);
}

}  // namespace
}  // namespace veskadock
