// Icons and dividers dragged on and between Docks.

#include "VeskaDock/bar/DockRemovalZone.h"
#include "X11/EndToEndFixture.h"

namespace platform::test {
namespace {

// The divider between the applications drags the icon size: up from the bottom edge the
// icons grow by as much, and the configuration keeps the size once the button is let go.
TEST_F(EndToEndTest, DraggingADividerAwayFromTheEdgeGrowsTheIconsAndTheConfigurationKeepsTheSize) {
    zavorovu::AppConfig config = standardConfig();
    zavorovu::DockConfig& mainDock = config.docks[0];
    mainDock.items.insert(mainDock.items.begin() + 1, zavorovu::DockItem(zavorovu::ItemKind::divider, std::nullopt, "",
                                                                         zavorovu::ItemsMode::separate, uuids));
    writeConfig(config);
    written.docks[0].style.iconSize = 48;
    written.docks[0].style.magnification = false;
    written = written.validated();
    writeDataFolder(root(), written);
    const Resting main = expectedLayout(written).at("Main");
    ASSERT_EQ(main.icons.size(), apps.size() + 1);
    const Rect divider = main.icons[1];
    const Rect icon = main.icons[2];
    const QColor colour = apps[1].second;

    movePointer({960, 540});
    launch();
    if (HasFatalFailure()) return;
    XcbConnection& connection = desktop.connection();
    const Rect base = onRoot({icon.midX(), icon.minY() + 4, 0, 0});
    const QPoint foot(int(std::floor(base.x)), int(std::floor(base.y)));
    // The icon moves along the Dock as it grows: the tallest run a little either side.
    const auto height = [&] {
        int tallest = 0;
        for (int dx = -24; dx <= 24; dx += 6)
            tallest = std::max(tallest, columnRun(connection, foot + QPoint(dx, 0), colour));
        return tallest;
    };
    ASSERT_TRUE(eventually(
        "icons-drawn", [&] { return std::abs(height() - 48) <= 3; }, 15));

    // How far above the icons' foot the plate reaches: in each column along the resting
    // icons, the first point from above that is no longer the desktop; the lowest of
    // them, since an icon sticking out of the plate reaches higher than the plate beside it.
    const QColor desktopColour = pixelAt(grabScreen(), {icon.midX(), icon.maxY() + 40});
    const auto plateTop = [&] {
        const QImage shot = grabScreen();
        double lowest = 200;
        for (double x = main.icons.front().minX(); x <= main.icons.back().maxX(); x += 2) {
            double reach = 160;
            while (reach > 0 && near(pixelAt(shot, {x, icon.minY() + reach}), desktopColour)) reach -= 1;
            lowest = std::min(lowest, reach);
        }
        return lowest;
    };
    // The plate fades in after the icons: the desktop shows through it until it is drawn.
    double restingTop = 0;
    ASSERT_TRUE(eventually("resting-plate", [&] { return (restingTop = plateTop()) > 48; }))
        << "the resting plate holds the icons: " << restingTop;
    ASSERT_LT(restingTop, 48 + 20) << "the resting plate is lower than the grown icons";

    const zavorovu::Point press{divider.midX(), divider.midY()};
    movePointer(press);
    ASSERT_TRUE(waitUntil([&] { return pointerTakenByApplication(); }, 10)) << describeWindows();
    xcb_test_fake_input(connection.raw(), XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    ASSERT_TRUE(connection.sync());
    for (int step = 1; step <= 4; ++step) movePointer({press.x, press.y + 5 * step});
    EXPECT_TRUE(eventually("previewed", [&] { return height() > 56; }))
        << "the icons grow while the divider is dragged";
    // The plate grows with the icons while the divider is dragged, to where it will rest.
    double dragTop = restingTop;
    EXPECT_TRUE(eventually("plate-follows",
                           [&] {
                               const double before = std::exchange(dragTop, plateTop());
                               return dragTop >= restingTop + 15 && before == dragTop;
                           }))
        << "the plate's top " << dragTop << " against " << restingTop << " at rest";
    screenshot("mid-drag");
    xcb_test_fake_input(connection.raw(), XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    ASSERT_TRUE(connection.sync());

    zavorovu::SequentialUuidGenerator decoding;
    std::optional<double> saved;
    EXPECT_TRUE(eventually("saved",
                           [&] {
                               try {
                                   saved = zavorovu::decodeAppConfig(readConfig(), decoding).docks[0].style.iconSize;
                                   return *saved == 68;
                               } catch (const std::exception&) {
                                   return false;
                               }
                           }))
        << "config.json holds " << (saved ? std::to_string(*saved) : "nothing");
    movePointer({960, 540});
    EXPECT_TRUE(eventually("grown", [&] { return std::abs(height() - 68) <= 3; }))
        << "the Dock shows its icons at the new size: " << height();
    double grownTop = 0;
    EXPECT_TRUE(eventually("plate-settled", [&] { return std::exchange(grownTop, plateTop()) == grownTop; }));
    EXPECT_NEAR(dragTop, grownTop, 2) << "the drag showed the plate as it rests at the new size";
    screenshot("after-drag");
    terminate();
}

// With Alt (Option) held from the press, the same drag moves the size in steps of 16 pt:
// 20 pt up from 48 gives 64. openbox binds Alt with the left button on the Dock's window
// too, to move it; the press reaches the Dock all the same.
TEST_F(EndToEndTest, ADividerDraggedWithAltHeldFromThePressMovesTheSizeInSteps) {
    zavorovu::AppConfig config = standardConfig();
    zavorovu::DockConfig& mainDock = config.docks[0];
    mainDock.items.insert(mainDock.items.begin() + 1, zavorovu::DockItem(zavorovu::ItemKind::divider, std::nullopt, "",
                                                                         zavorovu::ItemsMode::separate, uuids));
    writeConfig(config);
    written.docks[0].style.iconSize = 48;
    written.docks[0].style.magnification = false;
    written = written.validated();
    writeDataFolder(root(), written);
    const Resting main = expectedLayout(written).at("Main");
    ASSERT_EQ(main.icons.size(), apps.size() + 1);
    const Rect divider = main.icons[1];

    movePointer({960, 540});
    launch();
    if (HasFatalFailure()) return;
    const Rect icon = main.icons[2];
    ASSERT_TRUE(eventually(
        "icons-drawn",
        [&] {
            return near(pixelAt(grabScreen(), {icon.midX(), icon.midY()}), apps[1].second);
        },
        15));
    XcbConnection& connection = desktop.connection();
    const zavorovu::Point press{divider.midX(), divider.midY()};
    ASSERT_TRUE(restUntilAltClicksHeld(press)) << describeWindows();
    movePointer(press);
    clickHolding(connection, {altLeft}, [&] {
        xcb_test_fake_input(connection.raw(), XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        ASSERT_TRUE(connection.sync());
        for (int step = 1; step <= 4; ++step) movePointer({press.x, press.y + 5 * step});
        xcb_test_fake_input(connection.raw(), XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        ASSERT_TRUE(connection.sync());
    });
    if (HasFatalFailure()) return;

    zavorovu::SequentialUuidGenerator decoding;
    std::optional<double> saved;
    EXPECT_TRUE(eventually("saved",
                           [&] {
                               try {
                                   saved = zavorovu::decodeAppConfig(readConfig(), decoding).docks[0].style.iconSize;
                                   return *saved != 48;
                               } catch (const std::exception&) {
                                   return false;
                               }
                           }))
        << "config.json holds " << (saved ? std::to_string(*saved) : "nothing");
    EXPECT_EQ(saved, std::optional(64.0)) << "the size moved in a step of 16 from 48";
    movePointer({960, 540});
    EXPECT_TRUE(waitUntil([&] { return !altClicksHeldOnRoot(connection); }, 10))
        << "away from the Dock, Alt-clicks are the window manager's again";
    screenshot("after-drag");
    terminate();
}

TEST_P(EndToEndLayoutTest, AnIconDraggedOntoAnotherDockMovesThereAndOneLetGoElsewhereStays) {
    writeConfig(standardConfig());
    const std::map<std::string, Resting> expected = expectedLayout(written);
    const Resting& main = expected.at("Main");
    const Resting& side = expected.at("Side");
    ASSERT_EQ(main.icons.size(), apps.size());
    ASSERT_EQ(side.icons.size(), apps.size());
    const zavorovu::Uuid moving = written.docks[0].items[0].id;
    const zavorovu::Uuid mainID = written.docks[0].id, sideID = written.docks[1].id;
    const QColor amber = apps[0].second, teal = apps[1].second, rose = apps[2].second;

    movePointer({960, 540});
    launch();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually(
        "icons-drawn",
        [&] {
            const QImage shot = grabScreen();
            return iconsDrawn(shot, main, zavorovu::Edge::bottom) && iconsDrawn(shot, side, zavorovu::Edge::left);
        },
        15));

    XcbConnection& connection = desktop.connection();
    auto button = [&](std::uint8_t type) {
        xcb_test_fake_input(connection.raw(), type, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        ASSERT_TRUE(connection.sync());
    };
    // The dragged picture follows the pointer: the press was in the middle of the icon.
    auto dragging = [&](zavorovu::Point at) {
        return eventually("picture-follows", [&] {
            movePointer(at);
            return near(pixelAt(grabScreen(), at), amber);
        });
    };
    const Rect first = main.icons[0];
    auto pressFirst = [&] {
        movePointer({first.midX(), first.midY()});
        ASSERT_TRUE(eventually("over-the-dock", [&] { return pointerTakenByApplication(); }));
        // A few points up: past the drag distance.
        pressAndMove(
            {{first.midX(), first.midY() + 2}, {first.midX(), first.midY() + 5}, {first.midX(), first.midY() + 9}});
    };

    // Let go over the desktop beside the Dock, too low for the removal zone however long
    // the drag rests there: the item stays where it was.
    const zavorovu::Point aside{main.frame.minX() - 200, first.midY()};
    ASSERT_LT(aside.y - main.frame.minY(), removalZone::bottomOrTopReach);
    ASSERT_FALSE(shows({aside.x, aside.y, 1, 1})) << "no window of the application is there; " << describeWindows();
    pressFirst();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(dragging(aside));
    // Only once the Dock has drawn the icon's place empty does its icon drawn there again
    // tell that the Dock is done with the drag: it keeps the place empty a moment after
    // the release, and a press there meanwhile finds no icon.
    ASSERT_TRUE(eventually("lifted", [&] {
        return !near(pixelAt(grabScreen(), {first.midX(), first.midY()}), amber);
    }));
    button(XCB_BUTTON_RELEASE);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually("back-in-place", [&] { return iconsDrawn(grabScreen(), main, zavorovu::Edge::bottom); }));

    // Along its own Dock, well above it: the icon's place closes and a gap opens where
    // it would land, between the other two.
    pressFirst();
    if (HasFatalFailure()) return;
    const Rect second = main.icons[1], third = main.icons[2];
    const zavorovu::Point between{third.minX() + 2, first.maxY() + 80};
    ASSERT_TRUE(dragging(between));
    EXPECT_TRUE(eventually("gap-open", [&] {
        const QImage shot = grabScreen();
        const QColor gap = pixelAt(shot, {second.midX(), second.midY()});
        return near(pixelAt(shot, {first.midX(), first.midY()}), teal) && !near(gap, amber) && !near(gap, teal) &&
               !near(gap, rose) && near(pixelAt(shot, {third.midX(), third.midY()}), rose);
    }));
    screenshot("gap-open");

    // Over the other Dock and let go there: the item moves into it and is saved.
    const zavorovu::Point target{side.icons[1].midX(), side.icons[1].midY()};
    for (double t : {0.25, 0.5, 0.75})
        movePointer({between.x + (target.x - between.x) * t, between.y + (target.y - between.y) * t});
    ASSERT_TRUE(dragging(target));
    button(XCB_BUTTON_RELEASE);
    if (HasFatalFailure()) return;
    auto holds = [](const zavorovu::AppConfig& config, const zavorovu::Uuid& dock, const zavorovu::Uuid& item) {
        for (const zavorovu::DockConfig& each : config.docks)
            if (each.id == dock)
                return std::any_of(each.items.begin(), each.items.end(),
                                   [&](const zavorovu::DockItem& entry) { return entry.id == item; });
        return false;
    };
    zavorovu::SequentialUuidGenerator decoding;
    std::optional<zavorovu::AppConfig> saved;
    ASSERT_TRUE(eventually("saved", [&] {
        try {
            saved = zavorovu::decodeAppConfig(readConfig(), decoding);
            return holds(*saved, sideID, moving) && !holds(*saved, mainID, moving);
        } catch (const std::exception&) {
            return false;
        }
    })) << "config.json has the item in the other Dock";
    // Both Docks show what was saved, read along each: the item let go over the other
    // Dock's middle icon went in after it.
    movePointer({960, 540});
    if (HasFatalFailure()) return;
    auto colours = [&](const QImage& shot, zavorovu::Point from, zavorovu::Point to) {
        std::vector<QColor> seen;
        for (double t = 0; t <= 1; t += 0.005) {
            const QColor here = pixelAt(shot, {from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
            for (const QColor& app : {amber, teal, rose})
                if (near(here, app) && (seen.empty() || seen.back() != app)) seen.push_back(app);
        }
        return seen;
    };
    const std::vector<QColor> mainAfter{teal, rose}, sideAfter{amber, teal, amber, rose};
    EXPECT_TRUE(eventually("moved-over", [&] {
        const QImage shot = grabScreen();
        return colours(shot, {main.frame.minX(), first.midY()}, {main.frame.maxX(), first.midY()}) == mainAfter &&
               colours(shot, {side.icons[0].midX(), 1000}, {side.icons[0].midX(), 0}) == sideAfter;
    }));
    screenshot("dropped");
    terminate();
}

TEST_F(EndToEndTest, AnIconDraggedAlongItsDockMovesIntoTheGapItOpened) {
    writeConfig(standardConfig());
    const std::map<std::string, Resting> expected = expectedLayout(written);
    const Resting& main = expected.at("Main");
    ASSERT_EQ(main.icons.size(), apps.size());
    const QColor amber = apps[0].second, teal = apps[1].second, rose = apps[2].second;
    std::vector<zavorovu::Uuid> order;
    for (const zavorovu::DockItem& item : written.docks[0].items) order.push_back(item.id);

    movePointer({960, 540});
    launch();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually(
        "icons-drawn", [&] { return iconsDrawn(grabScreen(), main, zavorovu::Edge::bottom); }, 15));

    XcbConnection& connection = desktop.connection();
    const Rect first = main.icons[0], third = main.icons[2];
    movePointer({first.midX(), first.midY()});
    ASSERT_TRUE(eventually("over-the-dock", [&] { return pointerTakenByApplication(); }));
    pressAndMove(
        {{first.midX() + 2, first.midY()}, {first.midX() + 5, first.midY()}, {first.midX() + 9, first.midY()}});
    if (HasFatalFailure()) return;
    // Past the last icon on the Dock itself: the others close up, and the gap is at the end.
    const zavorovu::Point end{third.maxX() - 4, third.midY()};
    EXPECT_TRUE(eventually("gap-at-end", [&] {
        movePointer(end);
        const QImage shot = grabScreen();
        return near(pixelAt(shot, {first.midX(), first.midY()}), teal) &&
               near(pixelAt(shot, {main.icons[1].midX(), main.icons[1].midY()}), rose);
    }));
    xcb_test_fake_input(connection.raw(), XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    ASSERT_TRUE(connection.sync());

    zavorovu::SequentialUuidGenerator decoding;
    const std::vector<zavorovu::Uuid> moved{order[1], order[2], order[0]};
    EXPECT_TRUE(eventually("saved", [&] {
        try {
            const zavorovu::AppConfig saved = zavorovu::decodeAppConfig(readConfig(), decoding);
            std::vector<zavorovu::Uuid> ids;
            for (const zavorovu::DockItem& item : saved.docks.at(0).items) ids.push_back(item.id);
            return ids == moved;
        } catch (const std::exception&) {
            return false;
        }
    })) << "config.json has the item at the end of its Dock";
    movePointer({960, 540});
    EXPECT_TRUE(eventually("reordered", [&] {
        const QImage shot = grabScreen();
        return near(pixelAt(shot, {first.midX(), first.midY()}), teal) &&
               near(pixelAt(shot, {main.icons[1].midX(), main.icons[1].midY()}), rose) &&
               near(pixelAt(shot, {third.midX(), third.midY()}), amber);
    }));
    terminate();
}

// The longest run of pixels of one colour across a screen row, in pixels.
int longestRun(const QImage& shot, const QRect& rootRow, QColor colour) {
    int longest = 0, run = 0;
    for (int x = rootRow.left(); x <= rootRow.right(); ++x) {
        const QPoint pixel(x, rootRow.top());
        const QColor c = shot.valid(pixel) ? shot.pixelColor(pixel) : QColor();
        const bool same = c.isValid() && std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                                                 std::abs(c.blue() - colour.blue()) <
                                             60;
        run = same ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

// A quit that comes while the icon of an application that ended is still leaving its
// Dock ends the application cleanly, every time.
TEST_F(EndToEndTest, QuittingWhileAnIconLeavesItsDockEndsTheApplicationCleanly) {
    zavorovu::AppConfig config = standardConfig();
    zavorovu::DockConfig& mainDock = config.docks.front();
    mainDock.items.resize(1);
    zavorovu::DockItem& group = mainDock.items.emplace_back(zavorovu::ItemKind::runningApps, "Running", "",
                                                            zavorovu::ItemsMode::separate, uuids);
    group.options["displayOnly"] = "false";
    writeConfig(config);
    const Resting main = expectedLayout(written).at("Main");
    ASSERT_EQ(main.icons.size(), 1u);
    const Rect icon = onRoot(main.icons.front());
    const QRect row(0, int(std::floor(icon.midY())), int(primaryRoot.w), 1);
    const int least = int(icon.w / 2);
    const QColor teal = apps[1].second;

    movePointer({960, 540});
    for (int round = 1; round <= 5; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        launch();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(eventually(
            "pinned-icon-" + std::to_string(round),
            [&] { return iconsInRow(grabScreen(), row, apps[0].second, least) == 1; }, 15));
        X11TestClient client(apps[1].first);
        client.open("main", 320, 200, "Teal");
        int resting = 0;
        ASSERT_TRUE(eventually("running-icon-" + std::to_string(round), [&] {
            resting = longestRun(grabScreen(), row, teal);
            return resting >= least;
        }));
        client.kill();
        // The icon starts to leave: the user quits the Dock there.
        EXPECT_TRUE(eventually("leaving-" + std::to_string(round),
                               [&] { return longestRun(grabScreen(), row, teal) < resting - 2; }));
        terminate();
        if (HasFailure()) return;
    }
}

}  // namespace
}  // namespace platform::test
