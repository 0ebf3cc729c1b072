/*
 * Exercises a simulated set of displays: the screens it presents, the reconfiguration callbacks
 * and screen-parameter notices it sends, its mirror sets and its call log. The fixture builds
 * displays 1 and 2 over a manual scheduler, which supplies virtual time and holds posted work
 * until a test runs it. Reconfiguration callbacks arrive during the change itself, a begin
 * callback per affected display and then an end callback with the flags, whereas screen-parameter
 * notices wait in the scheduler. A test therefore registers first, makes its change, and calls
 * runPending before it counts notices or forwarded work.
 */
#include "Platform/sim/SimDisplays.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Platform/ReportedFailures.h"

namespace platform::sim {
namespace {

using zavorovu::Rect;
using zavorovu::Uuid;
using enum DisplayChange;

using Callback = std::pair<DisplayNumber, DisplayChanges>;

// Joins the callbacks into one line, so that a failed comparison shows flag names: {3, added |
// desktopShapeChanged} becomes "3:added|desktopShapeChanged ". The inner call takes the flags, not
// a vector, and is found through the namespace of its argument, as this overload hides the other
// name.
std::string describe(const std::vector<Callback>& callbacks) {
    std::string text;
    for (const auto& [display, changes] : callbacks) text += std::to_string(display) + ":" + describe(changes) + " ";
    return text;
}

// Fifteen zero bytes and the given last one, so equal arguments give equal UUIDs and tests can
// build twins on purpose.
Uuid uuid(std::uint8_t last) {
    Uuid::Bytes bytes{};
    bytes[15] = last;
    return Uuid(bytes);
}

// A 1440 × 900 primary display (1) with a 1920 × 1080 display (2) on its right.
class SimDisplaysTest : public ::testing::Test {
protected:
    SimDisplaysTest() {
        displays.addDisplay({.uuid = uuid(1),
                             .unit = 1,
                             .name = "Built-in",
                             .frame = {0, 0, 1440, 900},
                             .visibleFrame = {0, 0, 1440, 875},
                             .backingScale = 2,
                             .maximumFramesPerSecond = 120,
                             .topSafeAreaInset = 32});
        displays.addDisplay({.uuid = uuid(2), .unit = 2, .name = "Studio", .frame = {1440, 0, 1920, 1080}});
        // Empties the queue of whatever adding the two displays posted, so that a test counts the
        // work of its own changes.
        scheduler.runPending();
    }

    // The callbacks delivered from now on.
    void listen() {
        registration = displays.addReconfigurationCallback([this](DisplayNumber display, DisplayChanges changes) {
            std::lock_guard lock(mutex);
            heard.emplace_back(display, changes);
            threads.push_back(std::this_thread::get_id());
        });
    }

    std::vector<Rect> frames() {
        std::vector<Rect> found;
        for (const auto& screen : displays.screens()) found.push_back(screen.frame);
        return found;
    }

    ManualScheduler scheduler{failTestOnReport()};
    CallLog log{scheduler};
    SimDisplays displays{scheduler, log};
    ScopedCancellable registration;
    std::mutex mutex;
    std::vector<Callback> heard;
    std::vector<std::thread::id> threads;
};

TEST_F(SimDisplaysTest, PresentsItsScreensPrimaryFirst) {
    const auto screens = displays.screens();
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_EQ(screens[0], (Screen{.number = 1,
                                  .uuid = uuid(1),
                                  .unit = 1,
                                  .name = "Built-in",
                                  .frame = {0, 0, 1440, 900},
                                  .visibleFrame = {0, 0, 1440, 875},
                                  .backingScale = 2,
                                  .maximumFramesPerSecond = 120,
                                  .topSafeAreaInset = 32}));
    EXPECT_EQ(screens[1].number, 2u);
    EXPECT_EQ(screens[1].visibleFrame, (Rect{1440, 0, 1920, 1080})) << "no visible frame given: the whole frame";
    EXPECT_EQ(displays.primaryScreen()->number, 1u);
    EXPECT_EQ(displays.coordinateFlip(), CoordinateFlip(900));
    EXPECT_EQ(displays.onlineDisplays(), (std::vector<DisplayNumber>{1, 2}));

    displays.setVisibleInsets(2, {.left = 0, .bottom = 70, .right = 0, .top = 25});
    // The insets survive the move: the bottom edge is -200 + 70 = -130 and the height 1080 - 70 -
    // 25 = 985.
    displays.moveDisplay(2, {1440, -200});
    EXPECT_EQ(displays.screens()[1].visibleFrame, (Rect{1440, -130, 1920, 985}))
        << "the visible frame follows the frame";
}

TEST_F(SimDisplaysTest, EachChangeIsOneReconfigurationWithItsFlags) {
    // One row of the table: change is run on a fresh simulation, callbacks lists what must arrive
    // in order of delivery, and frames the screens afterwards, primary first.
    struct Case {
        std::string what;
        std::function<void(SimDisplays&)> change;
        std::vector<Callback> callbacks;
        std::vector<Rect> frames;
    };
    const Rect first{0, 0, 1440, 900};
    const Rect second{1440, 0, 1920, 1080};
    // Within one reconfiguration the begin callbacks come before the first end callback. A new
    // primary display leads both the callbacks and the screens, and the frames shift by its old
    // origin: with display 2 at x 1440, it goes to 0 and display 1 to 0 - 1440 = -1440. The
    // display that loses the role, or is removed, comes after it.
    const std::vector<Case> table{
        {"a display is added",
         [](SimDisplays& d) {
             d.addDisplay({.frame = {-1280, 0, 1280, 1024}});
         },
         {{3, beginConfiguration}, {3, added | desktopShapeChanged}},
         {first, second, {-1280, 0, 1280, 1024}}},
        {"a display is removed",
         [](SimDisplays& d) { d.removeDisplay(2); },
         {{2, beginConfiguration}, {2, removed | desktopShapeChanged}},
         {first}},
        {"a display is moved",
         [](SimDisplays& d) {
             d.moveDisplay(2, {1440, 100});
         },
         {{2, beginConfiguration}, {2, moved | desktopShapeChanged}},
         {first, {1440, 100, 1920, 1080}}},
        {"a display gets a larger mode",
         [](SimDisplays& d) { d.setMode(2, 2560, 1440, 2, 60); },
         {{2, beginConfiguration}, {2, setMode | desktopShapeChanged}},
         {first, {1440, 0, 2560, 1440}}},
        {"only the backing scale changes: the desktop keeps its shape",
         [](SimDisplays& d) { d.setMode(2, 1920, 1080, 2); },
         {{2, beginConfiguration}, {2, setMode}},
         {first, second}},
        {"another display becomes primary: the origin moves to it",
         [](SimDisplays& d) { d.setPrimary(2); },
         {{2, beginConfiguration},
          {1, beginConfiguration},
          {2, moved | setMain | desktopShapeChanged},
          {1, moved | setMain | desktopShapeChanged}},
         {{0, 0, 1920, 1080}, {-1440, 0, 1440, 900}}},
        {"the primary display is removed: the next one becomes primary at the origin",
         [](SimDisplays& d) { d.removeDisplay(1); },
         {{2, beginConfiguration},
          {1, beginConfiguration},
          {2, moved | setMain | desktopShapeChanged},
          {1, removed | setMain | desktopShapeChanged}},
         {{0, 0, 1920, 1080}}},
        {"a display starts mirroring the primary one and takes its frame",
         [](SimDisplays& d) { d.mirror(2, 1); },
         {{2, beginConfiguration}, {2, mirror | desktopShapeChanged}},
         {first, first}},
        {"a mirror set is taken apart: the display returns to its own frame",
         [](SimDisplays& d) {
             // Two separate reconfigurations, hence two pairs of callbacks. Display 2 must keep
             // its own frame while it mirrors, or unmirror could not bring back {1440, 0, 1920,
             // 1080}.
             d.mirror(2, 1);
             d.unmirror(2);
         },
         {{2, beginConfiguration},
          {2, mirror | desktopShapeChanged},
          {2, beginConfiguration},
          {2, unmirror | desktopShapeChanged}},
         {first, second}},
        {"several changes as one reconfiguration",
         [](SimDisplays& d) {
             // Both begin callbacks precede both end callbacks here; two separate calls would each
             // send their own pair. Display 2 ends up at y 900, directly above the primary display
             // of that height.
             d.reconfigure([&] {
                 d.moveDisplay(2, {0, 900});
                 d.addDisplay({.frame = {1440, 0, 800, 600}});
             });
         },
         {{2, beginConfiguration},
          {3, beginConfiguration},
          {2, moved | desktopShapeChanged},
          {3, added | desktopShapeChanged}},
         {first, {0, 900, 1920, 1080}, {1440, 0, 800, 600}}},
        {"a new name, inset, UUID or unit is no reconfiguration",
         [](SimDisplays& d) {
             d.setName(2, "Left");
             d.setTopSafeAreaInset(1, 0);
             d.setUuid(2, uuid(1));
             d.setUnit(2, 7);
             d.setVisibleInsets(1, {});
             d.setOnline(2, false);
         },
         {},
         {first, second}},
        {"a change that changes nothing calls nothing",
         [](SimDisplays& d) {
             d.moveDisplay(2, {1440, 0});
         },
         {},
         {first, second}},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.what);
        CallLog caseLog{scheduler};
        SimDisplays sim{scheduler, caseLog};
        sim.addDisplay({.frame = first});
        sim.addDisplay({.frame = second});
        std::vector<Callback> callbacks;
        ScopedCancellable listening = sim.addReconfigurationCallback(
            [&](DisplayNumber display, DisplayChanges changes) { callbacks.emplace_back(display, changes); });
        c.change(sim);
        EXPECT_EQ(describe(callbacks), describe(c.callbacks));
        std::vector<Rect> found;
        for (const auto& screen : sim.screens()) found.push_back(screen.frame);
        EXPECT_EQ(found, c.frames);
    }
}

TEST_F(SimDisplaysTest, TheBeginCallbackSeesTheDisplaysBeforeTheChangeAndTheOthersAfterIt) {
    std::vector<std::size_t> counts;
    // The callback queries the displays while they are changing, so screens() has to be callable
    // from inside a callback. Begin counts the old 2 screens, end the new 3.
    registration = displays.addReconfigurationCallback(
        [&](DisplayNumber, DisplayChanges) { counts.push_back(displays.screens().size()); });
    displays.addDisplay({.frame = {0, 900, 800, 600}});
    EXPECT_EQ(counts, (std::vector<std::size_t>{2, 3}));
}

TEST_F(SimDisplaysTest, AnswersMirrorQueries) {
    const auto three = displays.addDisplay({.frame = {3360, 0, 800, 600}});
    displays.mirror(2, 1);
    // A mirror of a mirror: display three follows 2, which follows 1. Queries about the set go to
    // the end of that chain, so the primary display of three is 1 and all three screens show 1440
    // × 900.
    displays.mirror(three, 2);

    EXPECT_TRUE(displays.isInMirrorSet(1)) << "the source is in the set as well";
    EXPECT_TRUE(displays.isInMirrorSet(2));
    EXPECT_EQ(displays.mirrorsDisplay(1), std::nullopt);
    EXPECT_EQ(displays.mirrorsDisplay(2), 1u);
    EXPECT_EQ(displays.primaryDisplayInMirrorSet(three), 1u);
    EXPECT_EQ(displays.primaryDisplayInMirrorSet(1), 1u);
    EXPECT_EQ(frames(), (std::vector<Rect>{{0, 0, 1440, 900}, {0, 0, 1440, 900}, {0, 0, 1440, 900}}));
    EXPECT_EQ(displays.onlineDisplays(), (std::vector<DisplayNumber>{1, 2, three})) << "mirrors are online";
    // Would close the loop 1, three, 2, 1, which a search for the source could not leave.
    EXPECT_THROW(displays.mirror(1, three), std::invalid_argument) << "mirror sets have no cycles";
    EXPECT_THROW(displays.mirror(1, 1), std::invalid_argument);

    listen();
    // Removing the source shortens the chain by one: 2 becomes the source and the primary display
    // with its own 1920 × 1080 at the origin, and three still follows it. The end callback of the
    // removed display comes last.
    displays.removeDisplay(1);
    EXPECT_EQ(displays.mirrorsDisplay(2), std::nullopt) << "without its source a mirror shows its own picture";
    EXPECT_TRUE(displays.isInMirrorSet(2)) << "and is still the source of another";
    EXPECT_TRUE(displays.isInMirrorSet(three));
    EXPECT_EQ(displays.primaryDisplayInMirrorSet(three), 2u);
    EXPECT_EQ(frames(), (std::vector<Rect>{{0, 0, 1920, 1080}, {0, 0, 1920, 1080}}));
    EXPECT_EQ(heard.back(), Callback(1, removed | setMain | desktopShapeChanged));

    // An unknown number is answered, not refused: no set, no source, and itself as the primary
    // display of its set. Moving an unknown display, by contrast, throws, as the next test shows.
    EXPECT_FALSE(displays.isInMirrorSet(99));
    EXPECT_EQ(displays.mirrorsDisplay(99), std::nullopt);
    EXPECT_EQ(displays.primaryDisplayInMirrorSet(99), 99u);
}

TEST_F(SimDisplaysTest, IdenticalMonitorsShareAUuidAndKeepTheirUnits) {
    // Same UUID and size as display 2 but another unit and position. Whoever tells displays apart
    // by UUID alone would take these two for one; the number and the unit differ.
    const auto twin = displays.addDisplay({.uuid = uuid(2), .unit = 3, .frame = {3360, 0, 1920, 1080}});
    displays.setUuid(1, std::nullopt);
    const auto screens = displays.screens();
    EXPECT_EQ(screens[1].uuid, screens[2].uuid);
    EXPECT_EQ(screens[1].unit, 2u);
    EXPECT_EQ(screens[2].unit, 3u);
    EXPECT_NE(screens[1].number, screens[2].number);
    EXPECT_EQ(screens[2].number, twin);
    EXPECT_EQ(screens[0].uuid, std::nullopt) << "a display may report no UUID";
    EXPECT_THROW(displays.addDisplay({.number = twin}), std::invalid_argument);
    EXPECT_THROW(displays.moveDisplay(42, {}), std::invalid_argument);
}

TEST_F(SimDisplaysTest, AnOfflineDisplayLingersAmongTheScreens) {
    // Offline and removed are different states: an offline display keeps its place in screens()
    // and is missing from onlineDisplays(), so a consumer that cares has to ask for both.
    displays.setOnline(2, false);
    EXPECT_EQ(displays.screens().size(), 2u);
    EXPECT_FALSE(displays.isOnline(2));
    EXPECT_TRUE(displays.isOnline(1));
    EXPECT_FALSE(displays.isOnline(99));
    EXPECT_EQ(displays.onlineDisplays(), std::vector<DisplayNumber>{1});
}

TEST_F(SimDisplaysTest, ABurstFromAForeignThreadReachesTheMainThreadOnlyThroughTheScheduler) {
    // What a consumer does: note nothing there, forward everything to the main thread.
    std::vector<Callback> forwarded;
    std::vector<std::thread::id> callbackThreads;
    std::mutex threadsMutex;
    const auto earlier = displays.deliveries().size();
    registration = displays.addReconfigurationCallback([&](DisplayNumber display, DisplayChanges changes) {
        {
            std::lock_guard lock(threadsMutex);
            callbackThreads.push_back(std::this_thread::get_id());
        }
        // display and changes are copied, because the parameters are gone by the time the posted
        // work runs; forwarded is taken by reference and is touched on the main thread alone.
        scheduler.post([&, display, changes] { forwarded.emplace_back(display, changes); });
    });
    displays.setCallbackThread(SimDisplays::CallbackThread::foreign);
    scheduler.advance(1.5);
    // Sends the pairs just as listed, without removing anything, so display 2 is still there for
    // the next call. That makes 5 callbacks here and 2 for the removal, 7 in all. They must have
    // finished when each call returns, as the vector is read below without the lock.
    displays.sendCallbacks({{2, beginConfiguration}, {2, moved}, {1, moved}, {2, setMode}, {1, desktopShapeChanged}});
    displays.removeDisplay(2);

    EXPECT_TRUE(forwarded.empty()) << "nothing ran on the main thread yet";
    ASSERT_EQ(callbackThreads.size(), 7u);
    for (const auto& thread : callbackThreads) EXPECT_NE(thread, std::this_thread::get_id());

    scheduler.runPending();
    EXPECT_EQ(describe(forwarded), describe({{2, beginConfiguration},
                                             {2, moved},
                                             {1, moved},
                                             {2, setMode},
                                             {1, desktopShapeChanged},
                                             {2, beginConfiguration},
                                             {2, removed | desktopShapeChanged}}));
    const auto deliveries = displays.deliveries();
    ASSERT_EQ(deliveries.size(), earlier + 7);
    EXPECT_EQ(deliveries[earlier].thread, callbackThreads[0]);
    EXPECT_EQ(deliveries[earlier].time, 1.5);
}

TEST_F(SimDisplaysTest, ACancelledCallbackIsNotCalledAgainAndARefusedRegistrationSaysSo) {
    listen();
    EXPECT_TRUE(registration.isPending());
    EXPECT_EQ(displays.registeredCallbacks(), 1u);
    displays.moveDisplay(2, {1440, 10});
    registration.cancel();
    displays.moveDisplay(2, {1440, 20});
    EXPECT_EQ(heard.size(), 2u);
    EXPECT_EQ(displays.registeredCallbacks(), 0u);

    displays.failRegistrations(true);
    // A refused registration returns a handle that is not pending. The attempt is logged like a
    // successful one, but no removal follows it, hence three names and not four.
    auto refused = displays.addReconfigurationCallback([](DisplayNumber, DisplayChanges) {});
    EXPECT_FALSE(refused.isPending());

    std::vector<std::string> names;
    for (const auto& call : log.callsTo("Displays"))
        if (call.name.find("Callback") != std::string::npos) names.push_back(call.name);
    EXPECT_EQ(names, (std::vector<std::string>{"addReconfigurationCallback", "removeReconfigurationCallback",
                                               "addReconfigurationCallback"}));
}

TEST_F(SimDisplaysTest, ACallbackMayCancelItselfWhileItRuns) {
    int calls = 0;
    registration = displays.addReconfigurationCallback([&](DisplayNumber, DisplayChanges) {
        ++calls;
        // The move would send two callbacks. The first one cancels the registration in
        // mid-delivery, so the set of callbacks changes while it is being served.
        registration.cancel();
    });
    displays.moveDisplay(2, {1440, 10});
    EXPECT_EQ(calls, 1) << "the end callback of the same reconfiguration is not delivered";
}

TEST_F(SimDisplaysTest, ScreenParameterObserversHearOfVisibleChangesOnTheMainThreadLater) {
    int notices = 0;
    ScopedCancellable observing = displays.addScreenParametersObserver([&] { ++notices; });
    displays.setName(2, "Left");
    EXPECT_EQ(notices, 0) << "the notice is posted, not called inside the change";
    scheduler.runPending();
    EXPECT_EQ(notices, 1);

    // The fixture leaves 900 - 875 = 25 points at the top of display 1, so 24 is a real change.
    // The two changes are posted as two notices and not merged: 1 + 2 = 3.
    displays.setVisibleInsets(1, {.top = 24});
    displays.moveDisplay(2, {1440, 50});
    scheduler.runPending();
    EXPECT_EQ(notices, 3);

    displays.setUuid(2, uuid(9));
    displays.setOnline(2, false);
    // Same origin as before, so this is no change; UUID and online state do not count as visible.
    displays.moveDisplay(2, {1440, 50});
    scheduler.runPending();
    EXPECT_EQ(notices, 3) << "nothing visible changed";
}

TEST_F(SimDisplaysTest, RecordsEveryCallWithItsVirtualTime) {
    log.clear();
    scheduler.advance(2.5);
    displays.isOnline(2);
    displays.mirrorsDisplay(1);
    scheduler.advance(1);
    // Logged as screens, since the flip is worked out from the screens. The last two fields of a
    // call are the times at which it began and ended.
    displays.coordinateFlip();
    EXPECT_EQ(log.calls(), (std::vector<CallLog::Call>{{"Displays", "isOnline", "2", 2.5, 2.5},
                                                       {"Displays", "mirrorsDisplay", "1", 2.5, 2.5},
                                                       {"Displays", "screens", "", 3.5, 3.5}}));
}

TEST(DisplayChanges, AreDescribedFlagByFlag) {
    EXPECT_EQ(describe(DisplayChanges()), "none");
    EXPECT_EQ(describe(added | desktopShapeChanged), "added|desktopShapeChanged");
    EXPECT_EQ(describe(beginConfiguration), "beginConfiguration");
}

}  // namespace
}  // namespace platform::sim
