/*
 * Checks how a display service turns platform callbacks, screen notices and wake events into
 * published lists of displays and spaces. The fixture builds a simulated desktop, and start()
 * creates the service and attaches listeners that write each hook call and signal as a line of
 * text into one list, so tests can compare both content and order. Callbacks are gathered into one
 * delayed refresh, while screen notices refresh without delay. Tests usually call take() after
 * start() to begin with an empty record, then advance virtual time and count the screen reads in
 * the desktop's call log.
 */
#include "VeskaDock/docks/DisplayService.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <QTemporaryDir>

#include "Platform/ReportedFailures.h"
#include "Platform/sim/Desktop.h"
#include "VeskaDock/docks/NativeWindowScreens.h"
#include "VeskaDock/docks/SpaceBridge.h"
#include "ZavoRovu/localization/Localization.h"

namespace veskadock {
namespace {

using platform::DisplayChange;
using platform::DisplayChanges;
using platform::Screen;
using platform::SleepWakeEvent;
using zavorovu::Rect;

// Sets the last byte alone, so different arguments give different UUIDs and the same argument
// gives the same one again.
zavorovu::Uuid uuid(std::uint8_t last) {
    zavorovu::Uuid::Bytes bytes{};
    bytes[15] = last;
    return zavorovu::Uuid(bytes);
}

// Joins the identities in list order, as in \"A,B\", so one string comparison checks both
// membership and order. An empty list gives \"none\", which stays visible in a failure message.
std::string ids(const std::vector<DisplayInfo>& displays) {
    std::string text;
    for (const DisplayInfo& display : displays) text += (text.empty() ? "" : ",") + display.id;
    return text.empty() ? "none" : text;
}

// The id doubles as the name and the frame as the visible frame, so cases differ just in what the
// folding looks at: identity, frame and primary.
DisplayInfo info(const std::string& id, Rect frame, bool primary = false, std::uint32_t number = 0) {
    return DisplayInfo{id, id, frame, frame, 1, number, primary};
}

// A simulated desktop with a 1440 × 900 primary display (1) and a 1920 × 1080 display
// (2) on its right, in virtual time; the service starts when the test says, and every
// hook call and assignment it makes is heard in order.
class DisplayServiceTest : public ::testing::Test {
protected:
    DisplayServiceTest() {
        // Added first, which makes it the primary display.
        builtIn = displays().addDisplay({.uuid = uuid(1),
                                         .unit = 1,
                                         .name = "Built-in",
                                         .frame = {0, 0, 1440, 900},
                                         .visibleFrame = {0, 40, 1440, 835},
                                         .backingScale = 2});
        studio = displays().addDisplay({.uuid = uuid(2), .unit = 2, .name = "Studio", .frame = {1440, 0, 1920, 1080}});
        // Delivers the notices of the two additions before a service exists, so no test hears its
        // own setup.
        scheduler.runPending();
    }

    platform::sim::SimDisplays& displays() { return desktop.displays(); }

    DisplayServiceEnvironment environment(bool backgroundTest = false) {
        return DisplayServiceEnvironment{scheduler,
                                         displays(),
                                         desktop.workspace(),
                                         desktop.sleepWake(),
                                         bridge,
                                         identities,
                                         [this] { return dockState; },
                                         [this] {
                                             // The stamp counts the times it was asked for:
                                             // \"12:00:01\" belongs to the reading at start and
                                             // \"12:00:02\" to the next refresh. An expected stamp
                                             // therefore also proves that no extra refresh came
                                             // between.
                                             ++stamps;
                                             return "12:00:0" + std::to_string(stamps);
                                         },
                                         backgroundTest};
    }

    void start(bool backgroundTest = false) { listen(std::make_unique<DisplayService>(environment(backgroundTest))); }

    // The constructor has already made the first reading when the listeners are attached, so what
    // it reports is not in the record. The raw pointer captured below is held by the service's own
    // hooks, so it is not used after the service is gone.
    void listen(std::unique_ptr<DisplayService> made) {
        service = std::move(made);
        DisplayService* s = service.get();
        s->setOnDisplaysChanging([this, s](const std::vector<DisplayInfo>& next) {
            // Asks the service for its list during the hook, which shows that the old displays are
            // still in place while the new ones are announced.
            heard.push_back("changing to " + ids(next) + " from " + ids(s->displays()) +
                            (s->isReconfiguring() ? " reconfiguring" : ""));
        });
        s->setOnDisplayConfigurationEvent([this, s](platform::DisplayNumber display) {
            // The thread is compared inside the hook itself; a callback run on the platform's
            // thread would add words to the line and fail the comparison.
            heard.push_back("event " + std::to_string(display) + (s->isReconfiguring() ? " reconfiguring" : "") +
                            (std::this_thread::get_id() == mainThread ? "" : " off the main thread"));
        });
        QObject::connect(s, &DisplayService::displaysChanged,
                         [this](const std::vector<DisplayInfo>& value) { heard.push_back("displays " + ids(value)); });
        QObject::connect(s, &DisplayService::spacesChanged,
                         [this](const auto& value) { heard.push_back("spaces " + std::to_string(value.size())); });
        QObject::connect(s, &DisplayService::lastEventChanged,
                         [this](const std::string& value) { heard.push_back("stamp " + value); });
    }

    // Returns the record and leaves it empty, so the next check sees just what happened since.
    std::vector<std::string> take() { return std::exchange(heard, {}); }
    // Counts in the desktop's log rather than in the service, so a read that publishes nothing is
    // noticed too. Clearing the log sets this back to zero.
    std::size_t screenReads() { return desktop.calls().callsTo("Displays", "screens").size(); }

    platform::ManualScheduler scheduler{platform::failTestOnReport()};
    // The order of these members matters: the desktop needs the scheduler, the bridge needs the
    // desktop's spaces, and the identities need the UUID generator and the log lines declared
    // above them.
    platform::sim::Desktop desktop{scheduler};
    SpaceBridge bridge{desktop.spaces(), false};
    QTemporaryDir temporary;
    zavorovu::SequentialUuidGenerator uuids;
    std::vector<std::string> logged;
    // Nothing is loaded from disk unless a test calls load() with the temporary folder.
    NativeWindowScreens identities{zavorovu::StorageFiles(zavorovu::FileSystem::system(), uuids),
                                   [this](const std::string& line) { logged.push_back(line); }};
    SystemDockReservation::State dockState = SystemDockReservation::State::unknown;
    int stamps = 0;
    std::thread::id mainThread = std::this_thread::get_id();
    platform::DisplayNumber builtIn = 0;
    platform::DisplayNumber studio = 0;
    // Declared after the desktop, the bridge and the identities, so it is destroyed before them
    // and can still unregister its callbacks.
    std::unique_ptr<DisplayService> service;
    std::vector<std::string> heard;
};

TEST_F(DisplayServiceTest, ListsTheScreensOnceAtStart) {
    dockState = SystemDockReservation::State::bottom;
    desktop.addSpace(uuid(1).text());
    desktop.addSpace(uuid(1).text(), platform::Space::fullscreenType);
    const std::uint64_t second = desktop.addSpace(uuid(2).text());
    start();

    EXPECT_EQ(service->displays(),
              (std::vector<DisplayInfo>{
                  {uuid(1).text(), "Built-in", {0, 0, 1440, 900}, {0, 40, 1440, 835}, 2, builtIn, true},
                  {uuid(2).text(), "Studio", {1440, 0, 1920, 1080}, {1440, 0, 1920, 1080}, 1, studio, false},
              }));
    // The first stamp, available without running the scheduler: the constructor reads once and
    // does so directly.
    EXPECT_EQ(service->lastEvent(), "12:00:01");
    ASSERT_EQ(service->spaces().size(), 2u);
    // The full-screen space is neither listed nor counted. The desktop on the second display is
    // therefore number 2, not 3, and the numbering runs on across displays.
    EXPECT_EQ(service->spaces()[1],
              (DisplayService::SpaceName{second, zavorovu::LF("桌面 %@ · %@", "2", std::to_string(second))}));
    EXPECT_TRUE(service->reconfigurationCallbackRegistered());
    EXPECT_EQ(displays().registeredCallbacks(), 1u);
}

TEST_F(DisplayServiceTest, MirroredDisplaysFoldIntoOne) {
    const Rect shared{0, 0, 1440, 900};
    const Rect beside{1440, 0, 800, 600};
    struct Case {
        const char* name;
        std::vector<DisplayInfo> displays;
        std::vector<DisplayInfo> expected;
    };
    // In the first case A, X and B come in, and A and B share a frame. B is primary and wins, but
    // it moves to A's place, so the result is B, X and not X, B.
    const std::vector<Case> cases{
        {"the primary one wins, in the place of the first",
         {info("A", shared), info("X", beside), info("B", shared, true)},
         {info("B", shared, true), info("X", beside)}},
        {"a primary one stays", {info("B", shared, true), info("A", shared)}, {info("B", shared, true)}},
        {"else the smallest identity", {info("C", shared), info("A", shared), info("B", shared)}, {info("A", shared)}},
        {"frames that differ stay apart",
         {info("A", shared), info("B", beside)},
         {info("A", shared), info("B", beside)}},
        {"nothing", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The folding is a plain function of the list, so it can be checked before any service is
        // started.
        EXPECT_EQ(presentationDisplays(c.displays), c.expected);
    }

    start();
    displays().mirror(studio, builtIn);
    // A second is longer than the delay after a callback, so the refresh has run by now.
    scheduler.advance(1);
    EXPECT_EQ(ids(service->displays()), uuid(1).text());
}

TEST_F(DisplayServiceTest, ABurstOfCallbacksGivesOneRefreshAfterTheLast) {
    start();
    take();
    const std::size_t reads = screenReads();
    // The callbacks come at 0, 0.1, 0.2, 0.3 and 0.4 s, and the loop ends at 0.5 s. Each one
    // restarts the quarter second, so the refresh is due at 0.4 + 0.25 = 0.65 s, which the two
    // small steps below bracket.
    for (int index = 0; index < 5; ++index) {
        displays().sendCallbacks({{studio, DisplayChange::moved}});
        scheduler.advance(0.1);
    }
    EXPECT_EQ(screenReads(), reads);

    scheduler.advance(0.149);
    EXPECT_EQ(screenReads(), reads);
    scheduler.advance(0.001);
    EXPECT_EQ(screenReads(), reads + 1);
    scheduler.advance(10);
    EXPECT_EQ(screenReads(), reads + 1);
    // The events arrive one by one although the refresh is shared. No \"displays\" line follows,
    // because the list came out the same.
    EXPECT_EQ(take(), (std::vector<std::string>{"event 2", "event 2", "event 2", "event 2", "event 2", "stamp 12:00:02",
                                                "spaces 0"}));
}

TEST_F(DisplayServiceTest, ABeginningCancelsThePendingRefresh) {
    start();
    const std::size_t reads = screenReads();
    displays().sendCallbacks({{studio, DisplayChange::moved}});
    // The refresh was due at 0.25 s. The beginning at 0.2 s takes it away, so even 1.2 s after the
    // first callback nothing has been read.
    scheduler.advance(0.2);
    displays().sendCallbacks({{studio, DisplayChange::beginConfiguration}});
    scheduler.advance(1);
    EXPECT_EQ(screenReads(), reads);
    EXPECT_TRUE(service->isReconfiguring());
    EXPECT_TRUE(service->hasPendingRefresh()) << "the fallback";

    // A callback without the beginning flag ends the reconfiguration and starts the usual quarter
    // second, which replaces the long fallback.
    displays().sendCallbacks({{studio, DisplayChange::setMode}});
    scheduler.advance(0.25);
    EXPECT_EQ(screenReads(), reads + 1);
    EXPECT_FALSE(service->isReconfiguring());
}

TEST_F(DisplayServiceTest, AnUnchangedRefreshAssignsOnlyTheStampAndTheSpaces) {
    start();
    take();
    QObject::connect(service.get(), &DisplayService::objectWillChange, [this] { heard.push_back("will change"); });
    service->refresh();
    // The general signal comes before each assignment. Stamp and spaces are assigned even when
    // equal, whereas an equal list of displays is not assigned at all.
    EXPECT_EQ(take(), (std::vector<std::string>{"will change", "stamp 12:00:02", "will change", "spaces 0"}));
}

TEST_F(DisplayServiceTest, AReconfigurationIsPublishedOnceEvenWithTheSameDisplays) {
    start();
    take();
    displays().sendCallbacks({{studio, DisplayChange::beginConfiguration}});
    displays().sendCallbacks({{studio, DisplayChange::moved}});
    scheduler.advance(0.25);

    const std::string both = uuid(1).text() + "," + uuid(2).text();
    // The flag stays up through the closing callback and the hook, and falls after the list is
    // published. Without a beginning, the same equal list would have stayed silent, as in the
    // burst test.
    EXPECT_EQ(take(), (std::vector<std::string>{"event 2 reconfiguring", "event 2 reconfiguring",
                                                "changing to " + both + " from " + both + " reconfiguring",
                                                "displays " + both, "stamp 12:00:02", "spaces 0"}));
    EXPECT_FALSE(service->isReconfiguring());
}

TEST_F(DisplayServiceTest, ABeginningThatIsNeverEndedEndsAfterAWhile) {
    start();
    take();
    displays().sendCallbacks({{studio, DisplayChange::beginConfiguration}});
    // Taken from the service's constant, so the test holds for another delay too. The two steps
    // stop just short of it and then reach it.
    scheduler.advance(DisplayService::reconfigurationFallbackDelay - 0.01);
    EXPECT_TRUE(service->isReconfiguring());

    scheduler.advance(0.01);

    EXPECT_FALSE(service->isReconfiguring());
    const std::string both = uuid(1).text() + "," + uuid(2).text();
    EXPECT_EQ(take(), (std::vector<std::string>{"event 2 reconfiguring",
                                                "changing to " + both + " from " + both + " reconfiguring",
                                                "displays " + both, "stamp 12:00:02", "spaces 0"}));
    // The fallback fires once and does not arm itself again.
    scheduler.advance(10);
    EXPECT_TRUE(take().empty());
}

TEST_F(DisplayServiceTest, APluggedDisplayIsPublishedOnceAtTheScreenNotice) {
    start();
    take();
    const auto added = displays().addDisplay({.uuid = uuid(3), .frame = {-800, 0, 800, 600}});
    // No virtual time passes here, so the refresh can come from the screen notice but not from the
    // quarter second that follows a callback.
    scheduler.runPending();

    const std::string all = uuid(1).text() + "," + uuid(2).text() + "," + uuid(3).text();
    const std::vector<std::string> expected{
        "event " + std::to_string(added) + " reconfiguring",
        "event " + std::to_string(added) + " reconfiguring",
        "changing to " + all + " from " + uuid(1).text() + "," + uuid(2).text() + " reconfiguring",
        "displays " + all,
        "stamp 12:00:02",
        "spaces 0"};
    std::vector<std::string> events = take();
    // Only the displays whose frames moved are named besides the new one.
    std::erase_if(events, [&](const std::string& line) {
        // Keeps the lines that are not events and the events of the added display. Which other
        // displays get callbacks depends on how the simulation moves frames, and is not the point
        // here.
        return line.starts_with("event ") && !line.starts_with("event " + std::to_string(added));
    });
    EXPECT_EQ(events, expected);
    scheduler.advance(10);
    EXPECT_TRUE(take().empty()) << "the notice's refresh took the place of the end callbacks' one";
    EXPECT_FALSE(service->isReconfiguring());
}

TEST_F(DisplayServiceTest, TheScreenNoticeRefreshesAtOnceAndTheWakeAQuarterSecondLater) {
    start();
    take();
    displays().setName(studio, "Renamed");
    // The new name is published without advancing time, while the wake below has to wait: no read
    // at 0.249 s, one at 0.25 s.
    scheduler.runPending();
    ASSERT_EQ(service->displays().size(), 2u);
    EXPECT_EQ(service->displays()[1].name, "Renamed");

    desktop.sleepWake().send(SleepWakeEvent::screensDidWake);
    const std::size_t reads = screenReads();
    scheduler.advance(0.249);
    EXPECT_EQ(screenReads(), reads);
    scheduler.advance(0.001);
    EXPECT_EQ(screenReads(), reads + 1);
}

TEST_F(DisplayServiceTest, TheActiveSpaceChangeReadsTheSpacesAlone) {
    const std::uint64_t first = desktop.addSpace(uuid(1).text());
    start();
    // Added after the service has read its spaces, so the later \"spaces 2\" proves a fresh read
    // and not a repeated old list.
    const std::uint64_t second = desktop.addSpace(uuid(1).text());
    take();
    const std::size_t reads = screenReads();

    desktop.switchToSpace(second);
    scheduler.runPending();

    EXPECT_EQ(take(), std::vector<std::string>{"spaces 2"});
    EXPECT_EQ(screenReads(), reads);
    EXPECT_EQ(service->spaces()[0].id, first);

    // When the spaces cannot be read the list becomes empty; the earlier one is not kept.
    desktop.setSpacesAvailable(false);
    service->refreshSpaces();
    EXPECT_TRUE(service->spaces().empty());
}

TEST_F(DisplayServiceTest, ACallbackFromAnotherThreadIsHandledOnTheMainThread) {
    start();
    take();
    displays().setCallbackThread(platform::sim::SimDisplays::CallbackThread::foreign);
    displays().sendCallbacks({{studio, DisplayChange::beginConfiguration}});
    // The callback has been sent, but it waits in the scheduler until the main thread runs it.
    // Changing state directly would race with readers on the main thread.
    EXPECT_FALSE(service->isReconfiguring()) << "nothing is touched on the platform's thread";

    scheduler.runPending();
    EXPECT_TRUE(service->isReconfiguring());
    // The line lacks the words about another thread, so the hook ran on the main one.
    EXPECT_EQ(take(), std::vector<std::string>{"event 2 reconfiguring"});
}

TEST_F(DisplayServiceTest, NoCallbackReachesADestroyedService) {
    for (const auto thread :
         {platform::sim::SimDisplays::CallbackThread::caller, platform::sim::SimDisplays::CallbackThread::foreign}) {
        SCOPED_TRACE(thread == platform::sim::SimDisplays::CallbackThread::caller ? "caller" : "foreign");
        start();
        displays().setCallbackThread(thread);
        // One forwarded before the end, and one sent after it.
        displays().sendCallbacks({{studio, DisplayChange::moved}});
        // Destroyed with work still waiting: a delayed refresh in the first pass, a forwarded
        // callback in the second. Neither may touch the service afterwards.
        service.reset();
        EXPECT_EQ(displays().registeredCallbacks(), 0u);
        // Removes the reads made while the service lived, so the zero counts below speak for the
        // time after it.
        desktop.calls().clear();

        displays().sendCallbacks({{studio, DisplayChange::beginConfiguration}, {studio, DisplayChange::moved}});
        displays().setName(studio, "Renamed");
        desktop.sleepWake().send(SleepWakeEvent::screensDidWake);
        desktop.switchToSpace(desktop.addSpace(uuid(1).text()));
        scheduler.advance(10);

        EXPECT_EQ(screenReads(), 0u);
        EXPECT_TRUE(desktop.calls().callsTo("Spaces").empty());
        // Ten seconds outlast both the quarter second and a forwarded call, so no task of the dead
        // service is left over.
        EXPECT_EQ(scheduler.pendingCount(), 0u);
    }
}

TEST_F(DisplayServiceTest, ADisplayCanPresentWhenOnlineAndMirroringNone) {
    start();
    const auto mirroring = displays().addDisplay({.uuid = uuid(3), .frame = {0, 900, 800, 600}});
    displays().mirror(mirroring, builtIn);
    // The scheduler does not run between these changes and the questions below, so the answers
    // must come from the platform's present state, not from the last published list.
    displays().setOnline(studio, false);
    struct Case {
        platform::DisplayNumber display;
        bool checkScreens;
        bool expected;
    };
    const std::vector<Case> cases{
        {builtIn, true, true},    {builtIn, false, true},    {studio, true, false}, {studio, false, false},
        {mirroring, true, false}, {mirroring, false, false}, {99, true, false},     {99, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.display) + (c.checkScreens ? " checking the screens" : ""));
        EXPECT_EQ(service->canPresent(c.display, c.checkScreens), c.expected);
    }
}

TEST_F(DisplayServiceTest, TheScreenOfAnIdentityIsTheOneScreenThatHasIt) {
    start();
    // With value_or a missing screen becomes a default one and fails the comparison, instead of
    // throwing and ending the test.
    ASSERT_EQ(service->screen(uuid(2).text()).value_or(Screen{}).number, studio);
    EXPECT_EQ(service->screen("unknown"), std::nullopt);

    // Not yet published: no screen, although one has it.
    displays().addDisplay({.uuid = uuid(4), .frame = {-800, 0, 800, 600}});
    EXPECT_EQ(service->screen(uuid(4).text()), std::nullopt);
    // A twin that came after the last refresh has no identity until the next one, so it
    // is never taken for the display that owns the bare UUID.
    displays().addDisplay({.uuid = uuid(2), .unit = 7, .frame = {3360, 0, 800, 600}});
    EXPECT_EQ(service->screen(uuid(2).text()).value_or(Screen{}).number, studio);

    scheduler.runPending();
    EXPECT_EQ(service->screen(uuid(2).text()).value_or(Screen{}).number, studio);
    // After the refresh the twin is known by the UUID plus its unit number, and the bare UUID
    // still leads to the older display.
    EXPECT_EQ(service->screen(uuid(2).text() + "-unit-7").value_or(Screen{}).unit, 7u);
}

TEST_F(DisplayServiceTest, DisplaysOfOneUuidKeepDistinctIdentitiesAcrossARestart) {
    // Loaded before the service starts, so the identities it hands out are kept in the temporary
    // folder for the second half of the test.
    identities.load(temporary.path().toStdString());
    displays().setUuid(studio, uuid(1));
    start();
    // The first display keeps the bare UUID, and the second one gets its unit number added to stay
    // distinct.
    EXPECT_EQ(ids(service->displays()), uuid(1).text() + "," + uuid(1).text() + "-unit-2");

    service.reset();
    NativeWindowScreens restarted(zavorovu::StorageFiles(zavorovu::FileSystem::system(), uuids),
                                  [this](const std::string& line) { logged.push_back(line); });
    restarted.load(temporary.path().toStdString());
    // The remaining display now has a UUID nobody shares, so without the stored identities it
    // would get the bare one and be taken for the display that left.
    displays().removeDisplay(builtIn);
    scheduler.runPending();
    SpaceBridge spaces(desktop.spaces(), false);
    DisplayService again(DisplayServiceEnvironment{
        scheduler, displays(), desktop.workspace(), desktop.sleepWake(), spaces, restarted,
        [] { return SystemDockReservation::State::unknown; }, [] { return std::string(); }, false});

    EXPECT_EQ(ids(again.displays()), uuid(1).text() + "-unit-2");
    // Neither saving nor loading the identities had anything to report.
    EXPECT_TRUE(logged.empty());
}

TEST_F(DisplayServiceTest, AScreenWithoutIdentityIsLeftOut) {
    displays().setUuid(builtIn, std::nullopt);
    start();
    ASSERT_EQ(service->displays().size(), 1u);
    EXPECT_EQ(service->displays()[0].id, uuid(2).text());
    // Leaving out the primary screen does not promote the next one: the mark comes from the place
    // in the full list, before screens without identity are dropped.
    EXPECT_FALSE(service->displays()[0].primary) << "the primary screen is the first of all screens";
}

TEST_F(DisplayServiceTest, TheBackgroundTestRegistersNoReconfigurationCallback) {
    start(true);
    EXPECT_EQ(displays().registeredCallbacks(), 0u);
    EXPECT_FALSE(service->reconfigurationCallbackRegistered());
    displays().setName(studio, "Renamed");
    // The screen notice still arrives, so a service without the callback keeps its list current.
    scheduler.runPending();
    EXPECT_EQ(service->displays()[1].name, "Renamed");
}

TEST_F(DisplayServiceTest, AFailedRegistrationLeavesTheNoticesDrivingRefreshes) {
    // Set before start(), because the service registers while it is being constructed. The failure
    // is not fatal: notices and wake events go on causing refreshes.
    displays().failRegistrations(true);
    start();
    EXPECT_FALSE(service->reconfigurationCallbackRegistered());
    take();
    displays().removeDisplay(studio);
    scheduler.runPending();
    EXPECT_EQ(ids(service->displays()), uuid(1).text());
    desktop.sleepWake().send(SleepWakeEvent::screensDidWake);
    const std::size_t reads = screenReads();
    scheduler.advance(0.25);
    EXPECT_EQ(screenReads(), reads + 1);
}

TEST_F(DisplayServiceTest, AnInjectedReaderIsAllTheServiceReads) {
    const Rect shared{0, 0, 1440, 900};
    std::vector<DisplayInfo> listed{info("B", shared, true, 5), info("A", shared, false, 6),
                                    info("C", {1440, 0, 800, 600}, false, 7)};
    // The fixture's own setup is in the log; clearing it lets the check below demand that the
    // platform was not called at all.
    desktop.calls().clear();
    // The reader refers to the local list, so a change to it is seen by the next refresh.
    listen(std::make_unique<DisplayService>([&] { return listed; }, scheduler));

    EXPECT_EQ(ids(service->displays()), "B,C");
    EXPECT_EQ(service->canPresent(5, true), true);
    // Number 6 is A, which shares B's frame and was folded into it. It is absent from the
    // published list and so cannot present, just like the unknown number 8.
    EXPECT_EQ(service->canPresent(6, true), false);
    EXPECT_EQ(service->canPresent(7, false), true);
    EXPECT_EQ(service->canPresent(8, false), false);
    // B is published, yet there is no platform screen to return for it when the displays come from
    // a reader.
    EXPECT_EQ(service->screen("B"), std::nullopt);
    service->refresh();
    service->refreshSpaces();
    EXPECT_TRUE(service->lastEvent().empty());
    EXPECT_TRUE(service->spaces().empty());
    EXPECT_TRUE(desktop.calls().calls().empty());
    EXPECT_EQ(desktop.sleepWake().observerCount(SleepWakeEvent::screensDidWake), 0u);

    listed.pop_back();
    service->refresh();
    EXPECT_EQ(ids(service->displays()), "B");
}

}  // namespace
}  // namespace veskadock
