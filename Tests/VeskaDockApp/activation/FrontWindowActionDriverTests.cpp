/*
 * Exercises the driver that answers clicks on an application already in front, taking actions as
 * strings such as cycle, minimize and hide, and checks the result, the calls made to the windows
 * and the cycle record left behind. Most tests hand the driver a scripted backend: they set the
 * window list to be read, run an action on a manually advanced scheduler and look at the recorded
 * calls. Cycle records live in the driver under the backend's key, so steps within one test build
 * on each other and their order matters. The remaining tests use window actions over a simulated
 * desktop and a composite backend that merges several processes.
 */
#include "VeskaDock/activation/FrontWindowActionDriver.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/ManualScheduler.h"
#include "Platform/ReportedFailures.h"
#include "Platform/sim/Desktop.h"
#include "VeskaDock/activation/ApplicationFrontWindows.h"
#include "VeskaDockApp/activation/WindowActionsTestSupport.h"
#include "ZavoRovu/fileops/FileSystem.h"

namespace veskadock {
namespace {

using platform::Task;
using F = WindowActionFailure;

// The windows of one application instance as the driver sees them, each operation
// recorded with what it was asked.
class ScriptedWindows final : public FrontWindowBackend {
public:
    ScriptedWindows(platform::ManualScheduler& scheduler, std::string key)
        : scheduler_(scheduler), key_(std::move(key)) {}

    bool trust = true;
    bool hides = true;
    bool raises = true;
    // Seconds on the manual scheduler that setMinimized waits before it answers. At 0 it does not
    // suspend at all; at 0.3 a test can start another action in between.
    double minimizeSeconds = 0;
    WindowActionResult minimizeResult = WindowActionResult::performed();
    // A test replaces this before an action, and the same value answers each later snapshot until
    // it is replaced again.
    FrontWindowRead read{FrontWindowSnapshot{}};
    // Changes asked of the application, in order, as a verb followed by the window's id where
    // there is one. Reads are counted apart in snapshots, so a test can require that nothing was
    // read as well as that nothing was changed.
    std::vector<std::string> calls;
    int snapshots = 0;

    const std::string& key() const override { return key_; }
    bool trusted() const override { return trust; }
    FrontWindowRead snapshot() override {
        ++snapshots;
        return read;
    }
    bool hide() override {
        calls.push_back("hide");
        return hides;
    }
    // The call is recorded before the wait, so a minimize that is superseded while it sleeps still
    // shows up in calls. The result is picked up after the wait, so the value minimizeResult has
    // on resuming is the one that counts.
    Task<WindowActionResult> setMinimized(std::string id, bool minimized) override {
        calls.push_back((minimized ? "minimize " : "restore ") + id);
        if (minimizeSeconds > 0) co_await scheduler_.sleep(minimizeSeconds);
        co_return minimizeResult;
    }
    bool raise(const std::string& id) override {
        // Recorded before the answer is given, so a refused raise is listed too.
        calls.push_back("raise " + id);
        return raises;
    }

private:
    platform::ManualScheduler& scheduler_;
    std::string key_;
};

// The minimized state given here is always a known one. The field is optional in the struct, and a
// test that needs an unknown state has to reset it afterwards.
FrontActionWindow window(std::string id, bool minimized = false, bool canMinimize = true) {
    return FrontActionWindow{std::move(id), minimized, canMinimize, true};
}

// Leaving out focused and main gives a snapshot that names neither, which makes the driver fall
// back on what it remembers.
FrontWindowSnapshot windows(std::vector<FrontActionWindow> list, std::optional<std::string> focused = std::nullopt,
                            std::optional<std::string> main = std::nullopt) {
    return FrontWindowSnapshot{std::move(list), std::move(focused), std::move(main), false};
}

// out stays empty for as long as the action is suspended. The coroutine keeps a reference to it,
// so the variable has to outlive the task.
Task<void> collect(Task<WindowActionResult> task, std::optional<WindowActionResult>& out) {
    out = co_await std::move(task);
}

class FrontWindowActionDriverTest : public ::testing::Test {
protected:
    // Advances 5 seconds after starting, which covers the waits in the tests that use it. The
    // action has to end within that time because out lives only in this call; an empty result
    // means it did not, and a comparison with an expected result then fails.
    std::optional<WindowActionResult> run(const std::string& action) {
        std::optional<WindowActionResult> out;
        platform::start(scheduler, collect(driver.run(action, backend), out));
        scheduler.advance(5);
        return out;
    }

    // The order of these members matters: the context takes the scheduler, the driver takes the
    // context, and the backend sleeps on the scheduler. Declared first, the scheduler is also
    // destroyed last.
    platform::ManualScheduler scheduler{platform::failTestOnReport()};
    WindowActionsContext context{scheduler, false, {}};
    FrontWindowActionDriver driver{context};
    // One key serves the whole fixture, so each action in a test finds the record that earlier
    // ones left under it.
    std::shared_ptr<ScriptedWindows> backend = std::make_shared<ScriptedWindows>(scheduler, "41/1700000000.5");
};

// "cycle" brings the window after the focused one forward, else after the one it raised
// last, else after the main one, wrapping at the end.
TEST_F(FrontWindowActionDriverTest, CycleRaisesTheWindowAfterTheFocusedTheLastSelectedOrTheMainOne) {
    // The steps share one driver and run in order: the window raised in one is the last selected
    // one for the next.
    struct Step {
        std::optional<std::string> focused;
        std::optional<std::string> main;
        std::string raised;
    };
    // The order is A, B, C throughout. Focus on B leads to C, and focus on C wraps to A. With no
    // focus, the remembered A leads to B, although main C would have led to A. The last step has
    // only the remembered B to go by, which leads to C.
    for (const Step& step : std::vector<Step>{
             {"B", std::nullopt, "C"},
             {"C", std::nullopt, "A"},
             {std::nullopt, "C", "B"},  // last selected A comes before main C
             {std::nullopt, std::nullopt, "C"},
         }) {
        SCOPED_TRACE(step.raised);
        backend->calls.clear();
        backend->read = FrontWindowRead{windows({window("A"), window("B"), window("C")}, step.focused, step.main)};
        EXPECT_EQ(run("cycle"), WindowActionResult::performed());
        EXPECT_EQ(backend->calls, std::vector<std::string>{"raise " + step.raised});
        EXPECT_EQ(driver.cycles().at(backend->key()).lastSelected, step.raised);
    }
    // A new window joins the end of the order; one that went leaves it.
    backend->calls.clear();
    // The list reads D, C, A, but the remembered order A, B, C governs. B is gone, A and C keep
    // their places and D is appended, giving A, C, D, so D follows the focused C. Going by the
    // list itself, the next window would be A.
    backend->read = FrontWindowRead{windows({window("D"), window("C"), window("A")}, "C")};
    EXPECT_EQ(run("cycle"), WindowActionResult::performed());
    EXPECT_EQ(backend->calls, std::vector<std::string>{"raise D"});
    EXPECT_EQ(driver.cycles().at(backend->key()).order, (std::vector<std::string>{"A", "C", "D"}));
}

// "minimize" toggles the preferred window: a normal one is minimized; with everything
// minimized and nothing focused, the window minimized last is restored and raised.
TEST_F(FrontWindowActionDriverTest, MinimizeTogglesThePreferredWindowAndRestoresTheLastOneMinimized) {
    // B is focused and A is the main window, so this also shows that focus takes precedence.
    // Recording B as last selected is what the next step relies on.
    backend->read = FrontWindowRead{windows({window("A"), window("B"), window("C")}, "B", "A")};
    EXPECT_EQ(run("minimize"), WindowActionResult::performed());
    EXPECT_EQ(backend->calls, std::vector<std::string>{"minimize B"});
    EXPECT_EQ(driver.cycles().at(backend->key()).lastSelected, "B");

    backend->calls.clear();
    // The snapshot names no focused and no main window, so the choice of B can only come from the
    // record of the step before.
    backend->read = FrontWindowRead{windows({window("A", true), window("B", true), window("C", true)})};
    EXPECT_EQ(run("minimize"), WindowActionResult::performed());
    EXPECT_EQ(backend->calls, (std::vector<std::string>{"restore B", "raise B"}));

    // A minimized cycle target is restored too; one that will not come forward after it is
    // told apart from a refused raise.
    backend->calls.clear();
    // Raises are refused from here on. With C focused the cycle wraps to A, which is minimized:
    // restoring it succeeds and the raise after it fails, hence restoredNotRaised.
    backend->raises = false;
    backend->read = FrontWindowRead{windows({window("A", true), window("B"), window("C")}, "C")};
    EXPECT_EQ(run("cycle"), WindowActionResult::failed(F::restoredNotRaised));
    EXPECT_EQ(backend->calls, (std::vector<std::string>{"restore A", "raise A"}));
    EXPECT_EQ(driver.cycles().at(backend->key()).lastSelected, "B") << "a failed raise selects nothing";
    // A is focused, so the target is B, which is not minimized. Nothing was restored, and the
    // refused raise is a plain rejected.
    backend->read = FrontWindowRead{windows({window("A"), window("B"), window("C")}, "A")};
    EXPECT_EQ(run("cycle"), WindowActionResult::failed(F::rejected));

    backend->calls.clear();
    // The window cannot be minimized, so the driver stops without asking the backend. calls is
    // cleared once for this step and the next, and ends up holding only the next one's minimize.
    backend->read = FrontWindowRead{windows({window("A", false, false)}, "A")};
    EXPECT_EQ(run("minimize"), WindowActionResult::failed(F::unsupported));
    // This time the backend is asked and refuses, and its failure comes back as the result of the
    // action.
    backend->minimizeResult = WindowActionResult::failed(F::rejected);
    backend->read = FrontWindowRead{windows({window("A")}, "A")};
    EXPECT_EQ(run("minimize"), WindowActionResult::failed(F::rejected));
    EXPECT_EQ(backend->calls, std::vector<std::string>{"minimize A"});
}

// Each refusal, and what it leaves untouched.
TEST_F(FrontWindowActionDriverTest, ActionsAndWindowListsTheDriverCannotTakeAreRefusedBeforeAnythingIsTouched) {
    // The string "nothing" is a known action that succeeds without doing anything, while "close"
    // is not one the driver takes. Both end before a snapshot and without making a cycle record.
    EXPECT_EQ(run("nothing"), WindowActionResult::performed());
    EXPECT_EQ(run("close"), WindowActionResult::failed(F::unsupported));
    EXPECT_EQ(backend->snapshots, 0) << "an unknown action reads no windows";
    EXPECT_TRUE(driver.cycles().empty());
    // Hiding concerns the application as a whole, so it needs no window list: the snapshot count
    // is still 0 further down.
    backend->hides = false;
    EXPECT_EQ(run("hide"), WindowActionResult::failed(F::rejected));
    backend->hides = true;
    EXPECT_EQ(run("hide"), WindowActionResult::performed());

    // Trust is checked before the windows are read, so a missing permission gets its own failure
    // and not that of an unreadable list.
    backend->trust = false;
    EXPECT_EQ(run("cycle"), WindowActionResult::failed(F::permission));
    backend->trust = true;
    EXPECT_EQ(backend->snapshots, 0);

    // One successful cycle comes first so that there is a record to protect. kept has to be a
    // copy: a reference into the map would follow any change, and the comparisons below would
    // prove nothing.
    backend->read = FrontWindowRead{windows({window("A"), window("B")}, "A")};
    EXPECT_EQ(run("cycle"), WindowActionResult::performed());
    const zavorovu::WindowCycle kept = driver.cycles().at(backend->key());
    std::vector<FrontActionWindow> many;
    // w0 to w128 make 129 windows, one above the largest count taken. Popping one later leaves the
    // 128 that pass.
    for (int i = 0; i < 129; ++i) many.push_back(window("w" + std::to_string(i)));
    struct Case {
        const char* name;
        FrontWindowRead read;
        WindowActionResult result;
    };
    FrontWindowSnapshot panel = windows({window("A")});
    // The focus is on something that is not among the windows. The read itself succeeds, yet the
    // driver refuses instead of cycling from some other window.
    panel.focusedUnsupported = true;
    // A list that is too long, one with a repeated id and both kinds of failed read end alike as
    // unavailable. An empty list is a valid read and has its own result, noWindow.
    for (const Case& c : std::vector<Case>{
             {"129 windows", FrontWindowRead{windows(many)}, WindowActionResult::failed(F::unavailable)},
             {"a repeated id", FrontWindowRead{windows({window("A"), window("B"), window("A")})},
              WindowActionResult::failed(F::unavailable)},
             {"refused", FrontWindowRead{FrontWindowReadFailure::windowsAPIDisabled},
              WindowActionResult::failed(F::unavailable)},
             {"unreadable", FrontWindowRead{FrontWindowReadFailure::unavailable},
              WindowActionResult::failed(F::unavailable)},
             {"a focused panel", FrontWindowRead{panel}, WindowActionResult::failed(F::unsupported)},
             {"no window", FrontWindowRead{windows({})}, WindowActionResult::failed(F::noWindow)},
         }) {
        SCOPED_TRACE(c.name);
        backend->calls.clear();
        backend->read = c.read;
        EXPECT_EQ(run("cycle"), c.result);
        EXPECT_TRUE(backend->calls.empty());
        EXPECT_EQ(driver.cycles().at(backend->key()), kept);
    }
    many.pop_back();
    backend->read = FrontWindowRead{windows(many, "w5")};
    EXPECT_EQ(run("cycle"), WindowActionResult::performed()) << "128 windows are taken";
    FrontWindowSnapshot unreadable = windows({window("A")}, "A");
    // An unknown minimized state is not taken as false: the driver could not tell whether to
    // minimize or to restore, so it answers unavailable.
    unreadable.windows[0].minimized.reset();
    backend->read = FrontWindowRead{unreadable};
    EXPECT_EQ(run("minimize"), WindowActionResult::failed(F::unavailable));
}

// A second click while the first waits for its window to minimize wins; the first ends
// without recording its window.
TEST_F(FrontWindowActionDriverTest, ASecondClickDuringAMinimizeSupersedesTheFirst) {
    backend->read = FrontWindowRead{windows({window("A"), window("B")}, "A")};
    // Keeps the first action suspended until 0.3 s. Advancing by only 0.1 s leaves it there when
    // the second one starts.
    backend->minimizeSeconds = 0.3;
    std::optional<WindowActionResult> first, second;
    platform::start(scheduler, collect(driver.run("minimize", backend), first));
    scheduler.advance(0.1);
    // The first action has already read its waiting time and is asleep, so this does not shorten
    // it.
    backend->minimizeSeconds = 0;
    // With the focus on B, the cycle wraps around to A, the very window the first click is
    // minimizing.
    backend->read = FrontWindowRead{windows({window("A"), window("B")}, "B")};
    platform::start(scheduler, collect(driver.run("cycle", backend), second));
    // Moves the time to 1.1 s, past the end of the first wait, so the first action has resumed and
    // ended before its result is checked.
    scheduler.advance(1);
    EXPECT_EQ(first, WindowActionResult::suppressed());
    EXPECT_EQ(second, WindowActionResult::performed());
    EXPECT_EQ(backend->calls, (std::vector<std::string>{"minimize A", "raise A"}));
    EXPECT_EQ(driver.cycles().at(backend->key()).lastSelected, "A");
}

// Through the process's window actions on the sim desktop: one backend per instance,
// forgotten with the instance; a relaunch starts a fresh order.
TEST(WindowActionsFrontClick, BackendsAndOrdersArePerInstanceAndPrunedWithIt) {
    platform::ManualScheduler scheduler{platform::failTestOnReport()};
    platform::sim::Desktop desktop{scheduler};
    desktop.displays().addDisplay(platform::Screen{.frame = {0, 0, 1920, 1080}});
    platform::sim::Desktop::ApplicationSetup setup;
    setup.bundlePath = "/wharfline-test/applications/Editor.desktop";
    setup.name = "Editor";
    const auto editor = desktop.launch(setup);
    for (const char* title : {"One", "Two", "Three"})
        desktop.openWindow({.pid = editor->pid(), .title = title, .bounds = {100, 100, 400, 300}});
    desktop.activate(editor);
    const auto windows = test::windowActions(scheduler, desktop, zavorovu::FileSystem::system(), "/");
    // frontClick takes an application, not a backend; the record it leaves is found under that
    // application's instance key.
    const auto click = [&](const platform::RunningApplicationPtr& application, const std::string& action) {
        std::optional<WindowActionResult> out;
        platform::start(scheduler, collect(windows->frontClick(application, action), out));
        scheduler.advance(5);
        return out;
    };

    std::vector<std::string> raised;
    // Which window is raised first is left open. The loop only collects the ids selected, and
    // three cycles over three windows should go round exactly once. The assertion in it stops the
    // test before an empty optional is read.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(click(editor, "cycle"), WindowActionResult::performed());
        const auto& cycle = windows->frontDriver().cycles().at(applicationInstanceKey(*editor));
        ASSERT_TRUE(cycle.lastSelected);
        raised.push_back(*cycle.lastSelected);
    }
    // std::unique only finds equal neighbours, hence the sort. It returns the old end when it
    // dropped nothing, which means the three ids differ.
    std::sort(raised.begin(), raised.end());
    EXPECT_EQ(std::unique(raised.begin(), raised.end()), raised.end()) << "three clicks, three windows";
    EXPECT_EQ(windows->frontBackendCount(), 1u);

    // The relaunched application is another instance with a key of its own. Its first click adds a
    // second backend, and the old one stays until it is pruned.
    const auto again = desktop.relaunch(editor, true);
    desktop.openWindow({.pid = again->pid(), .title = "One", .bounds = {100, 100, 400, 300}});
    desktop.activate(again);
    EXPECT_EQ(click(again, "cycle"), WindowActionResult::performed());
    EXPECT_EQ(windows->frontBackendCount(), 2u);
    // The list names the instances to keep. Backends and cycle records of others both go, so each
    // count ends at 1.
    windows->pruneFrontActions({again});
    EXPECT_EQ(windows->frontBackendCount(), 1u);
    EXPECT_EQ(windows->frontDriver().cycles().size(), 1u);
    EXPECT_TRUE(windows->frontDriver().cycles().contains(applicationInstanceKey(*again)));

    // Built this way over the same desktop, the window actions suppress the click before any
    // backend is made: the count stays 0 and the application is not hidden.
    const auto background =
        test::windowActions(scheduler, desktop.accessibility(), desktop.workspace(), desktop.pointer(),
                            desktop.responsiveness(), zavorovu::FileSystem::system(), "/", std::nullopt, {}, true);
    std::optional<WindowActionResult> out;
    platform::start(scheduler, collect(background->frontClick(again, "hide"), out));
    scheduler.advance(1);
    EXPECT_EQ(out, WindowActionResult::suppressed());
    EXPECT_EQ(background->frontBackendCount(), 0u);
    EXPECT_FALSE(again->isHidden());
}

// Three terminals, each its own process with one window: the application's click goes
// through all of them, the focus following each raise, and a minimize reaches the process
// that owns the window.
TEST_F(FrontWindowActionDriverTest, CycleGoesThroughTheWindowsOfEveryProcessOfTheApplication) {
    // Both lists hold the same objects: terms keeps the scripted type for setting reads and
    // checking calls, members has the base type that the composite takes.
    std::vector<std::shared_ptr<ScriptedWindows>> terms;
    std::vector<std::shared_ptr<FrontWindowBackend>> members;
    for (const char* key : {"101/1.0", "102/2.0", "103/3.0"}) {
        terms.push_back(std::make_shared<ScriptedWindows>(scheduler, key));
        members.push_back(terms.back());
    }
    // Each process has a window with the same id, "w", so the composite has to tell them apart by
    // process. All of them name it as their main window, and only the process at the given index
    // reports it as focused.
    const auto focus = [&](std::size_t focused) {
        for (std::size_t index = 0; index < terms.size(); ++index)
            terms[index]->read = FrontWindowRead{
                windows({window("w")}, index == focused ? std::optional<std::string>("w") : std::nullopt, "w")};
    };
    auto application = std::make_shared<ApplicationFrontWindowBackend>("application:/apps/xterm.desktop", members);
    std::shared_ptr<FrontWindowBackend> composite = application;
    const auto click = [&](const std::string& action) {
        std::optional<WindowActionResult> out;
        platform::start(scheduler, collect(driver.run(action, composite), out));
        scheduler.advance(5);
        return out;
    };
    // Starting from index 1, the raises go to 2, 0, 1 and 2. A scripted raise changes no snapshot,
    // so the loop moves the focus itself, as a window system would.
    focus(1);
    std::vector<std::size_t> raised;
    for (int step = 0; step < 4; ++step) {
        for (const auto& term : terms) term->calls.clear();
        EXPECT_EQ(click("cycle"), WindowActionResult::performed());
        // Finds the process that received the raise. It must have been asked with its own id "w",
        // whatever id the composite hands to the driver.
        for (std::size_t index = 0; index < terms.size(); ++index)
            if (terms[index]->calls == std::vector<std::string>{"raise w"}) {
                raised.push_back(index);
                focus(index);
            }
    }
    EXPECT_EQ(raised, (std::vector<std::size_t>{2, 0, 1, 2})) << "term 2 gives way to term 3, term 1, term 2";

    // The fourth cycle left the focus on index 2, so that is where the minimize has to arrive.
    for (const auto& term : terms) term->calls.clear();
    EXPECT_EQ(click("minimize"), WindowActionResult::performed());
    EXPECT_EQ(terms[2]->calls, std::vector<std::string>{"minimize w"}) << "the focused window's own process";
    EXPECT_TRUE(terms[0]->calls.empty());

    // A process that cannot be read leaves its window out; the others still cycle.
    terms[0]->read = FrontWindowRead{FrontWindowReadFailure::unavailable};
    const FrontWindowRead merged = application->snapshot();
    ASSERT_TRUE(merged.ok());
    EXPECT_EQ(merged.count(), 2);
    // With no process readable the merged read fails as a whole. A successful but empty list would
    // make the driver answer noWindow instead.
    for (const auto& term : terms) term->read = FrontWindowRead{FrontWindowReadFailure::unavailable};
    EXPECT_FALSE(application->snapshot().ok());
}

}  // namespace
}  // namespace veskadock
