/*
 * Tests the window catalog from single entries up to the reader that decides when to ask
 * applications for minimized windows. The first groups pass plain values to
 * `NativeDesktopSnapshots` and check which entries count as windows and how minimized records are
 * matched to them. `CatalogReaderTest` then drives one `NativeWindowCatalogReader` through
 * successive passes: a test sets the clock, the window list and the context, calls `pass`, and
 * checks who was read, in what order and when the next read is due. The reader keeps its state
 * between passes, so the order of steps matters. The last test runs the real minimized read
 * against the simulated desktop.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <vector>

#include "Platform/ManualScheduler.h"
#include "Platform/ReportedFailures.h"
#include "Platform/sim/Desktop.h"
#include "VeskaDock/runtime/NativeDesktopSnapshots.h"
#include "VeskaDock/runtime/NativeWindowCatalogReader.h"
#include "VeskaDockApp/runtime/FakeApplication.h"
#include "ZavoRovu/localization/Localization.h"

namespace veskadock {
namespace {

using platform::WindowListEntry;
using zavorovu::Rect;
using Owner = WindowCatalogContext::Owner;

// The defaults describe an ordinary window on screen, so a test spells out just what differs. A
// name of `nullopt` means the list gave none, which is not the same as an empty name.
WindowListEntry entry(std::uint32_t number, std::int32_t pid, Rect bounds, std::optional<std::string> name = "w",
                      std::int32_t layer = 0, bool onScreen = true) {
    WindowListEntry result;
    result.number = number;
    result.ownerPid = pid;
    result.ownerName = "Owner";
    result.name = std::move(name);
    result.layer = layer;
    result.bounds = bounds;
    result.onScreen = onScreen;
    return result;
}

// A window must be more than 40 points both wide and high and lie at layer 0: 41 × 41 passes,
// while 40 × 100 and 100 × 40 do not. An entry that lacks its number, owner, bounds or layer is
// left out. A missing name falls back to the owner's name, then to a localized word.
TEST(CatalogWindows, WhichEntriesAreCatalogWindowsAndTheirTitles) {
    struct Case {
        const char* name;
        WindowListEntry entry;
        std::optional<std::string> title;  // none: not in the catalog
    };
    WindowListEntry nameless = entry(7, 1, {0, 0, 400, 300}, std::nullopt);
    WindowListEntry anonymous = nameless;
    anonymous.ownerName.reset();
    WindowListEntry unnumbered = entry(8, 1, {0, 0, 400, 300});
    unnumbered.number.reset();
    WindowListEntry unowned = entry(9, 1, {0, 0, 400, 300});
    unowned.ownerPid.reset();
    WindowListEntry unbounded = entry(10, 1, {0, 0, 400, 300});
    unbounded.bounds.reset();
    WindowListEntry unlayered = entry(11, 1, {0, 0, 400, 300});
    unlayered.layer.reset();
    const std::vector<Case> cases = {
        {"41 × 41 at layer 0", entry(1, 1, {5, 5, 41, 41}), "w"},
        {"40 wide", entry(2, 1, {5, 5, 40, 100}), std::nullopt},
        {"40 high", entry(3, 1, {5, 5, 100, 40}), std::nullopt},
        {"layer 3", entry(4, 1, {5, 5, 400, 300}, "w", 3), std::nullopt},
        {"an empty name stays empty", entry(5, 1, {0, 0, 400, 300}, ""), ""},
        {"no name: the owner's", nameless, "Owner"},
        {"neither", anonymous, zavorovu::L("窗口")},
        {"no number", unnumbered, std::nullopt},
        {"no owner", unowned, std::nullopt},
        {"no bounds", unbounded, std::nullopt},
        {"no layer", unlayered, std::nullopt},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        const auto found = NativeDesktopSnapshots::windows(std::vector{each.entry}, {}, std::nullopt);
        ASSERT_EQ(found.size(), each.title ? 1u : 0u);
        if (each.title) {
            EXPECT_EQ(found[0].title, *each.title);
            // The name as the list gave it, possibly none, so a title taken from a fallback can
            // still be told from a real one.
            EXPECT_EQ(found[0].nativeTitle, each.entry.name);
        }
    }
}

TEST(CatalogWindows, OwnersGiveTheHiddenFlagAndThePidFilterKeepsOneProcess) {
    WindowCatalogContext context;
    // Only process 2 is an owner. Process 1 has no entry to take a hidden flag from, so its window
    // counts as not hidden.
    context.owners[2] = Owner{ReservationProcessIdentity(2, std::nullopt, "/b"), true};
    const std::vector list = {entry(1, 1, {0, 0, 400, 300}), entry(2, 2, {0, 0, 400, 300}, "x", 0, false)};
    const auto all = NativeDesktopSnapshots::windows(list, context, std::nullopt);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_FALSE(all[0].hidden) << "a process that is no owner is still listed";
    EXPECT_TRUE(all[1].hidden);
    EXPECT_FALSE(all[1].onScreen);
    const auto one = NativeDesktopSnapshots::windows(list, context, 2);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].id, 2u);
    // A window list that could not be had gives an empty catalog, not a failure.
    EXPECT_TRUE(NativeDesktopSnapshots::windows(std::nullopt, context, std::nullopt).empty());
}

// A record with a number and a known owner becomes a new entry. Otherwise it is matched to an
// off-screen catalog window whose frame lies within 2 points, and it is dropped unless exactly one
// fits.
TEST(CatalogWindows, MinimizedRecordsByNumberOrByGeometry) {
    const Owner owner{ReservationProcessIdentity(4, testing::dateAt(3), "/a"), true};
    WindowInfo first{.id = 10, .pid = 4, .title = "One", .bounds = {100, 100, 400, 300}, .nativeTitle = "One"};
    // Differs from `first` by at most 1 point in any coordinate, so a frame of {100, 100, 400,
    // 300} fits both windows and only a title can decide between them.
    WindowInfo twin{.id = 11, .pid = 4, .title = "Two", .bounds = {101, 99, 400, 301}, .nativeTitle = "Two"};
    WindowInfo shown{.id = 12, .pid = 4, .title = "Shown", .bounds = {500, 500, 400, 300}, .onScreen = true};
    WindowInfo lone{.id = 13, .pid = 4, .title = "Lone", .bounds = {800, 100, 200, 200}, .nativeTitle = "Lone"};
    const std::vector windows = {first, twin, shown, lone};

    const auto record = [](Rect frame, std::optional<std::string> title, std::optional<std::uint32_t> number,
                           bool minimized = true) {
        return NativeWindow{.frame = frame, .title = std::move(title), .minimized = minimized, .number = number};
    };
    struct Case {
        const char* name;
        std::vector<NativeWindow> observed;
        std::optional<Owner> owner;
        std::vector<WindowInfo> expected;
    };
    // The bounds come from the record and not from the catalog's {500, 500, 400, 300}; the hidden
    // flag and the identity come from the owner. The catalog supplies just the title, since the
    // record has none, and `nativeTitle` therefore stays empty.
    WindowInfo numbered{.id = 12,
                        .pid = 4,
                        .title = "Shown",
                        .bounds = {1, 2, 300, 200},
                        .hidden = true,
                        .nativeTitle = std::nullopt,
                        .minimizedOwner = owner.identity};
    WindowInfo unknownNumber = numbered;
    // The catalog has no window 99 to lend a title, so the localized fallback is used.
    unknownNumber.id = 99;
    unknownNumber.title = zavorovu::L("窗口");
    // A match by geometry gives back the catalog's window as it is, without the owner's hidden
    // flag or identity, even when an owner is passed.
    WindowInfo byTitle = first;
    WindowInfo loneMatch = lone;
    loneMatch.title = "Renamed";
    loneMatch.nativeTitle = "Renamed";
    // Window 13 shows both outcomes of matching by geometry. An untitled frame of {800, 101, 201,
    // 198} is off by at most 2 points and finds it; a closer frame titled "Renamed" gets nothing.
    const std::vector<Case> cases = {
        {"a number: the owner's record, titled from the catalog",
         {record({1, 2, 300, 200}, std::nullopt, 12)},
         owner,
         {numbered}},
        {"an unknown number without a title", {record({1, 2, 300, 200}, std::nullopt, 99)}, owner, {unknownNumber}},
        {"not minimized", {record({1, 2, 300, 200}, "x", 12, false)}, owner, {}},
        {"an empty frame", {record({1, 2, 0, 200}, "x", 12)}, owner, {}},
        {"two windows within 2 points and no titles",
         {record({100, 100, 400, 300}, std::nullopt, std::nullopt)},
         owner,
         {}},
        {"the title tells the two apart", {record({100, 100, 400, 300}, "One", std::nullopt)}, owner, {byTitle}},
        {"a number without an owner matches by geometry",
         {record({800, 101, 200, 200}, "Renamed", 13)},
         std::nullopt,
         {}},
        {"exactly one candidate", {record({800, 101, 201, 198}, std::nullopt, std::nullopt)}, std::nullopt, {lone}},
        {"on-screen windows are no candidates", {record({500, 500, 400, 300}, std::nullopt, std::nullopt)}, owner, {}},
        {"the same number twice: the first",
         {record({1, 2, 300, 200}, std::nullopt, 12), record({5, 5, 50, 50}, "x", 12)},
         owner,
         {numbered}},
    };
    loneMatch.id = 0;
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        EXPECT_EQ(NativeDesktopSnapshots::minimizedWindows(windows, each.observed, each.owner), each.expected);
    }
}

// The reader with a clock, a window list and minimized reads the test scripts; each
// minimized read takes its application's cost.
class CatalogReaderTest : public ::testing::Test {
protected:
    // The reader is the last member, so the members its callbacks use are already built when it
    // is. The callbacks look at them on each call, so a test can change them between passes.
    CatalogReaderTest()
        : reader([this] { return clock; }, [this] { return trusted; },
                 [this](const WindowCatalogContext&) { return list; },
                 [this](const std::vector<WindowInfo>&, const Owner& owner,
                        double deadline) -> std::optional<std::vector<WindowInfo>> {
                     // Noted before the clock moves, so `reads` holds the instant at which a read
                     // began.
                     reads.push_back({owner.identity.pid, clock});
                     deadlines.push_back(deadline);
                     clock += cost[owner.identity.pid];
                     // A read that ends exactly at its deadline still succeeds. The cost is spent
                     // either way, so a failed read uses up the pass's time too.
                     if (failing.contains(owner.identity.pid) || clock > deadline) return std::nullopt;
                     // A process without a scripted answer gives an empty list, which is a
                     // successful read with nothing minimized, unlike `nullopt`.
                     return answers[owner.identity.pid];
                 }) {}

    // Calling this again with another `launchedAt` makes a different process identity under the
    // same pid.
    void own(std::int32_t pid, bool hidden = false, int launchedAt = 0) {
        context.owners[pid] = Owner{ReservationProcessIdentity(pid, testing::dateAt(launchedAt), "/app"), hidden};
    }
    // The reference holds until the next window is added, as the list may then move its elements.
    WindowInfo& window(std::uint32_t id, std::int32_t pid, bool onScreen) {
        list.push_back(
            WindowInfo{.id = id, .pid = pid, .title = "w", .bounds = {0, 0, 400, 300}, .onScreen = onScreen});
        return list.back();
    }
    void set(std::uint32_t id, bool onScreen) {
        for (auto& each : list)
            if (each.id == id) each.onScreen = onScreen;
    }
    // Runs one pass and returns the pids in the order they were read. Both logs are cleared first,
    // so they cover this pass alone.
    std::vector<std::int32_t> pass() {
        reads.clear();
        deadlines.clear();
        last = reader.read(context);
        std::vector<std::int32_t> pids;
        for (const auto& each : reads) pids.push_back(each.first);
        return pids;
    }

    double clock = 100;
    bool trusted = true;
    std::vector<WindowInfo> list;
    std::map<std::int32_t, double> cost;
    std::map<std::int32_t, std::vector<WindowInfo>> answers;
    std::set<std::int32_t> failing;
    std::vector<std::pair<std::int32_t, double>> reads;
    std::vector<double> deadlines;
    WindowCatalogContext context;
    WindowCatalogSnapshot last;
    // Remembers pending owners, confirmation times and known minimized windows from pass to pass.
    NativeWindowCatalogReader reader;
};

TEST_F(CatalogReaderTest, SignsAndConfirmationReads) {
    own(1);
    own(2);
    window(10, 1, true);
    window(20, 2, true);
    EXPECT_EQ(pass(), (std::vector<std::int32_t>{1, 2})) << "the first pass reads every owner";
    EXPECT_EQ(last.nextMinimizationRead, std::nullopt);
    EXPECT_EQ(pass(), std::vector<std::int32_t>{});

    // One pass: the clock is set to `at`, `change` is applied, then the pids read and the next due
    // instant are compared. Each step builds on the state the earlier ones left.
    struct Step {
        const char* name;
        double at;
        std::function<void()> change;
        std::vector<std::int32_t> reads;
        std::optional<double> next;
    };
    // The window that leaves at 101 brings confirmations at 101.33 and 101.73. The late pass at
    // 101.4 serves the first and does not shift the second. At 107 both confirmations of process
    // 2, due at 106.33 and 106.73, have passed; one read settles them, so the next instant,
    // 107.33, belongs to process 1.
    const std::vector<Step> steps = {
        {"a new on-screen window is no sign", 100, [&] { window(11, 1, true); }, {}, std::nullopt},
        {"a window leaving the screen reads now", 101, [&] { set(20, false); }, {2}, 101 + 0.33},
        {"nothing before the first confirmation", 101.32, [] {}, {}, 101 + 0.33},
        {"the first pass at or after 0.33 s", 101.4, [] {}, {2}, 101 + 0.73},
        {"and the first at or after 0.73 s", 101 + 0.73, [] {}, {2}, std::nullopt},
        {"then nothing", 105, [] {}, {}, std::nullopt},
        {"a new off-screen window is a sign", 106, [&] { window(21, 2, false); }, {2}, 106 + 0.33},
        {"a raised revision is a sign", 106.125, [&] { context.minimizationRevisions[1] = 1; }, {1}, 106 + 0.33},
        {"a gone window is a sign; a confirmation falls due",
         107,
         [&] { std::erase_if(list, [](auto& w) { return w.id == 11; }); },
         {1, 2},
         107 + 0.33},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        // Reads cost nothing in this test, so the clock stays at `at` during the pass and the
        // expected instants are exact.
        clock = step.at;
        step.change();
        EXPECT_EQ(pass(), step.reads);
        EXPECT_EQ(last.nextMinimizationRead, step.next);
    }
}

TEST_F(CatalogReaderTest, HidingIsNoSignButRewritesTheKnownWindows) {
    own(1);
    window(10, 1, true);
    answers[1] = {WindowInfo{.id = 5, .pid = 1, .title = "m"}};
    pass();
    ASSERT_EQ(last.minimized.size(), 1u);
    EXPECT_FALSE(last.minimized[0].hidden);
    // The owner becomes hidden in the same pass in which its window leaves the screen. Without the
    // flag, that would count as a sign and cause a read.
    own(1, true);
    set(10, false);
    EXPECT_EQ(pass(), std::vector<std::int32_t>{});
    ASSERT_EQ(last.minimized.size(), 1u);
    // No read took place, so the flag on the known window was brought up to date from the context
    // alone.
    EXPECT_TRUE(last.minimized[0].hidden);
}

TEST_F(CatalogReaderTest, ARelaunchUnderTheSamePidStartsAfresh) {
    own(1);
    window(10, 1, true);
    answers[1] = {WindowInfo{.id = 5, .pid = 1}};
    pass();
    clock = 101;
    set(10, false);
    pass();
    // Makes sure there is a confirmation to forget; without one, the last check would prove
    // nothing.
    ASSERT_TRUE(reader.confirmationTimes().contains(1));
    own(1, false, 60);
    // The scripted answer still holds window 5. Letting the new run's read fail shows that an
    // empty result comes from dropping the old windows, not from a fresh answer.
    failing.insert(1);
    EXPECT_EQ(pass(), std::vector<std::int32_t>{1}) << "pending as a new owner";
    EXPECT_TRUE(last.minimized.empty()) << "the old run's windows are gone";
    EXPECT_FALSE(reader.confirmationTimes().contains(1));
}

TEST_F(CatalogReaderTest, TheBudgetOrder) {
    for (const std::int32_t pid : {1, 2, 3, 4, 5, 6}) {
        own(pid);
        window(static_cast<std::uint32_t>(pid * 10), pid, true);
    }
    window(41, 4, false);
    // Reads are still free here, so the budget plays no part and all six owners are reached.
    EXPECT_EQ(pass(), (std::vector<std::int32_t>{4, 1, 2, 3, 5, 6})) << "an off-screen window is a first sign";
    // Due: 5 and 3 (revisions). Merely pending (a new generation): the others, 4 first
    // for its off-screen window. Each read takes 3/64 s, so the budget reaches five.
    for (const std::int32_t pid : {1, 2, 3, 4, 5, 6}) cost[pid] = 3.0 / 64;
    clock = 120;
    context.observationGeneration = 1;
    context.minimizationRevisions[5] = 1;
    context.minimizationRevisions[3] = 1;
    EXPECT_EQ(pass(), (std::vector<std::int32_t>{3, 5, 4, 1, 2}));
    EXPECT_EQ(deadlines[0], 120 + 0.05) << "each read gets at most 0.05 s";
    // Its own 0.05 s would run to 0.2375 s, so the pass's budget is the nearer limit.
    EXPECT_EQ(deadlines[4], 120 + 0.2) << "and never past the pass's budget";
    EXPECT_EQ(reader.pending(), (std::set<std::int32_t>{2, 6})) << "the budget did not reach 6, and cut 2's read short";
    clock = 121;
    // Processes 3 and 5 had signs at 120 and are now due for confirmation. Then come 2 and 6, left
    // over from the last pass; four reads take 0.1875 s and fit the budget.
    EXPECT_EQ(pass(), (std::vector<std::int32_t>{3, 5, 2, 6})) << "confirmations first";
}

TEST_F(CatalogReaderTest, WithoutTrustEverythingIsForgotten) {
    own(1);
    window(10, 1, false);
    answers[1] = {WindowInfo{.id = 5, .pid = 1}};
    pass();
    ASSERT_EQ(last.minimized.size(), 1u);
    trusted = false;
    EXPECT_EQ(pass(), std::vector<std::int32_t>{});
    EXPECT_EQ(last.all.size(), 1u) << "the catalog is still read";
    EXPECT_TRUE(last.minimized.empty());
    EXPECT_EQ(last.nextMinimizationRead, std::nullopt);
    trusted = true;
    // Neither the windows nor the context changed, so the read shows that the reader no longer
    // counts this owner as done.
    EXPECT_EQ(pass(), std::vector<std::int32_t>{1}) << "from scratch";
}

TEST_F(CatalogReaderTest, ASlowApplicationIsTriedAgainWithMoreTime) {
    own(1);
    window(10, 1, true);
    // More than the 0.05 s a read first gets and the 0.1 s of the second try, so the first two
    // tries fail and the third succeeds.
    cost[1] = 0.12;
    answers[1] = {WindowInfo{.id = 5, .pid = 1}};
    EXPECT_EQ(pass(), std::vector<std::int32_t>{1});
    EXPECT_TRUE(last.minimized.empty());
    ASSERT_TRUE(last.nextMinimizationRead);
    // The back-off counts from the end of the failed read, at 100.12, not from its start at 100.
    EXPECT_DOUBLE_EQ(*last.nextMinimizationRead, 100.12 + 0.33) << "kept pending behind a back-off";
    clock = 100.2;
    EXPECT_EQ(pass(), std::vector<std::int32_t>{}) << "not before its back-off";
    clock = *last.nextMinimizationRead;
    EXPECT_EQ(pass(), std::vector<std::int32_t>{1});
    EXPECT_NEAR(deadlines[0] - reads[0].second, 0.1, 1e-9) << "twice the time";
    EXPECT_TRUE(last.minimized.empty());
    clock = *last.nextMinimizationRead;
    // From the start of the second try: 0.12 s for the read itself, then a back-off of 0.66 s.
    EXPECT_NEAR(clock - reads[0].second, 0.12 + 0.66, 1e-9) << "twice the back-off";
    EXPECT_EQ(pass(), std::vector<std::int32_t>{1});
    ASSERT_EQ(last.minimized.size(), 1u) << "the slow application gets its minimized windows";
    EXPECT_EQ(last.nextMinimizationRead, std::nullopt);
    EXPECT_TRUE(reader.pending().empty());
}

// The default minimized read against the simulated desktop's Accessibility.
TEST(NativeWindowRead, ReadsMinimizedWindowsWithinTheDeadline) {
    platform::ManualScheduler scheduler{platform::failTestOnReport()};
    platform::sim::Desktop desktop(scheduler);
    const auto mail = desktop.launch({.bundlePath = "/a.desktop", .name = "Mail"});
    const auto shown = desktop.openWindow({.pid = mail->pid(), .title = "Shown", .bounds = {0, 0, 400, 300}});
    const auto down = desktop.openWindow({.pid = mail->pid(), .title = "Down", .bounds = {50, 60, 400, 300}});
    desktop.openWindow({.pid = mail->pid(),
                        .title = "Panel",
                        .bounds = {9, 9, 400, 300},
                        .subrole = std::string(platform::ax::subrole::floatingWindow)});
    desktop.minimize(down);
    const auto now = [&] { return scheduler.uptime(); };

    // The deadline is an instant on the scheduler's clock, not a duration. The last argument
    // limits the result to minimized windows; with false, the read below returns the window on
    // screen too.
    const auto read = NativeDesktopSnapshots::readNative(desktop.accessibility(), now, mail->pid(), 1.0, true);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->size(), 1u);
    EXPECT_EQ((*read)[0],
              (NativeWindow{.frame = {50, 60, 400, 300}, .title = "Down", .minimized = true, .number = down}));
    const auto all = NativeDesktopSnapshots::readNative(desktop.accessibility(), now, mail->pid(), 2.0, false);
    ASSERT_TRUE(all);
    ASSERT_EQ(all->size(), 2u) << "the floating panel is no standard window";
    // Shown comes second, behind Down, which was opened later.
    EXPECT_EQ((*all)[1].number, shown);

    // An answer after 0.03 s would still meet the overall deadline of 0.05 s, so it is the shorter
    // limit on this one attribute that fails the read.
    desktop.setResponseTime(mail->pid(), std::string(platform::ax::attribute::minimized), 0.03);
    const double start = scheduler.uptime();
    EXPECT_EQ(NativeDesktopSnapshots::readNative(desktop.accessibility(), now, mail->pid(), start + 0.05, true),
              std::nullopt)
        << "a minimized state that does not come within its 0.02 s fails the read";
    // The wait was given up at 0.02 s, before the answer would have come.
    EXPECT_DOUBLE_EQ(scheduler.uptime() - start, 0.02);
    // With no deadline at all, missing trust alone gives `nullopt`, which keeps a failed read
    // apart from one that found no windows.
    desktop.setTrusted(false);
    EXPECT_EQ(NativeDesktopSnapshots::readNative(desktop.accessibility(), now, mail->pid(), std::nullopt, true),
              std::nullopt);
}

}  // namespace
}  // namespace veskadock
