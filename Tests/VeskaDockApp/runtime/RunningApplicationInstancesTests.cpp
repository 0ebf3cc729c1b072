/*
 * Exercises how running processes are given tokens and found again. RunningApplicationInstances
 * holds the list of applications with a snapshot of each, and its ApplicationInstanceIDs ties a
 * token to one launch under a pid and derives references from that token and a base id. The tests
 * mostly synchronize a list, change the fakes or the list, and then check owners, references or
 * the process that presents an application. Because a fake can change after it was listed, a test
 * can set the live object against the snapshot taken from it.
 */
#include "VeskaDock/runtime/RunningApplicationInstances.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "VeskaDockApp/runtime/FakeApplication.h"

namespace veskadock {
namespace {

using testing::dateAt;
using testing::FakeApplication;
using testing::fakeApplication;
using Application = RunningApplicationInstances::Application;
using Snapshot = ApplicationProcessSnapshot;

class RunningApplicationInstancesTest : public ::testing::Test {
protected:
    std::optional<ApplicationInstanceOwner> ownerOf(const Application& application) const {
        return index.owner(application);
    }

    zavorovu::SequentialUuidGenerator uuids;
    DepartingApplications departing;
    // Declared last because members are built in order and the index is given the two above. The
    // departing set is shared with it: a pid inserted or erased by a test counts at once, without
    // another synchronize.
    RunningApplicationInstances index{uuids, departing, "org.example.Files"};
};

// Each case synchronizes a first list, changes the world, synchronizes a second list and
// compares the token of pid 42 before and after.
struct TokenCase {
    const char* name;
    // Gives the second list from the application of the first one.
    std::function<std::vector<Application>(std::shared_ptr<FakeApplication>&)> change;
    bool keepsToken;
    // Clears the launch date before the first synchronize, so that the second list is the one to
    // supply it.
    bool firstWithoutDate = false;
};

TEST_F(RunningApplicationInstancesTest, TokensStayWhileTheInstanceStaysTheSame) {
    // The first list holds pid 42 with /apps/a.desktop and date 0. A date missing on either side
    // is compatible with a known one and keeps the token; two known dates that differ, such as 0
    // and 9, or two different paths do not.
    const std::vector<TokenCase> cases = {
        {"an unchanged list", [](auto& app) { return std::vector<Application>{app}; }, true},
        {"a launch date that becomes known later",
         [](auto&) { return std::vector<Application>{fakeApplication(42, "/apps/a.desktop", 5)}; }, true, true},
        {"a new object without a launch date",
         [](auto&) { return std::vector<Application>{fakeApplication(42, "/apps/a.desktop", std::nullopt)}; }, true},
        {"another launch date under the same pid",
         [](auto&) { return std::vector<Application>{fakeApplication(42, "/apps/a.desktop", 9)}; }, false},
        {"another path", [](auto&) { return std::vector<Application>{fakeApplication(42, "/apps/b.desktop", 0)}; },
         false},
        {"a relaunch under the same pid",
         [](auto& app) {
             // The ended object stays in the list ahead of its successor, which has the same pid,
             // path and date. Seeing the old process ended is enough for a new token, even though
             // the two snapshots would match.
             app->terminated = true;
             return std::vector<Application>{app, fakeApplication(42, "/apps/a.desktop", 0)};
         },
         false},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        // A generator and a table of its own for each case, so that no instance is left over from
        // the case before.
        zavorovu::SequentialUuidGenerator ids;
        DepartingApplications none;
        RunningApplicationInstances table(ids, none);
        auto app = fakeApplication(42, "/apps/a.desktop", 0);
        if (each.firstWithoutDate) app->launched.reset();
        table.synchronize({app}, {});
        const auto before = table.identities().owner(table.snapshots().at(42));
        ASSERT_TRUE(before);
        table.synchronize(each.change(app), {});
        const auto after = table.identities().owner(table.snapshots().at(42));
        ASSERT_TRUE(after);
        EXPECT_EQ(before->token == after->token, each.keepsToken);
    }
}

TEST_F(RunningApplicationInstancesTest, AnAbsenceFromOneListGivesANewToken) {
    auto app = fakeApplication(42, "/apps/a.desktop", 0);
    index.synchronize({app}, {});
    const auto first = ownerOf(app);
    index.synchronize({}, {});
    EXPECT_FALSE(ownerOf(app));
    // The same object returns with its pid, path and date unchanged, yet the empty list in between
    // has retired its instance.
    index.synchronize({app}, {});
    ASSERT_TRUE(ownerOf(app));
    EXPECT_NE(ownerOf(app)->token, first->token);
}

TEST_F(RunningApplicationInstancesTest, TheTableKeepsALaunchDateOnceKnown) {
    ApplicationInstanceIDs ids(uuids);
    ids.synchronize({Snapshot(7, std::nullopt, "/a")}, {});
    const auto token = ids.owner(Snapshot(7, std::nullopt, "/a"))->token;
    // The date is added to the instance without changing its token. The dateless snapshot that
    // follows matches and does not erase it, so a lookup with date 4 still fails against the
    // stored 3.
    ids.synchronize({Snapshot(7, dateAt(3), "/a")}, {});
    EXPECT_EQ(ids.owner(Snapshot(7, dateAt(3), "/a"))->token, token);
    ids.synchronize({Snapshot(7, std::nullopt, "/a")}, {});
    EXPECT_EQ(ids.owner(Snapshot(7, std::nullopt, "/a"))->token, token);
    EXPECT_FALSE(ids.owner(Snapshot(7, dateAt(4), "/a"))) << "the stored date is still the known one";
}

TEST_F(RunningApplicationInstancesTest, AKeptApplicationIsNotReadAgain) {
    auto app = fakeApplication(42, "/apps/a.desktop", 0);
    index.synchronize({app}, {});
    // The index keeps what it first read from this object, date 0 and the old path, while owner
    // reads the object's present fields, date 50 and the new path. The two disagree, so no owner
    // is found.
    app->path = "/apps/moved.desktop";
    app->launched = dateAt(50);
    index.synchronize({app}, {});
    EXPECT_EQ(index.snapshots().at(42), Snapshot(42, dateAt(0), "/apps/a.desktop"));
    EXPECT_TRUE(ownerOf(app) == std::nullopt) << "the live snapshot no longer matches its instance";
}

TEST_F(RunningApplicationInstancesTest, ReferencesLiveAsLongAsTheirToken) {
    ApplicationInstanceIDs ids(uuids);
    const zavorovu::Uuid base = zavorovu::Uuid::random(), other = zavorovu::Uuid::random();
    ids.synchronize({Snapshot(7, dateAt(0), "/a")}, {});
    // reference returns an id together with the owner it belongs to. The id hangs on the instance
    // and the base: a dateless snapshot of the same pid and path gives the same id, another base
    // gives a different one.
    const auto [first, owner] = ids.reference(Snapshot(7, dateAt(0), "/a"), base);
    EXPECT_EQ(ids.reference(Snapshot(7, std::nullopt, "/a"), base).first, first);
    EXPECT_NE(ids.reference(Snapshot(7, dateAt(0), "/a"), other).first, first);
    EXPECT_TRUE(ids.contains(owner));

    // The path under pid 7 changes, so the instance is replaced. Its token is retired, and the
    // same base now leads to a new reference.
    ids.synchronize({Snapshot(7, dateAt(0), "/b")}, {});
    EXPECT_FALSE(ids.contains(owner));
    EXPECT_NE(ids.reference(Snapshot(7, dateAt(0), "/b"), base).first, first);

    // An incompatible snapshot replaces the pid's instance.
    const auto [onB, ownerB] = ids.reference(Snapshot(7, dateAt(0), "/b"), base);
    // No synchronize comes between these two calls: reference is more than a lookup and replaces
    // the instance itself when the path differs.
    const auto [onC, ownerC] = ids.reference(Snapshot(7, dateAt(0), "/c"), base);
    EXPECT_NE(onB, onC);
    EXPECT_NE(ownerB.token, ownerC.token);
    EXPECT_FALSE(ids.contains(ownerB));
    EXPECT_TRUE(ids.owner(Snapshot(7, dateAt(0), "/c")));
}

TEST_F(RunningApplicationInstancesTest, PreferredInstance) {
    struct Case {
        const char* name;
        std::vector<Snapshot> snapshots;
        // Order matters: the earliest of these pids that also has a snapshot is chosen.
        std::vector<std::int32_t> visible;
        std::optional<std::int32_t> expected;
    };
    // The rules apply in turn: the first active snapshot, the first visible pid, the latest date,
    // the lower pid. In the second case pid 2 wins although pid 1 is both visible and newer. In
    // the third, 5 has no snapshot and is passed over, and 2 stands before 1, so 2 wins although 1
    // is newer.
    const std::vector<Case> cases = {
        {"an empty list", {}, {1}, std::nullopt},
        {"the first active one",
         {Snapshot(1, dateAt(9), "/a"), Snapshot(2, dateAt(0), "/a", true), Snapshot(3, dateAt(0), "/a", true)},
         {1},
         2},
        {"the first visible pid among them",
         {Snapshot(1, dateAt(9), "/a"), Snapshot(2, dateAt(0), "/a")},
         {5, 2, 1},
         2},
        {"the newest launch", {Snapshot(1, dateAt(0), "/a"), Snapshot(2, dateAt(9), "/a")}, {5}, 2},
        {"equal dates go to the lower pid", {Snapshot(8, dateAt(3), "/a"), Snapshot(4, dateAt(3), "/a")}, {}, 4},
        {"a missing date loses to any dated one",
         {Snapshot(1, std::nullopt, "/a"), Snapshot(9, dateAt(-900), "/a")},
         {},
         9},
        {"only missing dates go to the lower pid",
         {Snapshot(6, std::nullopt, "/a"), Snapshot(3, std::nullopt, "/a")},
         {},
         3},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        EXPECT_EQ(ApplicationInstanceIDs::preferred(each.snapshots, each.visible), each.expected);
    }
}

TEST_F(RunningApplicationInstancesTest, ARepeatedPidKeepsTheFirstApplication) {
    auto first = fakeApplication(42, "/apps/a.desktop", 0);
    auto second = fakeApplication(42, "/apps/b.desktop", 1);
    auto ended = fakeApplication(43, "/apps/c.desktop", 1);
    ended->terminated = true;
    // The ended 43 is dropped. Of the two entries for pid 42 the earlier in the list stays,
    // although the other has the later launch date.
    index.synchronize({first, ended, second}, {});
    EXPECT_EQ(index.ordered(), std::vector<Application>{first});
    EXPECT_EQ(index.snapshots().at(42).path, "/apps/a.desktop");
    EXPECT_EQ(index.snapshots().size(), 1u);
    // hasEnded judges the list it is given, not what the index holds: 43 is terminated and its pid
    // is not departing, so the answer is true.
    EXPECT_TRUE(RunningApplicationInstances::hasEnded({first, ended}, departing));
    EXPECT_FALSE(RunningApplicationInstances::hasEnded({}, departing));
}

TEST_F(RunningApplicationInstancesTest, ADepartingApplicationStaysPresentButIsNoLongerLive) {
    auto app = fakeApplication(42, "/apps/a.desktop", 0);
    index.synchronize({app}, {});
    const auto owner = ownerOf(app);
    app->terminated = true;
    // Marked as departing, the terminated process stays listed and its token stays known, but
    // neither owner nor application resolves it, since both answer for live processes.
    departing.insert(42);
    index.synchronize({app}, {});
    EXPECT_EQ(index.ordered(), std::vector<Application>{app});
    EXPECT_EQ(index.presented(app), app);
    EXPECT_TRUE(index.identities().contains(*owner)) << "a departing pid is not retired";
    EXPECT_FALSE(index.owner(app));
    EXPECT_FALSE(index.application(*owner));

    // Takes effect without a synchronize: presented now refuses the terminated object, and
    // hasEnded counts it as ended.
    departing.erase(42);
    EXPECT_FALSE(index.presented(app));
    EXPECT_FALSE(RunningApplicationInstances::hasEnded({}, departing));
    EXPECT_TRUE(RunningApplicationInstances::hasEnded({app}, departing));
}

TEST_F(RunningApplicationInstancesTest, AnOwnerStopsResolvingWhenItsPidBelongsToAnotherLaunch) {
    auto app = fakeApplication(42, "/apps/a.desktop", 0);
    index.synchronize({app}, {});
    const auto owner = ownerOf(app);
    ASSERT_TRUE(owner);
    EXPECT_EQ(index.application(*owner), app);
    // The index is not synchronized after this change. application compares the live launch date,
    // now 30, with the stored 0 before it gives the object out, so a stale owner cannot reach a
    // later launch.
    app->launched = dateAt(30);
    EXPECT_FALSE(index.application(*owner));
    EXPECT_FALSE(index.application(ApplicationInstanceOwner{42, zavorovu::Uuid::random()}));
}

TEST_F(RunningApplicationInstancesTest, PresentedNeedsTheIndexedObject) {
    auto app = fakeApplication(42, "/apps/a.desktop", 0);
    // Equal in pid, path and date, but a separate object; presented goes by the object and not by
    // its fields.
    auto copy = fakeApplication(42, "/apps/a.desktop", 0);
    index.synchronize({app}, {});
    EXPECT_EQ(index.presented(app), app);
    EXPECT_FALSE(index.presented(copy));
    EXPECT_FALSE(index.presented(nullptr));
}

// The arguments of pinned are the path, whether the file manager is wanted, the pids with a
// visible window, and whether ended processes are passed over. Among several matches the active
// one comes first, then a visible one, then the newest.
TEST_F(RunningApplicationInstancesTest, PinnedInstances) {
    auto older = fakeApplication(1, "/apps/a.desktop", 0);
    auto newer = fakeApplication(2, "/apps/a.desktop", 10);
    // Its identifier is the one the fixture gave the index, which is how it is found even under
    // the path "/anything".
    auto files = fakeApplication(3, "/apps/files.desktop", 0, "org.example.Files");
    auto bare = fakeApplication(4, std::nullopt, 0);
    index.synchronize({older, newer, files, bare}, std::nullopt);

    EXPECT_EQ(index.pinned("/apps/a.desktop", false, {}, false), newer) << "the newest launch";
    EXPECT_EQ(index.pinned("/apps/a.desktop", false, {1}, false), older) << "a visible window";
    EXPECT_EQ(index.pinned("/apps/files.desktop", true, {}, false), files);
    EXPECT_EQ(index.pinned("/anything", true, {}, false), files) << "the file manager is found by identifier";
    // An empty path matches the application that has no path at all.
    EXPECT_EQ(index.pinned("", false, {}, false), bare);
    EXPECT_FALSE(index.pinned("/apps/missing.desktop", false, {}, false));

    // The result says whether the active pid changed, so the same pid a second time gives false.
    EXPECT_TRUE(index.updateActivePID(1));
    EXPECT_FALSE(index.updateActivePID(1));
    EXPECT_EQ(index.pinned("/apps/a.desktop", false, {2}, false), older) << "the active instance";

    // Pid 1 is still the active one and still listed, so it can be chosen after it has ended. With
    // the last argument true it is passed over and pid 2 takes its place, until that one has ended
    // too.
    older->terminated = true;
    EXPECT_EQ(index.pinned("/apps/a.desktop", false, {}, false), older);
    EXPECT_EQ(index.pinned("/apps/a.desktop", false, {}, true), newer);
    newer->terminated = true;
    EXPECT_FALSE(index.pinned("/apps/a.desktop", false, {}, true));
}

// On Linux an application is its desktop entry: eleven terminals are one application.
TEST_F(RunningApplicationInstancesTest, TheProcessesOfOnePathAreOneApplication) {
    auto older = fakeApplication(1, "/apps/term.desktop", 0);
    auto mail = fakeApplication(2, "/apps/mail.desktop", 5);
    auto newer = fakeApplication(3, "/apps/term.desktop", 10);
    auto bare = fakeApplication(4, std::nullopt, 0);
    auto otherBare = fakeApplication(5, std::nullopt, 0);
    const std::vector<Application> all{older, mail, newer, bare, otherBare};
    index.synchronize(all, std::nullopt);
    struct Case {
        const char* name;
        std::vector<Application> listed;
        std::vector<std::int32_t> visible;
        std::optional<std::int32_t> active;
        std::vector<Application> expected;
    };
    // Pids 1 and 3 share a path and take one place in the result. With {2, 1} visible, 2 is the
    // mail process and says nothing about the terminals, so 1 presents them. With 3 active but
    // only 1 and 2 listed, 3 cannot be chosen. A process without a path is not even merged with a
    // second entry of itself.
    const std::vector<Case> cases = {
        {"the newest process presents it, at the first one's place", all, {}, {}, {newer, mail, bare, otherBare}},
        {"the one with a visible window", all, {2, 1}, {}, {older, mail, bare, otherBare}},
        {"the active one before a visible one", all, {1}, 3, {newer, mail, bare, otherBare}},
        {"only a listed process presents it", {older, mail}, {}, 3, {older, mail}},
        {"processes without a path stand alone", {bare, otherBare, bare}, {}, {}, {bare, otherBare, bare}},
        {"nothing listed", {}, {1}, 1, {}},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        // Set for each case, also to none, because the cases share one index and would otherwise
        // inherit the active pid of the case before.
        index.updateActivePID(each.active);
        EXPECT_EQ(index.perApplication(each.listed, each.visible), each.expected);
    }
}

// Every window of every terminal belongs to the terminal's icon: the processes of one
// path are the application's, whichever of them is asked about.
TEST_F(RunningApplicationInstancesTest, TheProcessesOfAnApplicationAreAllOfItsPath) {
    auto first = fakeApplication(1, "/apps/term.desktop", 0);
    auto mail = fakeApplication(2, "/apps/mail.desktop", 5);
    auto second = fakeApplication(3, "/apps/term.desktop", 10);
    auto third = fakeApplication(6, "/apps/term.desktop", 20);
    auto bare = fakeApplication(4, std::nullopt, 0);
    index.synchronize({first, mail, second, third, bare}, std::nullopt);
    using PIDs = std::set<std::int32_t>;
    EXPECT_EQ(index.applicationPIDs(first), (PIDs{1, 3, 6}));
    EXPECT_EQ(index.applicationPIDs(third), (PIDs{1, 3, 6}));
    EXPECT_EQ(index.applicationPIDs(mail), (PIDs{2}));
    EXPECT_EQ(index.applicationPIDs(bare), (PIDs{4})) << "a process without a path stands alone";
    EXPECT_TRUE(index.applicationPIDs(nullptr).empty());

    // The next call sees this without a synchronize, because whether a process has ended is read
    // from the live object.
    second->terminated = true;
    EXPECT_EQ(index.applicationPIDs(first), (PIDs{1, 6})) << "an ended process has no windows to offer";
    auto unlisted = fakeApplication(9, "/apps/term.desktop", 30);
    // The given process adds its own pid 9 to the live pids that the index holds for the same
    // path, 1 and 6.
    EXPECT_EQ(index.applicationPIDs(unlisted), (PIDs{1, 6, 9})) << "not yet indexed, by its own path";
}

TEST_F(RunningApplicationInstancesTest, AnApplicationsReferenceOutlivesTheProcessThatPresentsIt) {
    auto older = fakeApplication(1, "/apps/term.desktop", 0);
    auto newer = fakeApplication(3, "/apps/term.desktop", 10);
    auto bare = fakeApplication(4, std::nullopt, 0);
    auto otherBare = fakeApplication(5, std::nullopt, 0);
    index.synchronize({older, newer, bare, otherBare}, std::nullopt);
    const zavorovu::Uuid base = zavorovu::Uuid::random(), other = zavorovu::Uuid::random();
    const zavorovu::Uuid first = index.applicationReference(index.snapshots().at(1), base);
    // Pids 1 and 3 have tokens of their own but share a path, and the reference follows the path
    // and the base. It therefore stays the same when another process comes to present the
    // application.
    EXPECT_EQ(index.applicationReference(index.snapshots().at(3), base), first);
    EXPECT_NE(index.applicationReference(index.snapshots().at(3), other), first) << "another group item";
    EXPECT_NE(index.applicationReference(index.snapshots().at(4), base),
              index.applicationReference(index.snapshots().at(5), base))
        << "processes without a path are applications of their own";
    // Without a path there is nothing to share, so the reference is that of the process instance
    // itself.
    EXPECT_EQ(index.applicationReference(index.snapshots().at(4), base),
              index.identities().reference(index.snapshots().at(4), base).first);

    older->terminated = true;
    // Pid 1 has ended and goes, but 3 keeps the path in use, and with it the reference that was
    // first asked for through pid 1.
    index.synchronize({older, newer}, std::nullopt);
    EXPECT_EQ(index.applicationReference(index.snapshots().at(3), base), first) << "a process of it still runs";

    // With no process of the path listed, its reference is dropped. The same pid, path and date
    // then come back as a new application.
    index.synchronize({}, std::nullopt);
    auto again = fakeApplication(3, "/apps/term.desktop", 10);
    index.synchronize({again}, std::nullopt);
    EXPECT_NE(index.applicationReference(index.snapshots().at(3), base), first)
        << "once none of its processes ran, it is a new application";
}

TEST_F(RunningApplicationInstancesTest, SynchronizeTakesTheFrontmostPid) {
    auto app = fakeApplication(42, "/apps/a.desktop", 0);
    index.synchronize({app}, 42);
    EXPECT_EQ(index.activePID(), 42);
    // The second argument replaces the active pid even when it is empty; it does not mean "leave
    // as it is".
    index.synchronize({app}, std::nullopt);
    EXPECT_EQ(index.activePID(), std::nullopt);
}

}  // namespace
}  // namespace veskadock
