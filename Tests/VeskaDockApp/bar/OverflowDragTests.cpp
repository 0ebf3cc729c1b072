// Entries of the overflow browser dragged as their icons on the bar are: onto the bar,
// onto another entry, off to be removed.

#include "VeskaDockApp/bar/DockBarContentTestSupport.h"

#include "Platform/QtCoordinates.h"
#include "VeskaDock/menus/DockOverflowBrowser.h"

namespace veskadock::test {
namespace {

class OverflowDragTest : public DockBarContentTest {
protected:
    // One unmagnified Dock of far more applications than its display holds.
    void startOverflowing() {
        removable = true;
        start(configWith({[&](DockConfig& d) {
            d.displayIDs = {"A"};
            d.style.magnification = false;
            for (int i = 0; i < 155; ++i)
                d.items.emplace_back(ItemKind::app, "App " + std::to_string(i),
                                     "/apps/" + std::to_string(i) + ".desktop", zavorovu::ItemsMode::separate, uuids);
        }}));
        settle();
    }

    // The browser, standing above the Dock at `frame` (screen space).
    std::unique_ptr<DockOverflowBrowser> openBrowser(const Rect& frame) {
        auto browser = std::make_unique<DockOverflowBrowser>(
            DockOverflowBrowser::Services{scheduler, platform.appearance(), platform.displays(), nullptr, nullptr,
                                          false},
            bar(), [] {});
        browser->setGeometry(platform::qtGlobalRect(platform::globalCoordinatesOf(platform.displays()), frame));
        return browser;
    }

    // The middle of an entry's icon, in the popover and on screen.
    static QPointF onEntry(std::size_t index) {
        const ViewRect r = DockOverflowBrowser::entryFrame(index);
        return {DockOverflowBrowser::padding + r.x + r.w / 2,
                DockOverflowBrowser::gridTop + r.y + DockOverflowBrowser::cellSide / 2};
    }
    Point onScreen(const DockOverflowBrowser& browser, QPointF local) {
        return platform::screenPointOf(platform::globalCoordinatesOf(platform.displays()), browser.mapToGlobal(local));
    }

    void sendTo(DockOverflowBrowser& browser, QEvent::Type type, QPointF at) {
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, browser.mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(&browser, &event);
    }
};

// The third entry pressed and moved 4 pt becomes a drag of its item, as its icon on the
// bar would: over the bar a gap opens for it where it would land and it goes there; on
// another entry it goes before that entry's item; held off every Dock and the popover in
// the removal zone it goes; let go on the popover beside the entries, or moved less than
// 4 pt, it stays.
TEST_F(OverflowDragTest, AnEntryDraggedOutGoesWhereItIsLetGoAsItsIconOnTheBarWould) {
    startOverflowing();
    const Rect dock = only().state->restingFrame;
    const Rect popover{200, dock.maxY() + 8, DockOverflowBrowser::width,
                       DockOverflowBrowser::gridTop + DockOverflowBrowser::maximumGridHeight +
                           DockOverflowBrowser::padding};
    const Point zone{popover.maxX() + 100, popover.minY() + 200};
    enum class Place { bar, entry, zone, title };
    struct Case {
        const char* name;
        double distance;  // how far the press moves
        Place place;
        DockDirectDrag::Outcome outcome;  // what the system drag says took it
    };
    using Outcome = DockDirectDrag::Outcome;
    const std::vector<Case> cases{
        {"onto the bar between its first icons", 4, Place::bar, Outcome::droppedOnItsDock},
        {"onto another entry", 5, Place::entry, Outcome::droppedElsewhere},
        {"held in the removal zone", 6, Place::zone, Outcome::cancelled},
        {"let go on the popover's title", 6, Place::title, Outcome::cancelled},
        {"moved too little", 3.9, Place::bar, Outcome::droppedOnItsDock},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        settle();
        const std::vector<zavorovu::Uuid> before = itemIDs();
        const std::size_t fits = bar().view().fit().visibleCount;
        ASSERT_LT(fits + 8, before.size()) << "the Dock overflows";
        auto browser = openBrowser(popover);
        ASSERT_TRUE(browser->open());
        const DockRenderedItem dragged = browser->entries().at(2);
        const DockRenderedItem other = browser->entries().at(4);
        StripModel& strip = bar().view().strip()->model();
        const std::vector<Rect> rects = iconRects();
        ASSERT_GE(rects.size(), 2u);
        const int startDrags = drags;
        std::optional<zavorovu::Uuid> expectedBefore;
        itemDrag = [&](const ItemDragRequest& request) {
            EXPECT_EQ(request.start.edit.item, dragged.item.id);
            EXPECT_FALSE(request.image.isNull()) << "the entry's icon goes with the pointer";
            EXPECT_EQ(browser->draggedEntry(), dragged.id);
            EXPECT_EQ(strip.dragEntryID, dragged.id);
            buttonDown = true;
            switch (each.place) {
                case Place::bar: {
                    mouse = {rects[0].maxX() + 2, rects[0].midY()};
                    scheduler.advance(frame);
                    EXPECT_EQ(strip.dragInsertion, 1);
                    scheduler.advance(1);
                    // The icons from the second on make room for one more; the first stays.
                    EXPECT_EQ(strip.dragOffsets.count(strip.cells()[0]->entry.id), 0u);
                    EXPECT_NEAR(strip.dragOffsets[strip.cells()[1]->entry.id], rects[1].midX() - rects[0].midX(),
                                0.5);
                    expectedBefore = strip.cells()[1]->entry.item.id;
                    break;
                }
                case Place::entry:
                    mouse = onScreen(*browser, onEntry(4));
                    scheduler.advance(frame);
                    EXPECT_FALSE(strip.dragInsertion) << "no gap while the pointer is off the bar";
                    expectedBefore = other.item.id;
                    break;
                case Place::zone:
                    mouse = zone;
                    scheduler.advance(frame);
                    scheduler.advance(0.35);
                    EXPECT_TRUE(store->editing().dockDirectRemoval()) << "armed";
                    break;
                case Place::title:
                    mouse = onScreen(*browser, {DockOverflowBrowser::padding + 8, DockOverflowBrowser::padding + 4});
                    scheduler.advance(frame);
                    break;
            }
            EXPECT_EQ(itemIDs(), before) << "nothing moves before the drop";
            buttonDown = false;
            return each.outcome;
        };
        const QPointF at = onEntry(2);
        sendTo(*browser, QEvent::MouseButtonPress, at);
        sendTo(*browser, QEvent::MouseMove, {at.x() + each.distance, at.y()});
        sendTo(*browser, QEvent::MouseButtonRelease, {at.x() + each.distance, at.y()});
        const bool dragStarted = drags > startDrags;
        EXPECT_EQ(dragStarted, each.distance >= 4);
        EXPECT_FALSE(browser->draggedEntry());

        std::vector<zavorovu::Uuid> expected = before;
        if (dragStarted && each.place == Place::zone) {
            std::erase(expected, dragged.item.id);
        } else if (dragStarted && expectedBefore) {
            std::erase(expected, dragged.item.id);
            expected.insert(std::find(expected.begin(), expected.end(), *expectedBefore), dragged.item.id);
        }
        EXPECT_EQ(itemIDs(), expected);
        EXPECT_FALSE(store->editing().dockDirectRemoval());
        browser.reset();
        settle();
        EXPECT_FALSE(strip.dragEntryID);
        EXPECT_TRUE(strip.dragOffsets.empty()) << "the gap closes";
        EXPECT_FALSE(store->editing().dockEditSession()) << "the quiet session ends";
        itemDrag = nullptr;
    }
}

// An icon of the bar dragged onto an entry of the open overflow browser goes before that
// entry's item, as an icon let go on another icon of the bar does; held over the popover
// it is never armed for removal.
TEST_F(OverflowDragTest, AnIconOfTheBarLetGoOnAnEntryGoesBeforeIt) {
    startOverflowing();
    const Rect dock = only().state->restingFrame;
    auto browser = openBrowser({200, dock.maxY() + 8, DockOverflowBrowser::width,
                                DockOverflowBrowser::gridTop + DockOverflowBrowser::maximumGridHeight +
                                    DockOverflowBrowser::padding});
    ASSERT_TRUE(browser->open());
    const std::vector<zavorovu::Uuid> before = itemIDs();
    const DockRenderedItem target = browser->entries().at(4);
    const std::vector<Rect> rects = iconRects();
    ASSERT_FALSE(rects.empty());
    itemDrag = [&](const ItemDragRequest&) {
        buttonDown = true;
        mouse = onScreen(*browser, onEntry(4));
        scheduler.advance(frame);
        // Held there, well above the Dock: the open popover is no place to remove it.
        scheduler.advance(0.35);
        EXPECT_EQ(store->editing().dockDirectRemoval().has_value(), !browser->open()) << "armed only without it";
        buttonDown = false;
        return DockDirectDrag::Outcome::droppedElsewhere;
    };
    const Point icon{rects[0].midX(), rects[0].midY()};
    const auto dragIcon = [&] {
        mouse = icon;
        send(QEvent::MouseButtonPress, icon);
        send(QEvent::MouseMove, {icon.x, icon.y + 8});
        send(QEvent::MouseButtonRelease, icon);
    };
    dragIcon();
    ASSERT_EQ(drags, 1);
    std::vector<zavorovu::Uuid> expected = before;
    expected.erase(expected.begin());
    expected.insert(std::find(expected.begin(), expected.end(), target.item.id), before.front());
    EXPECT_EQ(itemIDs(), expected);

    // Once the browser is closed, a release there is no place on the Dock.
    browser->close("escape");
    settle();
    const std::vector<zavorovu::Uuid> now = itemIDs();
    dragIcon();
    ASSERT_EQ(drags, 2);
    EXPECT_EQ(itemIDs(), now);
}

}  // namespace
}  // namespace veskadock::test
