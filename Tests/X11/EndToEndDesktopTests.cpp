// Docks among the desktop's displays, Spaces, full-screen windows and the windows they make room
// for.

#include "X11/EndToEndFixture.h"

namespace platform::test {
namespace {

TEST_F(EndToEndTest, AnAutoHidingDockRevealsAtItsEdgeAndHidesAgain) {
    zavorovu::AppConfig config(uuids);
    config.docks.push_back(dock("Tucked", zavorovu::Edge::right, displayID("DUMMY0")));
    config.docks.push_back(dock("Side", zavorovu::Edge::left, displayID("DUMMY1")));
    writeConfig(config);
    // At rest where it would stay if it did not hide.
    const std::map<std::string, Resting> revealed = expectedLayout(written);
    config.docks[0].setDisplayMode(zavorovu::DockDisplayMode::automatic);
    writeConfig(config);
    ASSERT_EQ(written.docks[0].behavior.displayMode(), zavorovu::DockDisplayMode::automatic);
    const Resting& tucked = revealed.at("Tucked");
    const Resting& side = revealed.at("Side");
    ASSERT_EQ(tucked.icons.size(), apps.size());

    movePointer({960, 540});
    launch();
    if (HasFatalFailure()) return;
    QImage shot;
    ASSERT_TRUE(eventually(
        "launched",
        [&] {
            shot = grabScreen();
            return iconsDrawn(shot, side, zavorovu::Edge::left);
        },
        15));
    EXPECT_TRUE(eventually("hidden-at-launch", [&] { return iconsGone(grabScreen(), tucked); }));

    // The pointer at the very edge of the display, level with the Dock.
    movePointer({primaryRoot.maxX() - 1, tucked.frame.midY()});
    if (HasFatalFailure()) return;
    EXPECT_TRUE(eventually("revealed", [&] { return iconsDrawn(grabScreen(), tucked, zavorovu::Edge::right); }));

    movePointer({960, 540});
    if (HasFatalFailure()) return;
    EXPECT_TRUE(eventually("hidden-again", [&] { return iconsGone(grabScreen(), tucked); }));
    terminate();
}

TEST_F(EndToEndTest, UnpluggingADisplayHidesItsDockInPlaceAndPluggingItBackRestoresIt) {
    ASSERT_FALSE(displayID("DUMMY0").empty() || displayID("DUMMY1").empty());
    writeConfig(standardConfig());
    const std::map<std::string, Rect> frames = expectedFrames(written);
    ASSERT_EQ(frames.size(), 2u);
    // Where the Dock of DUMMY1 would go if it moved to the primary display.
    zavorovu::AppConfig moved = written;
    moved.docks[1].displayIDs.clear();
    const Rect sideOnPrimary = expectedFrames(moved).at("Side");
    // Off the Docks: an icon under the pointer shows its name, one more window to count.
    movePointer({960, 540});
    launch();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually(
        "docks-at-launch", [&] { return shows(frames.at("Main")) && shows(frames.at("Side")); }, 15));

    const std::size_t windows = viewableWindows().size();

    ASSERT_TRUE(xrandr({"--output", "DUMMY1", "--off"}));
    EXPECT_TRUE(eventually("second-display-unplugged", [&] {
        return !shows(frames.at("Side")) && shows(frames.at("Main")) && allWithin({primaryRoot});
    }));
    // The Dock of the missing display did not move to the one left: it is gone.
    EXPECT_FALSE(shows(sideOnPrimary));
    EXPECT_LT(viewableWindows().size(), windows) << describeWindows();

    ASSERT_TRUE(xrandr(plugSecond));
    EXPECT_TRUE(eventually("second-display-plugged-back",
                           [&] { return shows(frames.at("Side")) && shows(frames.at("Main")); }));
    EXPECT_EQ(viewableWindows().size(), windows) << describeWindows();
    terminate();
}

// What a compositor shows of a floating Dock that goes and comes (a Dock at an edge slides
// instead): its window's opacity as the compositor reads it, sampled while the Dock fades.
TEST_F(EndToEndTest, UnderACompositorAFloatingDockFadesOutAsItHidesAndInAsItShows) {
    zavorovu::AppConfig config = standardConfig();
    // Once migrated, a Dock may float.
    config.applyWorkAreaMigration();
    config.docks[1].setDisplayMode(zavorovu::DockDisplayMode::floating);
    config.docks[1].placement.edge = zavorovu::Edge::floating;
    writeConfig(config);
    ASSERT_EQ(written.docks[1].placement.edge, zavorovu::Edge::floating);
    const std::map<std::string, Resting> atRest = expectedLayout(written);
    const std::map<std::string, Rect> frames{{"Main", atRest.at("Main").frame}, {"Side", atRest.at("Side").frame}};
    veskadock::testing::PrivateSessionBus bus;
    ASSERT_TRUE(bus.isRunning()) << "dbus-daemon did not start";
    movePointer({960, 540});
    launch(bus.address());
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually(
        "docks-at-launch", [&] { return shows(frames.at("Main")) && shows(frames.at("Side")); }, 15));
    const xcb_window_t side = windowShowing(frames.at("Side"));
    ASSERT_NE(side, XCB_WINDOW_NONE);

    constexpr std::uint32_t opaque = 0xFFFFFFFF;
    auto opacity = [&] { return cardinal(side, "_NET_WM_WINDOW_OPACITY").value_or(opaque); };
    // The opacities between transparent and opaque seen until `done` holds.
    auto fadingUntil = [&](const std::string& what, auto done) {
        std::vector<std::uint32_t> between;
        EXPECT_TRUE(eventually(what, [&] {
            const std::uint32_t now = opacity();
            if (now > 0 && now < opaque && (between.empty() || between.back() != now)) between.push_back(now);
            return done();
        }));
        return between;
    };

    ASSERT_TRUE(waitUntil([&] { return opacity() == opaque; }, 10)) << "the Dock came in at launch";
    // Sampled while the second launch runs: the fade may be over before it ends.
    const auto hide = startAgain(bus.address(), {"wharfline://hide?dock=Side"});
    const auto hiding = fadingUntil("side-hidden", [&] { return !viewable(side); });
    EXPECT_TRUE(handedOver(*hide));
    EXPECT_FALSE(hiding.empty()) << "the Dock went from opaque to unmapped without fading"
                                 << application.readAllStandardError().toStdString();
    EXPECT_TRUE(std::is_sorted(hiding.rbegin(), hiding.rend())) << "it only grows more transparent";

    const auto show = startAgain(bus.address(), {"wharfline://show?dock=Side"});
    const auto showing = fadingUntil("side-shown", [&] { return viewable(side) && opacity() == opaque; });
    EXPECT_TRUE(handedOver(*show));
    EXPECT_FALSE(showing.empty()) << "the Dock came back opaque at once";
    EXPECT_TRUE(std::is_sorted(showing.begin(), showing.end())) << "it only grows more opaque";
    EXPECT_TRUE(eventually("side-drawn-again",
                           [&] { return iconsDrawn(grabScreen(), atRest.at("Side"), zavorovu::Edge::bottom); }));
    terminate();
}

// The fixture's window manager has four desktops, the Spaces 1 to 4.
TEST_F(EndToEndTest, ADockOfOneSpaceIsOnThatDesktopAndShowsThereAlone) {
    ASSERT_GE(cardinal(desktop.connection().root(), "_NET_NUMBER_OF_DESKTOPS").value_or(0), 2u);
    ASSERT_TRUE(switchTo(0));
    // The next test finds the first desktop current, as the desktop starts.
    const FirstDesktopAgain restore{[this] { switchTo(0); }};
    writeConfig(sideDockOnTheSecondDesktop());
    const std::map<std::string, Resting> atRest = expectedLayout(written);
    const std::map<std::string, Rect> frames{{"Main", atRest.at("Main").frame}, {"Side", atRest.at("Side").frame}};
    launch();
    if (HasFatalFailure()) return;
    // Watched from the start: before the application has read which desktop is current
    // it shows every Dock, and one pinned lands on its own desktop all the same.
    bool sideOnFirst = false;
    ASSERT_TRUE(eventually(
        "main-at-launch",
        [&] {
            sideOnFirst = sideOnFirst || shows(frames.at("Side"));
            return iconsDrawn(grabScreen(), atRest.at("Main"), zavorovu::Edge::bottom);
        },
        15));
    EXPECT_FALSE(sideOnFirst || shows(frames.at("Side"))) << "not on the first desktop";

    ASSERT_TRUE(switchTo(1));
    // The switch reaches the Docks with the next reading of the desktop, at the latest by
    // the poll of the presentation.
    // Its window is read in the same look as its showing: the Dock may be presented anew
    // once the application has read the switch.
    std::optional<std::uint32_t> desktopOfSide;
    EXPECT_TRUE(eventually(
        "side-on-second-desktop",
        [&] {
            const xcb_window_t side = windowShowing(frames.at("Side"));
            desktopOfSide = side == XCB_WINDOW_NONE ? std::nullopt : cardinal(side, "_NET_WM_DESKTOP");
            return desktopOfSide && shows(frames.at("Main"));
        },
        DesktopPresentationMonitor::pollInterval + 10));
    EXPECT_EQ(desktopOfSide, 1u) << "pinned to its desktop, not on every one";

    ASSERT_TRUE(switchTo(0));
    EXPECT_TRUE(eventually("side-gone-on-first-desktop",
                           [&] { return !shows(frames.at("Side")) && shows(frames.at("Main")); }));
    terminate();
}

// A window that goes full screen on a Dock's display takes that Dock off the screen the
// moment the window manager says so, and leaving full screen brings it back: both within
// a wait well short of the presentation's poll, back to back, so that no poll tick can
// serve both. The Dock of the other display stays.
TEST_F(EndToEndTest, AWindowInFullScreenHidesTheDockOfItsDisplayAndLeavingShowsItAgain) {
    zavorovu::AppConfig config = standardConfig();
    config.docks[0].behavior.hideFullscreen = true;
    config.docks[1].behavior.hideFullscreen = true;
    writeConfig(config);
    const std::map<std::string, Rect> frames = expectedFrames(written);
    movePointer({960, 300});
    launch();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually(
        "docks-at-launch", [&] { return shows(frames.at("Main")) && shows(frames.at("Side")); }, 15));

    X11TestClient client(apps[0].first);
    client.open("main", 640, 400, "Presentation");
    ASSERT_EQ(client.command("move main 200 150"), "ok");
    ASSERT_TRUE(eventually("window-beside-the-dock", [&] { return shows(frames.at("Main")); }));
    // Two waits back to back, together shorter than the presentation's poll of 10 s.
    constexpr double prompt = 4;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_EQ(client.command("fullscreen main"), "ok");
        EXPECT_TRUE(eventually(
            "main-hidden-in-full-screen", [&] { return !shows(frames.at("Main")); }, prompt));
        EXPECT_TRUE(shows(frames.at("Side"))) << "the other display has no full-screen window";
        ASSERT_EQ(client.command("restore main"), "ok");
        EXPECT_TRUE(eventually(
            "main-back-after-full-screen", [&] { return shows(frames.at("Main")); }, prompt));
    }
    terminate();
}

// A window the window manager leaves where its application put it, sized by hand to the
// full height of the display, is shrunk to end 8 points above a reserving Dock at the
// bottom; it gets its own frame back exactly when the Dock stops reserving (hidden by a
// script), is shrunk again when the Dock comes back, and gets its frame back at quit.
TEST_F(EndToEndTest, AWindowSizedIntoTheStripOfAReservingDockEndsAboveItAndGetsItsFrameBackWhenTheDockGoes) {
    writeConfig(standardConfig());
    const std::map<std::string, Rect> frames = expectedFrames(written);
    veskadock::testing::PrivateSessionBus bus;
    ASSERT_TRUE(bus.isRunning()) << "dbus-daemon did not start";
    // Sized before the Dock runs: the two steps of the sizing are one change to it.
    X11TestClient client(apps[0].first);
    const xcb_window_t window = client.open("main", 640, 400, "Tall");
    ASSERT_TRUE(sizeToFullHeight(client, window));
    movePointer({960, 300});
    launch(bus.address());
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually(
        "docks-at-launch", [&] { return shows(frames.at("Main")) && shows(frames.at("Side")); }, 15));
    const double usableBottom = onRoot(frames.at("Main")).minY() - 8;
    const auto aboveTheDock = [&] {
        const auto now = frameOnRoot(window);
        return now && std::abs(now->maxY() - usableBottom) <= 1 && std::abs(now->minY() - primaryRoot.y) <= 1;
    };
    const auto fullHeight = [&] {
        const auto now = frameOnRoot(window);
        return now && std::abs(now->h - primaryRoot.h) <= 1 && std::abs(now->y - primaryRoot.y) <= 1;
    };
    EXPECT_TRUE(eventually("window-above-the-dock", aboveTheDock))
        << "ends at " << (frameOnRoot(window) ? frameOnRoot(window)->maxY() : -1) << ", the usable part at "
        << usableBottom;
    screenshot("window-above-the-dock");

    QDBusConnection script = bus.connect("end-to-end");
    QString service;
    ASSERT_TRUE(waitUntil(
        [&] {
            for (const QString& name : script.interface()->registeredServiceNames().value())
                if (!name.startsWith(':') && name != "org.freedesktop.DBus") service = name;
            return !service.isEmpty();
        },
        10));
    const auto setVisibility = [&](const char* visibility) {
        QDBusMessage message = QDBusMessage::createMethodCall(
            service, AutomationService::objectPath, AutomationService::interfaceName(service), "SetVisibility");
        message.setArguments({QString(visibility), QStringList{QString::fromStdString(written.docks[0].id.text())}});
        return script.call(message, QDBus::Block, 10000).type() == QDBusMessage::ReplyMessage;
    };
    ASSERT_TRUE(setVisibility("hide"));
    EXPECT_TRUE(eventually("window-back-when-the-dock-goes", fullHeight)) << "its frame from before the adjustment";
    ASSERT_TRUE(setVisibility("show"));
    EXPECT_TRUE(eventually("window-above-the-dock-again", aboveTheDock));

    terminate();
    EXPECT_TRUE(eventually("window-back-after-quit", fullHeight));
}

// A strut counts from the root's edge: the Dock on DUMMY1's left edge, the edge it shares
// with the primary display, would reserve the whole primary display through one. It has
// none, so a window maximized on the primary display keeps its width and stays clear of
// the bottom Dock alone, which keeps its strut.
TEST_F(EndToEndTest, ADockOnTheEdgeBetweenTwoDisplaysLeavesTheOtherDisplayToItsWindows) {
    writeConfig(standardConfig());
    const std::map<std::string, Rect> frames = expectedFrames(written);
    movePointer({960, 300});
    launch();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually(
        "docks-at-launch", [&] { return shows(frames.at("Main")) && shows(frames.at("Side")); }, 15));
    XcbConnection& connection = desktop.connection();
    const auto strut = [&](const Rect& frame) {
        auto reply = connection.property(windowShowing(frame), connection.ewmh()->_NET_WM_STRUT_PARTIAL);
        return reply ? XcbConnection::values32(reply.get()) : std::vector<std::uint32_t>{};
    };
    ASSERT_TRUE(waitUntil([&] { return strut(frames.at("Main")).size() == 12; })) << "the bottom Dock's strut";
    EXPECT_TRUE(strut(frames.at("Side")).empty()) << "no strut on the inner edge";

    X11TestClient client(apps[0].first);
    const xcb_window_t window = client.open("main", 640, 400, "Wide");
    ASSERT_EQ(client.command("move main 200 150"), "ok");
    ASSERT_EQ(client.command("maximize main"), "ok");
    const double usableBottom = onRoot(frames.at("Main")).minY() - 8;
    EXPECT_TRUE(eventually("maximized-on-the-primary-display",
                           [&] {
                               const auto now = frameOnRoot(window);
                               return now && std::abs(now->w - primaryRoot.w) <= 1 &&
                                      std::abs(now->x - primaryRoot.x) <= 1 &&
                                      std::abs(now->maxY() - usableBottom) <= 1;
                           }))
        << "maximized to " << (frameOnRoot(window) ? frameOnRoot(window)->w : -1) << " wide";
    screenshot("maximized");
    terminate();
}

// A crash leaves the window shrunk, but the frame it had is on disk: started again, the
// application gives it back, here with the Dock no longer reserving.
TEST_F(EndToEndTest, AfterACrashTheNextLaunchGivesAnAdjustedWindowItsFrameBack) {
    zavorovu::AppConfig config = standardConfig();
    writeConfig(config);
    const std::map<std::string, Rect> frames = expectedFrames(written);
    // Sized before the Dock runs: the two steps of the sizing are one change to it.
    X11TestClient client(apps[0].first);
    const xcb_window_t window = client.open("main", 640, 400, "Crash");
    ASSERT_TRUE(sizeToFullHeight(client, window));
    movePointer({960, 300});
    launch();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually(
        "docks-at-launch", [&] { return shows(frames.at("Main")) && shows(frames.at("Side")); }, 15));
    const double usableBottom = onRoot(frames.at("Main")).minY() - 8;
    ASSERT_TRUE(eventually("window-above-the-dock", [&] {
        const auto now = frameOnRoot(window);
        return now && std::abs(now->maxY() - usableBottom) <= 1;
    }));
    const std::string record = root() + "/reservation-recovery.json";
    EXPECT_TRUE(std::filesystem::exists(record));

    application.kill();
    ASSERT_TRUE(application.waitForFinished(10000));
    const auto shrunk = frameOnRoot(window);
    ASSERT_TRUE(shrunk);
    EXPECT_LT(shrunk->h, primaryRoot.h - 1) << "nothing gave the frame back";

    config.docks[0].behavior.reserveSpace = false;
    writeConfig(config);
    launch();
    if (HasFatalFailure()) return;
    EXPECT_TRUE(eventually("window-back-after-the-restart", [&] {
        const auto now = frameOnRoot(window);
        return now && std::abs(now->h - primaryRoot.h) <= 1 && std::abs(now->y - primaryRoot.y) <= 1 &&
               std::abs(now->x - shrunk->x) <= 1;
    }));
    // The record goes once the frame is back, written after it.
    EXPECT_TRUE(eventually("record-gone", [&] { return !std::filesystem::exists(record); }));
    terminate();
}

// While its application shows a menu, a window is left where it is, even in the strip of
// a reserving Dock; once the menu closes it is moved out.
TEST_F(EndToEndTest, AnOpenMenuOfAWindowsApplicationHoldsItsAdjustmentUntilTheMenuCloses) {
    writeConfig(standardConfig());
    const std::map<std::string, Rect> frames = expectedFrames(written);
    movePointer({960, 300});
    launch();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually(
        "docks-at-launch", [&] { return shows(frames.at("Main")) && shows(frames.at("Side")); }, 15));
    const double usableBottom = onRoot(frames.at("Main")).minY() - 8;

    X11TestClient client(apps[0].first);
    const xcb_window_t window = client.open("main", 640, 400, "Menu");
    ASSERT_EQ(client.command("menu main"), "ok");
    ASSERT_TRUE(waitUntil([&] {
        for (const ProcessWindow& shown : viewableWindowsOf(desktop.connection(), client.pid()))
            if (std::abs(shown.root.w - 160) < 1 && std::abs(shown.root.h - 200) < 1) return true;
        return false;
    })) << "the menu shows";
    ASSERT_TRUE(sizeToFullHeight(client, window));
    // Longer than a pass takes when nothing holds it.
    EXPECT_FALSE(waitUntil(
        [&] {
            const auto now = frameOnRoot(window);
            return !now || now->h < primaryRoot.h - 1;
        },
        1.5))
        << "the window stays while the menu is open";
    screenshot("menu-open");

    ASSERT_EQ(client.command("unmenu main"), "ok");
    EXPECT_TRUE(eventually("window-above-the-dock-after-the-menu", [&] {
        const auto now = frameOnRoot(window);
        return now && std::abs(now->maxY() - usableBottom) <= 1;
    }));
    terminate();
}

// A Dock bound to one desktop shows the moment that desktop becomes current and goes the
// moment another does: the switch reaches it from the window manager's announcement,
// back and forth within a wait well short of the presentation's poll.
TEST_F(EndToEndTest, ADockOfOneSpaceAppearsAtOnceWhenItsDesktopBecomesCurrent) {
    ASSERT_GE(cardinal(desktop.connection().root(), "_NET_NUMBER_OF_DESKTOPS").value_or(0), 2u);
    ASSERT_TRUE(switchTo(0));
    // The next test finds the first desktop current, as the desktop starts.
    const FirstDesktopAgain restore{[this] { switchTo(0); }};
    writeConfig(sideDockOnTheSecondDesktop());
    const std::map<std::string, Rect> frames = expectedFrames(written);
    launch();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually(
        "main-at-launch", [&] { return shows(frames.at("Main")) && !shows(frames.at("Side")); }, 15));

    // Two waits back to back, together shorter than the presentation's poll of 10 s.
    constexpr double prompt = 4;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_TRUE(switchTo(1));
        EXPECT_TRUE(eventually(
            "side-on-its-desktop", [&] { return shows(frames.at("Side")) && shows(frames.at("Main")); }, prompt));
        ASSERT_TRUE(switchTo(0));
        EXPECT_TRUE(eventually(
            "side-gone-elsewhere", [&] { return !shows(frames.at("Side")) && shows(frames.at("Main")); }, prompt));
    }
    terminate();
}

// A Dock on the primary display (no display of its own) does not own it, so the display
// gets a Dock of its own on the same edge: the two stand side by side, neither over the
// other, and stay so at the next start.
TEST_F(EndToEndTest, ADisplaysOwnDockBesideADockOnTheSameEdgeStandsSideBySideWithIt) {
    zavorovu::AppConfig config = standardConfig();
    config.docks[0].displayIDs.clear();
    writeConfig(config);
    movePointer({960, 540});
    launch();
    if (HasFatalFailure()) return;
    zavorovu::SequentialUuidGenerator decoding;
    std::optional<zavorovu::AppConfig> saved;
    const std::string primaryID = displayID("DUMMY0");
    auto provisioned = [&]() -> const zavorovu::DockConfig* {
        if (!saved) return nullptr;
        for (const zavorovu::DockConfig& dock : saved->docks)
            if (dock.displayIDs == std::vector<std::string>{primaryID} && dock.name != "Main") return &dock;
        return nullptr;
    };
    ASSERT_TRUE(eventually("provisioned", [&] {
        try {
            saved = zavorovu::decodeAppConfig(readConfig(), decoding);
            return provisioned() != nullptr;
        } catch (const std::exception&) {
            return false;
        }
    })) << "config.json gains a Dock of the primary display";
    ASSERT_EQ(provisioned()->placement.edge, zavorovu::Edge::bottom);

    // The application's own windows at the bottom of the primary display, as the X
    // server has them (the layout rules would read the work area its Dock reserves).
    std::vector<Rect> bottom;
    EXPECT_TRUE(eventually("both-shown", [&] {
        bottom.clear();
        for (const Rect& window : viewableWindows())
            if (covers(primaryRoot, window) && primaryRoot.maxY() - window.maxY() < 40) bottom.push_back(window);
        return bottom.size() == 2;
    })) << describeWindows();
    if (bottom.size() == 2) {
        const Rect& a = bottom[0];
        const Rect& b = bottom[1];
        EXPECT_TRUE(a.maxX() <= b.minX() || b.maxX() <= a.minX()) << "side by side: " << describeWindows();
        EXPECT_NEAR((std::min(a.minX(), b.minX()) + std::max(a.maxX(), b.maxX())) / 2, primaryRoot.midX(), 10)
            << "the two centred together: " << describeWindows();
    }
    screenshot("docks-side-by-side");
    terminate();
}

}  // namespace
}  // namespace platform::test
