#include "Platform/UnmaximizedWindows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Platform/ManualScheduler.h"
#include "Platform/ReportedFailures.h"
#include "Platform/sim/SimWindowManager.h"

namespace platform {
namespace {

using zavorovu::Rect;

// The second display, 1280 x 800, whose left strip a Dock keeps: a maximized window there
// is given the rest. Maximized it has a title bar only, let out a border too.
const Rect display{1920, 0, 1280, 800};
const Rect besideTheDock{1997, 0, 1203, 800};
const sim::SimWindowManager::Decoration titleOnly{0, 0, 19, 0};
const sim::SimWindowManager::Decoration bordered{1, 1, 20, 5};
const UnmaximizedWindows::Maximized bothWays{true, true};

std::string describe(const Rect& frame) {
    return std::to_string(int(frame.x)) + "," + std::to_string(int(frame.y)) + " " + std::to_string(int(frame.w)) +
           "x" + std::to_string(int(frame.h));
}

std::string describe(const std::vector<Rect>& frames) {
    std::string text;
    for (const Rect& frame : frames) text += (text.empty() ? "" : "; ") + describe(frame);
    return text;
}

sim::SimWindowManager::Window maximizedWindow(const Rect& restored) {
    sim::SimWindowManager::Window window;
    window.display = display;
    window.maximizedDecoration = titleOnly;
    window.decoration = bordered;
    window.maximized = true;
    window.content = {1920, 19, 1280, 781};
    window.restored = restored;
    return window;
}

// A window let out of its maximized state goes through frames nobody wished for: where it
// stood before it was maximized, and the answers to requests sized for the decoration it
// had maximized, answered late while its state and decoration are told in between. It
// ends at the frame it was asked for, the reservation reads nothing else meanwhile, and
// given back it is maximized again.
TEST(UnmaximizedWindows, AWindowLetOutEndsWhereItWasAskedAndNoFrameOnItsWayIsReadAsItsOwn) {
    struct Case {
        const char* name;
        // The client area it had before it was maximized.
        Rect restored;
        double answerDelay;
        double decorationDelay;
    };
    const std::vector<Case> cases{
        {"from a small frame", {2221, 170, 640, 400}, 0.05, 0},
        {"from a small frame, its decoration told late", {2221, 170, 640, 400}, 0.05, 0.2},
        // Shrunk beside the Dock before, it was maximized again from there: out, it stands
        // at the frame asked for at once, and the request sized for its old decoration is
        // still on its way.
        {"from where it was shrunk before", {1998, 20, 1201, 775}, 0.05, 0},
        {"from where it was shrunk before, answered late", {1998, 20, 1201, 775}, 1.5, 0},
        {"from where it was shrunk before, its decoration told late", {1998, 20, 1201, 775}, 0.05, 0.3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ManualScheduler scheduler{failTestOnReport()};
        sim::SimWindowManager manager(scheduler);
        manager.answerDelay = c.answerDelay;
        manager.decorationDelay = c.decorationDelay;
        UnmaximizedWindows windows([&] { return scheduler.uptime(); }, manager.requests());
        // What the reservation hears of and reads.
        std::vector<Rect> told;
        manager.changed = [&](const std::string& id, const UnmaximizedWindows::Seen& seen) {
            if (!windows.changed(id, seen)) told.push_back(seen.frame);
        };
        const auto read = [&] { return windows.held("1").value_or(manager.seen("1").frame); };
        manager.add("1", maximizedWindow(c.restored));
        const Rect maximizedFrame = manager.seen("1").frame;
        ASSERT_EQ(maximizedFrame, display);

        ASSERT_TRUE(windows.apply("1", manager.seen("1"), bothWays, besideTheDock));
        std::vector<Rect> reads;
        for (int step = 0; step < 1000; ++step) {
            scheduler.advance(0.01);
            reads.push_back(read());
        }
        EXPECT_FALSE(manager.window("1").maximized);
        EXPECT_EQ(describe(manager.seen("1").frame), describe(besideTheDock))
            << "through " << describe(manager.toldFrames("1"));
        const auto stray =
            std::find_if(reads.begin(), reads.end(), [](const Rect& frame) { return frame != besideTheDock; });
        EXPECT_EQ(stray, reads.end()) << "read on its way: " << describe(*stray);
        EXPECT_EQ(describe(told), "") << "told as if they were its own";
        EXPECT_EQ(windows.maximized("1"), bothWays);

        // Given back the frame it had maximized: maximized again.
        EXPECT_TRUE(windows.apply("1", manager.seen("1"), std::nullopt, maximizedFrame));
        for (int step = 0; step < 300; ++step) scheduler.advance(0.01);
        EXPECT_TRUE(manager.window("1").maximized);
        EXPECT_EQ(manager.seen("1").frame, display);
    }
}

// The user's hand on the window while it is on its way, or the window maximized again
// once out: where it goes is theirs, and read as it is.
TEST(UnmaximizedWindows, AWindowTheUserMovesOrMaximizesOnItsWayOutIsReadWhereItIs) {
    ManualScheduler scheduler{failTestOnReport()};
    sim::SimWindowManager manager(scheduler);
    UnmaximizedWindows windows([&] { return scheduler.uptime(); }, manager.requests());
    manager.changed = [&](const std::string& id, const UnmaximizedWindows::Seen& seen) { windows.changed(id, seen); };
    manager.add("1", maximizedWindow({2221, 170, 640, 400}));
    ASSERT_TRUE(windows.apply("1", manager.seen("1"), bothWays, besideTheDock));
    scheduler.advance(0.02);
    EXPECT_EQ(windows.held("1"), besideTheDock);
    windows.userMoves();
    EXPECT_FALSE(windows.held("1"));
    const double readBefore = scheduler.uptime() - 0.01;
    EXPECT_EQ(windows.held("1", readBefore), besideTheDock) << "read while it was still on its way";

    manager.add("2", maximizedWindow({2221, 170, 640, 400}));
    ASSERT_TRUE(windows.apply("2", manager.seen("2"), bothWays, besideTheDock));
    scheduler.advance(0.2);
    ASSERT_EQ(manager.seen("2").frame, besideTheDock);
    EXPECT_EQ(windows.held("2"), besideTheDock);
    manager.changeMaximized("2", true);
    scheduler.advance(0.2);
    ASSERT_EQ(manager.seen("2").frame, display);
    EXPECT_FALSE(windows.held("2")) << "maximized by the user";
}

}  // namespace
}  // namespace platform
