#include "Platform/QtScheduler.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <memory>

#include "EventLoopWait.h"
#include "Platform/Task.h"

namespace platform {
namespace {

Task<> sleepBriefly(QtScheduler& scheduler, bool& slept) {
    slept = co_await scheduler.sleep(0.01);
}

TEST(QtScheduler, RunsDelayedRepeatingAndTaskWorkOnTheEventLoop) {
    QtScheduler scheduler;
    const double begin = scheduler.uptime();
    double firedAt = 0;
    bool fired = false;
    bool cancelledFired = false;
    bool posted = false;
    bool slept = false;
    int ticks = 0;

    scheduler.after(0.01, [&] {
        fired = true;
        firedAt = scheduler.uptime();
    });
    scheduler.after(0.005, [&] { cancelledFired = true; }).cancel();
    auto timer = scheduler.every(0.002, [&] { ++ticks; });
    scheduler.post([&] { posted = true; });
    start(scheduler, sleepBriefly(scheduler, slept));
    EXPECT_FALSE(posted) << "posted work waits for the event loop";

    ASSERT_TRUE(waitUntil(scheduler, [&] { return fired && slept && ticks >= 2; }));
    timer.cancel();
    EXPECT_TRUE(posted);
    EXPECT_GE(firedAt - begin, 0.01);
    EXPECT_FALSE(cancelledFired);
}

TEST(QtScheduler, WorkLeftBehindIsReleasedWithTheScheduler) {
    auto scheduler = std::make_unique<QtScheduler>();
    auto captured = std::make_shared<int>(0);
    std::weak_ptr<int> watch = captured;
    bool ran = false;
    scheduler->post([captured, &ran] { ran = true; });
    auto delayed = scheduler->after(0, [captured, &ran] { ran = true; });
    captured.reset();

    scheduler.reset();
    QCoreApplication::processEvents();

    EXPECT_TRUE(watch.expired());
    EXPECT_FALSE(ran);
    delayed.cancel();
}

}  // namespace
}  // namespace platform
