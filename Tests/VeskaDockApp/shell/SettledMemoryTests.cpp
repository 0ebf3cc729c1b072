#include "VeskaDock/shell/SettledMemory.h"

#include <gtest/gtest.h>

#include <vector>

#include "VeskaDockApp/artwork/ArtworkTestSupport.h"
#include "VeskaDockApp/switcher/SwitcherControllerTestSupport.h"

namespace veskadock {
namespace {

// The pictures' cache as the composition wires it: the memory goes back once, a moment
// after the last picture of a burst came, and not while any is still being drawn.
struct SettledPictures : ::testing::Test {
    SettledPictures() {
        fixture.cache->whenDrained([this] { settled.burstEnded(); });
    }

    testing_artwork::CacheFixture fixture;
    std::vector<double> returned;
    SettledMemory settled{fixture.scheduler, [this] { returned.push_back(fixture.scheduler.uptime()); }};
};

TEST_F(SettledPictures, TheMemoryGoesBackOnceAfterTheLastPictureOfABurst) {
    const std::string app = "/apps/editor.desktop", other = "/apps/viewer.desktop";
    EXPECT_FALSE(fixture.cache->image(app, false, 128));
    EXPECT_FALSE(fixture.cache->trash(false, 128));
    EXPECT_FALSE(fixture.cache->symbol("app.fill"));
    fixture.scheduler.advance(10);
    EXPECT_TRUE(returned.empty()) << "nothing came yet";

    // The application's picture is still being squared on the queue.
    fixture.settle();
    ASSERT_TRUE(fixture.cache->trash(false, 128));
    fixture.scheduler.advance(10);
    EXPECT_TRUE(returned.empty()) << "a picture is still on its way";

    fixture.settle();
    const double drained = fixture.scheduler.uptime();
    fixture.scheduler.advance(SettledMemory::settleTime / 2);
    EXPECT_TRUE(returned.empty()) << "the faces of the last pictures are drawn first";
    fixture.scheduler.advance(60);
    EXPECT_EQ(returned, std::vector<double>{drained + SettledMemory::settleTime});

    // Pictures already held ask nothing of the queue: no burst.
    EXPECT_TRUE(fixture.cache->image(app, false, 128));
    fixture.settle();
    fixture.scheduler.advance(60);
    EXPECT_EQ(returned.size(), 1u);

    // A later burst gives back once more; a second end within the moment puts it off.
    fixture.cache->image(other, false, 128);
    fixture.settle();
    fixture.settle();
    fixture.scheduler.advance(SettledMemory::settleTime / 2);
    fixture.cache->image(other, false, 256);
    fixture.settle();
    fixture.settle();
    const double later = fixture.scheduler.uptime();
    fixture.scheduler.advance(60);
    EXPECT_EQ(returned, (std::vector<double>{drained + SettledMemory::settleTime, later + SettledMemory::settleTime}));
}

// A picture that cannot be had ends its burst as well as one that comes.
TEST_F(SettledPictures, AFailedPictureEndsTheBurst) {
    fixture.icons.setSource("/apps/gone.desktop", {"/nowhere/gone.png", {}});
    EXPECT_FALSE(fixture.cache->image("/apps/gone.desktop", false, 128));
    fixture.settle();
    EXPECT_FALSE(fixture.cache->image("/apps/gone.desktop", false, 128));
    fixture.scheduler.advance(60);
    EXPECT_EQ(returned.size(), 1u);
}

// The switcher as the composition wires it.
class SettledSwitcher : public SwitcherControllerTest {
protected:
    SettledSwitcher() {
        released = [this] { settled.returnNow(); };
    }
    // The controller goes first: it may close as it goes.
    ~SettledSwitcher() override { controller.reset(); }

    void openAndClose() {
        holdTrigger();
        desktop.hotKeys().press(triggerKey());
        ASSERT_TRUE(controller->isOpen());
        const std::size_t before = returned.size();
        scheduler.advance(10);
        EXPECT_EQ(returned.size(), before) << "nothing while open";
        closedAt.push_back(scheduler.uptime());
        controller->close();
    }

    std::vector<double> closedAt, returned;
    SettledMemory settled{scheduler, [this] { returned.push_back(scheduler.uptime()); }};
};

// What an opening took goes back to the system once, a moment after it closed, never
// while the switcher is open, and not while the user switches back and forth.
TEST_F(SettledSwitcher, TheMemoryOfAnOpeningGoesBackAMomentAfterItCloses) {
    make();
    controller->apply("option");
    openAndClose();
    scheduler.advance(30);
    EXPECT_EQ(returned, std::vector<double>{closedAt.back() + SwitcherController::keepTime});

    // Two openings within the moment: once, after the second.
    returned.clear();
    openAndClose();
    scheduler.advance(SwitcherController::keepTime / 2);
    openAndClose();
    scheduler.advance(30);
    EXPECT_EQ(returned, std::vector<double>{closedAt.back() + SwitcherController::keepTime});
}

}  // namespace
}  // namespace veskadock
