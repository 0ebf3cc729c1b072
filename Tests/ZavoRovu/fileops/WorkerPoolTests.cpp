#include "ZavoRovu/fileops/WorkerPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

namespace zavorovu {
namespace {

// One job fails while another is still running, with threads and without: the running
// one sees the pool stop, nothing submitted later runs, and the failure is thrown
// once, by wait() (or, without threads, by the submit that ran it). Of failures at
// once, one is thrown.
TEST(WorkerPool, TheFirstFailureStopsTheOthersAndIsThrownOnce) {
    for (const std::size_t threads : {std::size_t{0}, std::size_t{2}, std::size_t{3}}) {
        SCOPED_TRACE(threads);
        WorkerPool pool(threads, 4);
        std::atomic<bool> sawStop{false};
        int thrown = 0;
        try {
            if (threads > 0)
                pool.submit([&] {
                    // Runs until the pool stops; never on the clock.
                    while (!pool.stopped()) std::this_thread::yield();
                    sawStop = true;
                });
            pool.submit([] { throw std::runtime_error("failed"); });
            if (threads > 2) pool.submit([] { throw std::runtime_error("failed"); });
            pool.wait();
        } catch (const std::runtime_error& error) {
            ++thrown;
            EXPECT_STREQ(error.what(), "failed");
        }
        bool ranLater = false;
        EXPECT_NO_THROW(pool.submit([&] { ranLater = true; }));
        EXPECT_NO_THROW(pool.wait());
        EXPECT_EQ(thrown, 1);
        EXPECT_FALSE(ranLater);
        EXPECT_TRUE(pool.stopped());
        EXPECT_EQ(sawStop.load(), threads > 0);
    }
}

TEST(WorkerPool, RunsEveryJobAndWaitsForThem) {
    for (const std::size_t threads : {std::size_t{0}, std::size_t{2}}) {
        WorkerPool pool(threads, 2);
        std::atomic<int> done{0};
        for (int i = 0; i < 100; ++i) pool.submit([&] { ++done; });
        pool.wait();
        EXPECT_EQ(done.load(), 100) << threads;
        EXPECT_FALSE(pool.stopped());
    }
}

}  // namespace
}  // namespace zavorovu
