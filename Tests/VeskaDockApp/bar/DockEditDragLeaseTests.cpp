/*
 * Drives a lease through take, holds and clear with callbacks that record ids, so return values
 * and notifications are checked together. One test runs two drags in turn; the other ends a lease
 * from inside its own start callback.
 */
#include "VeskaDock/bar/DockEditDragLease.h"

#include <gtest/gtest.h>

#include <vector>

namespace veskadock {
namespace {

using zavorovu::Uuid;

TEST(DockEditDragLeaseTest, OneLeaseAtATimeAndOnlyItsOwnIdEndsIt) {
    zavorovu::SequentialUuidGenerator uuids;
    std::vector<Uuid> began, ended;
    DockEditDragLease lease([&](const Uuid& id) { began.push_back(id); }, [&](const Uuid& id) { ended.push_back(id); });

    const auto first = lease.take(uuids);
    ASSERT_TRUE(first);
    EXPECT_EQ(began, std::vector<Uuid>{*first});
    EXPECT_TRUE(lease.holds(*first));
    EXPECT_FALSE(lease.take(uuids)) << "a second drag is refused while one is in flight";
    EXPECT_EQ(began.size(), 1u);

    EXPECT_FALSE(lease.clear(Uuid::random())) << "another id changes nothing";
    EXPECT_TRUE(ended.empty());
    EXPECT_TRUE(lease.clear(*first));
    EXPECT_FALSE(lease.clear(*first)) << "a late callback of the same drag ends nothing twice";
    EXPECT_EQ(ended, std::vector<Uuid>{*first});

    // Taking succeeds again only because the clear above released the first lease.
    const auto second = lease.take(uuids);
    ASSERT_TRUE(second);
    EXPECT_NE(*second, *first) << "every drag has a fresh id";
    EXPECT_FALSE(lease.clear(*first)) << "the earlier drag's id no longer reaches the new one";
    EXPECT_TRUE(lease.holds(*second));
}

TEST(DockEditDragLeaseTest, ALeaseItsStartEndsIsGoneAndEndedOnce) {
    zavorovu::SequentialUuidGenerator uuids;
    std::vector<Uuid> ended;
    // The start callback needs the lease before it is constructed, so it goes through this
    // pointer, which must be set before take runs the callback.
    DockEditDragLease* self = nullptr;
    DockEditDragLease lease([&](const Uuid& id) { self->clear(id); }, [&](const Uuid& id) { ended.push_back(id); });
    self = &lease;

    const auto id = lease.take(uuids);
    // The id is still returned although the lease has already ended, so a caller has to ask holds
    // before relying on it.
    ASSERT_TRUE(id);
    EXPECT_FALSE(lease.holds(*id));
    EXPECT_FALSE(lease.held());
    EXPECT_EQ(ended, std::vector<Uuid>{*id});
}

}  // namespace
}  // namespace veskadock
