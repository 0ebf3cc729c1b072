/*
 * Checks which pointer events SystemDockLockService moves while the system Dock is locked to one
 * display. update() takes the chosen display and the current list, and installs, retargets or
 * drops a pointer tap. The tap used here passes simulated events through the service's filter and
 * records where they end up. Paths are written in screen space with y going up, while recorded
 * points are in window-server space with y going down. The last test lets observe() trigger the
 * updates from the store, the displays and the permission.
 */
#include "VeskaDock/systemdock/SystemDockLock.h"

#include <gtest/gtest.h>

#include "Platform/sim/Desktop.h"
#include "Platform/sim/SimPreferences.h"
#include "VeskaDock/docks/DisplayService.h"
#include "VeskaDock/docks/PermissionService.h"
#include "VeskaDockApp/store/DockStoreTestSupport.h"
#include "ZavoRovu/model/PreferenceKeys.h"

namespace veskadock {
namespace {

using platform::PointerEventType;
using zavorovu::Point;
using zavorovu::Rect;
const std::string dockDomain = "com.apple.dock";

// A pointer tap on the simulated desktop: it hears the pointer's moves and drags and
// delivers each event where the filter puts it.
class StreamTaps final : public SystemDockPointerTaps {
public:
    class Tap final : public SystemDockPointerTap {
    public:
        // The filter is stored before the monitor is added, because the monitor's callback uses
        // it. A tap hears the pointer from its construction until its destruction.
        Tap(StreamTaps& owner, Filter filter) : owner_(owner), filter_(std::move(filter)) {
            monitor_ = owner_.desktop.pointer().addGlobalMonitor(
                PointerEventType::mouseMoved | PointerEventType::leftMouseDragged |
                    PointerEventType::rightMouseDragged | PointerEventType::otherMouseDragged,
                [this](const platform::PointerEvent& event) {
                    const auto flip = *owner_.desktop.displays().coordinateFlip();
                    // The filter works in window-server space: with the left display 800 high,
                    // screen y 0.5 becomes 799.5.
                    const Point location = flip.windowServerPoint(event.location);
                    // An empty result means the event stays where it was, so the untouched
                    // location is recorded and there is one entry for each event heard.
                    owner_.delivered.push_back(filter_(location).value_or(location));
                });
            ++owner_.live;
        }
        // The monitor is cancelled before the count falls, so live counts the taps that can still
        // hear the pointer.
        ~Tap() override {
            monitor_.cancel();
            --owner_.live;
        }
        // Answers from the owner's flag, so one switch disables the existing tap and also those
        // made later.
        bool isEnabled() const override { return owner_.enabled; }

    private:
        StreamTaps& owner_;
        Filter filter_;
        platform::ScopedCancellable monitor_;
    };

    explicit StreamTaps(platform::sim::Desktop& desktop) : desktop(desktop) {}
    // Attempts are counted before the refusal, so installs includes refused ones while live does
    // not. A refusal is reported as null.
    std::unique_ptr<SystemDockPointerTap> install(Filter filter) override {
        ++installs;
        if (refuse) return nullptr;
        return std::make_unique<Tap>(*this, std::move(filter));
    }

    platform::sim::Desktop& desktop;
    bool refuse = false;
    bool enabled = true;
    int installs = 0;
    int live = 0;
    // Where each tapped event went, in window-server space.
    std::vector<Point> delivered;
};

class SystemDockLockTest : public test::DockStoreTest {
protected:
    // Two displays of 1000 by 800 stand side by side and share the edge at x = 1000. The
    // permission is granted here, so a test that needs it missing has to refuse it.
    SystemDockLockTest() {
        left = desktop.displays().addDisplay(platform::Screen{.name = "Left", .frame = {0, 0, 1000, 800}});
        right = desktop.displays().addDisplay(platform::Screen{.name = "Right", .frame = {1000, 0, 1000, 800}});
        desktop.permissions().grant(platform::Permission::accessibility);
    }

    std::vector<DisplayInfo> displays() const {
        std::vector<DisplayInfo> result;
        // displays() on the desktop is not const, so the constness is cast away just to read the
        // screens. The name doubles as the id, which is why the tests lock to "Left" or "Right",
        // and the last field is true for the left display alone.
        for (const auto& screen : const_cast<platform::sim::Desktop&>(desktop).displays().screens())
            result.push_back(DisplayInfo{screen.name, screen.name, screen.frame, screen.frame, 1, screen.number,
                                         screen.number == left});
        return result;
    }
    SystemDockLockService& make(bool systemDock = true) {
        // Replaces a lock made earlier. Without a system Dock both the domain and the taps are
        // null.
        lock = std::make_unique<SystemDockLockService>(SystemDockLockService::Environment{
            desktop.displays(), desktop.permissions(), systemDock ? &domains.domain(dockDomain) : nullptr,
            systemDock ? &taps : nullptr});
        return *lock;
    }
    // The pointer runs along the bottom edges, to the left edges of both displays, then to
    // the right edge of the right one.
    std::vector<Point> stream() {
        // Emptied first, so the returned points belong to this run alone and can be compared in
        // order.
        taps.delivered.clear();
        // Screen space: y = 0.5 is half a point above the bottom edge.
        desktop.pointer().followPath({{500, 0.5}, {1500, 0.5}, {1500, 400}, {1000.5, 400}, {0.5, 400}, {1999.5, 300}},
                                     0.01);
        // The path's events are sent as the clock moves, so it has to advance before the points
        // are read.
        scheduler.advance(0.1);
        return taps.delivered;
    }

    platform::sim::Desktop desktop{scheduler};
    platform::sim::CallLog log{scheduler};
    platform::sim::SimPreferenceDomains domains{log};
    StreamTaps taps{desktop};
    platform::DisplayNumber left = 0;
    platform::DisplayNumber right = 0;
    std::unique_ptr<SystemDockLockService> lock;
};

TEST_F(SystemDockLockTest, OutcomesForEachEdge) {
    // A held point lands 2 points inside the edge: 800 - 2 = 798 at the bottom, 0 + 2 = 2 at the
    // left, 2000 - 2 = 1998 at the right. Only the coordinate across the edge changes. The locked
    // display's own edge stays free, as does an edge that adjoins another display.
    struct Case {
        const char* name;
        std::optional<std::string> orientation;
        std::string locked;
        std::vector<Point> delivered;
    };
    // Window-server space: the bottom edges lie at y = 800.
    const std::vector<Case> cases = {
        {"bottom, left display locked: held 2 points above the right display's bottom",
         std::string("bottom"),
         "Left",
         {{500, 799.5}, {1500, 798}, {1500, 400}, {1000.5, 400}, {0.5, 400}, {1999.5, 500}}},
        {"no orientation is the bottom",
         std::nullopt,
         "Right",
         {{500, 798}, {1500, 799.5}, {1500, 400}, {1000.5, 400}, {0.5, 400}, {1999.5, 500}}},
        {"left, left display locked: the right display's left edge adjoins it",
         std::string("left"),
         "Left",
         {{500, 799.5}, {1500, 799.5}, {1500, 400}, {1000.5, 400}, {0.5, 400}, {1999.5, 500}}},
        {"left, right display locked: held at the left display's minX + 2",
         std::string("left"),
         "Right",
         {{500, 799.5}, {1500, 799.5}, {1500, 400}, {1000.5, 400}, {2, 400}, {1999.5, 500}}},
        {"right, left display locked",
         std::string("right"),
         "Left",
         {{500, 799.5}, {1500, 799.5}, {1500, 400}, {1000.5, 400}, {0.5, 400}, {1998, 500}}},
        {"another text is the bottom",
         std::string("top"),
         "Left",
         {{500, 799.5}, {1500, 798}, {1500, 400}, {1000.5, 400}, {0.5, 400}, {1999.5, 500}}},
    };
    // One service runs through all the cases, so the install count at the end covers every change
    // of edge and display.
    make();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        domains.setStored(dockDomain, "orientation",
                          c.orientation ? std::optional<platform::PreferenceValue>(*c.orientation) : std::nullopt);
        // The new orientation is synchronized before update(), which chooses the edge from it.
        domains.domain(dockDomain).synchronize();
        lock->update(c.locked, displays());
        EXPECT_TRUE(lock->isActive());
        EXPECT_EQ(lock->activeDisplayID(), c.locked);
        EXPECT_EQ(stream(), c.delivered);
    }
    EXPECT_EQ(taps.installs, 1) << "a working tap is retargeted in place";
    lock->stop();
    EXPECT_FALSE(lock->isActive());
    // stop() destroys the tap and does not merely ignore its events.
    EXPECT_EQ(taps.live, 0);
}

TEST_F(SystemDockLockTest, DisplayChanges) {
    make();
    lock->update(std::string("Left"), displays());
    ASSERT_TRUE(lock->isActive());

    // Screen y -600 puts the right display's bottom at 800 + 600 = 1400 in window-server space.
    desktop.displays().moveDisplay(right, {0, -600});
    lock->update(std::string("Left"), displays());
    EXPECT_TRUE(lock->isActive());
    EXPECT_EQ(taps.installs, 1);
    taps.delivered.clear();
    // The right display now lies below the left one (window-server y 800 to 1400).
    desktop.pointer().followPath({{500, 0.5}, {500, -599.5}}, 0.01);
    scheduler.advance(0.1);
    // The second point arrives at 800 + 599.5 = 1399.5, half a point above that bottom, and is
    // held at 1400 - 2 = 1398.
    EXPECT_EQ(taps.delivered, (std::vector<Point>{{500, 799.5}, {500, 1398}}))
        << "the left display's bottom adjoins the display below; that one's bottom is held";

    desktop.displays().setOnline(right, false);
    lock->update(std::string("Left"), displays());
    EXPECT_FALSE(lock->isActive()) << "one active display: nothing to lock";
    // Having a single display is an ordinary state, so the lock ends without a message, unlike a
    // missing permission.
    EXPECT_EQ(lock->lastError(), std::nullopt);
    EXPECT_EQ(taps.live, 0);

    desktop.displays().setOnline(right, true);
    lock->update(std::string("Right"), displays());
    EXPECT_TRUE(lock->isActive());
    // An unknown id drops the working lock instead of keeping the previous display. Passing no
    // display does the same.
    lock->update(std::string("Gone"), displays());
    EXPECT_FALSE(lock->isActive()) << "the chosen display is not connected";
    lock->update(std::nullopt, displays());
    EXPECT_FALSE(lock->isActive());
}

TEST_F(SystemDockLockTest, FailuresLeaveTheLockOffWithAMessage) {
    make();
    desktop.permissions().refuse(platform::Permission::accessibility);
    lock->update(std::string("Left"), displays());
    EXPECT_FALSE(lock->isActive());
    ASSERT_TRUE(lock->lastError());
    // The permission is checked before the tap: without it no install is even tried.
    EXPECT_EQ(taps.installs, 0);

    // Accessibility stays refused for the rest of this test, so what follows rests on the
    // permission to post events.
    desktop.permissions().grant(platform::Permission::postEvents);
    taps.refuse = true;
    lock->update(std::string("Left"), displays());
    EXPECT_FALSE(lock->isActive());
    ASSERT_TRUE(lock->lastError());
    // Copied now, because the next successful update clears lastError().
    const std::string refused = *lock->lastError();

    taps.refuse = false;
    lock->update(std::string("Left"), displays());
    EXPECT_TRUE(lock->isActive()) << "event posting alone is enough";
    EXPECT_EQ(lock->lastError(), std::nullopt);

    taps.enabled = false;
    lock->update(std::string("Left"), displays());
    // The first attempt was refused, the second worked and the third replaces the disabled tap.
    // That live is 1 shows the old tap is gone.
    EXPECT_EQ(taps.installs, 3) << "a tap that no longer works is made anew";
    EXPECT_EQ(taps.live, 1);
    EXPECT_NE(refused, "");
}

TEST_F(SystemDockLockTest, WithoutASystemDockNothingHappens) {
    make(false);
    lock->update(std::string("Left"), displays());
    EXPECT_FALSE(lock->isActive());
    EXPECT_EQ(lock->lastError(), std::nullopt);
    // With a system Dock this refusal would set lastError(), as the failure test shows. Here the
    // message has to stay empty.
    desktop.permissions().refuse(platform::Permission::accessibility);
    lock->update(std::string("Left"), displays());
    EXPECT_EQ(lock->lastError(), std::nullopt) << "no permission is asked for where there is no system Dock";
}

TEST_F(SystemDockLockTest, ObservesTheStoreTheDisplaysAndThePermission) {
    auto store = makeStore();
    std::vector<DisplayInfo> listed = displays();
    // The service reads listed through a reference, so a change to the list takes effect at the
    // next refresh and not by itself.
    DisplayService displayService([&] { return listed; }, scheduler);
    PermissionService permissions(scheduler, desktop.permissions(), false);
    make();
    // From here on the test no longer calls update(): each change of the lock has to come through
    // a subscription.
    lock->observe(*store, displayService, permissions, desktop.sleepWake());
    EXPECT_FALSE(lock->isActive());

    store->setMacOSDockLockDisplay(std::string("Right"));
    EXPECT_TRUE(lock->isActive());
    EXPECT_EQ(lock->activeDisplayID(), "Right");

    // The chosen display stays in the store while the Dock is hidden, so erasing the key brings
    // the lock back without choosing again.
    store->mutate([](zavorovu::AppConfig& config) {
        config.preferences[std::string(zavorovu::PreferenceKeys::deepHideNativeDock)] = "true";
    });
    EXPECT_FALSE(lock->isActive()) << "the system Dock kept hidden needs no lock";
    store->mutate([](zavorovu::AppConfig& config) {
        config.preferences.erase(std::string(zavorovu::PreferenceKeys::deepHideNativeDock));
    });
    EXPECT_TRUE(lock->isActive());

    // One display remains in the list, too few for a lock.
    listed.pop_back();
    displayService.refresh();
    EXPECT_FALSE(lock->isActive()) << "a display change updates the lock";
    listed = displays();
    // The full list is back, but refresh() is not called here. The wake event has to cause it, and
    // that work runs on the scheduler, hence runPending().
    desktop.sleepWake().send(platform::SleepWakeEvent::didWake);
    scheduler.runPending();
    EXPECT_TRUE(lock->isActive()) << "waking refreshes the displays";

    desktop.permissions().refuse(platform::Permission::accessibility);
    // The simulated permission changes silently as far as this test relies on it; refresh() makes
    // the service look again and pass the change on.
    permissions.refresh();
    EXPECT_FALSE(lock->isActive());
    EXPECT_TRUE(lock->lastError());
    desktop.permissions().grant(platform::Permission::accessibility);
    permissions.refresh();
    EXPECT_TRUE(lock->isActive()) << "a permission granted later installs the tap";
    EXPECT_EQ(lock->lastError(), std::nullopt);

    store->setMacOSDockLockDisplay(std::string(""));
    EXPECT_FALSE(lock->isActive()) << "an empty display is no lock";

    store->setMacOSDockLockDisplay(std::string("Left"));
    // The subscriptions end before the tap does. In the other order, a change arriving in between
    // could install a new tap.
    lock->clearSubscriptions();
    lock->stop();
    store->setMacOSDockLockDisplay(std::string("Right"));
    EXPECT_FALSE(lock->isActive()) << "after quit nothing installs a tap again";
}

}  // namespace
}  // namespace veskadock
