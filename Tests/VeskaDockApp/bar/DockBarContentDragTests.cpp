// Presses and drags of a bar's icons: clicks, menus, moves along the Dock and removal.

#include "VeskaDockApp/bar/DockBarContentTestSupport.h"

namespace veskadock::test {
namespace {

TEST_F(DockBarContentTest, APressOnAnIconClicksUnlessItMovesFarEnoughToDragTheIcon) {
    startWith(unmagnified);
    const std::vector<Rect> rects = iconRects();
    ASSERT_EQ(rects.size(), 3u);
    std::vector<std::string> clicks;
    recordClicks(clicks);
    const std::string first = bar().view().strip()->model().cells().front()->entry.id;
    struct Case {
        const char* what;
        double moved;
        bool clicks;
        int drags;
    };
    for (const Case& c :
         {Case{"no movement", 0, true, 0}, Case{"3 points", 3, true, 0}, Case{"4 points", 4, false, 1}}) {
        SCOPED_TRACE(c.what);
        clicks.clear();
        drags = 0;
        const Point at{rects[0].midX(), rects[0].midY()};
        mouse = at;
        send(QEvent::MouseButtonPress, at);
        if (c.moved > 0) {
            mouse = {at.x, at.y + c.moved};
            send(QEvent::MouseMove, mouse);
            mouse = {at.x, at.y + c.moved / 2};
            send(QEvent::MouseMove, mouse);
        }
        send(QEvent::MouseButtonRelease, mouse);
        EXPECT_EQ(drags, c.drags);
        EXPECT_EQ(clicks, c.clicks ? std::vector<std::string>{first} : std::vector<std::string>{});
        settle();
        EXPECT_FALSE(store->editing().dockEditSession()) << "no session is left open";
    }

    // While the Dock is edited explicitly the icon drags as well, in that session.
    clicks.clear();
    drags = 0;
    const auto editing = store->beginDockEditing(store->config().docks.front().id, "A", false);
    ASSERT_TRUE(editing);
    send(QEvent::MouseButtonPress, {rects[0].midX(), rects[0].midY()});
    send(QEvent::MouseMove, {rects[0].midX(), rects[0].midY() + 6});
    send(QEvent::MouseMove, {rects[0].midX(), rects[0].midY() + 12});
    send(QEvent::MouseButtonRelease, {rects[0].midX(), rects[0].midY()});
    EXPECT_EQ(drags, 1);
    EXPECT_TRUE(clicks.empty());
    settle();
    EXPECT_EQ(store->editing().dockEditSession(), editing) << "the explicit session goes on";
    store->finishDockEditing(*editing);

    // A drag the bar does not start (another Dock's session is open) still lets the press click.
    drags = 0;
    store->editing().setDockEditSession(DockEditSession{zavorovu::Uuid::random(), "A", false, {}});
    send(QEvent::MouseButtonPress, {rects[0].midX(), rects[0].midY()});
    send(QEvent::MouseMove, {rects[0].midX(), rects[0].midY() + 6});
    send(QEvent::MouseMove, {rects[0].midX(), rects[0].midY() + 12});
    send(QEvent::MouseButtonRelease, {rects[0].midX(), rects[0].midY()});
    EXPECT_EQ(drags, 0);
    EXPECT_EQ(clicks, std::vector<std::string>{first});
    store->editing().setDockEditSession(std::nullopt);

    // A Control press is the item's menu's: it does not drag either.
    send(QEvent::MouseButtonPress, {rects[0].midX(), rects[0].midY()}, Qt::MetaModifier);
    send(QEvent::MouseMove, {rects[0].midX(), rects[0].midY() + 6}, Qt::MetaModifier);
    send(QEvent::MouseButtonRelease, {rects[0].midX(), rects[0].midY() + 6}, Qt::MetaModifier);
    EXPECT_EQ(drags, 0);
}

// A press held half a second on an icon without moving opens the icon's menu, and its
// release clicks nothing; let go sooner, or moved off the spot first, it clicks.
TEST_F(DockBarContentTest, APressHeldStillOnAnIconOpensItsMenuInsteadOfClicking) {
    recordMenus = true;
    startWith(unmagnified);
    const std::vector<Rect> rects = iconRects();
    ASSERT_EQ(rects.size(), 3u);
    std::vector<std::string> clicks;
    recordClicks(clicks);
    const std::string second = bar().view().strip()->model().cells().at(1)->entry.id;
    struct Case {
        const char* what;
        double moved;  // before the wait, then back
        double held;
        bool menu;
    };
    for (const Case& c :
         {Case{"held still", 0, 0.5, true}, Case{"let go sooner", 0, 0.45, false},
          Case{"a tremble within 3 points", 2.5, 0.6, true}, Case{"moved 3.5 points first", 3.5, 0.6, false}}) {
        SCOPED_TRACE(c.what);
        clicks.clear();
        openedMenus.clear();
        const Point at{rects[1].midX(), rects[1].midY()};
        mouse = at;
        send(QEvent::MouseButtonPress, at);
        if (c.moved > 0) {
            send(QEvent::MouseMove, {at.x + c.moved, at.y});
            send(QEvent::MouseMove, at);
        }
        scheduler.advance(c.held);
        EXPECT_EQ(openedMenus, c.menu ? std::vector<std::string>{second} : std::vector<std::string>{});
        send(QEvent::MouseButtonRelease, at);
        EXPECT_EQ(clicks, c.menu ? std::vector<std::string>{} : std::vector<std::string>{second});
        EXPECT_EQ(drags, 0);
        scheduler.advance(1);
        EXPECT_EQ(openedMenus.size(), c.menu ? 1u : 0u) << "one menu per press";
        settle();
    }
}

TEST_F(DockBarContentTest, AnIconDraggedAlongItsDockOpensTheGapAndMovesWhereItIsLetGo) {
    startWith(unmagnified);
    const std::vector<Rect> rects = iconRects();
    ASSERT_EQ(rects.size(), 3u);
    const std::vector<zavorovu::Uuid> order = itemIDs();
    const zavorovu::Uuid dockID = store->config().docks.front().id;
    StripModel& strip = bar().view().strip()->model();
    const std::string dragged = strip.cells().front()->entry.id;
    const std::size_t steps = store->undoStack().size();

    itemDrag = [&](const ItemDragRequest& request) {
        // A quiet session arranges the Dock while the drag runs.
        const auto& session = store->editing().dockEditSession();
        EXPECT_TRUE(session && session->quiet && session->dock == dockID);
        EXPECT_EQ(request.start.edit, (DockEditDragPayload{store->editing().dockEditRevision(), dockID, order[0]}));
        EXPECT_EQ(request.start.internal, zavorovu::InternalDragPayload::item(order[0]));
        EXPECT_EQ(request.source, &bar().view());
        EXPECT_FALSE(request.image.isNull()) << "the icon's picture goes with the pointer";
        EXPECT_EQ(strip.dragEntryID, dragged);
        // Past the last icon: the others close the dragged icon's place, easing there.
        mouse = {rects[2].maxX() + 10, rects[2].midY() + 40};
        scheduler.advance(1.0 / 60);
        EXPECT_EQ(strip.dragInsertion, 2);
        EXPECT_TRUE(strip.dragAnimating());
        scheduler.advance(1);
        const double pitch = rects[1].midX() - rects[0].midX();
        EXPECT_NEAR(strip.dragOffsets[strip.cells()[1]->entry.id], -pitch, 0.01);
        EXPECT_NEAR(strip.dragOffsets[strip.cells()[2]->entry.id], -pitch, 0.01);
        EXPECT_TRUE(strip.cells().front()->hidden) << "the dragged icon is not drawn in its place";
        // Back between the first two places: the gap opens at the second.
        mouse = {rects[0].maxX() + 2, rects[1].midY()};
        scheduler.advance(1);
        EXPECT_EQ(strip.dragInsertion, 1);
        EXPECT_NEAR(strip.dragOffsets[strip.cells()[1]->entry.id], -pitch, 0.01);
        EXPECT_EQ(strip.dragOffsets.count(strip.cells()[2]->entry.id), 0u);
        EXPECT_EQ(itemIDs(), order) << "nothing moves before the drop";
        return DockDirectDrag::Outcome::droppedOnItsDock;
    };
    const Point at{rects[0].midX(), rects[0].midY()};
    mouse = at;
    send(QEvent::MouseButtonPress, at);
    mouse = {at.x + 5, at.y};
    send(QEvent::MouseMove, mouse);
    ASSERT_EQ(drags, 1);
    EXPECT_EQ(itemIDs(), (std::vector<zavorovu::Uuid>{order[1], order[0], order[2]})) << "in the gap";
    EXPECT_EQ(store->undoStack().size(), steps + 1) << "one undo step";
    EXPECT_TRUE(store->editing().dockEditSession()) << "the session outlasts the drag";
    scheduler.advance(DockDirectDrag::sessionGrace);
    EXPECT_FALSE(store->editing().dockEditSession());
    send(QEvent::MouseButtonRelease, mouse);
    settle();
    EXPECT_FALSE(strip.dragEntryID);
    for (const auto& cell : strip.cells()) EXPECT_FALSE(cell->hidden);
}

// An icon's drag in the explicit session holds the bar's one lease; its start and its end
// each take the Dock's name labels away (a label shown meanwhile goes at the end).
TEST_F(DockBarContentTest, AnEditDragHoldsOneLeaseWhoseStartAndEndDismissTheNameLabels) {
    startWith({});
    const std::vector<Rect> resting = iconRects();
    ASSERT_EQ(resting.size(), 3u);
    const auto editing = store->beginDockEditing(store->config().docks.front().id, "A", false);
    ASSERT_TRUE(editing);
    const auto showName = [&] {
        DockNameCoordinator::Request name;
        name.owner = "App 0";
        name.name = "App 0";
        name.icon = resting[0];
        hover().names().present(name);
        return hover().names().owner().has_value();
    };
    ASSERT_TRUE(showName()) << "a name label is up before the drag";

    mouse = {resting[0].midX(), resting[0].midY()};
    std::optional<zavorovu::Uuid> lease;
    itemDrag = [&](const ItemDragRequest&) {
        lease = bar().directDrag()->lease();
        EXPECT_TRUE(lease);
        EXPECT_FALSE(hover().names().owner()) << "the drag's start dismisses the name labels";
        // A second drag of the same bar is refused while this one runs.
        const int before = drags;
        send(QEvent::MouseButtonPress, {resting[1].midX(), resting[1].midY()});
        send(QEvent::MouseMove, {resting[1].midX() + 12, resting[1].midY()});
        send(QEvent::MouseButtonRelease, {resting[1].midX() + 12, resting[1].midY()});
        EXPECT_EQ(drags, before);
        EXPECT_EQ(bar().directDrag()->lease(), lease) << "the running drag keeps its lease";
        EXPECT_TRUE(showName());
        return DockDirectDrag::Outcome::cancelled;
    };
    send(QEvent::MouseButtonPress, mouse);
    send(QEvent::MouseMove, {mouse.x + 6, mouse.y});
    ASSERT_EQ(drags, 1);
    EXPECT_TRUE(lease);
    EXPECT_FALSE(bar().directDrag()->lease()) << "the lease ends with the drag";
    EXPECT_FALSE(hover().names().owner()) << "the drag's end dismisses the name labels";
    EXPECT_EQ(store->editing().dockEditSession(), editing);
    EXPECT_EQ(itemsOf(store->config().docks.front()).size(), 3u) << "let go on its Dock: nothing removed";

    // The next drag takes a fresh lease.
    std::optional<zavorovu::Uuid> next;
    itemDrag = [&](const ItemDragRequest&) {
        next = bar().directDrag()->lease();
        return DockDirectDrag::Outcome::cancelled;
    };
    send(QEvent::MouseButtonRelease, {mouse.x + 6, mouse.y});
    settle();
    send(QEvent::MouseButtonPress, mouse);
    send(QEvent::MouseMove, {mouse.x + 6, mouse.y});
    ASSERT_EQ(drags, 2);
    ASSERT_TRUE(next);
    EXPECT_NE(*next, *lease);
}

// A drag whose lease its own start ends never runs, and is ended once.
TEST_F(DockBarContentTest, AnEditDragWhoseStartEndsTheSessionDoesNotRun) {
    startWith({});
    const zavorovu::Uuid dockID = store->config().docks.front().id;
    const auto editing = store->beginDockEditing(dockID, "A", false);
    ASSERT_TRUE(editing);
    int runs = 0;
    std::vector<zavorovu::Uuid> began, ended;
    DockDirectDrag::Hooks hooks;
    hooks.run = [&](const DockDirectDrag::Start&) { ++runs; };
    hooks.leaseBegan = [&](const zavorovu::Uuid& id) {
        began.push_back(id);
        store->finishDockEditing(*editing);
    };
    hooks.leaseEnded = [&](const zavorovu::Uuid& id) { ended.push_back(id); };
    DockDirectDrag drag(*store, scheduler, bar().view().strip()->model(), std::move(hooks));
    const DockRenderedItem entry = bar().view().strip()->model().cells().front()->entry;

    EXPECT_FALSE(drag.begin(dockID, "A", entry));
    EXPECT_EQ(runs, 0);
    ASSERT_EQ(began.size(), 1u);
    EXPECT_EQ(ended, began) << "ended once, with the same lease";
    EXPECT_FALSE(drag.running());
    EXPECT_FALSE(drag.lease());
    EXPECT_FALSE(store->editing().directDragRunning());
    EXPECT_FALSE(store->editing().dockEditSession());
}

TEST_F(DockBarContentTest, AnIconLetGoOutsideItsDockOrCancelledStaysWhereItWas) {
    startWith(unmagnified);
    const std::vector<Rect> rects = iconRects();
    ASSERT_EQ(rects.size(), 3u);
    const std::vector<zavorovu::Uuid> order = itemIDs();
    StripModel& strip = bar().view().strip()->model();
    for (const DockDirectDrag::Outcome outcome :
         {DockDirectDrag::Outcome::cancelled, DockDirectDrag::Outcome::droppedElsewhere}) {
        const std::size_t steps = store->undoStack().size();
        std::optional<DockEditSession> during;
        itemDrag = [&](const ItemDragRequest&) {
            during = store->editing().dockEditSession();
            // Let go far above the Dock, past its last icon.
            mouse = {rects[2].maxX() + 10, rects[2].midY() + 300};
            scheduler.advance(0.5);
            return outcome;
        };
        const Point at{rects[0].midX(), rects[0].midY()};
        mouse = at;
        send(QEvent::MouseButtonPress, at);
        send(QEvent::MouseMove, {at.x, at.y + 8});
        send(QEvent::MouseButtonRelease, mouse);
        ASSERT_TRUE(during);
        EXPECT_EQ(itemIDs(), order);
        EXPECT_EQ(store->undoStack().size(), steps);
        // A drop another Dock took is applied later, in the session it carries.
        EXPECT_EQ(store->editing().dockEditSession(), during);
        EXPECT_TRUE(strip.cells().front()->hidden) << "shown again once the icons eased back";
        scheduler.advance(DockDirectDrag::sessionGrace);
        EXPECT_FALSE(store->editing().dockEditSession());
        settle();
        EXPECT_FALSE(strip.cells().front()->hidden);
        EXPECT_TRUE(strip.dragOffsets.empty());
    }
}

// An icon dragged off its bottom Dock: removed only when the pointer rested in the zone
// (145 pt above the Dock's foot, clear of every Dock) for 0.3 s with the button held, and
// the button then went up there; never after Escape or when the drag ended with the
// button still held; always by the pointer in the explicit session, which Escape, Return
// and Enter end (a quiet drag hears only Escape).
TEST_F(DockBarContentTest, AnIconHeldInTheRemovalZoneGoesWhenLetGoThereAndNeverAfterEscape) {
    removable = true;
    startWith(unmagnified);
    const std::vector<Rect> rects = iconRects();
    ASSERT_EQ(rects.size(), 3u);
    const Rect dock = only().state->restingFrame;
    const zavorovu::Uuid dockID = store->config().docks.front().id;
    const Point zone{dock.midX(), dock.minY() + 200};
    // The settings window, say, well above the Dock and the zone.
    const Rect settings{dock.midX() - 100, dock.maxY() + 300, 200, 150};
    applicationWindows = {settings};
    struct Case {
        const char* name;
        bool explicitSession = false;
        double rest = 0;         // seconds in the zone before the release
        bool escaped = false;    // Escape during the rest
        bool stillHeld = false;  // the drag ended with the button down
        Point release;
        bool removed;
        bool reduceMotion = false;
        bool finished = false;  // Return or Enter during the rest
        // Where the pointer goes once the button is up, before the drag's loop returns.
        std::optional<Point> thenMovedTo = std::nullopt;
        // No frame sees the pointer where the button goes up.
        bool unseenRelease = false;
    };
    const std::vector<Case> cases{
        {"held long enough", false, 0.35, false, false, zone, true},
        {"held long enough, with reduced motion", false, 0.35, false, false, zone, true, true},
        {"let go too soon", false, 0.2, false, false, zone, false},
        {"Escape first", false, 0.35, true, false, zone, false},
        {"the drag gave up with the button held", false, 0.35, false, true, zone, false},
        {"armed, then back near the Dock", false, 0.35, false, false, {dock.midX(), dock.maxY() + 20}, false},
        {"explicit: let go clear of the Docks at once", true, 0, false, false, {dock.midX(), dock.maxY() + 30}, true},
        {"explicit: let go within 24 pt of the Dock", true, 0, false, false, {dock.midX(), dock.maxY() + 20}, false},
        {"explicit: Escape first", true, 0, true, false, zone, false},
        {"explicit: Return first", true, 0, false, false, {dock.midX(), dock.maxY() + 30}, false, false, true},
        {"explicit: let go over the application's own window",
         true,
         0,
         false,
         false,
         {settings.midX(), settings.midY()},
         false},
        {"explicit: let go within 24 pt of that window",
         true,
         0,
         false,
         false,
         {settings.midX(), settings.maxY() + 20},
         false},
        {"explicit: let go clear of that window", true, 0, false, false, {settings.midX(), settings.maxY() + 30}, true},
        {"quiet: Return is none of its keys", false, 0.35, false, false, zone, true, false, true},
        {.name = "explicit: let go over that window, then moved clear of it",
         .explicitSession = true,
         .release = {settings.midX(), settings.midY()},
         .removed = false,
         .thenMovedTo = Point{settings.midX(), settings.maxY() + 100}},
        {.name = "quiet: let go armed, then moved back near the Dock",
         .rest = 0.35,
         .release = zone,
         .removed = true,
         .thenMovedTo = Point{dock.midX(), dock.maxY() + 20}},
        {.name = "explicit: let go over that window before a frame saw it there",
         .explicitSession = true,
         .release = {settings.midX(), settings.midY()},
         .removed = false,
         .thenMovedTo = Point{settings.midX(), settings.maxY() + 100},
         .unseenRelease = true},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        std::optional<DockEditSession> editing;
        if (each.explicitSession) editing = store->beginDockEditing(dockID, "A", false);
        store->mutate([&](zavorovu::AppConfig& config) { config.reduceMotion = each.reduceMotion; });
        shrinks.clear();
        const std::vector<zavorovu::Uuid> before = itemIDs();
        bool armed = false;
        double dragged = 0;
        itemDrag = [&](const ItemDragRequest& request) {
            dragged = request.image.deviceIndependentSize().width();
            buttonDown = true;
            mouse = zone;
            scheduler.advance(frame);
            if (each.escaped && escape) escape();
            if (each.finished) {
                EXPECT_EQ(finish != nullptr, each.explicitSession) << "Return is watched in the open session only";
                if (finish) finish();
            }
            scheduler.advance(each.rest);
            armed = store->editing().dockDirectRemoval().has_value();
            if (armed) {
                EXPECT_EQ(store->editing().dockDirectRemoval()->item, before[0]);
                EXPECT_EQ(label, std::optional(zone)) << "the label over the pointer";
            }
            EXPECT_EQ(request.cursor && request.cursor->removing(), armed) << "the removal cursor while armed";
            mouse = each.release;
            if (!each.unseenRelease) scheduler.advance(frame);
            if (!(each.release == zone)) {
                EXPECT_FALSE(request.cursor && request.cursor->removing()) << "back to the drag's own";
            }
            buttonDown = each.stillHeld;
            if (!each.stillHeld && request.letGo) request.letGo(globalOf(each.release));
            if (each.thenMovedTo) {
                mouse = *each.thenMovedTo;
                scheduler.advance(frame);
            }
            return DockDirectDrag::Outcome::cancelled;
        };
        mouse = {rects[0].midX(), rects[0].midY()};
        send(QEvent::MouseButtonPress, mouse);
        send(QEvent::MouseMove, {mouse.x, mouse.y + 8});
        send(QEvent::MouseButtonRelease, mouse);
        ASSERT_EQ(itemIDs().size() + (each.removed ? 1 : 0), before.size());
        if (each.removed) {
            EXPECT_EQ(itemIDs(), (std::vector<zavorovu::Uuid>{before[1], before[2]}));
        }
        // A removed icon vanishes where it was let go, at its size, unless motion is reduced.
        if (each.removed && !each.reduceMotion) {
            ASSERT_EQ(shrinks.size(), 1u);
            EXPECT_EQ(shrinks.front().first, each.release);
            EXPECT_GT(dragged, 0);
            EXPECT_NEAR(shrinks.front().second, dragged, 0.5) << "at the size it was dragged";
        } else {
            EXPECT_TRUE(shrinks.empty());
        }
        EXPECT_FALSE(store->editing().dockDirectRemoval());
        EXPECT_FALSE(label) << "the label hides";
        if (!each.explicitSession) {
            EXPECT_EQ(armed, each.rest >= 0.3 && !each.escaped);
        }
        scheduler.advance(DockDirectDrag::sessionGrace);
        // The explicit session goes on after its drag, unless Escape, Return or Enter
        // ended it; the quiet one ends.
        EXPECT_EQ(store->editing().dockEditSession(),
                  each.escaped || (each.finished && each.explicitSession) ? std::nullopt : editing);
        EXPECT_FALSE(finish) << "the watch ends with the drag";
        if (editing) store->finishDockEditing(*editing);
        // Put back what went, for the next case.
        if (itemIDs().size() < 3)
            store->edit(dockID, [this](DockConfig& d) {
                d.items.emplace_back(ItemKind::app, "App", "/apps/0.desktop", zavorovu::ItemsMode::separate, uuids);
            });
        settle();
    }
}

}  // namespace
}  // namespace veskadock::test
