#include "Platform/CancellationToken.h"

#include <gtest/gtest.h>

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
    removed.cancel();
    EXPECT_FALSE(copy.isCancelled());
    EXPECT_NO_THROW(copy.throwIfCancelled());

    copy.cancel();
    token.cancel();

    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second", "late"}));
    EXPECT_TRUE(token.isCancelled());
    EXPECT_THROW(token.throwIfCancelled(), CancellationError);
    EXPECT_EQ(token, copy);
    EXPECT_NE(token, CancellationToken());
}

TEST(CancellationToken, CallbackMayUnregisterOneNotYetRun) {
    CancellationToken token;
    int runs = 0;
    Cancellable second;
    token.onCancel([&] { second.cancel(); });
    second = token.onCancel([&] { ++runs; });
    token.cancel();
    EXPECT_EQ(runs, 0);
}

}  // namespace
}  // namespace platform
