/*
 * Checks how a click on a Dock cell, or its context menu's Open, turns into an outcome and then
 * into calls on the activation service. The CellClickDecision tests pass plain facts to the
 * decision and log helpers and need no scheduler. The DockCellActionsTest ones drive
 * DockCellActions against FakeActivation, whose call list they compare, while the fixture's hooks
 * collect logs, messages, bounces and opened stacks. Time is virtual: queued work moves on when a
 * test calls runPending or advance, so an assertion placed before that call checks what happened
 * inside the click itself. The fake's answers and the fixture's bring setting have to be in place
 * before the action that reads them.
 */
#include "VeskaDock/bar/DockCellActions.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "Platform/ManualScheduler.h"
#include "Platform/ReportedFailures.h"
#include "VeskaDockApp/runtime/FakeApplication.h"
#include "ZavoRovu/localization/Localization.h"

namespace veskadock {
namespace {

using platform::Modifier;
using platform::ModifierFlags;
using platform::Task;
using testing::FakeApplication;
using zavorovu::ItemKind;
using Outcome = CellOutcome::Kind;

// Gives the booleans in a recorded call a fixed spelling, so move=1 in an expected string means
// true.
std::string flag(bool value) { return value ? "1" : "0"; }

// Records every call with its virtual time and answers as the test scripted it.
class FakeActivation final : public CellActivationService {
public:
    // Keeps a reference to the scheduler, which therefore has to outlive the fake. The fixture
    // ensures this by declaring its scheduler first.
    explicit FakeActivation(platform::ManualScheduler& scheduler) : scheduler(scheduler) {}

    Task<WindowActionResult> activate(Application application, ActivationRequest r) override {
        // Recorded before the sleep, so the list shows when the activation began, not when it
        // ended. The tests compare this text literally: a request without a location for pid 5
        // reads "activate 5 location=- move=1 preserve=0 recovery=1 display=DISPLAY-2", and
        // changing the format means changing those strings too.
        record("activate " + std::to_string(application->pid()) + " location=" + r.location.value_or("-") +
               " move=" + flag(r.move) + " preserve=" + flag(r.preserveFront) + " recovery=" + flag(r.allowRecovery) +
               " display=" + r.displayID.value_or("-"));
        // With the default of 0 the activation does not suspend here and finishes in the same
        // scheduler turn.
        if (activationTakes > 0) co_await scheduler.sleep(activationTakes);
        // Happens whatever activationResult says, so a test can script a failed activation whose
        // application still became active. The flag stays on the shared application object, which
        // is why looping tests reset it for every case.
        if (activationMakesActive) mutableOf(application).active = true;
        // Read after the sleep, so the caller gets the value that is set when the activation ends.
        co_return activationResult;
    }
    Task<WindowActionResult> raise(WindowInfo window) override {
        record("raise " + std::to_string(window.id));
        co_return WindowActionResult::performed();
    }
    Task<WindowActionResult> gatherWindows(Application application, std::optional<std::string> display) override {
        record("gather " + std::to_string(application->pid()) + " display=" + display.value_or("-"));
        co_return WindowActionResult::performed();
    }
    Task<WindowActionResult> frontClick(Application application, std::string action) override {
        record("frontClick " + std::to_string(application->pid()) + " " + action);
        co_return WindowActionResult::performed();
    }
    Task<WindowActionResult> openFinder(std::string folder) override {
        record("openFinder " + folder);
        co_return WindowActionResult::performed();
    }
    Task<void> hideOthers(std::optional<std::int32_t> previous, Application application) override {
        // The previous application arrives as a pid and may be absent, which prints as "-".
        // hidePrevious below takes the application itself and reads its pid, so it needs one that
        // is not null.
        record("hideOthers previous=" + (previous ? std::to_string(*previous) : std::string("-")) +
               " app=" + std::to_string(application->pid()));
        co_return;
    }
    Task<void> hidePrevious(Application previous, Application application) override {
        record("hidePrevious " + std::to_string(previous->pid()) + " app=" + std::to_string(application->pid()));
        co_return;
    }
    Task<LaunchOutcome> launchApplication(std::string path) override {
        record("launch " + path);
        // Leaves time between the request and its answer, in which a test can look at the bounce
        // while the launch is still under way.
        if (launchTakes > 0) co_await scheduler.sleep(launchTakes);
        // A successful launch brings the new application to the front, as seen by
        // frontmostApplication. A launch without a result leaves the old one there. The final
        // activation after a launch depends on this state, and so do the tests that expect pid 3
        // as the application that was in front before.
        if (launched) frontmost = launched;
        co_return LaunchOutcome{launched, launchError};
    }
    bool openFile(const std::string& path) override {
        record("openFile " + path);
        return opens;
    }
    bool openFiles(const std::vector<std::string>& paths, const std::string& application) override {
        // The application comes first and the paths follow in the order given, separated by
        // spaces.
        std::string call = "openFiles " + application;
        for (const std::string& path : paths) call += " " + path;
        record(call);
        return opens;
    }
    bool openURL(const std::string& url) override {
        record("openURL " + url);
        return true;
    }
    bool revealInFileManager(const std::string& path) override {
        record("reveal " + path);
        return true;
    }
    bool openTrash() override {
        record("openTrash");
        return true;
    }
    Application frontmostApplication() override { return frontmost; }
    Application processWithoutWindows(const std::string& path) override {
        // Answers for the scripted process's own bundle path and gives null for other paths, so
        // setting withoutWindows to the editor does not affect the launch of another application.
        return withoutWindows && withoutWindows->bundlePath() == path ? withoutWindows : nullptr;
    }
    bool fileExists(const std::string& path) override { return files.contains(path); }
    bool hasSizeableWindow(std::int32_t pid) override {
        // Counted before the conditions are checked, so looks that find no window count too. A
        // count of 0 proves that no wait for a window took place.
        ++windowLooks;
        // An unset windowAt means that the window never appears. The two leading checks also keep
        // a null launched from being dereferenced. The small tolerance absorbs rounding when the
        // uptime is a sum of short sleeps: a look meant for 0.3 still succeeds if the sum falls
        // just below it.
        return windowAt && launched && pid == launched->pid() && scheduler.uptime() >= *windowAt - 1e-9;
    }
    std::string homeFolder() override { return "/home/user"; }

    static FakeApplication& mutableOf(const Application& application) {
        // The service interface hands out pointers to const, but the objects come from
        // testing::fakeApplication and are not const themselves, so the cast may be written
        // through. The dynamic_cast to a reference throws std::bad_cast for another kind of
        // application, and a null pointer must not be passed.
        return const_cast<FakeApplication&>(dynamic_cast<const FakeApplication&>(*application));
    }
    void record(const std::string& call) { calls.push_back(call); }

    platform::ManualScheduler& scheduler;
    std::vector<std::string> calls;
    WindowActionResult activationResult = WindowActionResult::performed();
    bool activationMakesActive = true;
    double activationTakes = 0;
    // What frontmostApplication returns. The fixture sets it to pid 3, a successful launch
    // replaces it, and activate leaves it alone even when it marks the application active.
    Application frontmost;
    // The process that runs an application without a window.
    Application withoutWindows;
    Application launched;
    std::optional<int> launchError;
    double launchTakes = 0;
    std::optional<double> windowAt;  // uptime at which the launched one shows a window
    int windowLooks = 0;
    bool opens = true;
    std::set<std::string> files;
};

// Wires one DockCellActions to the fake service and to recording hooks. Pid 3 is the application
// in front at the start and pid 5 the editor that clicks are aimed at; applications launched by
// the tests have pid 9, so a recorded call shows by its pid which of them it concerned.
class DockCellActionsTest : public ::testing::Test {
protected:
    DockCellActionsTest() {
        front = testing::fakeApplication(3, "/apps/front.desktop");
        front->active = true;
        service.frontmost = front;
        running = testing::fakeApplication(5, "/apps/editor.desktop");
        // The hooks are filled before the DockCellActions is built from them further down. Every
        // line is kept in order, so a test can ask for the first one or search by prefix.
        hooks.log = [this](const ActivationLogMessage& line) { logs.push_back(line.text()); };
        hooks.message = [this](const std::string& text) { messages.push_back(text); };
        // A set holds the icons that are bouncing right now: ending a bounce removes the path, and
        // ending one that never began changes nothing. An empty set therefore means either that no
        // bounce began or that it has ended.
        hooks.beginBounce = [this](const std::string& path) { bouncing.insert(path); };
        hooks.endBounce = [this](const std::string& path) { bouncing.erase(path); };
        // A copy: the task runs after the click returned.
        hooks.openStack = [this](zavorovu::DockItem item) -> Task<WindowActionResult> {
            // The coroutine reaches the fixture through the lambda object, not through a copy in
            // its own frame, so that object has to stay alive until the task has finished.
            stacksOpened.push_back(item.target);
            co_return stackResult;
        };
        // The last argument turns headless operation on. It is off here, and
        // HeadlessActivationsRunNothing builds its own object with it on.
        actions = std::make_unique<DockCellActions>(scheduler, service, hooks, false);
    }

    static zavorovu::DockItem item(ItemKind kind, std::string target) {
        zavorovu::DockItem i;
        i.kind = kind;
        i.name = "Item";
        i.target = std::move(target);
        return i;
    }

    // Builds the target that goes with the facts of a click. The bring setting is read now, so a
    // test has to change it before calling this; a later change does not reach a target already
    // built. Without an application the target stands for one that is not running.
    CellTarget targetFor(zavorovu::DockItem i, platform::RunningApplicationPtr application = nullptr) {
        CellTarget t;
        t.item = std::move(i);
        t.application = std::move(application);
        t.displayID = "DISPLAY-2";
        // Separate from the field of the same name in CellClickFacts. A test that goes through
        // click and cares about the setting has to keep the two in step.
        t.bringToClickedDisplay = bring;
        return t;
    }

    bool logged(const std::string& prefix) const {
        for (const auto& line : logs)
            if (line.starts_with(prefix)) return true;
        return false;
    }
    // Returns the first line with the prefix, or an empty string if there is none. A test that
    // repeats an action and wants the newer line has to clear the logs in between.
    std::string logLine(const std::string& prefix) const {
        for (const auto& line : logs)
            if (line.starts_with(prefix)) return line;
        return {};
    }

    // Declared before the service, which takes a reference to it, and before the actions, which
    // get both. Members are destroyed in reverse order, so the actions go first and the scheduler
    // last.
    platform::ManualScheduler scheduler{platform::failTestOnReport()};
    FakeActivation service{scheduler};
    DockCellActions::Hooks hooks;
    // Held by pointer so that a test can destroy it while a task is still waiting and then go on
    // checking the fake and the logs.
    std::unique_ptr<DockCellActions> actions;
    std::shared_ptr<FakeApplication> front;
    std::shared_ptr<FakeApplication> running;
    // Stands for the Dock's setting to bring windows to the clicked display, and shows up as
    // move=1 or move=0 in an activation started by a plain click on a running application.
    bool bring = true;
    std::vector<std::string> logs;
    std::vector<std::string> messages;
    std::set<std::string> bouncing;
    std::vector<std::string> stacksOpened;
    WindowActionResult stackResult = WindowActionResult::performed();
};

// ---- What a click picks -------------------------------------------------------------------

TEST(CellClickDecision, ModifiersKindAndApplicationStatePickTheOutcome) {
    const ModifierFlags none{}, shift = Modifier::shift, option = Modifier::option, command = Modifier::command,
                                commandOption = Modifier::command | Modifier::option,
                                shiftCommand = Modifier::shift | Modifier::command;
    struct Case {
        const char* name;
        ItemKind kind;
        ModifierFlags modifiers;
        // An instanceBound cell whose application is not running stands for an ended instance.
        // With target "/a" it launches again; with an empty target there is nothing to launch and
        // the outcome is nothing.
        bool running, active, instanceBound;
        std::optional<std::string> optionClick;
        bool revealable;
        std::string target;
        Outcome expected;
        // Default to false, so a row that leaves them out also asserts that its outcome hides
        // nothing at launch.
        bool hidesPrevious = false, hidesOthers = false;
    };
    // Several rows fix an order of precedence. Command+option on a running app hides the others
    // even though its path could be revealed, and on a stopped one it launches rather than
    // reveals. Command alone reveals if the path exists and otherwise falls through to what the
    // item does anyway, so a missing file gives openPath. Option hides the previous application if
    // the target is inactive and no option-click preference is set; with "minimize" set, or with
    // the target already active, the click plan decides instead.
    const std::vector<Case> cases = {
        {"command+option on a running app",
         ItemKind::app,
         commandOption,
         true,
         false,
         false,
         {},
         true,
         "/a",
         Outcome::activateHidingOthers},
        {"command+option on a running finder",
         ItemKind::finder,
         commandOption,
         true,
         true,
         false,
         {},
         false,
         "",
         Outcome::activateHidingOthers},
        {"command reveals an app", ItemKind::app, command, true, false, false, {}, true, "/a", Outcome::reveal},
        {"command reveals a file", ItemKind::file, command, false, false, false, {}, true, "/f", Outcome::reveal},
        {"command on a missing file opens it",
         ItemKind::file,
         command,
         false,
         false,
         false,
         {},
         false,
         "/f",
         Outcome::openPath},
        {"command+option on a stopped app launches hiding others",
         ItemKind::app,
         commandOption,
         false,
         false,
         false,
         {},
         true,
         "/a",
         Outcome::launch,
         false,
         true},
        {"shift gathers", ItemKind::app, shift, true, false, false, {}, false, "/a", Outcome::gather},
        {"shift+command is no gather", ItemKind::app, shiftCommand, true, false, false, {}, false, "/a", Outcome::plan},
        {"option on an inactive app hides the previous",
         ItemKind::app,
         option,
         true,
         false,
         false,
         {},
         false,
         "/a",
         Outcome::activateHidingPrevious},
        {"option with the preference set takes the plan", ItemKind::app, option, true, false, false,
         std::string("minimize"), false, "/a", Outcome::plan},
        {"option on an active app takes the plan",
         ItemKind::app,
         option,
         true,
         true,
         false,
         {},
         false,
         "/a",
         Outcome::plan},
        {"plain click on a running app", ItemKind::app, none, true, false, false, {}, false, "/a", Outcome::plan},
        {"plain click on a stopped app", ItemKind::app, none, false, false, false, {}, false, "/a", Outcome::launch},
        {"option on a stopped app launches hiding the frontmost",
         ItemKind::app,
         option,
         false,
         false,
         false,
         {},
         false,
         "/a",
         Outcome::launch,
         true,
         false},
        {"ended instance relaunches", ItemKind::app, none, false, false, true, {}, false, "/a", Outcome::launch},
        {"ended instance without a target does nothing",
         ItemKind::app,
         none,
         false,
         false,
         true,
         {},
         false,
         "",
         Outcome::nothing},
        {"finder not running", ItemKind::finder, none, false, false, false, {}, false, "", Outcome::openFinderFolder},
        {"finder running", ItemKind::finder, none, true, false, false, {}, false, "", Outcome::plan},
        {"https link", ItemKind::link, none, false, false, false, {}, false, "HTTPS://example.org", Outcome::openLink},
        {"ftp link", ItemKind::link, none, false, false, false, {}, false, "ftp://example.org", Outcome::rejectLink},
        {"link without a scheme",
         ItemKind::link,
         none,
         false,
         false,
         false,
         {},
         false,
         "example.org/page",
         Outcome::rejectLink},
        {"http link that is no address",
         ItemKind::link,
         none,
         false,
         false,
         false,
         {},
         false,
         "http://exa mple.org",
         Outcome::rejectLink},
        {"trash", ItemKind::trash, none, false, false, false, {}, false, "", Outcome::openTrash},
        {"folder", ItemKind::folder, none, false, false, false, {}, false, "/d", Outcome::openStack},
        {"stack", ItemKind::folderStack, none, false, false, false, {}, false, "/d", Outcome::openStack},
        {"file", ItemKind::file, none, false, false, false, {}, false, "/f", Outcome::openPath},
        {"spacer", ItemKind::spacer, none, false, false, false, {}, false, "", Outcome::nothing},
        {"divider", ItemKind::divider, none, false, false, false, {}, false, "", Outcome::nothing},
        {"group", ItemKind::runningApps, none, false, false, false, {}, false, "", Outcome::nothing},
    };
    for (const auto& c : cases) {
        // Built anew for every row. Facts the table does not name, such as arranging and
        // minimizedTile, keep their defaults.
        CellClickFacts f;
        f.item.kind = c.kind;
        f.item.target = c.target;
        f.modifiers = c.modifiers;
        f.applicationRunning = c.running;
        f.applicationActive = c.active;
        f.instanceBound = c.instanceBound;
        f.optionClick = c.optionClick;
        f.revealPathExists = c.revealable;
        const CellOutcome outcome = decideClick(f);
        EXPECT_EQ(outcome.kind, c.expected) << c.name;
        // Checked for every outcome, not just for launch, so a hide flag left set on another kind
        // would show up.
        EXPECT_EQ(outcome.launchHidesPrevious, c.hidesPrevious) << c.name;
        EXPECT_EQ(outcome.launchHidesOthers, c.hidesOthers) << c.name;
    }
}

TEST(CellClickDecision, ArrangingOrHeadlessEndedInstancesDoNothing) {
    CellClickFacts f;
    f.item.kind = ItemKind::app;
    f.item.target = "/a";
    // Without this flag the same facts would launch: an app that is not running and has a target.
    // The result therefore comes from arranging alone.
    f.arranging = true;
    EXPECT_EQ(decideClick(f).kind, Outcome::nothing);
    // Switched off again so that it cannot hide the second check. An ended instance with a target
    // normally launches, so here it is backgroundTest that turns the outcome into nothing.
    f.arranging = false;
    f.instanceBound = true;
    f.backgroundTest = true;
    EXPECT_EQ(decideClick(f).kind, Outcome::nothing);
}

TEST(CellClickDecision, FinderUsesTheDocksFrontActionAndAppsTheirOwn) {
    CellClickFacts f;
    f.applicationRunning = true;
    f.applicationActive = true;
    // The two settings differ on purpose. EachOutcomeRunsItsAction gives both the same word and
    // could not tell which one was read; here the Finder has to yield "hide" and the app
    // "minimize".
    f.itemFrontClick = "minimize";
    f.dockFrontClick = "hide";
    f.item.kind = ItemKind::finder;
    EXPECT_EQ(decideClick(f).plan, zavorovu::ApplicationClickPlan::frontAction("hide"));
    f.item.kind = ItemKind::app;
    EXPECT_EQ(decideClick(f).plan, zavorovu::ApplicationClickPlan::frontAction("minimize"));
}

TEST(CellClickDecision, TheClickLineNamesKindArrangingAndTheFlagWord) {
    // The modifiers are logged as one decimal number, the sum of the flags: 1048576 for command
    // plus 524288 for option gives 1572864. The version is part of the expected text here and in
    // ClicksLogTheirKindAndPlan, so both tests have to follow when it changes.
    EXPECT_EQ(clickLogLine(ItemKind::app, false, Modifier::command | Modifier::option).text(),
              "version=0.3.187 received kind=app editing=false modifiers=1572864");
    EXPECT_EQ(clickLogLine(ItemKind::folderStack, true, {}).text(),
              "version=0.3.187 received kind=folderStack editing=true modifiers=0");
    // Shift is 0x20000 and control 0x40000, so the combined word is 0x60000.
    EXPECT_EQ(modifierWord(Modifier::shift | Modifier::control), 0x60000u);
}

TEST(CellClickDecision, TheContextMenusOpenCommand) {
    struct Case {
        ItemKind kind;
        // The row's fields are passed on by position, in the order kind, closing, bound, resolved,
        // headless. Reordering them on one side would compile and quietly test something else.
        bool closing, bound, resolved, headless;
        ContextOpen expected;
    };
    // The rows differ in few facts so that each shows what decides. A closing app gives nothing
    // although it is resolved, which would otherwise activate it. A bound cell whose application
    // is gone gives nothing, while an unbound one launches. A file goes through the ordinary
    // click, or through the probe when headless. A resolved app or Finder is activated, bound or
    // not.
    const std::vector<Case> cases = {
        {ItemKind::app, true, false, true, false, ContextOpen::nothing},
        {ItemKind::app, false, true, false, false, ContextOpen::nothing},
        {ItemKind::file, false, false, false, true, ContextOpen::probe},
        {ItemKind::file, false, false, false, false, ContextOpen::click},
        {ItemKind::folder, false, false, false, false, ContextOpen::click},
        {ItemKind::app, false, false, true, false, ContextOpen::activate},
        {ItemKind::finder, false, true, true, false, ContextOpen::activate},
        {ItemKind::app, false, false, false, false, ContextOpen::launch},
    };
    for (const auto& c : cases)
        EXPECT_EQ(contextOpen({c.kind, c.closing, c.bound, c.resolved, c.headless}), c.expected)
            << zavorovu::rawValue(c.kind) << c.closing << c.bound << c.resolved << c.headless;
}

// ---- Outcome to action, against the fake ----------------------------------------------------

TEST_F(DockCellActionsTest, EachOutcomeRunsItsAction) {
    struct Case {
        const char* name;
        ItemKind kind;
        std::string target;
        ModifierFlags modifiers;
        bool running, active, visible;
        bool bring;
        std::string frontClick;
        // The complete list in order, so a surplus call fails the case as a missing one does, and
        // an empty list asserts that the click did nothing.
        std::vector<std::string> calls;
    };
    const ModifierFlags none{};
    // In the activation rows move follows the bring setting, and preserve=1 appears when the
    // application is already active, nothing is to be moved and the front action is "nothing".
    // Finder rows carry a location: the item's target, or the home folder if the target is empty.
    // The hide rows name pid 3 because the fake's frontmost application stays the same through the
    // loop.
    const std::vector<Case> cases = {
        {"command+option app",
         ItemKind::app,
         "/apps/editor.desktop",
         Modifier::command | Modifier::option,
         true,
         false,
         true,
         true,
         "nothing",
         {"activate 5 location=- move=1 preserve=0 recovery=1 display=DISPLAY-2", "hideOthers previous=3 app=5"}},
        {"command+option finder",
         ItemKind::finder,
         "/data/projects",
         Modifier::command | Modifier::option,
         true,
         false,
         true,
         false,
         "nothing",
         {"activate 5 location=/data/projects move=0 preserve=0 recovery=1 display=DISPLAY-2",
          "hideOthers previous=3 app=5"}},
        {"shift gathers",
         ItemKind::app,
         "/apps/editor.desktop",
         Modifier::shift,
         true,
         false,
         true,
         true,
         "nothing",
         {"gather 5 display=DISPLAY-2"}},
        {"option hides the previous",
         ItemKind::app,
         "/apps/editor.desktop",
         Modifier::option,
         true,
         false,
         true,
         true,
         "nothing",
         {"activate 5 location=- move=1 preserve=0 recovery=1 display=DISPLAY-2", "hidePrevious 3 app=5"}},
        {"keep front",
         ItemKind::app,
         "/apps/editor.desktop",
         none,
         true,
         true,
         true,
         false,
         "nothing",
         {"activate 5 location=- move=0 preserve=1 recovery=1 display=DISPLAY-2"}},
        {"activate",
         ItemKind::app,
         "/apps/editor.desktop",
         none,
         true,
         false,
         true,
         true,
         "nothing",
         {"activate 5 location=- move=1 preserve=0 recovery=1 display=DISPLAY-2"}},
        {"front action",
         ItemKind::app,
         "/apps/editor.desktop",
         none,
         true,
         true,
         true,
         true,
         "minimize",
         {"frontClick 5 minimize"}},
        {"finder keep front",
         ItemKind::finder,
         "",
         none,
         true,
         true,
         true,
         false,
         "nothing",
         {"activate 5 location=/home/user move=0 preserve=1 recovery=1 display=DISPLAY-2"}},
        {"finder activate",
         ItemKind::finder,
         "/data",
         none,
         true,
         false,
         true,
         true,
         "nothing",
         {"activate 5 location=/data move=1 preserve=0 recovery=1 display=DISPLAY-2"}},
        {"finder front action", ItemKind::finder, "", none, true, true, true, true, "hide", {"frontClick 5 hide"}},
        {"finder not running",
         ItemKind::finder,
         "",
         none,
         false,
         false,
         false,
         true,
         "nothing",
         {"openFinder /home/user"}},
        {"finder not running with a folder",
         ItemKind::finder,
         "/data",
         none,
         false,
         false,
         false,
         true,
         "nothing",
         {"openFinder /data"}},
        {"link",
         ItemKind::link,
         "https://example.org",
         none,
         false,
         false,
         false,
         true,
         "nothing",
         {"openURL https://example.org"}},
        {"trash", ItemKind::trash, "", none, false, false, false, true, "nothing", {"openTrash"}},
        {"file",
         ItemKind::file,
         "/data/notes.txt",
         none,
         false,
         false,
         false,
         true,
         "nothing",
         {"openFile /data/notes.txt"}},
        {"reveal",
         ItemKind::file,
         "/data/notes.txt",
         Modifier::command,
         false,
         false,
         false,
         true,
         "nothing",
         {"reveal /data/notes.txt"}},
        {"spacer", ItemKind::spacer, "", none, false, false, false, true, "nothing", {}},
    };
    // The path has to exist in the fake for the file row: openPath reports a missing file instead
    // of opening it.
    service.files = {"/data/notes.txt"};
    for (const auto& c : cases) {
        service.calls.clear();
        // The activation of an earlier row has set this flag on the shared application, so it is
        // written again for each row.
        running->active = c.active;
        // Set before targetFor is called below, which copies it into the target. The facts get the
        // same value.
        bring = c.bring;
        CellClickFacts f;
        f.item = item(c.kind, c.target);
        f.modifiers = c.modifiers;
        f.applicationRunning = c.running;
        f.applicationActive = c.active;
        f.hasVisibleWindows = c.visible;
        // Both settings get the row's word because the Finder reads the Dock's and an app its own.
        f.itemFrontClick = c.frontClick;
        f.dockFrontClick = c.frontClick;
        f.bringToClickedDisplay = c.bring;
        actions->click(f, targetFor(f.item, c.running ? running : nullptr));
        // The window actions are queued, and a follow-up such as hideOthers comes after the
        // activation it depends on. One virtual second lets the whole chain finish before the
        // lists are compared.
        scheduler.advance(1);
        EXPECT_EQ(service.calls, c.calls) << c.name;
    }
}

TEST_F(DockCellActionsTest, AMinimizedTileRaisesItsWindow) {
    CellClickFacts f;
    f.item = item(ItemKind::app, "/apps/editor.desktop");
    // The tile stands for one window, so the click raises that window and does not activate the
    // application, although the target carries a running one.
    f.minimizedTile = true;
    CellTarget t = targetFor(f.item, running);
    t.window = WindowInfo{};
    t.window->id = 77;
    t.window->pid = 5;
    actions->click(f, t);
    scheduler.runPending();
    EXPECT_EQ(service.calls, std::vector<std::string>{"raise 77"});
}

TEST_F(DockCellActionsTest, ARejectedLinkAndAStackOpenWithoutTheDesktop) {
    CellClickFacts f;
    f.item = item(ItemKind::link, "mailto:someone");
    actions->click(f, targetFor(f.item));
    // Checked without running the scheduler: a rejected link reports its message within the click.
    // The stack below is opened by a queued task and needs runPending before it shows.
    EXPECT_EQ(messages, std::vector<std::string>{zavorovu::L("链接需要以 https:// 或 http:// 开头")});
    f.item = item(ItemKind::folder, "/data");
    actions->click(f, targetFor(f.item));
    scheduler.runPending();
    EXPECT_EQ(stacksOpened, std::vector<std::string>{"/data"});
    // The rejected link never reaches the service, and the stack goes through the openStack hook
    // instead.
    EXPECT_TRUE(service.calls.empty());
    EXPECT_EQ(messages.size(), 1u) << "an opened stack says nothing";
    // A stack that cannot open says why, as a window action does.
    stackResult = WindowActionResult::failed(WindowActionFailure::locationUnavailable);
    f.item = item(ItemKind::folderStack, "/gone");
    actions->click(f, targetFor(f.item));
    scheduler.runPending();
    EXPECT_EQ(stacksOpened, (std::vector<std::string>{"/data", "/gone"}));
    EXPECT_EQ(messages.back(), message(WindowActionFailure::locationUnavailable));
}

TEST_F(DockCellActionsTest, ClicksLogTheirKindAndPlan) {
    CellClickFacts f;
    f.item = item(ItemKind::app, "/apps/editor.desktop");
    f.applicationRunning = true;
    f.modifiers = Modifier::option;
    // With this preference set, option on an inactive application takes the click plan and does
    // not hide the previous one, which is why the logged plan is frontAction("hide").
    f.optionClick = "hide";
    actions->click(f, targetFor(f.item, running));
    // Both lines are there before the scheduler runs: the click logs what it received first, then
    // the plan it chose.
    EXPECT_EQ(logs.front(), "version=0.3.187 received kind=app editing=false modifiers=524288");
    EXPECT_EQ(logLine("application-click"), "application-click pid=5 plan=frontAction(\"hide\")");
    // Lets the first click's action finish before the second click is made.
    scheduler.runPending();
    f.modifiers = Modifier::shift;
    actions->click(f, targetFor(f.item, running));
    EXPECT_TRUE(logged("gather-click pid=5"));
}

TEST_F(DockCellActionsTest, HeadlessActivationsRunNothing) {
    DockCellActions headless(scheduler, service, hooks, true);
    CellClickFacts f;
    f.item = item(ItemKind::app, "/apps/editor.desktop");
    f.applicationRunning = true;
    // With the fixture's own actions this combination would activate pid 5 and then hide the
    // others. The headless object shares the service and the hooks, so a call or a message from it
    // would be seen here.
    f.modifiers = Modifier::command | Modifier::option;
    headless.click(f, targetFor(f.item, running));
    scheduler.advance(1);
    EXPECT_TRUE(service.calls.empty());
    EXPECT_TRUE(messages.empty());
}

// ---- Follow-ups after an activation ---------------------------------------------------------

// Others are hidden only behind an application that came to the front: after a failed
// activation the user would be left with nothing in front.
TEST_F(DockCellActionsTest, HideOthersFollowsOnlyAnActivationThatTookEffect) {
    struct Case {
        const char* name;
        WindowActionResult result;
        // Scripts whether the application turns active, independently of the result, so that the
        // two conditions can be told apart.
        bool becomesActive;
        bool hides;
    };
    // A performed activation is enough even if the application is not in front yet. A failed one
    // still hides the others if the application became active, or if the failure was unavailable.
    // A rejected and inactive one hides nothing, and neither does a suppressed one, even though
    // its application is active.
    const std::vector<Case> cases = {
        {"performed", WindowActionResult::performed(), true, true},
        {"performed, not yet in front", WindowActionResult::performed(), false, true},
        {"failed but active", WindowActionResult::failed(WindowActionFailure::placementIncomplete), true, true},
        {"failed unavailable, inactive", WindowActionResult::failed(WindowActionFailure::unavailable), false, true},
        {"failed rejected, inactive", WindowActionResult::failed(WindowActionFailure::rejected), false, false},
        {"suppressed", WindowActionResult::suppressed(), true, false},
    };
    for (const auto& c : cases) {
        service.calls.clear();
        // Has to be reset, since an earlier case may have left the application active and a failed
        // activation would then count as one that took effect.
        running->active = false;
        service.activationResult = c.result;
        service.activationMakesActive = c.becomesActive;
        CellClickFacts f;
        f.item = item(ItemKind::app, "/apps/editor.desktop");
        f.applicationRunning = true;
        f.modifiers = Modifier::command | Modifier::option;
        actions->click(f, targetFor(f.item, running));
        scheduler.advance(1);
        // Looks for the one call instead of comparing the list, as the activation itself is
        // recorded in every case.
        const bool hid =
            std::find(service.calls.begin(), service.calls.end(), "hideOthers previous=3 app=5") != service.calls.end();
        EXPECT_EQ(hid, c.hides) << c.name;
    }
}

TEST_F(DockCellActionsTest, HidePreviousFollowsAPerformedOrActiveActivation) {
    struct Case {
        WindowActionResult result;
        bool becomesActive;
        bool hides;
    };
    // Either condition suffices: a performed result without the application being active, or a
    // rejected one with it active. The last row has neither and the previous application stays
    // visible.
    const std::vector<Case> cases = {
        {WindowActionResult::performed(), false, true},
        {WindowActionResult::failed(WindowActionFailure::rejected), true, true},
        {WindowActionResult::failed(WindowActionFailure::rejected), false, false},
    };
    for (const auto& c : cases) {
        service.calls.clear();
        running->active = false;
        service.activationResult = c.result;
        service.activationMakesActive = c.becomesActive;
        CellClickFacts f;
        f.item = item(ItemKind::app, "/apps/editor.desktop");
        f.applicationRunning = true;
        f.modifiers = Modifier::option;
        actions->click(f, targetFor(f.item, running));
        scheduler.advance(1);
        // Demands exactly two calls with the hide in second place, so a hide that came before the
        // activation would not count.
        EXPECT_EQ(service.calls.size() == 2 && service.calls[1] == "hidePrevious 3 app=5", c.hides) << c.result.text();
    }
}

TEST_F(DockCellActionsTest, TheActivationLogsItsCompletion) {
    service.activationResult = WindowActionResult::failed(WindowActionFailure::noWindow);
    // Otherwise the fake would mark the application active, and the completion line would end in
    // active=true.
    service.activationMakesActive = false;
    actions->performWindowAction(actions->activation(running, {}));
    scheduler.runPending();
    EXPECT_EQ(logLine("completed"), "completed pid=5 result=failed(noWindow) active=false");
    // The failure reaches the user as well as the log. The text comes from message(), so the test
    // does not depend on its wording.
    EXPECT_EQ(messages, std::vector<std::string>{message(WindowActionFailure::noWindow)});
}

TEST_F(DockCellActionsTest, OnlyTheNewestRequestShowsItsFailure) {
    service.activationResult = WindowActionResult::failed(WindowActionFailure::rejected);
    service.activationTakes = 0.5;
    actions->performWindowAction(actions->activation(running, {}));
    scheduler.advance(0.2);
    service.activationResult = WindowActionResult::performed();
    actions->performWindowAction(actions->activation(running, {}));
    scheduler.advance(2);
    EXPECT_TRUE(messages.empty()) << "the superseded failure stays quiet";
    EXPECT_EQ(actions->windowActionRequests(), 2);
}

// ---- Launching --------------------------------------------------------------------------------

TEST_F(DockCellActionsTest, APlainLaunchWithoutBringingOpensThePathAndBounces) {
    // With nothing to bring over and no application to hide, the launch needs no handle on the new
    // process, and opening the path is enough. That happens within the call, so the test never
    // runs the scheduler.
    bring = false;
    service.files = {"/apps/editor.desktop"};
    actions->launchOnClickedDisplay(targetFor(item(ItemKind::app, "/apps/editor.desktop")), nullptr, false);
    EXPECT_EQ(logs,
              std::vector<std::string>{"launch placement skipped application=true fileExists=true enabled=false"});
    EXPECT_EQ(service.calls, std::vector<std::string>{"openFile /apps/editor.desktop"});
    // A successful open leaves the bounce running; the path that began it is still in the set.
    EXPECT_TRUE(bouncing.contains("/apps/editor.desktop"));
    EXPECT_TRUE(messages.empty());
}

TEST_F(DockCellActionsTest, AMissingApplicationNeitherBouncesNorOpens) {
    // The path is not in service.files. The log line shows enabled=true, so it is the missing file
    // and not the setting that rules placement out. No open is attempted, and the user gets the
    // message with the path in it.
    actions->launchOnClickedDisplay(targetFor(item(ItemKind::app, "/apps/gone.desktop")), nullptr, false);
    EXPECT_EQ(logs,
              std::vector<std::string>{"launch placement skipped application=true fileExists=false enabled=true"});
    EXPECT_TRUE(service.calls.empty());
    EXPECT_TRUE(bouncing.empty());
    EXPECT_EQ(messages, std::vector<std::string>{zavorovu::LF("文件或应用不存在：%@", "/apps/gone.desktop")});
}

TEST_F(DockCellActionsTest, ARefusedOpenEndsTheBounceAtOnce) {
    bring = false;
    service.files = {"/apps/editor.desktop"};
    // The file exists but the system declines to open it. The user sees the same message as for a
    // missing file, and no bounce is left behind.
    service.opens = false;
    actions->launchOnClickedDisplay(targetFor(item(ItemKind::app, "/apps/editor.desktop")), nullptr, false);
    EXPECT_TRUE(bouncing.empty());
    EXPECT_EQ(messages, std::vector<std::string>{zavorovu::LF("文件或应用不存在：%@", "/apps/editor.desktop")});
}

// A launch that yields nothing must not leave its icon hopping for the whole bounce,
// and says so whether or not windows were to be brought along.
TEST_F(DockCellActionsTest, AFailedLaunchEndsItsBounceAndAlwaysTellsTheUser) {
    for (const bool bringSetting : {true, false}) {
        messages.clear();
        // Needed in the second round, because logLine returns the oldest match and would find the
        // line of the first round again.
        logs.clear();
        bouncing.clear();
        bring = bringSetting;
        service.files = {"/apps/editor.desktop"};
        service.launched = nullptr;
        // Covers a launch that fails with an error number and one that yields neither an
        // application nor an error, which is logged as "-".
        service.launchError = bringSetting ? std::optional(5) : std::nullopt;
        service.launchTakes = 0.3;
        // Hiding the frontmost keeps the launch on the workspace's road with the setting off.
        actions->launchOnClickedDisplay(targetFor(item(ItemKind::app, "/apps/editor.desktop")), front, false);
        EXPECT_EQ(logLine("launch display="), "launch display=DISPLAY-2");
        // The bounce begins inside the call, before the launch has been answered. The check has to
        // come before the clock moves, as the answer arrives after 0.3 seconds.
        EXPECT_TRUE(bouncing.contains("/apps/editor.desktop"));
        scheduler.advance(0.3);
        EXPECT_EQ(logLine("launch failed"), bringSetting ? "launch failed error=5" : "launch failed error=-");
        EXPECT_TRUE(bouncing.empty()) << bringSetting;
        EXPECT_EQ(messages, std::vector<std::string>{zavorovu::LF("文件或应用不存在：%@", "/apps/editor.desktop")})
            << bringSetting;
    }
}

TEST_F(DockCellActionsTest, ALaunchedWindowAtTheFourthLookIsBroughtOver250msLater) {
    service.files = {"/apps/editor.desktop"};
    auto launched = testing::fakeApplication(9, "/apps/editor.desktop");
    service.launched = launched;
    // The wait looks at 0, 0.1, 0.2 and 0.3 seconds, so the window is found at the fourth look and
    // the log reports 300ms.
    service.windowAt = 0.3;
    actions->launchOnClickedDisplay(targetFor(item(ItemKind::app, "/apps/editor.desktop")), nullptr, false);
    scheduler.runPending();
    EXPECT_EQ(service.calls, std::vector<std::string>{"launch /apps/editor.desktop"});
    // Goes just past 0.3 so that the look due at that moment has run.
    scheduler.advance(0.301);
    EXPECT_EQ(logLine("launch window"), "launch window pid=9 appeared=true after=300ms");
    EXPECT_EQ(service.windowLooks, 4);
    // The clock now stands at 0.548. The activation is due at 0.3 + 0.25 = 0.55, so the launch is
    // still the one call recorded.
    scheduler.advance(0.247);
    EXPECT_EQ(service.calls.size(), 1u);
    // Reaches 0.552, just past the due time. Together the two steps pin the pause to within a few
    // milliseconds.
    scheduler.advance(0.004);
    // The activation after a launch passes recovery=0, unlike a click on a running application,
    // which passes recovery=1.
    EXPECT_EQ(service.calls.back(), "activate 9 location=- move=1 preserve=0 recovery=0 display=DISPLAY-2");
}

TEST_F(DockCellActionsTest, NoWindowWithinEightSecondsStillActivates) {
    service.files = {"/apps/editor.desktop"};
    service.launched = testing::fakeApplication(9, "/apps/editor.desktop");
    actions->launchOnClickedDisplay(targetFor(item(ItemKind::app, "/apps/editor.desktop")), nullptr, false);
    // No windowAt is set, so every look fails until the wait gives up after 8 seconds. The
    // activation follows 0.25 seconds later, at 8.25, and 8.3 is just enough to include it.
    scheduler.advance(8.3);
    EXPECT_EQ(logLine("launch window"), "launch window pid=9 appeared=false after=8000ms");
    EXPECT_EQ(service.calls.back(), "activate 9 location=- move=1 preserve=0 recovery=0 display=DISPLAY-2");
}

TEST_F(DockCellActionsTest, TheFinalActivationKeepsOutOfAnotherApplicationsWay) {
    service.files = {"/apps/editor.desktop"};
    service.launched = testing::fakeApplication(9, "/apps/editor.desktop");
    // The window is there at the first look, which leaves just the pause before the activation as
    // the time in which the user can turn elsewhere.
    service.windowAt = 0;
    actions->launchOnClickedDisplay(targetFor(item(ItemKind::app, "/apps/editor.desktop")), nullptr, false);
    scheduler.runPending();
    // Has to come after runPending: the fake's launch puts the new application in front and would
    // overwrite an earlier change. The launch now finds pid 3 in front instead of pid 9 and skips
    // the final activation, without a message, because that is no failure.
    service.frontmost = front;  // the user went on elsewhere
    scheduler.advance(1);
    EXPECT_EQ(service.calls, std::vector<std::string>{"launch /apps/editor.desktop"});
    EXPECT_TRUE(messages.empty());
}

TEST_F(DockCellActionsTest, OptionLaunchHidesTheFrontmostWithoutAWindowWait) {
    bring = false;
    service.files = {"/apps/editor.desktop"};
    service.launched = testing::fakeApplication(9, "/apps/editor.desktop");
    CellClickFacts f;
    f.item = item(ItemKind::app, "/apps/editor.desktop");
    f.modifiers = Modifier::option;
    actions->click(f, targetFor(f.item));
    // Longer than the 8 second wait and the pause after it, so a wait or a late activation would
    // have shown up by now.
    scheduler.advance(10);
    // The application to hide is remembered from the time of the click. When the launch is done
    // the fake reports pid 9 as frontmost, and asking then would name the new application itself.
    EXPECT_EQ(service.calls, (std::vector<std::string>{"launch /apps/editor.desktop", "hidePrevious 3 app=9"}));
    EXPECT_EQ(service.windowLooks, 0);
    EXPECT_FALSE(logged("launch window"));
}

TEST_F(DockCellActionsTest, CommandOptionLaunchHidesOthersBehindTheClickTimeFrontmost) {
    service.files = {"/apps/editor.desktop"};
    service.launched = testing::fakeApplication(9, "/apps/editor.desktop");
    // A window would be found at the first look, so the count of 0 below means that the launch
    // never looked, not that it looked in vain.
    service.windowAt = 0;
    CellClickFacts f;
    f.item = item(ItemKind::app, "/apps/editor.desktop");
    f.modifiers = Modifier::command | Modifier::option;
    f.bringToClickedDisplay = true;
    actions->click(f, targetFor(f.item));
    scheduler.advance(10);
    // Its window stays where it opened, although the Dock brings windows over.
    EXPECT_EQ(service.calls, (std::vector<std::string>{"launch /apps/editor.desktop", "hideOthers previous=3 app=9"}));
    EXPECT_EQ(service.windowLooks, 0);
}

TEST_F(DockCellActionsTest, OptionLaunchLeavesTheNewWindowWhereItOpens) {
    service.files = {"/apps/editor.desktop"};
    service.launched = testing::fakeApplication(9, "/apps/editor.desktop");
    service.windowAt = 0;
    CellClickFacts f;
    f.item = item(ItemKind::app, "/apps/editor.desktop");
    f.modifiers = Modifier::option;
    // Set in the facts, and on in the target through the fixture's default. Option still takes
    // precedence: the launch hides pid 3 and does not wait for a window to move.
    f.bringToClickedDisplay = true;
    actions->click(f, targetFor(f.item));
    scheduler.advance(10);
    EXPECT_EQ(service.calls, (std::vector<std::string>{"launch /apps/editor.desktop", "hidePrevious 3 app=9"}));
    EXPECT_EQ(service.windowLooks, 0);
    EXPECT_FALSE(logged("launch window"));
}

// Once the Docks go, the wait stops: nothing is activated and no wait is reported that
// never took place.
TEST_F(DockCellActionsTest, ACancelledWindowWaitEndsTheLaunchFollowUp) {
    service.files = {"/apps/editor.desktop"};
    service.launched = testing::fakeApplication(9, "/apps/editor.desktop");
    actions->launchOnClickedDisplay(targetFor(item(ItemKind::app, "/apps/editor.desktop")), nullptr, false);
    // Stops in the middle of the wait: the fake has no window to show, so the looks up to 0.3 have
    // failed and the task is asleep until the next one.
    scheduler.advance(0.35);
    actions.reset();
    // Runs past the point where the wait would have given up and the activation would have
    // followed, had the task survived its owner.
    scheduler.advance(10);
    EXPECT_EQ(service.calls, std::vector<std::string>{"launch /apps/editor.desktop"});
    EXPECT_FALSE(logged("launch window"));
}

TEST_F(DockCellActionsTest, TheContextMenusOpenCommandCarriesItsDecisionOut) {
    int clicks = 0;
    std::vector<std::string> probed;
    // Captures the counter by reference. The call is queued, so the counter has to live until the
    // scheduler has run.
    const auto click = [&] { ++clicks; };
    const auto probe = [&](const zavorovu::DockItem& i) { probed.push_back(i.target); };
    const CellTarget file = targetFor(item(ItemKind::file, "/data/notes.txt"));
    actions->openFromContextMenu(ContextOpen::click, file, click, probe);
    EXPECT_EQ(clicks, 0) << "as a plain click, on the next turn";
    scheduler.runPending();
    EXPECT_EQ(clicks, 1);
    actions->openFromContextMenu(ContextOpen::probe, file, click, probe);
    // The probe runs within the call, unlike the click, which waits for the next turn.
    EXPECT_EQ(probed, std::vector<std::string>{"/data/notes.txt"});
    actions->openFromContextMenu(ContextOpen::nothing, file, click, probe);

    // The target is built while bring is still true, so this activation has move=1. Switching the
    // setting off below affects the launch target alone.
    actions->openFromContextMenu(ContextOpen::activate, targetFor(item(ItemKind::app, "/apps/editor.desktop"), running),
                                 click, probe);
    service.files = {"/apps/editor.desktop"};
    bring = false;
    actions->openFromContextMenu(ContextOpen::launch, targetFor(item(ItemKind::app, "/apps/editor.desktop")), click,
                                 probe);
    scheduler.runPending();
    // The order is not that of the requests. The activation was asked for first but waits for the
    // scheduler, while the plain launch opens its path at once.
    EXPECT_EQ(service.calls, (std::vector<std::string>{"openFile /apps/editor.desktop",
                                                       "activate 5 location=- move=1 preserve=0 recovery=1 "
                                                       "display=DISPLAY-2"}));
    // Still the one click from the beginning: the other commands do not go through the click
    // callback.
    EXPECT_EQ(clicks, 1);
}

// An application whose process runs without a window is opened again as a running one is,
// by a click and by the context menu's Open alike: never started a second time.
TEST_F(DockCellActionsTest, AnApplicationRunningWithoutAWindowIsActivatedNotLaunchedAgain) {
    service.files = {"/apps/editor.desktop"};
    // The facts say nothing of a running application and the target has none. The process is found
    // by asking the service for the bundle path, which both ways of opening have to do before they
    // launch.
    service.withoutWindows = running;
    CellClickFacts facts;
    facts.item = item(ItemKind::app, "/apps/editor.desktop");
    facts.bringToClickedDisplay = true;
    actions->click(facts, targetFor(facts.item));
    // Leaves the probe callback out, which this command does not need.
    actions->openFromContextMenu(ContextOpen::launch, targetFor(facts.item), [] {});
    scheduler.runPending();
    const std::string activation = "activate 5 location=- move=1 preserve=0 recovery=1 display=DISPLAY-2";
    EXPECT_EQ(service.calls, (std::vector<std::string>{activation, activation}));
    EXPECT_TRUE(bouncing.empty()) << "nothing launches";
    EXPECT_TRUE(logged("application-click pid=5")) << ::testing::PrintToString(logs);

    // Gone again, it is launched.
    service.withoutWindows = nullptr;
    service.calls.clear();
    // Switched off here and in the facts, so the launch takes the direct road and its openFile is
    // recorded without running the scheduler.
    bring = false;
    facts.bringToClickedDisplay = false;
    actions->click(facts, targetFor(facts.item));
    EXPECT_EQ(service.calls, std::vector<std::string>{"openFile /apps/editor.desktop"});
}

TEST_F(DockCellActionsTest, OpenPathTellsAboutAMissingOrRefusedFile) {
    // Not in service.files, so this gives a message. The next file exists but is refused, which
    // gives one too, with its path.
    actions->openPath(targetFor(item(ItemKind::file, "/data/gone.txt")));
    EXPECT_EQ(messages.size(), 1u);
    service.files = {"/data/notes.txt"};
    service.opens = false;
    actions->openPath(targetFor(item(ItemKind::file, "/data/notes.txt")));
    EXPECT_EQ(messages.back(), zavorovu::LF("文件或应用不存在：%@", "/data/notes.txt"));
    service.opens = true;
    actions->openPath(targetFor(item(ItemKind::file, "/data/notes.txt")));
    // The last open succeeds and adds no message, so the count stays at the two from the failures
    // before it.
    EXPECT_EQ(messages.size(), 2u);
}

}  // namespace
}  // namespace veskadock
