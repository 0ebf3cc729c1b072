/*
 * Checks the contract of CancellationToken: copies share one state, callbacks run once in the
 * order they were registered, and a throwing callback doesn't stop the ones after it.
 * Registrations come back as Cancellable handles, which withdraw a callback without cancelling the
 * token.
 */
#include "Platform/CancellationToken.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace platform {
namespace {

TEST(CancellationToken, CallbacksRunOnceInOrderAndCopiesShareTheState) {
    CancellationToken token;
    const CancellationToken copy = token;
    std::vector<std::string> calls;
    token.onCancel([&] { calls.push_back("first"); });
    auto removed = copy.onCancel([&] { calls.push_back("removed"); });
    copy.onCancel([&] {
        calls.push_back("second");
        // Registering while cancelling runs at once.
        token.onCancel([&] { calls.push_back("late"); });
    });
    // Withdraws this one callback; the token itself stays uncancelled, as the next two lines
    // check.
    removed.cancel();
    EXPECT_FALSE(copy.isCancelled());
    EXPECT_NO_THROW(copy.throwIfCancelled());

    copy.cancel();
    // A second cancel through the other copy must add nothing to calls.
    token.cancel();

    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second", "late"}));
    EXPECT_TRUE(token.isCancelled());
    EXPECT_THROW(token.throwIfCancelled(), zavorovu::CancellationError);
    EXPECT_EQ(token, copy);
    EXPECT_NE(token, CancellationToken());
}

TEST(CancellationToken, CallbackMayUnregisterOneNotYetRun) {
    CancellationToken token;
    int runs = 0;
    // Declared before the first callback, which captures it by reference, and assigned only after
    // that callback is registered.
    Cancellable second;
    token.onCancel([&] { second.cancel(); });
    second = token.onCancel([&] { ++runs; });
    token.cancel();
    EXPECT_EQ(runs, 0);
}

TEST(CancellationToken, EveryCallbackRunsWhenOneThrowsAndTheFirstFailureReachesTheCanceller) {
    CancellationToken token;
    std::vector<std::string> calls;
    token.onCancel([&] { calls.push_back("first"); });
    token.onCancel([&] {
        calls.push_back("throws");
        throw std::runtime_error("first failure");
    });
    token.onCancel([&] { calls.push_back("after"); });
    token.onCancel([&] {
        calls.push_back("throws again");
        throw std::logic_error("second failure");
    });
    token.onCancel([&] { calls.push_back("last"); });

    try {
        token.cancel();
        // Reached only if cancel() returns normally. The later logic_error must not replace the
        // first failure, and would escape the handler below.
        ADD_FAILURE() << "the failure was lost";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "first failure");
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "throws", "after", "throws again", "last"}));
    EXPECT_TRUE(token.isCancelled());
    EXPECT_NO_THROW(token.cancel()) << "the callbacks ran once";
}

}  // namespace
}  // namespace platform
