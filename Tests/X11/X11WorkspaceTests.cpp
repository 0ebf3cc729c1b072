/*
 * Runs the X11 workspace against real client processes and checks which applications it lists, how
 * it matches them to desktop entries, how it hides, activates and ends them, and what it would
 * start. Tests usually open their clients first, then call start(), which reads the desktop
 * entries written so far, builds the workspace over the shared window tracker and records its
 * events. Starts go to a recording launcher, so most launch tests compare argument lists, folders
 * and environments and run nothing. Window manager and clients answer in their own time, so state
 * is polled with waitUntil before it is compared.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <thread>

#include <QRasterWindow>
#include <QTemporaryDir>

#include "Platform/linux/ClientWindows.h"
#include "Platform/linux/DesktopEntries.h"
#include "Platform/linux/X11Workspace.h"
#include "X11/X11TestClient.h"

namespace platform::test {
namespace {

namespace fs = std::filesystem;
using x11::ClientWindow;
using x11::ClientWindows;
using x11::DesktopEntries;
using x11::X11Workspace;
using x11::XcbConnection;

// start() subscribes to each of these, so heard_ holds them in the order they were announced. An
// event missing here would never be counted.
constexpr WorkspaceEvent allEvents[] = {
    WorkspaceEvent::didLaunchApplication,   WorkspaceEvent::didTerminateApplication,
    WorkspaceEvent::didActivateApplication, WorkspaceEvent::didDeactivateApplication,
    WorkspaceEvent::didHideApplication,     WorkspaceEvent::didUnhideApplication,
    WorkspaceEvent::activeSpaceDidChange,
};

class X11WorkspaceTest : public testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test writes to a folder
    // that was never made.
    void SetUp() override { ASSERT_TRUE(folder_.isValid()); }

    fs::path folder() const { return fs::path(folder_.path().toStdString()); }
    fs::path applications() const { return folder() / "data/applications"; }
    fs::path home() const { return folder() / "home"; }
    // The path may contain subfolders, which become part of the entry's id. The temporary stream
    // closes the file at the end of the statement, so the text is complete when start() reads it.
    void writeEntry(const fs::path& relative, const std::string& text) {
        fs::create_directories((applications() / relative).parent_path());
        std::ofstream(applications() / relative) << text;
    }

    // Starts the workspace over the entries written so far.
    X11Workspace& start() {
        // Only folders under the temporary one are given, so entries installed on the machine do
        // not take part; the second application folder is never created. The locale makes
        // Name[zh_CN] win over Name.
        entries_ = std::make_unique<DesktopEntries>(
            x11::DesktopEnvironment{{applications().string(), (folder() / "none/applications").string()},
                                    {(folder() / "bin").string()},
                                    "zh_CN.UTF-8",
                                    home().string()});
        // Stands in for the real launcher: it notes arguments, folder and environment at the same
        // index in three vectors and reports success. The pid it could hand back is left unset.
        workspace_ = std::make_unique<X11Workspace>(
            clients_, *entries_,
            [this](const std::vector<std::string>& argv, const std::string& workingDirectory,
                   const std::vector<std::string>& environment, std::int32_t*) {
                launched_.push_back(argv);
                launchedIn_.push_back(workingDirectory);
                launchedWith_.push_back(environment);
                return true;
            });
        // The event is captured by value, because the loop variable is gone by the time the
        // callback runs.
        for (const auto event : allEvents)
            subscriptions_.emplace_back(
                workspace_->subscribe(event, [this, event](const RunningApplicationPtr& application) {
                    heard_.push_back({event, application});
                }));
        return *workspace_;
    }

    // Needs start() first, since it asks the workspace. Returns null if the application does not
    // turn up in time, so callers check the result before using it.
    RunningApplicationPtr applicationOf(const X11TestClient& client) {
        RunningApplicationPtr found;
        waitUntil([&] { return (found = workspace_->runningApplication(client.pid())) != nullptr; });
        return found;
    }

    // The workspace acts on the windows the tracker knows.
    bool tracked(const std::vector<xcb_window_t>& windows) const {
        // An application is known from its first window on, so applicationOf alone does not show
        // that its other windows have been seen. Tests that act on several windows wait here
        // first.
        return waitUntil([&] {
            return std::all_of(windows.begin(), windows.end(),
                               [&](xcb_window_t id) { return clients_.window(id).has_value(); });
        });
    }

    std::size_t count(WorkspaceEvent event, const RunningApplicationPtr& application) const {
        // Applications are compared by pointer: a process that ended and came back as a new
        // application is counted apart, despite having the same pid. A null application matches
        // events that concern none, such as a change of desktop.
        return static_cast<std::size_t>(std::count_if(heard_.begin(), heard_.end(), [&](const auto& each) {
            return each.event == event && each.application == application;
        }));
    }
    bool heard(WorkspaceEvent event, const RunningApplicationPtr& application) const {
        return count(event, application) > 0;
    }

    // For failure messages: what the tracker knows of a window.
    std::string describe(xcb_window_t id) {
        const auto window = clients_.window(id);
        if (!window) return "not listed";
        std::string text = window->mapped ? "mapped" : "unmapped";
        for (const xcb_atom_t state : window->states) text += " " + connection_.atomName(state);
        return text;
    }

    // Front to back.
    std::vector<xcb_window_t> stacking() const {
        // Relies on the tracker giving its windows front to back, so the first id is the topmost
        // window.
        std::vector<xcb_window_t> ids;
        for (const auto& window : clients_.windows()) ids.push_back(window.id);
        return ids;
    }

    struct Heard {
        WorkspaceEvent event;
        RunningApplicationPtr application;
    };

    // The order of the members matters: the tracker needs the connection, and the workspace needs
    // the tracker and the entries. The workspace is last and therefore destroyed first, while
    // everything it refers to still exists.
    QTemporaryDir folder_;
    XcbConnection connection_;
    ClientWindows clients_{connection_};
    std::unique_ptr<DesktopEntries> entries_;
    std::vector<std::vector<std::string>> launched_;
    std::vector<std::string> launchedIn_;
    std::vector<std::vector<std::string>> launchedWith_;
    std::vector<Heard> heard_;
    std::vector<ScopedCancellable> subscriptions_;
    std::unique_ptr<X11Workspace> workspace_;
};

TEST_F(X11WorkspaceTest, ListsTheProcessesWithWindowsAndLeavesThisOneOut) {
    // A window of this process: seen by the window manager, left out by the workspace.
    QRasterWindow own;
    own.resize(120, 80);
    own.show();
    const auto ownPid = static_cast<std::int32_t>(::getpid());
    // The tracker must have seen our own window before the workspace starts; otherwise its absence
    // from the applications would prove nothing.
    ASSERT_TRUE(waitUntil([&] { return !clients_.windowsOf(ownPid).empty(); }));

    // Two windows in one process must give one application, and a client with only a utility
    // window must come out as an accessory.
    X11TestClient first("wharfline-first");
    first.open("one", 300, 200, "First one");
    first.open("two", 300, 200, "First two");
    X11TestClient second("wharfline-second");
    second.open("tool", 200, 100, "Tools", "utility");
    X11Workspace& workspace = start();
    EXPECT_EQ(workspace.ownProcessIdentifier(), ownPid);

    const auto firstApplication = applicationOf(first);
    const auto secondApplication = applicationOf(second);
    ASSERT_TRUE(firstApplication && secondApplication);
    EXPECT_EQ(workspace.runningApplication(ownPid), nullptr);
    const auto all = workspace.runningApplications();
    EXPECT_EQ(std::count(all.begin(), all.end(), firstApplication), 1);
    EXPECT_EQ(std::count(all.begin(), all.end(), secondApplication), 1);
    EXPECT_TRUE(std::none_of(all.begin(), all.end(), [&](const auto& each) { return each->pid() == ownPid; }));
    // The first started first.
    EXPECT_LT(std::find(all.begin(), all.end(), firstApplication),
              std::find(all.begin(), all.end(), secondApplication));
    // They ran before the workspace watched: no launch is announced.
    EXPECT_FALSE(heard(WorkspaceEvent::didLaunchApplication, firstApplication));

    // No desktop entry was written, so the program itself stands for the bundle: its path with
    // links resolved, no identifier, and the window class as the name.
    const std::string client = fs::canonical(WHARFLINE_X11_CLIENT).string();
    EXPECT_EQ(firstApplication->bundlePath(), client);
    EXPECT_EQ(firstApplication->bundleIdentifier(), std::nullopt);
    EXPECT_EQ(firstApplication->localizedName(), "wharfline-first");
    EXPECT_EQ(firstApplication->activationPolicy(), ActivationPolicy::regular);
    EXPECT_EQ(secondApplication->activationPolicy(), ActivationPolicy::accessory);
    EXPECT_TRUE(firstApplication->isFinishedLaunching());
    EXPECT_FALSE(firstApplication->isTerminated());
    ASSERT_TRUE(firstApplication->launchDate());
    // The start has to lie between two minutes ago and one second from now; the second ahead
    // allows for a small difference between the process's start time and this clock.
    const auto now = std::chrono::system_clock::now();
    EXPECT_LE(*firstApplication->launchDate(), now + std::chrono::seconds(1));
    EXPECT_GE(*firstApplication->launchDate(), now - std::chrono::minutes(2));
    EXPECT_TRUE(workspace.processExists(first.pid()));

    // A process seen later is a launch.
    X11TestClient third("wharfline-third");
    third.open("main", 200, 150, "Third");
    const auto thirdApplication = applicationOf(third);
    ASSERT_TRUE(thirdApplication);
    // Exactly one launch, and the newest application at the end of the list, which keeps the order
    // of starting.
    EXPECT_EQ(count(WorkspaceEvent::didLaunchApplication, thirdApplication), 1u);
    EXPECT_EQ(workspace.runningApplications().back(), thirdApplication);
}

TEST_F(X11WorkspaceTest, TakesTheBundleFromTheMatchingDesktopEntry) {
    // The entry lies in a subfolder, so its id joins the path with dashes:
    // org/example/Entry.desktop becomes org-example-Entry.desktop. The class it names is the one
    // the first client sets.
    writeEntry("org/example/Entry.desktop",
               "[Desktop Entry]\nType=Application\nName=Entry client\nName[zh_CN]=条目客户端\n"
               "Exec=entry-client %F\nStartupWMClass=wharfline-entry-client\n");
    writeEntry("by-exec.desktop", "[Desktop Entry]\nType=Application\nName=By its program\nExec=\"" +
                                      fs::canonical(WHARFLINE_X11_CLIENT).string() + "\" --class x\n");
    // Both clients run the same program, which by-exec.desktop names, but only the first has a
    // class that an entry claims. The class must therefore win over the program, and the program
    // decides only where no class matches.
    X11TestClient byClass("wharfline-entry-client");
    byClass.open("main", 200, 150, "Entry");
    X11TestClient byExecutable("wharfline-unlisted");
    byExecutable.open("main", 200, 150, "Unlisted");
    X11Workspace& workspace = start();

    const auto entryApplication = applicationOf(byClass);
    ASSERT_TRUE(entryApplication);
    EXPECT_EQ(entryApplication->bundlePath(), (applications() / "org/example/Entry.desktop").string());
    EXPECT_EQ(entryApplication->bundleIdentifier(), "org-example-Entry.desktop");
    EXPECT_EQ(entryApplication->localizedName(), "条目客户端");
    // Only the client matched by class may be found under this id, although the other one runs the
    // same program.
    EXPECT_EQ(workspace.runningApplications("org-example-Entry.desktop"),
              std::vector<RunningApplicationPtr>{entryApplication});

    const auto executableApplication = applicationOf(byExecutable);
    ASSERT_TRUE(executableApplication);
    EXPECT_EQ(executableApplication->bundlePath(), (applications() / "by-exec.desktop").string());
    EXPECT_EQ(executableApplication->bundleIdentifier(), "by-exec.desktop");
    EXPECT_EQ(executableApplication->localizedName(), "By its program");
}

// Most GNOME, Xfce and KDE applications name their entries the reverse-DNS way and set
// no StartupWMClass; several entries may run one program (an interpreter, a wrapper).
TEST_F(X11WorkspaceTest, FindsTheEntryTheWindowsNameOrTheReverseDnsIdOfTheirClass) {
    // All four entries run the same program, so the command alone cannot tell them apart and only
    // the window's class or the entry it names can.
    const std::string program = "Exec=\"" + fs::canonical(WHARFLINE_X11_CLIENT).string() + "\" --window x\n";
    writeEntry("by-exec.desktop", "[Desktop Entry]\nType=Application\nName=By its program\n" + program);
    for (const char* id : {"org.example.notepad", "org.example.Writer", "org.example.Viewer"})
        writeEntry(std::string(id) + ".desktop",
                   "[Desktop Entry]\nType=Application\nName=" + std::string(id) + "\n" + program);
    struct Case {
        std::string windowClass;
        std::vector<std::string> options;
        std::string id;
    };
    // Notepad matches the last part of org.example.notepad without regard to case. The classes of
    // the writer and the viewer match no id, so the entry comes from what the option makes the
    // window name. The last client offers neither and falls back to the entry found by its
    // program.
    const std::vector<Case> cases = {
        {"Notepad", {}, "org.example.notepad.desktop"},
        {"wharfline-writer", {"--gtk-application-id", "org.example.Writer"}, "org.example.Writer.desktop"},
        {"wharfline-viewer", {"--kde-desktop-file", "org.example.Viewer"}, "org.example.Viewer.desktop"},
        {"wharfline-unnamed", {}, "by-exec.desktop"},
    };
    // Held in the vector so that every client keeps running until its application has been looked
    // up by pid.
    std::vector<std::unique_ptr<X11TestClient>> clients;
    for (const auto& each : cases) {
        clients.push_back(std::make_unique<X11TestClient>(each.windowClass, each.options));
        clients.back()->open("main", 200, 150, each.windowClass);
    }
    start();
    for (std::size_t index = 0; index < cases.size(); ++index) {
        const auto application = applicationOf(*clients[index]);
        ASSERT_TRUE(application) << cases[index].windowClass;
        EXPECT_EQ(application->bundleIdentifier(), cases[index].id) << cases[index].windowClass;
        EXPECT_EQ(application->bundlePath(), (applications() / cases[index].id).string()) << cases[index].windowClass;
    }
}

// X11 knows no hidden application, only iconified windows: the workspace keeps what it
// iconified to hide an application apart from what the user minimized.
TEST_F(X11WorkspaceTest, HidesAndUnhidesWhatShowedAndLeavesMinimizedWindowsDown) {
    X11TestClient client("wharfline-hiding");
    const xcb_window_t one = client.open("one", 300, 200, "One");
    const xcb_window_t two = client.open("two", 300, 200, "Two");
    const xcb_window_t three = client.open("three", 300, 200, "Three");
    X11Workspace& workspace = start();
    const auto application = applicationOf(client);
    ASSERT_TRUE(application);
    // Hiding works on the windows the tracker knows; one not yet seen would stay up and the checks
    // below would fail.
    ASSERT_TRUE(tracked({one, two, three}));
    EXPECT_FALSE(application->isHidden());

    const xcb_atom_t hidden = connection_.ewmh()->_NET_WM_STATE_HIDDEN;
    // The hidden state is set on a window that is down for either reason. isMinimized is true only
    // for those the workspace did not take down itself, and the test turns on that difference.
    auto isHidden = [&](xcb_window_t window) {
        return clients_.window(window) && clients_.window(window)->hasState(hidden);
    };
    auto isMinimized = [&](xcb_window_t window) {
        return clients_.window(window) && clients_.window(window)->isMinimized(hidden);
    };
    ASSERT_EQ(client.command("minimize one"), "ok");
    ASSERT_TRUE(waitUntil([&] { return isHidden(one); })) << describe(one);
    // One window of three is no hidden application.
    EXPECT_FALSE(application->isHidden());
    EXPECT_FALSE(heard(WorkspaceEvent::didHideApplication, application));

    // Window one is already minimized, so hiding takes down two and three only, and only those two
    // may come back.
    ASSERT_TRUE(workspace.hide(*application));
    EXPECT_TRUE(waitUntil([&] { return application->isHidden(); }));
    EXPECT_TRUE(isHidden(two) && isHidden(three));
    EXPECT_FALSE(isMinimized(two) || isMinimized(three)) << "hidden, not minimized";
    EXPECT_TRUE(isMinimized(one));
    EXPECT_EQ(count(WorkspaceEvent::didHideApplication, application), 1u);

    // Shows again what hiding took down; window one was down before and must stay so.
    ASSERT_TRUE(workspace.unhide(*application));
    EXPECT_TRUE(waitUntil([&] { return !isHidden(two) && !isHidden(three); }));
    EXPECT_FALSE(application->isHidden());
    EXPECT_EQ(count(WorkspaceEvent::didUnhideApplication, application), 1u);
    EXPECT_TRUE(isMinimized(one)) << "unhiding restores only what hiding took down";

    // Activating it leaves the minimized window down too; so does activating an
    // application whose every window is minimized.
    ASSERT_TRUE(workspace.activate(*application, {.allWindows = true}));
    EXPECT_TRUE(waitUntil([&] { return workspace.frontmostApplication() == application; }));
    EXPECT_TRUE(isMinimized(one));
    ASSERT_EQ(client.command("minimize two"), "ok");
    ASSERT_EQ(client.command("minimize three"), "ok");
    ASSERT_TRUE(waitUntil([&] { return isMinimized(two) && isMinimized(three); }));
    EXPECT_FALSE(application->isHidden()) << "minimized, which is not hidden";
    // Succeeds even though there is no window to bring forward, and neither this nor the unhide
    // after it may restore a minimized one.
    EXPECT_TRUE(workspace.activate(*application, {.allWindows = true}));
    workspace.unhide(*application);
    // Makes sure our requests have reached the X server before the client is told to restore.
    // Otherwise the client's request could come first, and seeing it done would say nothing about
    // ours.
    ASSERT_TRUE(connection_.sync());
    // The window manager reaches the client's request after ours: once it restored that
    // window, it has done what it was going to do with ours.
    ASSERT_EQ(client.command("restore three"), "ok");
    ASSERT_TRUE(waitUntil([&] { return !isHidden(three); }));
    EXPECT_TRUE(isMinimized(one) && isMinimized(two));

    // A window hidden with its application that the user shows by itself is no longer
    // the workspace's to bring back.
    ASSERT_EQ(client.command("restore two"), "ok");
    ASSERT_TRUE(waitUntil([&] { return !isHidden(two); }));
    // At this point one is minimized while two and three are showing, so the workspace takes down
    // the latter two.
    ASSERT_TRUE(workspace.hide(*application));
    EXPECT_TRUE(waitUntil([&] { return application->isHidden(); }));
    // As a taskbar would: the client itself may not have heard yet that it went down.
    connection_.sendRootMessage(two, connection_.ewmh()->_NET_ACTIVE_WINDOW, 2, XCB_CURRENT_TIME, XCB_WINDOW_NONE);
    // One window showing again is enough for the application to count as no longer hidden, without
    // a call to unhide.
    EXPECT_TRUE(waitUntil([&] { return !isHidden(two) && !application->isHidden(); }));
    // The mark of a window the workspace took down must be cleared as well, or a later unhide
    // would still treat this one as its own.
    EXPECT_FALSE(clients_.window(two)->concealed);
}

TEST_F(X11WorkspaceTest, ActivatesTheFrontWindowOrEveryWindow) {
    // The second application needs an entry of its own, because the end of the test launches it by
    // its bundle path. The class ties the running client to that entry.
    writeEntry(
        "second.desktop",
        "[Desktop Entry]\nType=Application\nName=Second\nExec=second\nStartupWMClass=wharfline-activate-second\n");
    X11TestClient first("wharfline-activate-first");
    const xcb_window_t back = first.open("back", 300, 200, "Back");
    // Opened after back, and so expected in front of it.
    const xcb_window_t front = first.open("front", 300, 200, "Front");
    X11TestClient second("wharfline-activate-second");
    const xcb_window_t other = second.open("main", 300, 200, "Other");
    X11Workspace& workspace = start();
    const auto firstApplication = applicationOf(first);
    const auto secondApplication = applicationOf(second);
    ASSERT_TRUE(firstApplication && secondApplication);
    ASSERT_TRUE(tracked({back, front, other}));

    // Whichever the window manager focused last, the front window of the one asked for.
    ASSERT_TRUE(workspace.activate(*firstApplication, {}));
    ASSERT_TRUE(waitUntil([&] { return workspace.frontmostApplication() == firstApplication; }));
    EXPECT_EQ(clients_.activeWindow(), front);
    EXPECT_TRUE(firstApplication->isActive());
    EXPECT_FALSE(secondApplication->isActive());

    // Forgets what was announced for the first activation, so the checks below see only the change
    // from one application to the other.
    heard_.clear();
    ASSERT_TRUE(workspace.activate(*secondApplication, {}));
    ASSERT_TRUE(waitUntil([&] { return workspace.frontmostApplication() == secondApplication; }));
    EXPECT_TRUE(secondApplication->isActive());
    EXPECT_FALSE(firstApplication->isActive());
    // The window manager may pass through no active window (or one it focused late) on
    // the way: the announcements follow, and end where the focus ends.
    EXPECT_TRUE(heard(WorkspaceEvent::didDeactivateApplication, firstApplication));
    EXPECT_TRUE(heard(WorkspaceEvent::didActivateApplication, secondApplication));
    // Checked fatally, because back() must not be called on an empty vector.
    ASSERT_FALSE(heard_.empty());
    EXPECT_EQ(heard_.back().event, WorkspaceEvent::didActivateApplication);
    EXPECT_EQ(heard_.back().application, secondApplication);
    // The size is tested first, since the tracker may briefly list fewer windows than the three
    // opened.
    EXPECT_TRUE(waitUntil([&] { return stacking().size() >= 3 && stacking().front() == other; }));

    // Every window forward, the front one on top, in their order.
    heard_.clear();
    ASSERT_TRUE(workspace.activate(*firstApplication, {.allWindows = true}));
    // Both windows must come forward and keep their order among themselves, front before back,
    // with the other application's window behind them.
    EXPECT_TRUE(waitUntil([&] {
        const auto order = stacking();
        return order.size() >= 3 && order[0] == front && order[1] == back;
    }));
    EXPECT_TRUE(waitUntil([&] { return clients_.activeWindow() == front; }));
    EXPECT_EQ(workspace.frontmostApplication(), firstApplication);
    EXPECT_TRUE(heard(WorkspaceEvent::didActivateApplication, firstApplication));

    // Launching a running application activates it.
    launched_.clear();
    // The launcher must not be called: nothing recorded means the running application was brought
    // forward and no second copy was started.
    ASSERT_TRUE(workspace.launchApplication(*secondApplication->bundlePath()));
    EXPECT_TRUE(waitUntil([&] { return workspace.frontmostApplication() == secondApplication; }));
    EXPECT_TRUE(launched_.empty());
}

TEST_F(X11WorkspaceTest, NoticesTheEndOfAnApplication) {
    X11TestClient killed("wharfline-killed");
    killed.open("main", 200, 150, "Killed");
    X11TestClient closing("wharfline-closing");
    closing.open("main", 200, 150, "Closing");
    X11Workspace& workspace = start();
    const auto killedApplication = applicationOf(killed);
    const auto closingApplication = applicationOf(closing);
    ASSERT_TRUE(killedApplication && closingApplication);

    // Kept before the kill, since the checks afterwards still need the number.
    const std::int32_t pid = killed.pid();
    killed.kill();
    // A killed process closes nothing itself, so its end has to be noticed without any word from
    // the client.
    EXPECT_TRUE(waitUntil([&] { return killedApplication->isTerminated(); }));
    EXPECT_EQ(count(WorkspaceEvent::didTerminateApplication, killedApplication), 1u);
    EXPECT_EQ(workspace.runningApplication(pid), nullptr);
    // Its windows may linger a moment after the process: they make no new application.
    EXPECT_TRUE(waitUntil([&] { return clients_.windowsOf(pid).empty(); }));
    EXPECT_EQ(workspace.runningApplication(pid), nullptr);
    EXPECT_FALSE(workspace.processExists(pid));

    // The last window closed ends the application; a new window is a new launch.
    closing.command("close main");
    EXPECT_TRUE(waitUntil([&] { return closingApplication->isTerminated(); }));
    EXPECT_EQ(count(WorkspaceEvent::didTerminateApplication, closingApplication), 1u);
    // There is nothing left to close for an application that has ended, so the call reports
    // failure.
    EXPECT_FALSE(workspace.terminate(*closingApplication));
    closing.open("again", 200, 150, "Again");
    const auto reopened = applicationOf(closing);
    ASSERT_TRUE(reopened);
    // Same process and same pid, but a new object: the old one stays terminated for whoever still
    // holds it, and the launch is counted for the new one.
    EXPECT_NE(reopened, closingApplication);
    EXPECT_EQ(count(WorkspaceEvent::didLaunchApplication, reopened), 1u);
}

TEST_F(X11WorkspaceTest, TerminateClosesEveryWindow) {
    X11TestClient client("wharfline-terminated");
    const xcb_window_t one = client.open("one", 200, 150, "One");
    const xcb_window_t two = client.open("two", 200, 150, "Two");
    X11Workspace& workspace = start();
    const auto application = applicationOf(client);
    ASSERT_TRUE(application);
    // Closing reaches the windows the tracker knows, so both must be known before the call.
    ASSERT_TRUE(tracked({one, two}));

    ASSERT_TRUE(workspace.terminate(*application));
    // If the wait runs out, the message says which of the two windows is still there.
    EXPECT_TRUE(waitUntil([&] { return !clients_.window(one) && !clients_.window(two); }))
        << "left: " << (clients_.window(one) ? "one " : "") << (clients_.window(two) ? "two" : "");
    EXPECT_TRUE(waitUntil([&] { return application->isTerminated(); }));
    EXPECT_EQ(count(WorkspaceEvent::didTerminateApplication, application), 1u);
    EXPECT_EQ(workspace.runningApplication(client.pid()), nullptr);
}

TEST_F(X11WorkspaceTest, LaunchesThroughTheEntryOrXdgOpenWithoutAShell) {
    fs::create_directories(folder() / "bin");
    const fs::path program = folder() / "bin/viewer";
    // The file only has to exist and be executable: the entries' programs are looked up in this
    // folder, and the file is also launched by its own path. The recording launcher never runs it.
    std::ofstream(program) << "#!/bin/sh\n";
    fs::permissions(program, fs::perms::owner_all);
    // %c stands for the translated name, %i for --icon and the icon's name, and %F for all files
    // as separate arguments. The quoted part must stay one argument despite its space.
    writeEntry("viewer.desktop",
               "[Desktop Entry]\nType=Application\nName=Viewer\nName[zh_CN]=查看器\nIcon=viewer-icon\n"
               "Exec=viewer --name %c %i \"--title=a b\" %F\n");
    // %f takes a single file, so several files mean several starts. The two entries after this one
    // must be refused: one has an unquoted dollar sign, which the entry format reserves, and the
    // other's TryExec names a program that is not there.
    writeEntry("single.desktop", "[Desktop Entry]\nType=Application\nName=Single\nExec=viewer --one %f\n");
    writeEntry("broken.desktop", "[Desktop Entry]\nType=Application\nName=Broken\nExec=viewer $HOME\n");
    writeEntry("absent.desktop", "[Desktop Entry]\nType=Application\nName=Absent\nExec=viewer\nTryExec=not-here\n");
    X11Workspace& workspace = start();
    const std::string viewer = (applications() / "viewer.desktop").string();

    using Commands = std::vector<std::vector<std::string>>;
    EXPECT_TRUE(workspace.launchApplication(viewer));
    // Without files %F leaves nothing behind, not even an empty argument.
    EXPECT_EQ(launched_, (Commands{{"viewer", "--name", "查看器", "--icon", "viewer-icon", "--title=a b"}}));
    launched_.clear();
    // Spaces, semicolons and tildes arrive as they are, each file as one argument, because no
    // shell reads the command.
    EXPECT_TRUE(workspace.openFiles({"/tmp/a b.txt", "/tmp/c;rm -rf ~"}, viewer));
    EXPECT_EQ(launched_, (Commands{{"viewer", "--name", "查看器", "--icon", "viewer-icon", "--title=a b",
                                    "/tmp/a b.txt", "/tmp/c;rm -rf ~"}}));
    launched_.clear();
    EXPECT_TRUE(workspace.openFiles({"/tmp/a", "/tmp/b"}, (applications() / "single.desktop").string()));
    EXPECT_EQ(launched_, (Commands{{"viewer", "--one", "/tmp/a"}, {"viewer", "--one", "/tmp/b"}}));
    launched_.clear();

    // An executable runs as it is.
    EXPECT_TRUE(workspace.openFiles({"/tmp/a"}, program.string()));
    EXPECT_TRUE(workspace.launchApplication(program.string()));
    EXPECT_EQ(launched_, (Commands{{program.string(), "/tmp/a"}, {program.string()}}));
    launched_.clear();

    // Without an application, and for URLs: xdg-open.
    EXPECT_TRUE(workspace.openURL("https://example.org/a?b=c&d"));
    // xdg-open takes one file per start. The name -n is passed as ./-n, since it would otherwise
    // be read as an option.
    EXPECT_TRUE(workspace.openFiles({"/tmp/a b", "-n"}, ""));
    EXPECT_EQ(launched_,
              (Commands{{"xdg-open", "https://example.org/a?b=c&d"}, {"xdg-open", "/tmp/a b"}, {"xdg-open", "./-n"}}));
    launched_.clear();

    // Refused, and nothing runs.
    EXPECT_FALSE(workspace.launchApplication((applications() / "broken.desktop").string()));
    EXPECT_FALSE(workspace.launchApplication((applications() / "absent.desktop").string()));
    EXPECT_FALSE(workspace.launchApplication((applications() / "missing.desktop").string()));
    EXPECT_FALSE(workspace.launchApplication((folder() / "bin").string()));
    EXPECT_FALSE(workspace.openURL("--help"));
    EXPECT_FALSE(workspace.openURL("no scheme"));
    // The record was cleared before these calls, so it also shows that a refused launch does not
    // reach the launcher.
    EXPECT_TRUE(launched_.empty());
    EXPECT_FALSE(workspace.accessibilityDisplayShouldReduceMotion());
}

// Each start carries a startup id of its own, the one the recovery looks for; an entry
// that says it shows the id (StartupNotify) is told apart.
TEST_F(X11WorkspaceTest, EachStartCarriesAStartupIdOfItsOwn) {
    fs::create_directories(folder() / "bin");
    const fs::path program = folder() / "bin/viewer";
    std::ofstream(program) << "#!/bin/sh\n";
    fs::permissions(program, fs::perms::owner_all);
    // %f and StartupNotify both matter here: the first makes two files into two starts, the second
    // makes the result say that the program will show its id.
    writeEntry("viewer.desktop", "[Desktop Entry]\nType=Application\nName=Viewer\nExec=viewer %f\nStartupNotify=true\n");
    writeEntry("quiet.desktop", "[Desktop Entry]\nType=Application\nName=Quiet\nExec=viewer\n");
    X11Workspace& workspace = start();
    const std::string viewer = (applications() / "viewer.desktop").string();

    const auto started = workspace.startApplication(viewer);
    EXPECT_TRUE(started.handed);
    EXPECT_TRUE(started.notifies);
    const auto quiet = workspace.startApplication((applications() / "quiet.desktop").string());
    EXPECT_TRUE(quiet.handed);
    EXPECT_FALSE(quiet.notifies);
    // Two files through %f are two starts, and each needs an id of its own.
    EXPECT_TRUE(workspace.openFiles({"/tmp/a", "/tmp/b"}, viewer));
    EXPECT_TRUE(workspace.launchApplication(program.string()));
    EXPECT_TRUE(workspace.openURL("https://example.org/"));
    // One start for each of the two entries, two for the files, one for the program and one for
    // the URL: 1 + 1 + 2 + 1 + 1 = 6.
    ASSERT_EQ(launchedWith_.size(), 6u);
    // A set drops duplicates, so having as many ids as starts proves that none was used twice.
    std::set<std::string> ids;
    for (const auto& environment : launchedWith_) {
        ASSERT_EQ(environment.size(), 1u);
        ASSERT_TRUE(environment.front().starts_with("DESKTOP_STARTUP_ID=")) << environment.front();
        ids.insert(environment.front().substr(std::string("DESKTOP_STARTUP_ID=").size()));
    }
    EXPECT_EQ(ids.size(), launchedWith_.size()) << "no two starts share an id";
    // The starts are recorded in the order of the calls, so the first two are those whose results
    // were kept. The id handed back must be the very one the program is given.
    EXPECT_EQ(launchedWith_[0].front(), "DESKTOP_STARTUP_ID=" + started.startupID);
    EXPECT_EQ(launchedWith_[1].front(), "DESKTOP_STARTUP_ID=" + quiet.startupID);
    // Nobody shows the ids: nothing was really started.
    EXPECT_EQ(workspace.startTakenBy(started.startupID), std::nullopt);
    EXPECT_EQ(workspace.startTakenBy(""), std::nullopt);

    // A refused start never reaches the launcher, so the number of recorded starts stays at six.
    const auto refused = workspace.startApplication((applications() / "missing.desktop").string());
    EXPECT_FALSE(refused.handed);
    EXPECT_EQ(launchedWith_.size(), 6u);
}

// Whatever folder the Dock itself runs in, what it starts runs in the home folder, or in
// the folder the entry's Path= names; a folder that is not there would refuse the start,
// so the program then starts in ours.
TEST_F(X11WorkspaceTest, StartsProgramsInTheHomeFolderUnlessTheEntryNamesOne) {
    // The home and work folders really have to exist, because a missing one is passed over. The
    // folder that gone.desktop names is never made.
    fs::create_directories(folder() / "bin");
    fs::create_directories(home());
    fs::create_directories(folder() / "work");
    const fs::path program = folder() / "bin/viewer";
    std::ofstream(program) << "#!/bin/sh\n";
    fs::permissions(program, fs::perms::owner_all);
    writeEntry("viewer.desktop", "[Desktop Entry]\nType=Application\nName=Viewer\nExec=viewer %F\n");
    writeEntry("project.desktop", "[Desktop Entry]\nType=Application\nName=Project\nExec=viewer\nPath=" +
                                      (folder() / "work").string() + "\n");
    writeEntry("gone.desktop", "[Desktop Entry]\nType=Application\nName=Gone\nExec=viewer\nPath=" +
                                   (folder() / "gone").string() + "\n");
    X11Workspace& workspace = start();
    const auto entry = [&](const char* name) { return (applications() / name).string(); };
    // The launch is kept as a function so that the loop can clear the record right before each one
    // runs.
    struct Case {
        const char* what;
        std::function<bool()> launch;
        std::string folder;
    };
    const Case cases[] = {
        {"an entry", [&] { return workspace.launchApplication(entry("viewer.desktop")); }, home().string()},
        {"an entry given files", [&] { return workspace.openFiles({"/tmp/a"}, entry("viewer.desktop")); },
         home().string()},
        {"an entry with Path=", [&] { return workspace.launchApplication(entry("project.desktop")); },
         (folder() / "work").string()},
        {"an entry whose Path= is gone", [&] { return workspace.launchApplication(entry("gone.desktop")); }, ""},
        {"a program", [&] { return workspace.launchApplication(program.string()); }, home().string()},
        {"xdg-open of a file", [&] { return workspace.openFiles({"/tmp/a"}, ""); }, home().string()},
        {"xdg-open of a URL", [&] { return workspace.openURL("https://example.org/"); }, home().string()},
    };
    for (const Case& c : cases) {
        launchedIn_.clear();
        ASSERT_TRUE(c.launch()) << c.what;
        // Comparing the whole vector checks the folder and also that each case led to exactly one
        // start.
        EXPECT_EQ(launchedIn_, std::vector<std::string>{c.folder}) << c.what;
    }
    // Without a home folder on disk: ours.
    fs::remove_all(home());
    launchedIn_.clear();
    ASSERT_TRUE(workspace.launchApplication(entry("viewer.desktop")));
    EXPECT_EQ(launchedIn_, std::vector<std::string>{""});
}

// The launcher itself: the started program's working directory is the one asked for, not
// ours.
TEST_F(X11WorkspaceTest, TheLauncherStartsTheProgramInTheFolderAskedFor) {
    fs::create_directories(home());
    const fs::path told = folder() / "cwd.txt";
    // If we already ran in the home folder, the test would pass without the launcher changing
    // anything.
    ASSERT_NE(fs::current_path(), home());
    // The path arrives as $0 and is not pasted into the script, so no character in it needs
    // quoting. The shell writes to a .part file and then renames it, so the file waited for below
    // is complete as soon as it exists.
    ASSERT_TRUE(x11::startDetached({"/bin/sh", "-c", "pwd -P > \"$0.part\" && mv \"$0.part\" \"$0\"", told.string()},
                                   home().string(), {}, nullptr));
    ASSERT_TRUE(waitUntil([&] { return fs::exists(told); }, 10)) << "the helper wrote its folder";
    std::ifstream file(told);
    std::string written;
    std::getline(file, written);
    // pwd -P prints the path with links resolved, so the expected path has to be resolved too, in
    // case the temporary folder lies behind a link.
    EXPECT_EQ(written, fs::canonical(home()).string());
}

// The state changes on the main thread while another one asks.
TEST_F(X11WorkspaceTest, AnswersQueriesFromAnyThread) {
    X11Workspace& workspace = start();
    X11TestClient client("wharfline-queried");
    // Both threads use these three values, so they are atomic; the workspace itself is what the
    // test puts under load.
    std::atomic<bool> done = false;
    std::atomic<std::int32_t> seenPid = 0;
    std::atomic<bool> seenHidden = false;
    // Asks without pause while the main thread opens, hides and kills the client. The answers that
    // are thrown away still count: each call reads state that may be changing at that moment.
    std::thread asking([&] {
        while (!done) {
            for (const auto& application : workspace.runningApplications()) {
                if (application->pid() != client.pid()) continue;
                seenPid = application->pid();
                if (application->isHidden()) seenHidden = true;
                (void)application->activationPolicy();
                (void)application->isActive();
            }
            (void)workspace.frontmostApplication();
            (void)workspace.runningApplication(client.pid());
        }
    });
    client.open("main", 200, 150, "Queried");
    const auto application = applicationOf(client);
    // Not fatal on purpose: returning from the test here would destroy a thread that is still
    // joinable, which ends the whole program. For the same reason the pointer is tested before
    // each use below.
    EXPECT_TRUE(application);
    if (application) workspace.hide(*application);
    // Waits until the other thread itself has seen the application and its hidden state, which
    // proves that the changes reach a reader outside the main thread.
    EXPECT_TRUE(waitUntil([&] { return seenPid == client.pid() && seenHidden; }));
    client.kill();
    EXPECT_TRUE(waitUntil([&] { return application && application->isTerminated(); }));
    // Must come before the join, which would otherwise wait forever for the loop to end.
    done = true;
    asking.join();
}

TEST_F(X11WorkspaceTest, TheCurrentDesktopIsTheActiveSpace) {
    X11Workspace& workspace = start();
    (void)workspace;
    const std::uint32_t before = clients_.currentDesktop();
    // With a single desktop there would be nowhere to switch to and no event to wait for.
    ASSERT_GT(clients_.numberOfDesktops(), 1u);
    // Any desktop other than the current one will do: from 0 it goes to 1, from any other to 0.
    const std::uint32_t target = before == 0 ? 1 : 0;
    auto switchTo = [&](std::uint32_t desktop) {
        connection_.sendRootMessage(connection_.root(), connection_.ewmh()->_NET_CURRENT_DESKTOP, desktop,
                                    XCB_CURRENT_TIME);
    };
    switchTo(target);
    // The results are kept and checked only after switching back, so that a failure does not leave
    // the session on another desktop for the tests that follow.
    const bool switched = waitUntil([&] { return clients_.currentDesktop() == target; });
    const bool heardIt = waitUntil([&] { return heard(WorkspaceEvent::activeSpaceDidChange, nullptr); });
    switchTo(before);
    EXPECT_TRUE(waitUntil([&] { return clients_.currentDesktop() == before; }));
    EXPECT_TRUE(switched);
    EXPECT_TRUE(heardIt);
    // One announcement for going and one for coming back. They concern no application, hence the
    // null pointer.
    EXPECT_EQ(count(WorkspaceEvent::activeSpaceDidChange, nullptr), 2u);
}

}  // namespace
}  // namespace platform::test
