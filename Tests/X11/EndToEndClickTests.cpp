// Clicks on a Dock's items: launching, activating, cycling, minimizing and the modifier clicks.

#include "X11/EndToEndFixture.h"

namespace platform::test {
namespace {

TEST_F(EndToEndTest, ARunningApplicationIsMarkedUnderItsIconUntilItEnds) {
    writeConfig(standardConfig());
    const std::map<std::string, Resting> expected = expectedLayout(written);
    const Resting& main = expected.at("Main");
    ASSERT_EQ(main.icons.size(), apps.size());

    movePointer({960, 540});
    launch();
    if (HasFatalFailure()) return;
    QImage shot;
    ASSERT_TRUE(eventually(
        "icons-drawn",
        [&] {
            shot = grabScreen();
            return iconsDrawn(shot, main, zavorovu::Edge::bottom);
        },
        15));
    EXPECT_TRUE(eventually("nothing-running", [&] {
        return marks(grabScreen(), main) == std::vector<bool>{false, false, false};
    })) << "nothing runs yet";

    // The helper with the second entry's window class: that entry's application.
    auto client = std::make_unique<X11TestClient>(apps[1].first);
    client->open("main", 320, 200, "Running helper");
    EXPECT_TRUE(eventually("marked-running", [&] {
        return marks(grabScreen(), main) == std::vector<bool>{false, true, false};
    }));

    client->kill();
    EXPECT_TRUE(eventually("unmarked-after-exit", [&] {
        return marks(grabScreen(), main) == std::vector<bool>{false, false, false};
    }));
    terminate();
}

TEST_P(EndToEndLayoutTest, ClickingAnApplicationItemLaunchesItAndMarksItRunning) {
    writeConfig(standardConfig());
    const std::map<std::string, Resting> expected = expectedLayout(written);
    const Resting& main = expected.at("Main");
    ASSERT_EQ(main.icons.size(), apps.size());

    movePointer({960, 540});
    launch();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually(
        "icons-drawn", [&] { return iconsDrawn(grabScreen(), main, zavorovu::Edge::bottom); }, 15));
    ASSERT_TRUE(processesOfClass(apps[0].first).empty());

    click({main.icons[0].midX(), main.icons[0].midY()});
    if (HasFatalFailure()) return;
    EXPECT_TRUE(eventually(
        "helper-launched",
        [&] {
            launched = processesOfClass(apps[0].first);
            return !launched.empty();
        },
        15))
        << "the desktop entry's application has a window";
    movePointer({960, 540});
    EXPECT_TRUE(eventually("marked-running", [&] {
        return marks(grabScreen(), main) == std::vector<bool>{true, false, false};
    }));
    terminate();
    // The click is in the activation log, written at quit at the latest.
    std::ifstream log(root() + "/Diagnostics/activation.log");
    std::stringstream lines;
    lines << log.rdbuf();
    EXPECT_NE(lines.str().find("received kind=app editing=false"), std::string::npos) << lines.str();
    EXPECT_NE(lines.str().find("launch display="), std::string::npos) << lines.str();
}

// The desktop's file manager is the default application of folders; the Dock's
// file-manager item stands for it.
TEST_F(EndToEndTest, TheFileManagerItemMarksTheRunningFileManagerAndAClickBringsItForward) {
    const std::string teal = apps[1].first;
    std::filesystem::create_directories(directory.path().toStdString() + "/home/config");
    std::ofstream(directory.path().toStdString() + "/home/config/mimeapps.list")
        << "[Default Applications]\ninode/directory=" << teal << ".desktop\n";
    // This desktop opens folders in its file manager, a new window each time.
    programs = directory.path() + "/programs";
    std::filesystem::create_directories(programs.toStdString());
    const std::string opener = programs.toStdString() + "/xdg-open";
    std::ofstream(opener) << "#!/bin/sh\nexec " WHARFLINE_X11_CLIENT " --class " << teal << " --window folder\n";
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);

    // Its icon is the file manager's, between the other two: the helper's colours in order.
    zavorovu::AppConfig config(uuids);
    zavorovu::DockConfig main = dock("Main", zavorovu::Edge::bottom, displayID("DUMMY0"));
    main.items[1] = zavorovu::DockItem(zavorovu::ItemKind::finder, "Files", "", zavorovu::ItemsMode::separate, uuids);
    config.docks.push_back(std::move(main));
    config.docks.push_back(dock("Side", zavorovu::Edge::left, displayID("DUMMY1")));
    writeConfig(config);
    const Resting dockAtRest = expectedLayout(written).at("Main");
    ASSERT_EQ(dockAtRest.icons.size(), apps.size());

    auto files = std::make_unique<X11TestClient>(teal);
    const std::uint32_t filesWindow = files->open("main", 320, 200, "Files");
    // Another application in front, so that bringing the file manager forward shows.
    X11TestClient other(apps[2].first);
    const std::uint32_t otherWindow = other.open("main", 320, 200, "Other");
    auto active = [&] { return cardinal(desktop.connection().root(), "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW); };
    ASSERT_TRUE(waitUntil([&] { return active() == otherWindow; }, 10));

    movePointer({960, 540});
    launch();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually(
        "icons-drawn", [&] { return iconsDrawn(grabScreen(), dockAtRest, zavorovu::Edge::bottom); }, 15));
    EXPECT_TRUE(eventually("file-manager-marked", [&] {
        return marks(grabScreen(), dockAtRest) == std::vector<bool>{false, true, true};
    }));

    click({dockAtRest.icons[1].midX(), dockAtRest.icons[1].midY()});
    if (HasFatalFailure()) return;
    EXPECT_TRUE(eventually("file-manager-in-front", [&] { return active() == filesWindow; }));
    launched = processesOfClass(teal);
    EXPECT_EQ(launched, std::vector<pid_t>{files->pid()}) << "the click started no other file manager";
    screenshot("file-manager-in-front");
    terminate();
}

// A folder item opens its browser; the browser's file-manager button opens the folder in
// the desktop's file manager: the application the desktop names for folders, started
// with the folder.
TEST_F(EndToEndTest, ClickingAFolderItemOpensItInTheDesktopsFileManager) {
    const std::string home = directory.path().toStdString() + "/home";
    const std::string folder = home + "/Downloads";
    std::filesystem::create_directories(folder);
    // The helper stands in for a file manager: its window is titled with what it opened.
    std::filesystem::create_directories(home + "/config");
    std::ofstream(home + "/system/applications/e2e-files.desktop")
        << "[Desktop Entry]\nType=Application\nName=Files\nExec=" WHARFLINE_X11_CLIENT
           " --class e2e-files --window %f\nMimeType=inode/directory;\n";
    std::ofstream(home + "/config/mimeapps.list") << "[Default Applications]\ninode/directory=e2e-files.desktop\n";

    zavorovu::AppConfig config(uuids);
    zavorovu::DockConfig main = dock("Main", zavorovu::Edge::bottom, displayID("DUMMY0"));
    main.items.emplace_back(zavorovu::ItemKind::folder, "Downloads", folder, zavorovu::ItemsMode::separate, uuids);
    config.docks.push_back(std::move(main));
    config.docks.push_back(dock("Side", zavorovu::Edge::left, displayID("DUMMY1")));
    writeConfig(config);
    const std::map<std::string, Resting> expected = expectedLayout(written);
    const Resting& resting = expected.at("Main");
    ASSERT_EQ(resting.icons.size(), apps.size() + 1);

    movePointer({960, 540});
    launch();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually(
        "dock-shown", [&] { return shows(resting.frame); }, 15));
    ASSERT_TRUE(titlesOfClass("e2e-files").empty());

    const Rect icon = resting.icons.back();
    click({icon.midX(), icon.midY()});
    if (HasFatalFailure()) return;
    std::optional<Rect> browser;
    // Where it has settled: a frame read while the browser still lays itself out puts the
    // click beside the button.
    ASSERT_TRUE(eventually(
        "browser-shown",
        [&] {
            const std::optional<Rect> previous = browser;
            browser = browserFrame("Downloads");
            return browser && previous && *browser == *previous;
        },
        15));
    // The button sits at the right end of its row, above the two lines of the key hint.
    // Clicked where the browser has settled with its label drawn there: a frame read while
    // the browser still places itself puts the click beside it (the hint's grey is lighter
    // than the label's black).
    zavorovu::Point button;
    ASSERT_TRUE(eventually("button-drawn", [&] {
        browser = browserFrame("Downloads");
        if (!browser) return false;
        button = {browser->maxX() - 18 - 24, primaryRoot.h - (browser->maxY() - 76)};
        const QImage shot = grabScreen();
        for (double dx = -30; dx <= 30; ++dx)
            for (double dy = -6; dy <= 6; ++dy)
                if (const QColor colour = pixelAt(shot, {button.x + dx, button.y + dy});
                    colour.isValid() && qGray(colour.rgb()) < 60)
                    return browserFrame("Downloads") == browser;
        return false;
    }));
    click(button);
    if (HasFatalFailure()) return;
    EXPECT_TRUE(eventually(
        "folder-opened",
        [&] {
            const auto titles = titlesOfClass("e2e-files");
            return std::find(titles.begin(), titles.end(), folder) != titles.end();
        },
        15))
        << "the file manager shows the folder; the application said: "
        << application.readAllStandardError().toStdString();
    // Its window is there now: the helper ends with the test.
    launched = processesOfClass("e2e-files");
    EXPECT_EQ(launched.size(), 1u) << "one file manager for one click";
    terminate();
}

// Whether the window manager shows the window as minimized.
bool minimized(XcbConnection& connection, xcb_window_t window) {
    auto reply = connection.property(window, connection.ewmh()->_NET_WM_STATE, XCB_ATOM_ATOM);
    const auto states = reply ? XcbConnection::values32(reply.get()) : std::vector<std::uint32_t>{};
    return std::find(states.begin(), states.end(), connection.ewmh()->_NET_WM_STATE_HIDDEN) != states.end();
}

TEST_F(EndToEndTest, ClickingTheIconOfAnApplicationWhoseOnlyWindowIsMinimizedRestoresAndFocusesIt) {
    writeConfig(standardConfig());
    minimizeIntoApplications(root());
    const std::map<std::string, Resting> expected = expectedLayout(written);
    const Resting& main = expected.at("Main");
    ASSERT_EQ(main.icons.size(), apps.size());

    X11TestClient client(apps[1].first);
    const xcb_window_t window = client.open("main", 320, 200, "Teal document");
    client.command("minimize main");
    ASSERT_TRUE(waitUntil([&] { return minimized(desktop.connection(), window); }, 10));

    movePointer({960, 540});
    launch();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually(
        "icons-drawn", [&] { return iconsDrawn(grabScreen(), main, zavorovu::Edge::bottom); }, 15));
    EXPECT_TRUE(eventually("marked-running", [&] {
        return marks(grabScreen(), main) == std::vector<bool>{false, true, false};
    }));

    click({main.icons[1].midX(), main.icons[1].midY()});
    if (HasFatalFailure()) return;
    EXPECT_TRUE(eventually(
        "restored-and-focused",
        [&] {
            return viewable(window) && !minimized(desktop.connection(), window) &&
                   activeWindow(desktop.connection()) == window;
        },
        10))
        << "the click restores the only window and gives it the focus";
    movePointer({960, 540});
    // The compositor fades a window in once it is mapped again: its own blue at its middle.
    EXPECT_TRUE(eventually("window-drawn", [&] {
        const auto shown = viewableWindowsOf(desktop.connection(), client.pid());
        if (shown.empty()) return false;
        const QImage shot = grabScreen();
        const QPoint middle(int(shown.front().root.midX()), int(shown.front().root.midY()));
        return shot.valid(middle) && near(shot.pixelColor(middle), QColor(70, 110, 160));
    }));
    screenshot("restored");
    terminate();
    std::ifstream log(root() + "/Diagnostics/activation.log");
    std::stringstream lines;
    lines << log.rdbuf();
    const std::string pid = std::to_string(client.pid());
    EXPECT_NE(lines.str().find("snapshot trusted=true readable=true windows=1"), std::string::npos) << lines.str();
    EXPECT_NE(lines.str().find("activate-request pid=" + pid + " accepted=true"), std::string::npos) << lines.str();
    EXPECT_NE(lines.str().find("completed pid=" + pid + " result=performed"), std::string::npos) << lines.str();
}

// Windows come to the display of the Dock that was clicked, as the preference has it by
// default.
TEST_F(EndToEndTest, ClickingAnIconOnTheSecondDisplaysDockBringsTheApplicationsWindowThere) {
    writeConfig(standardConfig());
    const std::map<std::string, Resting> expected = expectedLayout(written);
    const Resting& side = expected.at("Side");
    ASSERT_EQ(side.icons.size(), apps.size());

    X11TestClient client(apps[1].first);
    const xcb_window_t window = client.open("main", 320, 200, "Teal document");
    X11TestClient other(apps[2].first);
    const xcb_window_t otherWindow = other.open("main", 320, 200, "Rose document");
    ASSERT_TRUE(waitUntil([&] { return activeWindow(desktop.connection()) == otherWindow; }, 10));
    const auto inside = [](const Rect& frame, const Rect& display) {
        return frame.minX() >= display.minX() && frame.maxX() <= display.maxX() && frame.minY() >= display.minY() &&
               frame.maxY() <= display.maxY();
    };
    const auto frameOf = [&]() -> std::optional<Rect> {
        for (const ProcessWindow& shown : viewableWindowsOf(desktop.connection(), client.pid()))
            if (shown.window == window) return shown.root;
        return std::nullopt;
    };
    ASSERT_TRUE(waitUntil([&] { return frameOf() && inside(*frameOf(), primaryRoot); }, 10)) << "starts on DUMMY0";

    movePointer({960, 540});
    launch();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually(
        "icons-drawn", [&] { return iconsDrawn(grabScreen(), side, zavorovu::Edge::left); }, 15));
    ASSERT_TRUE(makeActive(otherWindow)) << "the other application is in front";
    click({side.icons[1].midX(), side.icons[1].midY()});
    if (HasFatalFailure()) return;
    EXPECT_TRUE(eventually(
        "moved-to-second-display",
        [&] {
            const auto frame = frameOf();
            return frame && inside(*frame, secondRoot) && activeWindow(desktop.connection()) == window;
        },
        10))
        << "the window comes to DUMMY1 and has the focus; " << describeWindows();
    movePointer({960, 540});
    EXPECT_TRUE(eventually("window-drawn", [&] {
        const auto frame = frameOf();
        if (!frame) return false;
        const QImage shot = grabScreen();
        const QPoint middle(int(frame->midX()), int(frame->midY()));
        return shot.valid(middle) && near(shot.pixelColor(middle), QColor(70, 110, 160));
    }));
    screenshot("moved");
    // The request ends once the window has settled where it was put.
    const auto logText = [&] {
        std::ifstream log(root() + "/Diagnostics/activation.log");
        std::stringstream lines;
        lines << log.rdbuf();
        return lines.str();
    };
    const std::string completed = "completed pid=" + std::to_string(client.pid()) + " result=performed";
    EXPECT_TRUE(eventually("request-completed", [&] { return logText().find(completed) != std::string::npos; }))
        << logText();
    terminate();
    EXPECT_NE(logText().find("placement "), std::string::npos) << logText();
}

// An application that runs without a window, as one that lives in the background does, is
// opened again when its icon is clicked, not started anew: the click goes to that process,
// which shows a window, and the window comes to the clicked Dock's display.
TEST_F(EndToEndTest, AClickOnAnApplicationRunningWithoutAWindowReopensItOnTheClickedDisplay) {
    veskadock::testing::PrivateSessionBus bus;
    ASSERT_TRUE(bus.isRunning()) << "dbus-daemon did not start";
    const std::vector<std::string> quiet{"--single-instance", "org.wharfline.E2eTeal", "--window", "Teal-reopened",
                                         "--at", "200,200"};
    std::string run;
    for (const std::string& word : quiet) run += (run.empty() ? "" : " ") + word;
    writeClientEntry(apps[1].first, apps[1].first, apps[1].second, run);
    writeConfig(standardConfig());
    const Resting side = expectedLayout(written).at("Side");
    X11TestClient background(apps[1].first, quiet, bus.address());
    movePointer({960, 540});
    launch(bus.address());
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually(
        "icons-drawn", [&] { return iconsDrawn(grabScreen(), side, zavorovu::Edge::left); }, 15));
    ASSERT_TRUE(windowsOfClass(apps[1].first).empty()) << "it shows no window yet";

    click({side.icons[1].midX(), side.icons[1].midY()});
    if (HasFatalFailure()) return;
    std::optional<ProcessWindow> shown;
    const auto reopened = [&] {
        const auto windows = viewableWindowsOf(desktop.connection(), background.pid());
        if (windows.size() == 1) shown = windows.front();
        return windows.size() == 1;
    };
    ASSERT_TRUE(eventually("the-running-process-shows-a-window", reopened, 15)) << describeWindows();
    EXPECT_TRUE(eventually(
        "on-the-clicked-display",
        [&] {
            reopened();
            return shown->root.minX() >= secondRoot.minX() && shown->root.maxX() <= secondRoot.maxX();
        },
        10))
        << "it opened on DUMMY0 and comes to DUMMY1; " << describeWindows();
    screenshot("reopened");
    EXPECT_EQ(windowsOfClass(apps[1].first).size(), 1u) << "one window, of the one process";
    const std::string click = "application-click pid=" + std::to_string(background.pid());
    EXPECT_TRUE(eventually("activation-logged", [&] { return activationLog().find(click) != std::string::npos; }))
        << logged();
    EXPECT_EQ(activationLog().find("launch "), std::string::npos) << "nothing launched: " << activationLog();
    terminate();
}

// A hung application: the click on its icon asks it first, as the window is to come to the
// clicked display, and the log tells that it did not answer; once it thaws it is itself
// again.
TEST_F(EndToEndTest, ClickingTheIconOfAFrozenApplicationFailsItsFirstPing) {
    writeConfig(standardConfig());
    const std::map<std::string, Resting> expected = expectedLayout(written);
    const Resting& side = expected.at("Side");
    ASSERT_EQ(side.icons.size(), apps.size());

    X11TestClient client(apps[1].first);
    client.open("main", 320, 200, "Teal document");
    X11TestClient other(apps[2].first);
    const xcb_window_t otherWindow = other.open("main", 320, 200, "Rose document");
    ASSERT_TRUE(waitUntil([&] { return activeWindow(desktop.connection()) == otherWindow; }, 10));

    movePointer({960, 540});
    launch();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually(
        "icons-drawn", [&] { return iconsDrawn(grabScreen(), side, zavorovu::Edge::left); }, 15));
    ASSERT_TRUE(makeActive(otherWindow)) << "the other application is in front";
    ASSERT_EQ(client.command("freeze 6"), "ok");
    click({side.icons[1].midX(), side.icons[1].midY()});
    if (HasFatalFailure()) return;
    const auto logText = [&] {
        std::ifstream log(root() + "/Diagnostics/activation.log");
        std::stringstream lines;
        lines << log.rdbuf();
        return lines.str();
    };
    const std::string unanswered = "waited for app answered=false ms=";
    EXPECT_TRUE(eventually(
        "ping-failed", [&] { return logText().find(unanswered) != std::string::npos; }, 15))
        << logText();
    movePointer({960, 540});
    screenshot("frozen");
    // The first wait of the request is the one that failed, and it lasted the ping's time-out.
    const std::string text = logText();
    const auto first = text.find("waited for app answered=");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(text.compare(first, unanswered.size(), unanswered), 0) << text;
    const int ms = std::atoi(text.c_str() + first + unanswered.size());
    EXPECT_GE(ms, 1400) << text;
    EXPECT_LT(ms, 6000) << text;
    // Thawed, it answers its commands again.
    EXPECT_EQ(client.command("pid"), "pid " + std::to_string(client.pid()));
    terminate();
}

// A Dock whose front click cycles: each click on the icon of the application in front
// brings its next window forward, until each of its three had its turn.
TEST_F(EndToEndTest, ClickingTheIconOfTheFrontApplicationCyclesItsWindows) {
    zavorovu::AppConfig config = standardConfig();
    config.docks[0].behavior.frontClick = "cycle";
    writeConfig(config);
    const std::map<std::string, Resting> expected = expectedLayout(written);
    const Resting& main = expected.at("Main");
    ASSERT_EQ(main.icons.size(), apps.size());

    X11TestClient client(apps[1].first);
    const xcb_window_t one = client.open("one", 320, 200, "Teal one"), two = client.open("two", 320, 200, "Teal two"),
                       three = client.open("three", 320, 200, "Teal three");
    const std::set<xcb_window_t> windows{one, two, three};
    // The window manager gives each new window the focus; it ends on the last.
    ASSERT_TRUE(waitUntil([&] { return activeWindow(desktop.connection()) == three; }, 10));

    movePointer({960, 540});
    launch();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually(
        "icons-drawn", [&] { return iconsDrawn(grabScreen(), main, zavorovu::Edge::bottom); }, 15));
    ASSERT_TRUE(makeActive(three)) << "the application is in front";
    std::set<xcb_window_t> fronted;
    xcb_window_t before = activeWindow(desktop.connection());
    for (int click = 0; click < 3; ++click) {
        SCOPED_TRACE(click);
        this->click({main.icons[1].midX(), main.icons[1].midY()});
        if (HasFatalFailure()) return;
        // Raising activates the application's windows back to front before the chosen one:
        // the focus passes over the others first, so the one it rests on is the answer.
        xcb_window_t resting = XCB_WINDOW_NONE;
        QElapsedTimer still;
        EXPECT_TRUE(eventually(
            "next-window",
            [&] {
                const xcb_window_t now = activeWindow(desktop.connection());
                if (now != resting) {
                    resting = now;
                    still.start();
                }
                return now != before && windows.contains(now) && still.elapsed() > 500;
            },
            10))
            << describeWindows();
        before = activeWindow(desktop.connection());
        fronted.insert(before);
    }
    movePointer({960, 540});
    screenshot("cycled");
    EXPECT_EQ(fronted, windows) << "three clicks bring each of the three windows forward once";
    terminate();
}

// A Dock whose front click minimizes: a click on the icon of the application in front
// minimizes its window, and the next click restores it and gives it the focus.
TEST_F(EndToEndTest, ClickingTheIconOfTheFrontApplicationMinimizesItsWindowAndTheNextClickRestoresIt) {
    zavorovu::AppConfig config = standardConfig();
    config.docks[0].behavior.frontClick = "minimize";
    writeConfig(config);
    // Into its application's icon: a tile of its own would widen the Dock and move the
    // icon the second click is for.
    minimizeIntoApplications(root());
    const std::map<std::string, Resting> expected = expectedLayout(written);
    const Resting& main = expected.at("Main");

    X11TestClient client(apps[1].first);
    const xcb_window_t window = client.open("main", 320, 200, "Teal document");
    ASSERT_TRUE(waitUntil([&] { return activeWindow(desktop.connection()) == window; }, 10));

    movePointer({960, 540});
    launch();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually(
        "icons-drawn", [&] { return iconsDrawn(grabScreen(), main, zavorovu::Edge::bottom); }, 15));
    ASSERT_TRUE(makeActive(window)) << "the application is in front";
    click({main.icons[1].midX(), main.icons[1].midY()});
    if (HasFatalFailure()) return;
    EXPECT_TRUE(eventually(
        "minimized", [&] { return minimized(desktop.connection(), window) && !viewable(window); }, 10))
        << describeWindows();
    movePointer({960, 540});
    screenshot("minimized");
    // The minimized window's tile widens the Dock, which centres again: the icon moves
    // along it, and the next click goes where it settled.
    const Rect rest = onRoot(main.icons[1]);
    const Rect around{rest.minX() - 80, rest.minY() - 8, rest.w + 130, rest.h + 16};
    std::optional<Rect> teal, last;
    ASSERT_TRUE(eventually("icon-settled", [&] {
        last = std::exchange(teal, evidence::painted(grabScreen(), around, apps[1].second, 300, 24));
        return teal && last && *teal == *last;
    })) << "the icon near where it rested";
    click({main.icons[1].midX() + (teal->midX() - rest.midX()), main.icons[1].midY()});
    if (HasFatalFailure()) return;
    EXPECT_TRUE(eventually(
        "restored",
        [&] {
            return viewable(window) && !minimized(desktop.connection(), window) &&
                   activeWindow(desktop.connection()) == window;
        },
        10))
        << describeWindows();
    movePointer({960, 540});
    screenshot("restored");
    terminate();
}

// Most GNOME and Xfce applications name their entries the reverse-DNS way and set no
// StartupWMClass: the entry's id ends in their WM_CLASS, and GTK names the entry on every
// window. Every entry of the fixture runs the same program, so the program names none.
TEST_F(EndToEndTest, AnApplicationNamedTheReverseDnsWayIsMarkedUnderItsPinnedIconAndAClickActivatesIt) {
    const std::string id = "org.example.e2e-violet";
    const std::string windowClass = "E2E-Violet";
    const QColor violet(120, 60, 200);
    const std::string share = directory.path().toStdString() + "/home/system";
    QImage picture(64, 64, QImage::Format_ARGB32);
    picture.fill(violet);
    picture.save(QString::fromStdString(share + "/icons/hicolor/64x64/apps/" + id + ".png"));
    const std::string entry = share + "/applications/" + id + ".desktop";
    std::ofstream(entry) << "[Desktop Entry]\nType=Application\nName=Violet\nExec=" WHARFLINE_X11_CLIENT " --class "
                         << windowClass << " --gtk-application-id " << id << " --window Violet\nIcon=" << id << "\n";
    entries.push_back(entry);
    writeConfig(standardConfig());
    const std::map<std::string, Resting> expected = expectedLayout(written);
    const Resting& main = expected.at("Main");
    ASSERT_EQ(main.icons.size(), apps.size() + 1);

    // It runs already, and another application has the focus.
    X11TestClient running(windowClass, {"--gtk-application-id", id});
    const xcb_window_t window = running.open("main", 320, 200, "Violet document");
    X11TestClient other(apps[1].first);
    const xcb_window_t otherWindow = other.open("main", 320, 200, "Teal document");
    ASSERT_TRUE(waitUntil([&] { return activeWindow(desktop.connection()) == otherWindow; }, 10));

    movePointer({960, 540});
    launch();
    if (HasFatalFailure()) return;
    auto drawn = [&](const QImage& shot) {
        for (std::size_t index = 0; index < main.icons.size(); ++index) {
            const QColor colour = index < apps.size() ? apps[index].second : violet;
            if (!near(pixelAt(shot, {main.icons[index].midX(), main.icons[index].midY()}), colour)) return false;
        }
        return true;
    };
    ASSERT_TRUE(eventually(
        "icons-drawn", [&] { return drawn(grabScreen()); }, 15));
    ASSERT_TRUE(makeActive(otherWindow)) << "another application is in front";
    EXPECT_TRUE(eventually("marked-running", [&] {
        return marks(grabScreen(), main) == std::vector<bool>{false, true, false, true};
    })) << "the running application is marked under its own icon, and no other";

    click({main.icons[3].midX(), main.icons[3].midY()});
    if (HasFatalFailure()) return;
    EXPECT_TRUE(eventually(
        "activated", [&] { return activeWindow(desktop.connection()) == window; }, 10))
        << "the click brings the running application's window forward";
    movePointer({960, 540});
    screenshot("activated");
    std::vector<pid_t> pids = processesOfClass(windowClass);
    launched.insert(launched.end(), pids.begin(), pids.end());
    std::sort(pids.begin(), pids.end());
    pids.erase(std::unique(pids.begin(), pids.end()), pids.end());
    EXPECT_EQ(pids, std::vector<pid_t>{running.pid()}) << "no second process of it was started";
    terminate();
}

// Eleven terminals are one terminal: the running-applications group shows one icon for
// an application however many of its processes run.
TEST_F(EndToEndTest, TwoProcessesOfOneApplicationShowOneIconInTheRunningApplicationsGroup) {
    zavorovu::AppConfig config = standardConfig();
    zavorovu::DockConfig& mainDock = config.docks.front();
    mainDock.items.resize(1);  // the first application pinned
    zavorovu::DockItem& group = mainDock.items.emplace_back(zavorovu::ItemKind::runningApps, "Running", "",
                                                            zavorovu::ItemsMode::separate, uuids);
    group.options["displayOnly"] = "false";
    writeConfig(config);
    // Where the icons lie across the Dock: its pinned one, before anything runs.
    const Resting main = expectedLayout(written).at("Main");
    ASSERT_EQ(main.icons.size(), 1u);
    const Rect icon = onRoot(main.icons.front());
    const QRect row(0, int(std::floor(icon.midY())), int(primaryRoot.w), 1);
    const int least = int(icon.w / 2);

    // Two processes of the second application and one of the third, running before the
    // Dock comes up.
    X11TestClient first(apps[1].first);
    first.open("main", 320, 200, "Teal one");
    X11TestClient second(apps[1].first);
    second.open("main", 320, 200, "Teal two");
    X11TestClient third(apps[2].first);
    third.open("main", 320, 200, "Rose");

    movePointer({960, 540});
    launch();
    if (HasFatalFailure()) return;
    auto counts = [&](const QImage& shot) {
        return std::vector<int>{iconsInRow(shot, row, apps[0].second, least),
                                iconsInRow(shot, row, apps[1].second, least),
                                iconsInRow(shot, row, apps[2].second, least)};
    };
    std::vector<int> seen;
    EXPECT_TRUE(eventually(
        "one-icon-per-application",
        [&] {
            seen = counts(grabScreen());
            return seen == std::vector<int>{1, 1, 1};
        },
        15))
        << "icons of the pinned, the two-process and the one-process application: " << seen[0] << ", " << seen[1]
        << ", " << seen[2];
    screenshot("one-icon-per-application");
    terminate();
}

// What a Dock launches starts in the home folder, whatever folder the Dock runs in.
TEST_F(EndToEndTest, AnApplicationLaunchedFromADockStartsInTheHomeFolder) {
    const std::string home = directory.path().toStdString() + "/home";
    const std::string told = directory.path().toStdString() + "/launched-in.txt";
    const std::string entry = home + "/system/applications/e2e-where.desktop";
    std::ofstream(entry) << "[Desktop Entry]\nType=Application\nName=Where\nIcon=" << apps[0].first
                         << "\nExec=/bin/sh -c \"pwd -P > '" << told << ".part' && mv '" << told << ".part' '" << told
                         << "'\"\n";
    zavorovu::AppConfig config = standardConfig();
    config.docks[0].items.emplace_back(zavorovu::ItemKind::app, "Where", entry, zavorovu::ItemsMode::separate, uuids);
    writeConfig(config);
    const Resting main = expectedLayout(written).at("Main");
    ASSERT_EQ(main.icons.size(), apps.size() + 1);

    // The Dock itself runs elsewhere.
    const std::string elsewhere = directory.path().toStdString() + "/elsewhere";
    std::filesystem::create_directories(elsewhere);
    application.setWorkingDirectory(QString::fromStdString(elsewhere));
    movePointer({960, 540});
    launch();
    if (HasFatalFailure()) return;
    const Rect where = main.icons.back();
    ASSERT_TRUE(eventually(
        "icons-drawn",
        [&] {
            return near(pixelAt(grabScreen(), {where.midX(), where.midY()}), apps[0].second);
        },
        15));
    click({where.midX(), where.midY()});
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually(
        "helper-ran", [&] { return std::filesystem::exists(told); }, 15));
    std::ifstream file(told);
    std::string folder;
    std::getline(file, folder);
    EXPECT_EQ(folder, std::filesystem::canonical(home).string());
    terminate();
}

// A Shift-click on an icon of the second display's Dock brings the application's three
// windows over from the first display, cascaded.
TEST_F(EndToEndTest, AShiftClickGathersTheApplicationsWindowsOntoTheClickedDisplayCascaded) {
    writeConfig(standardConfig());
    const std::map<std::string, Resting> expected = expectedLayout(written);
    const Resting& side = expected.at("Side");
    ASSERT_EQ(side.icons.size(), apps.size());

    X11TestClient client(apps[1].first);
    const std::vector<xcb_window_t> windows{client.open("one", 320, 200, "Teal one"),
                                            client.open("two", 320, 200, "Teal two"),
                                            client.open("three", 320, 200, "Teal three")};
    const auto frames = [&] {
        std::map<xcb_window_t, Rect> found;
        for (const ProcessWindow& shown : viewableWindowsOf(desktop.connection(), client.pid()))
            if (std::find(windows.begin(), windows.end(), shown.window) != windows.end())
                found[shown.window] = shown.root;
        return found;
    };
    const auto allWithin = [&](const Rect& display) {
        const auto found = frames();
        if (found.size() != windows.size()) return false;
        return std::all_of(found.begin(), found.end(), [&](const auto& entry) {
            const Rect& frame = entry.second;
            return frame.minX() >= display.minX() && frame.maxX() <= display.maxX() && frame.minY() >= display.minY() &&
                   frame.maxY() <= display.maxY();
        });
    };
    ASSERT_TRUE(waitUntil([&] { return allWithin(primaryRoot); }, 10)) << "they start on DUMMY0";

    movePointer({960, 540});
    launch();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually(
        "icons-drawn", [&] { return iconsDrawn(grabScreen(), side, zavorovu::Edge::left); }, 15));
    clickHolding(desktop.connection(), {shiftLeft}, [&] { click({side.icons[1].midX(), side.icons[1].midY()}); });
    if (HasFatalFailure()) return;
    EXPECT_TRUE(eventually(
        "gathered", [&] { return allWithin(secondRoot); }, 15))
        << describeWindows();
    movePointer({960, 540});
    screenshot("gathered");
    std::vector<Rect> placed;
    for (const auto& [window, frame] : frames()) placed.push_back(frame);
    ASSERT_EQ(placed.size(), 3u);
    std::sort(placed.begin(), placed.end(), [](const Rect& a, const Rect& b) { return a.x < b.x; });
    // Each window's area starts 26 pt further in than the one before, and the window sits
    // centred in it: 13 pt further right and lower.
    for (std::size_t i = 1; i < placed.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(placed[i].x - placed[i - 1].x, 13, 1);
        EXPECT_NEAR(placed[i].y - placed[i - 1].y, 13, 1);
    }
    const auto logText = [&] {
        std::ifstream log(root() + "/Diagnostics/activation.log");
        std::stringstream lines;
        lines << log.rdbuf();
        return lines.str();
    };
    const std::string gathered = "gather pid=" + std::to_string(client.pid()) + " moved=3 failed=0";
    EXPECT_TRUE(eventually("logged", [&] { return logText().find(gathered) != std::string::npos; })) << logText();
    terminate();
}

// Command-Option (Control+Alt here) on an icon activates its application and hides the
// other one once it is in front.
TEST_F(EndToEndTest, AControlAltClickActivatesTheApplicationAndHidesTheOtherOne) {
    writeConfig(standardConfig());
    const std::map<std::string, Resting> expected = expectedLayout(written);
    const Resting& main = expected.at("Main");

    X11TestClient clicked(apps[1].first);
    const xcb_window_t window = clicked.open("main", 320, 200, "Teal document");
    X11TestClient other(apps[2].first);
    const xcb_window_t otherWindow = other.open("main", 320, 200, "Rose document");
    ASSERT_TRUE(waitUntil([&] { return activeWindow(desktop.connection()) == otherWindow; }, 10));

    movePointer({960, 540});
    launch();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually(
        "icons-drawn", [&] { return iconsDrawn(grabScreen(), main, zavorovu::Edge::bottom); }, 15));
    ASSERT_TRUE(makeActive(otherWindow)) << "the other application is in front";
    clickHolding(desktop.connection(), {controlLeft, altLeft}, [&] {
        click({main.icons[1].midX(), main.icons[1].midY()});
    });
    if (HasFatalFailure()) return;
    EXPECT_TRUE(eventually(
        "others-hidden",
        [&] {
            return activeWindow(desktop.connection()) == window && minimized(desktop.connection(), otherWindow) &&
                   !minimized(desktop.connection(), window);
        },
        10))
        << describeWindows();
    movePointer({960, 540});
    screenshot("others-hidden");
    terminate();
}

// Option (Alt here) on the icon of an application behind another activates it and hides
// the one that was in front. openbox binds Alt with the left button on every window it
// frames, the Dock's among them, to move it: the press reaches the Dock all the same, and
// Alt-drag still moves the user's other windows.
TEST_F(EndToEndTest, AnAltClickActivatesTheApplicationAndHidesThePreviousOneAndAltDragStillMovesWindows) {
    writeConfig(standardConfig());
    const std::map<std::string, Resting> expected = expectedLayout(written);
    const Resting& main = expected.at("Main");

    X11TestClient clicked(apps[1].first);
    const xcb_window_t window = clicked.open("main", 320, 200, "Teal document");
    X11TestClient other(apps[2].first);
    const xcb_window_t otherWindow = other.open("main", 320, 200, "Rose document");
    ASSERT_TRUE(waitUntil([&] { return activeWindow(desktop.connection()) == otherWindow; }, 10));

    movePointer({960, 540});
    launch();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually(
        "icons-drawn", [&] { return iconsDrawn(grabScreen(), main, zavorovu::Edge::bottom); }, 15));
    ASSERT_TRUE(makeActive(otherWindow)) << "the other application is in front";
    ASSERT_TRUE(restUntilAltClicksHeld({main.icons[1].midX(), main.icons[1].midY()}));
    clickHolding(desktop.connection(), {altLeft}, [&] { click({main.icons[1].midX(), main.icons[1].midY()}); });
    if (HasFatalFailure()) return;
    EXPECT_TRUE(eventually(
        "previous-hidden",
        [&] {
            return activeWindow(desktop.connection()) == window && minimized(desktop.connection(), otherWindow) &&
                   !minimized(desktop.connection(), window);
        },
        10))
        << describeWindows();
    screenshot("previous-hidden");

    // Away from the Dock, Alt with the left button is the window manager's again.
    XcbConnection& connection = desktop.connection();
    const auto frameOf = [&]() -> std::optional<Rect> {
        for (const ProcessWindow& shown : viewableWindowsOf(connection, clicked.pid()))
            if (shown.window == window) return shown.root;
        return std::nullopt;
    };
    const std::optional<Rect> before = frameOf();
    ASSERT_TRUE(before) << describeWindows();
    const auto moveOnRoot = [&](double x, double y) {
        xcb_test_fake_input(connection.raw(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, connection.root(),
                            static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 0);
        ASSERT_TRUE(connection.sync());
    };
    const double startX = before->midX(), startY = before->midY();
    moveOnRoot(startX, startY);
    ASSERT_TRUE(waitUntil([&] { return !altClicksHeldOnRoot(connection); }, 10)) << "the Dock gave Alt-clicks back";
    clickHolding(connection, {altLeft}, [&] {
        xcb_test_fake_input(connection.raw(), XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        ASSERT_TRUE(connection.sync());
        for (int step = 1; step <= 8; ++step) {
            moveOnRoot(startX + 10 * step, startY);
            // openbox moves the window as the motion comes; each step once it has.
            waitUntil([&] { return frameOf() && frameOf()->x >= before->x + 10 * step - 1; }, 2);
        }
        xcb_test_fake_input(connection.raw(), XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        ASSERT_TRUE(connection.sync());
    });
    if (HasFatalFailure()) return;
    EXPECT_TRUE(eventually(
        "window-moved", [&] { return frameOf() && std::abs(frameOf()->x - (before->x + 80)) <= 2; }, 10))
        << "the window stands at " << (frameOf() ? frameOf()->x : -1) << ", from " << before->x;
    movePointer({960, 540});
    terminate();
}

}  // namespace
}  // namespace platform::test
