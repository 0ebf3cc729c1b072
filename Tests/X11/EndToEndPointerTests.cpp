// The pointer over a Dock, however it moves: icons magnify and rest, hidden Docks reveal.

#include "X11/EndToEndFixture.h"

namespace platform::test {
namespace {

TEST_F(EndToEndTest, TheIconUnderThePointerMagnifiesAndRestsAgainWhenThePointerLeaves) {
    writeConfig(standardConfig());
    // Set after the migrations, which give a new configuration the platform's look.
    written.docks[0].style.magnification = true;
    written.docks[0].style.magnificationScale = 2;
    written = written.validated();
    ASSERT_TRUE(written.docks[0].style.magnification);
    writeDataFolder(root(), written);
    const std::map<std::string, Resting> expected = expectedLayout(written);
    const Resting& main = expected.at("Main");
    ASSERT_EQ(main.icons.size(), apps.size());
    const Rect icon = main.icons[1];
    const QColor colour = apps[1].second;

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
    // Measured up from the bottom row of the icon's picture, which stays on the plate
    // while the icon grows away from the edge.
    const Rect base = onRoot({icon.midX(), icon.minY() + 4, 0, 0});
    const QPoint foot(int(std::floor(base.x)), int(std::floor(base.y)));
    const int resting = colourRun(shot, foot, colour, true);
    EXPECT_NEAR(resting, icon.h, 4);

    // Over the icon, moving a little as a hand on the mouse does.
    int step = 0;
    EXPECT_TRUE(eventually("magnified",
                           [&] {
                               movePointer({icon.midX() + (step++ % 2), icon.midY()});
                               shot = grabScreen();
                               return colourRun(shot, foot, colour, true) > resting * 3 / 2;
                           }))
        << "resting run " << resting;
    EXPECT_TRUE(allWithin({primaryRoot, secondRoot})) << describeWindows();

    movePointer({960, 540});
    if (HasFatalFailure()) return;
    EXPECT_TRUE(eventually("rests-again", [&] {
        shot = grabScreen();
        return std::abs(colourRun(shot, foot, colour, true) - resting) <= 1;
    }));
    terminate();
}

// A Dock of ten icons that magnify to twice their size.
zavorovu::AppConfig tenIconConfig(zavorovu::AppConfig config, const std::vector<std::string>& entries,
                                  zavorovu::UuidGenerator& uuids) {
    zavorovu::DockConfig& main = config.docks[0];
    for (std::size_t i = main.items.size(); i < 10; ++i) {
        const std::string& entry = entries[i % entries.size()];
        main.items.emplace_back(zavorovu::ItemKind::app, std::filesystem::path(entry).stem().string(), entry,
                                zavorovu::ItemsMode::separate, uuids);
    }
    return config;
}

TEST_F(EndToEndTest, ASweepOverTenIconsEasesTheirMagnificationFrameByFrameAndTheyRestAfterTheLeave) {
    writeConfig(tenIconConfig(standardConfig(), entries, uuids));
    written.docks[0].style.magnification = true;
    written.docks[0].style.magnificationScale = 2;
    written = written.validated();
    ASSERT_EQ(written.docks[0].items.size(), 10u);
    writeDataFolder(root(), written);
    const Resting main = expectedLayout(written).at("Main");
    ASSERT_EQ(main.icons.size(), 10u);
    // The frame trace, beside the folder of the executable and its resources.
    const auto traceFolder = std::filesystem::path(VESKADOCK_EXECUTABLE).parent_path().parent_path() / "artifacts";
    const auto trace = traceFolder / (std::string(WHARFLINE_BUILD_VERSION) + "-live-hover.json");
    std::filesystem::create_directories(traceFolder);
    std::filesystem::remove(trace);

    movePointer({960, 540});
    launch({}, {QString::fromStdString("--hover-trace=" + trace.string())});
    if (HasFatalFailure()) return;
    const auto colourOf = [&](std::size_t index) { return apps[index % apps.size()].second; };
    const auto footOf = [&](std::size_t index) {
        const Rect base = onRoot({main.icons[index].midX(), main.icons[index].minY() + 4, 0, 0});
        return QPoint(int(std::floor(base.x)), int(std::floor(base.y)));
    };
    XcbConnection& connection = desktop.connection();
    ASSERT_TRUE(eventually(
        "ten-icons-drawn",
        [&] {
            for (std::size_t i = 0; i < 10; ++i)
                if (std::abs(columnRun(connection, footOf(i), colourOf(i)) - int(main.icons[i].h)) > 4) return false;
            return true;
        },
        15));
    const std::size_t first = 3;
    const int resting = columnRun(connection, footOf(first), colourOf(first));

    // The runs the icon shows from the move on, until they hold still for a while.
    struct Sample {
        int run;
        double at;
    };
    const auto follow = [&](std::size_t index, double seconds) {
        std::vector<Sample> samples;
        QElapsedTimer clock;
        clock.start();
        double still = 0;
        while (clock.elapsed() < seconds * 1000) {
            const int run = columnRun(connection, footOf(index), colourOf(index));
            const double at = double(clock.nsecsElapsed()) / 1e9;
            if (samples.empty() || samples.back().run != run) {
                samples.push_back({run, at});
                still = at;
            } else if (at - still > 0.5) {
                break;
            }
        }
        // A run seen for less than a few milliseconds is the server caught mid-paint as the
        // window takes its new size, never a frame on screen.
        std::vector<Sample> shown;
        for (std::size_t i = 0; i < samples.size(); ++i)
            if (i + 1 == samples.size() || samples[i + 1].at - samples[i].at >= 0.004) shown.push_back(samples[i]);
        return shown;
    };
    // Runs strictly between two sizes, with a pixel of slack at each end.
    const auto between = [](const std::vector<Sample>& samples, int from, int to) {
        std::set<int> seen;
        for (const Sample& s : samples)
            if (s.run > std::min(from, to) + 1 && s.run < std::max(from, to) - 1) seen.insert(s.run);
        return seen.size();
    };
    const auto describe = [](const std::vector<Sample>& samples) {
        std::string text;
        for (const Sample& s : samples) text += std::to_string(s.run) + "@" + std::to_string(int(s.at * 1000)) + " ";
        return text;
    };

    movePointer({main.icons[first].midX(), main.icons[first].midY()});
    const std::vector<Sample> growing = follow(first, 5);
    ASSERT_FALSE(growing.empty());
    const int magnified = growing.back().run;
    EXPECT_GT(magnified, resting * 3 / 2) << describe(growing);
    EXPECT_GE(between(growing, resting, magnified), 2u) << "poses between rest and magnified: " << describe(growing);
    // No pose of a growing icon is shorter than its rest: a run below it is the window caught
    // mid-paint as it takes its new size, which a loaded machine can stretch past the filter.
    std::vector<Sample> poses;
    std::copy_if(growing.begin(), growing.end(), std::back_inserter(poses),
                 [&](const Sample& s) { return s.run >= resting - 1; });
    for (std::size_t i = 1; i < poses.size(); ++i)
        EXPECT_GE(poses[i].run, poses[i - 1].run - 1) << "no step back: " << describe(growing);

    // Along the Dock, a little at a time, as a hand sweeps: the pose follows without a jump.
    const double from = main.icons[first].midX(), to = main.icons[first + 3].midX();
    for (int step = 1; step <= 12; ++step) {
        movePointer({from + (to - from) * step / 12, main.icons[first].midY()});
        if (step == 6) screenshot("mid-sweep");
    }
    const std::vector<Sample> arrived = follow(first + 3, 5);
    ASSERT_FALSE(arrived.empty());
    EXPECT_GT(arrived.back().run, resting * 3 / 2) << describe(arrived);
    EXPECT_TRUE(allWithin({primaryRoot, secondRoot})) << describeWindows();

    // The pointer leaves: the icon eases back down to rest.
    movePointer({960, 540});
    const std::vector<Sample> shrinking = follow(first + 3, 5);
    ASSERT_FALSE(shrinking.empty());
    EXPECT_NEAR(shrinking.back().run, main.icons[first + 3].h, 3) << describe(shrinking);
    EXPECT_GE(between(shrinking, arrived.back().run, resting), 1u) << describe(shrinking);
    screenshot("rested");

    // Each easing ran on the window's display frames, and the last one is summed up.
    nlohmann::json summary;
    EXPECT_TRUE(eventually("traced", [&] {
        std::ifstream in(trace);
        summary = nlohmann::json::parse(in, nullptr, false);
        return summary.is_object() && summary.contains("sessionCallbacks");
    })) << trace;
    if (summary.is_object()) {
        EXPECT_GE(summary.value("sessionCallbacks", 0), 5) << summary.dump();
        EXPECT_EQ(summary.value("clockSource", ""), "window-display-link");
        EXPECT_EQ(summary.value("version", ""), WHARFLINE_BUILD_VERSION);
        EXPECT_EQ(summary.value("pid", std::int64_t(0)), std::int64_t(application.processId()));
    }
    terminate();
}

// The ways a desktop moves the pointer: relative motion of a device (XTest relative
// motion, as a mouse gives it), an absolute move of a synthetic device (XTest absolute
// motion, as VNC servers, input sharing tools and xdotool make it) and a warp by another
// client. Only the first comes with raw motion.
enum class PointerWay { relative, absolute, warp };

std::string describe(PointerWay way) {
    switch (way) {
        case PointerWay::relative: return "relative";
        case PointerWay::absolute: return "absolute";
        case PointerWay::warp: return "warp";
    }
    return "unknown";
}

class PointerWayTest : public EndToEndTest, public ::testing::WithParamInterface<PointerWay> {
protected:
    // The root pixel of a screen point, the one whose place it is.
    QPoint rootPixel(zavorovu::Point point) {
        const Rect root = onRoot({point.x, point.y, 0, 0});
        return {int(std::floor(root.x)), int(std::floor(root.y))};
    }

    QPoint pointerPixel() {
        XcbConnection& connection = desktop.connection();
        const auto answer = connection.reply<xcb_query_pointer_reply_t>(
            xcb_query_pointer(connection.raw(), connection.root()).sequence);
        return answer ? QPoint(answer->root_x, answer->root_y) : QPoint(-1, -1);
    }

    // Relative motion until the pointer is on the point's pixel; the server accelerates
    // long steps, so the last ones correct the overshoot (a step past the screen's edge
    // pushes into it).
    void moveRelative(zavorovu::Point point) {
        XcbConnection& connection = desktop.connection();
        const QPoint target = rootPixel(point);
        for (int step = 0; step < 40 && pointerPixel() != target; ++step) {
            const QPoint delta = target - pointerPixel();
            // Short steps are not accelerated.
            const auto clamp = [step](int d) { return step < 4 ? d : std::clamp(d, -3, 3); };
            xcb_test_fake_input(connection.raw(), XCB_MOTION_NOTIFY, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE,
                                static_cast<std::int16_t>(clamp(delta.x())),
                                static_cast<std::int16_t>(clamp(delta.y())), 0);
            ASSERT_TRUE(connection.sync());
        }
        ASSERT_EQ(pointerPixel(), target) << "relative motion reaches the pixel";
    }

    // This test's connection is another client of the server: its warp moves the pointer
    // of every application.
    void warp(zavorovu::Point point) {
        XcbConnection& connection = desktop.connection();
        const QPoint target = rootPixel(point);
        xcb_warp_pointer(connection.raw(), XCB_WINDOW_NONE, connection.root(), 0, 0, 0, 0,
                         static_cast<std::int16_t>(target.x()), static_cast<std::int16_t>(target.y()));
        ASSERT_TRUE(connection.sync());
        ASSERT_EQ(pointerPixel(), target);
    }

    // Moves the pointer to a screen point the way of this test.
    void moveThere(zavorovu::Point point) {
        switch (GetParam()) {
            case PointerWay::relative: moveRelative(point); break;
            case PointerWay::absolute: movePointer(point); break;
            case PointerWay::warp: warp(point); break;
        }
    }

    // A Dock on the left edge of DUMMY1, so that the application provisions none there.
    zavorovu::DockConfig sideDock() { return dock("Side", zavorovu::Edge::left, displayID("DUMMY1")); }

    // The layout of the Docks as they would rest revealed; then the Docks named auto-hide.
    std::map<std::string, Resting> writeAutoHiding(zavorovu::AppConfig config, const std::vector<std::string>& names) {
        writeConfig(config);
        const std::map<std::string, Resting> revealed = expectedLayout(written);
        for (zavorovu::DockConfig& each : config.docks)
            if (std::find(names.begin(), names.end(), each.name) != names.end())
                each.setDisplayMode(zavorovu::DockDisplayMode::automatic);
        writeConfig(config);
        return revealed;
    }

    // Launches with the pointer in the middle of the primary display and waits for the
    // Dock of DUMMY1 and for the hidden ones to be gone.
    void launchHidden(const Resting& side, const std::vector<Resting>& hidden) {
        moveThere({960, 540});
        if (HasFatalFailure()) return;
        launch();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(eventually(
            "launched", [&] { return iconsDrawn(grabScreen(), side, zavorovu::Edge::left); }, 15));
        for (const Resting& each : hidden)
            ASSERT_TRUE(eventually("hidden-at-launch", [&] { return iconsGone(grabScreen(), each); }));
    }
};

TEST_P(PointerWayTest, AutoHidingDocksRevealAtTheBottomAndTopEdgesAndHideAgain) {
    zavorovu::AppConfig config(uuids);
    config.docks.push_back(dock("Low", zavorovu::Edge::bottom, displayID("DUMMY0")));
    config.docks.push_back(dock("High", zavorovu::Edge::top, displayID("DUMMY0")));
    config.docks.push_back(sideDock());
    const std::map<std::string, Resting> revealed = writeAutoHiding(config, {"Low", "High"});
    const Resting& low = revealed.at("Low");
    const Resting& high = revealed.at("High");
    ASSERT_EQ(low.icons.size(), apps.size());
    ASSERT_EQ(high.icons.size(), apps.size());
    launchHidden(revealed.at("Side"), {low, high});
    if (HasFatalFailure()) return;

    // The pointer on the outermost row of the display, level with each Dock.
    const struct {
        const char* name;
        const Resting& dock;
        zavorovu::Edge edge;
        double y;
    } edges[] = {{"bottom", low, zavorovu::Edge::bottom, primaryRoot.minY() + 1},
                 {"top", high, zavorovu::Edge::top, primaryRoot.maxY()}};
    for (const auto& edge : edges) {
        SCOPED_TRACE(edge.name);
        moveThere({edge.dock.frame.midX(), edge.y});
        if (HasFatalFailure()) return;
        EXPECT_TRUE(eventually(std::string(edge.name) + "-revealed",
                               [&] { return iconsDrawn(grabScreen(), edge.dock, edge.edge); }));
        moveThere({960, 540});
        if (HasFatalFailure()) return;
        EXPECT_TRUE(
            eventually(std::string(edge.name) + "-hidden-again", [&] { return iconsGone(grabScreen(), edge.dock); }));
    }
    terminate();
}

// DUMMY1 sits right of DUMMY0: a Dock on DUMMY0's right edge reveals only after the
// pointer rested on the shared edge.
TEST_P(PointerWayTest, ADockOnTheEdgeSharedWithTheOtherDisplayRevealsAndHidesAgain) {
    zavorovu::AppConfig config(uuids);
    config.docks.push_back(dock("Tucked", zavorovu::Edge::right, displayID("DUMMY0")));
    config.docks.push_back(sideDock());
    const std::map<std::string, Resting> revealed = writeAutoHiding(config, {"Tucked"});
    const Resting& tucked = revealed.at("Tucked");
    ASSERT_EQ(tucked.icons.size(), apps.size());
    launchHidden(revealed.at("Side"), {tucked});
    if (HasFatalFailure()) return;

    moveThere({primaryRoot.maxX() - 1, tucked.frame.midY()});
    if (HasFatalFailure()) return;
    EXPECT_TRUE(eventually("revealed", [&] { return iconsDrawn(grabScreen(), tucked, zavorovu::Edge::right); }));
    moveThere({960, 540});
    if (HasFatalFailure()) return;
    EXPECT_TRUE(eventually("hidden-again", [&] { return iconsGone(grabScreen(), tucked); }));
    terminate();
}

TEST_P(PointerWayTest, TheMagnifiedIconRestsAgainWhenThePointerLeavesTheDockUpward) {
    writeConfig(standardConfig());
    written.docks[0].style.magnification = true;
    written.docks[0].style.magnificationScale = 2;
    written = written.validated();
    writeDataFolder(root(), written);
    const std::map<std::string, Resting> expected = expectedLayout(written);
    const Resting& main = expected.at("Main");
    ASSERT_EQ(main.icons.size(), apps.size());
    const Rect icon = main.icons[1];
    const QColor colour = apps[1].second;

    moveThere({960, 540});
    if (HasFatalFailure()) return;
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
    const Rect base = onRoot({icon.midX(), icon.minY() + 4, 0, 0});
    const QPoint foot(int(std::floor(base.x)), int(std::floor(base.y)));
    const int resting = colourRun(shot, foot, colour, true);
    ASSERT_NEAR(resting, icon.h, 4);

    // A hand brings the pointer over the icon; it moves on there and away the way of the
    // test, last seen over the Dock by anything but the Dock's own window.
    moveRelative({icon.midX(), icon.midY()});
    if (HasFatalFailure()) return;
    int step = 0;
    ASSERT_TRUE(eventually("magnified",
                           [&] {
                               moveThere({icon.midX() + (++step % 2), icon.midY()});
                               shot = grabScreen();
                               return colourRun(shot, foot, colour, true) > resting * 3 / 2;
                           }))
        << "resting run " << resting;

    // Straight up, past the magnified icon, the pointer comes to rest over the desktop.
    moveThere({icon.midX(), main.frame.maxY() + 3 * icon.h});
    if (HasFatalFailure()) return;
    EXPECT_TRUE(eventually("rests-again", [&] {
        shot = grabScreen();
        return std::abs(colourRun(shot, foot, colour, true) - resting) <= 1;
    }));
    terminate();
}

INSTANTIATE_TEST_SUITE_P(Ways, PointerWayTest,
                         ::testing::Values(PointerWay::relative, PointerWay::absolute, PointerWay::warp),
                         [](const auto& info) { return describe(info.param); });

}  // namespace
}  // namespace platform::test
