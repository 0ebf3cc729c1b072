/*
 * Checks that the clock holds a date until setNow or stamp changes it, and that both of its
 * signals are sent while now() still returns the old date. The wall clock is a plain number read
 * through a counting lambda, and the connected slots write down what they hear, in order.
 */
#include "VeskaDock/runtime/RuntimeClock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veskadock {
namespace {

class RuntimeClockTest : public ::testing::Test {
protected:
    RuntimeClockTest() {
        QObject::connect(&clock, &RuntimeClock::objectWillChange,
                         [this] { heard.push_back("will change from " + std::to_string(clock.now())); });
        QObject::connect(&clock, &RuntimeClock::nowChanged, [this](const double& value) {
            heard.push_back("now " + std::to_string(value) + " while holding " + std::to_string(clock.now()));
        });
    }

    double wallClock = 700'000'000;
    int reads = 0;
    // Declared after the two values its lambda uses: the clock reads the time as it is created, so
    // both must be set by then.
    RuntimeClock clock{[this] {
        ++reads;
        return wallClock;
    }};
    std::vector<std::string> heard;
};

TEST_F(RuntimeClockTest, HoldsTheDateOfItsCreation) {
    EXPECT_EQ(clock.now(), 700'000'000);
    EXPECT_EQ(reads, 1);
    wallClock += 5;
    EXPECT_EQ(clock.now(), 700'000'000) << "the clock moves only when told";
    // currentDate reads the wall clock directly and leaves the held date alone.
    EXPECT_EQ(clock.currentDate(), 700'000'005);
    EXPECT_EQ(clock.now(), 700'000'000);
    EXPECT_TRUE(heard.empty());
}

TEST_F(RuntimeClockTest, AnnouncesEachNewDateBeforeHoldingIt) {
    clock.setNow(700'000'001);
    wallClock = 700'000'060;
    clock.stamp();
    EXPECT_EQ(clock.now(), 700'000'060);
    EXPECT_EQ(heard, (std::vector<std::string>{
                         "will change from " + std::to_string(700'000'000.0),
                         "now " + std::to_string(700'000'001.0) + " while holding " + std::to_string(700'000'000.0),
                         "will change from " + std::to_string(700'000'001.0),
                         "now " + std::to_string(700'000'060.0) + " while holding " + std::to_string(700'000'001.0),
                     }));
}

TEST_F(RuntimeClockTest, TheSameDateAgainRedrawsNothing) {
    clock.setNow(700'000'000);
    // The wall clock still has its starting value, so stamp, like setNow before it, offers the
    // date already held.
    clock.stamp();
    EXPECT_TRUE(heard.empty());
}

}  // namespace
}  // namespace veskadock
