#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QWidget>
#include <QWindow>

#include "Platform/sim/SimIcons.h"
#include "VeskaDock/switcher/SwitcherArtwork.h"
#include "VeskaDock/switcher/SwitcherPanelView.h"
#include "VeskaDockApp/switcher/SwitcherControllerTestSupport.h"

namespace veskadock {
namespace {

// The controller drawing on the switcher's real window, with the windows' captures.
class SwitcherReleaseTest : public SwitcherControllerTest {
protected:
    SwitcherReleaseTest() {
        desktop.appearance().set({.compositing = true, .blurBehind = true});
        makeThumbnails();
        const auto listed = desktop.windowServer().windowList({.onScreenOnly = true});
        for (const auto& entry : listed.value_or(std::vector<platform::WindowListEntry>{}))
            if (entry.number && entry.bounds) desktop.windowCapture().addWindow(*entry.number, *entry.bounds, Qt::blue);
        drawnOn = &view;
        released = [this] { releasedAt.push_back(scheduler.uptime()); };
        make();
        controller->apply("option");
    }
    // The controller goes first: it closes as it goes.
    ~SwitcherReleaseTest() override { controller.reset(); }

    // Open with Alt held, the captures in and the motion at rest; the window as it looks
    // once its paint is on screen and the parts drawn in place are kept.
    QImage openAndDraw() {
        openHeld();
        settle(1);
        QImage shown = view.window()->grab().toImage();
        QApplication::processEvents();
        return shown;
    }
    // Closed without switching, so the next opening lists the windows in the same order.
    double close() {
        controller->close();
        return scheduler.uptime();
    }
    std::vector<platform::WindowRegionRect> blur() {
        QWindow* window = view.window()->windowHandle();
        return window ? desktop.appearance().blurRegion(static_cast<std::uint64_t>(window->winId()))
                      : std::vector<platform::WindowRegionRect>{};
    }

    platform::sim::SimIcons icons;
    SwitcherArtwork artwork{desktop.workspace(), icons};
    SwitcherPanelView view{desktop.displays(), desktop.appearance(), &artwork};
    std::vector<double> releasedAt;
};

TEST_F(SwitcherReleaseTest, WhatAnOpeningBuiltGoesAMomentAfterItClosesAndComesBackAlike) {
    const QImage first = openAndDraw();
    ASSERT_FALSE(controller->model().thumbnails.empty()) << "the cards show captures";
    ASSERT_GT(view.layers().size(), 0u);
    const std::size_t built = view.layers().bytes();
    EXPECT_GT(built, 0u);
    const auto glass = blur();
    EXPECT_FALSE(glass.empty());
    QWindow* platformWindow = view.window()->windowHandle();
    ASSERT_NE(platformWindow, nullptr);

    const double closed = close();
    scheduler.advance(SwitcherController::keepTime / 2);
    EXPECT_EQ(view.layers().bytes(), built) << "kept for a quick opening";
    EXPECT_EQ(view.window()->windowHandle(), platformWindow);
    EXPECT_TRUE(releasedAt.empty());

    scheduler.advance(SwitcherController::keepTime);
    EXPECT_EQ(releasedAt, std::vector<double>{closed + SwitcherController::keepTime});
    EXPECT_EQ(view.layers().size(), 0u);
    EXPECT_EQ(view.layers().bytes(), 0u);
    EXPECT_EQ(view.window()->windowHandle(), nullptr) << "the window and its buffer are gone";
    EXPECT_FALSE(view.window()->testAttribute(Qt::WA_WState_Created));
    EXPECT_TRUE(controller->model().thumbnails.empty());
    EXPECT_FALSE(thumbnails->images().empty()) << "the captures' cache stays";
    scheduler.advance(30);
    EXPECT_EQ(releasedAt.size(), 1u) << "once";

    // The next opening makes the window again and draws it as before.
    const QImage again = openAndDraw();
    ASSERT_NE(view.window()->windowHandle(), nullptr);
    EXPECT_TRUE(view.window()->isVisible());
    EXPECT_EQ(again, first);
    EXPECT_EQ(blur(), glass) << "the glass is blurred again on the new window";
    EXPECT_EQ(view.layers().bytes(), built);
}

TEST_F(SwitcherReleaseTest, AnOpeningWithinTheMomentDrawsFromWhatIsKept) {
    const QImage first = openAndDraw();
    QWindow* platformWindow = view.window()->windowHandle();
    const std::size_t misses = view.layers().misses();
    ASSERT_GT(view.layers().size(), 0u);

    close();
    scheduler.advance(SwitcherController::keepTime / 2);
    const QImage again = openAndDraw();
    EXPECT_EQ(view.layers().misses(), misses) << "nothing drawn anew";
    EXPECT_EQ(view.window()->windowHandle(), platformWindow);

    // The moment counts from the last close: the first one's release never comes.
    const double closed = close();
    scheduler.advance(SwitcherController::keepTime * 0.75);
    EXPECT_GT(view.layers().size(), 0u);
    EXPECT_TRUE(releasedAt.empty());
    scheduler.advance(SwitcherController::keepTime);
    EXPECT_EQ(releasedAt, std::vector<double>{closed + SwitcherController::keepTime});
    EXPECT_EQ(view.layers().size(), 0u);
}

}  // namespace
}  // namespace veskadock
