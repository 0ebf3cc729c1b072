#include "VeskaDock/menus/BarMenus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "../docks/DockCoordinatorTestSupport.h"
#include "Platform/sim/SimIcons.h"
#include "VeskaDock/artwork/IconCache.h"
#include "VeskaDock/bar/DockBarView.h"
#include "VeskaDock/docks/DisplayService.h"
#include "VeskaDock/hover/DockBarHover.h"
#include "VeskaDock/strip/DockStripView.h"
#include "ZavoRovu/localization/Localization.h"

namespace veskadock::test {
namespace {

using platform::PointerEvent;
using platform::PointerEventType;
using zavorovu::DockConfig;
using zavorovu::ItemKind;
using zavorovu::Point;
using zavorovu::Rect;

// The bars of the coordinator's entries with their menus, the bubbles drawn nowhere.
class BarMenusTest : public DockCoordinatorTest {
protected:
    class Unseen final : public BubbleMenuSurface {
    public:
        void show() override { shown = true; }
        void repaint() override {}
        void takeKeyboard() override {}
        void close() override { shown = false; }
        bool visible() const override { return shown; }
        bool shown = false;
    };

    BarMenusTest() {
        entryParts = [this](const std::string& key, DockPanel& panel, PanelState& state) {
            DockBarServices services{scheduler, platform.appearance(),   *store, *runtime, *displays,
                                     nullptr,   [this] { return mouse; }};
            if (!barMenus)
                barMenus =
                    std::make_unique<BarMenus>(menus, BarMenus::Services{*store, *displays, [this] { ++managed; }});
            services.menuAnchor = [this](DockBarContent& bar, BarMenu menu) { return barMenus->anchor(bar, menu); };
            if (!withHover) return DockBarContent::makeParts(services, key, panel, state);
            services.frameClock = &desktop.frameClock();
            services.icons = &cache;
            return DockBarHover::makeParts(services, DockHoverServices{desktop.displays()}, key, panel, state);
        };
    }

    // The bars magnify, eased on the display's frames.
    bool withHover = false;
    platform::sim::SimIcons icons;
    platform::InlineSerialQueue iconQueue{scheduler, "menus.icons"};
    IconCache cache{icons, scheduler, iconQueue};
    Point mouse{-1000, -1000};
    void frames(double seconds) {
        for (double t = 0; t < seconds; t += 1.0 / 60) {
            scheduler.advance(1.0 / 60);
            desktop.frameClock().tickAll();
        }
    }

    // The bars and their anchors go before the menus they open.
    ~BarMenusTest() override { coordinator.reset(); }

    void startWithApps() {
        start(configWith({[&](DockConfig& d) {
            d.displayIDs = {"A"};
            for (int i = 0; i < 3; ++i)
                d.items.emplace_back(ItemKind::app, "App " + std::to_string(i), "/apps/" + std::to_string(i),
                                     zavorovu::ItemsMode::separate, uuids);
        }}));
        settle();
    }

    DockCoordinator::Entry& only() { return entry(keys().front()); }
    DockBarContent& bar() { return dynamic_cast<DockBarContent&>(*only().content); }

    bool rightClick(Point at) {
        PointerEvent event;
        event.type = PointerEventType::rightMouseDown;
        event.location = at;
        event.buttonNumber = platform::rightMouseButton;
        return only().panel->sendEvent(event);
    }

    std::vector<std::string> shownTitles() {
        std::vector<std::string> titles;
        if (const auto open = menus.current())
            for (const auto& row : open->levels().front()->rows()) titles.push_back(row.title);
        return titles;
    }

    std::vector<std::string> logged;
    BubbleMenus menus{
        BubbleMenuServices{scheduler,
                           nullptr,
                           [this](const ActivationLogMessage& message) { logged.push_back(message.text()); },
                           [](const std::string& title) { return 7.0 * static_cast<double>(title.size()); },
                           [](DockBubbleMenu&, BubbleMenuLevel&) { return std::make_unique<Unseen>(); },
                           {},
                           {}}};
    std::unique_ptr<BarMenus> barMenus;
    int managed = 0;
};

TEST_F(BarMenusTest, ASecondaryClickOnTheBackgroundOrTheGripOpensItsMenuAndTheMarginNothing) {
    startWithApps();
    const Rect plate = *bar().presentedPlateScreenFrame();
    const auto& cells = bar().view().strip()->model().cells();
    ASSERT_EQ(cells.size(), 3u);

    // Past the last icon, on the plate.
    const Point background{plate.maxX() - 2, plate.midY()};
    ASSERT_EQ(bar().hitTest(background).view, "");
    EXPECT_TRUE(rightClick(background));
    const auto titles = shownTitles();
    ASSERT_FALSE(titles.empty());
    EXPECT_EQ(titles.back(), zavorovu::L("Add Separator"));
    EXPECT_EQ(only().state->contextMenuCount(), 1) << "the Dock is held while it is open";
    EXPECT_EQ(menus.current()->levels().front()->tip, (Point{background.x, plate.maxY() + 4}))
        << "beside the click, above the plate";

    // Up and Return choose the last entry.
    menus.current()->key(MenuKeyPress{MenuKey::up, {}, {}, 0});
    menus.current()->key(MenuKeyPress{MenuKey::returnKey, {}, {}, 0});
    EXPECT_EQ(menus.current(), nullptr);
    EXPECT_EQ(only().state->contextMenuCount(), 0);
    const auto& items = store->config().docks.front().items;
    EXPECT_EQ(
        std::count_if(items.begin(), items.end(), [](const auto& item) { return item.kind == ItemKind::divider; }), 1);

    // Just outside the plate, in the panel's margin: nothing opens, the click goes on.
    EXPECT_FALSE(rightClick({plate.maxX() + 1, plate.midY()}));
    EXPECT_EQ(menus.current(), nullptr);

    // The grip: the Dock's operations, pointing at the grip.
    const Rect grip = bar().view().chromeScreenFrames().front();
    ASSERT_EQ(bar().hitTest({grip.midX(), grip.midY()}).view, "DragGripView");
    EXPECT_TRUE(rightClick({grip.midX(), grip.midY()}));
    ASSERT_FALSE(shownTitles().empty());
    EXPECT_EQ(shownTitles().front(), zavorovu::L("编辑 Dock"));
    EXPECT_EQ(menus.current()->levels().front()->tip->x, grip.midX());
    menus.current()->key(MenuKeyPress{MenuKey::down, {}, {}, 0});
    menus.current()->key(MenuKeyPress{MenuKey::down, {}, {}, 0});
    menus.current()->key(MenuKeyPress{MenuKey::returnKey, {}, {}, 0});
    EXPECT_EQ(managed, 1) << "the settings of this Dock";
    EXPECT_EQ(store->selectedID(), store->config().docks.front().id);
}

TEST_F(BarMenusTest, WhileABubbleMenuIsOpenTheMagnifiedPoseHoldsWhereItWas) {
    withHover = true;
    icons.setColor("red", Qt::red);
    start(configWith({[&](DockConfig& d) {
        d.displayIDs = {"A"};
        d.style.magnification = true;
        d.style.magnificationScale = 2;
        for (int i = 0; i < 3; ++i) {
            const std::string path = "/apps/" + std::to_string(i) + ".desktop";
            icons.setSource(path, {{}, "red"});
            d.items.emplace_back(ItemKind::app, "App " + std::to_string(i), path, zavorovu::ItemsMode::separate, uuids);
        }
    }}));
    frames(2);
    auto& hover = dynamic_cast<DockBarHover&>(*only().hover);
    const auto iconCentre = [&](std::size_t index) {
        const Rect icon = StripCellGeometry::toScreen(*bar().view().presentedStripScreenFrame(),
                                                      bar().view().strip()->model().cells()[index]->presentedRect);
        return Point{icon.midX(), icon.midY()};
    };
    const auto pose = [&] { return bar().view().pose(); };
    const zavorovu::MagnifiedStrip resting = bar().view().restingPose();
    const Point first = iconCentre(0), last = iconCentre(2);

    // Caught while it eases towards the first icon: a secondary click on the background.
    mouse = first;
    hover.pointerMoved(first);
    frames(2.0 / 60);
    ASSERT_TRUE(hover.easing());
    const Rect plate = *bar().presentedPlateScreenFrame();
    ASSERT_TRUE(rightClick({plate.maxX() - 2, plate.midY()}));
    ASSERT_NE(menus.current(), nullptr);
    const zavorovu::MagnifiedStrip held = pose();
    EXPECT_NE(held, resting);
    EXPECT_FALSE(hover.easing()) << "frozen mid-way";

    // Frames go by under the open menu: nothing moves.
    frames(1);
    EXPECT_EQ(pose(), held);
    EXPECT_TRUE(hover.controller().holds());

    // Escape closes it: the pose eases on from where it stood to the icon under the pointer.
    menus.current()->key(MenuKeyPress{MenuKey::escape, {}, {}, 0});
    ASSERT_EQ(menus.current(), nullptr);
    EXPECT_FALSE(hover.controller().holds());
    frames(1);
    ASSERT_EQ(pose().items.size(), 3u);
    EXPECT_GT(pose().items[0].scale, held.items[0].scale) << "it went on magnifying the first icon";
    EXPECT_FALSE(hover.easing());

    // A menu the panel cancels (a drag of the whole Dock) leaves the pose frozen until the
    // pointer is heard again.
    const Rect grown = *bar().presentedPlateScreenFrame();
    ASSERT_TRUE(rightClick({grown.maxX() - 2, grown.midY()}));
    ASSERT_EQ(only().state->contextMenuCount(), 1);
    const zavorovu::MagnifiedStrip atFirst = pose();
    // The held controller only notes where the pointer went.
    hover.controller().move(last.x - *bar().view().restingStripCenter());
    frames(1);
    EXPECT_EQ(pose(), atFirst);
    only().state->cancelPopoverInteractions();
    EXPECT_EQ(menus.current(), nullptr);
    EXPECT_EQ(only().state->contextMenuCount(), 0);
    EXPECT_FALSE(hover.controller().holds());
    frames(1);
    EXPECT_EQ(pose(), atFirst) << "not resumed";
    mouse = last;
    hover.pointerMoved(last);
    frames(1);
    EXPECT_GT(pose().items[2].scale, pose().items[0].scale) << "the pointer is heard again";
}

}  // namespace
}  // namespace veskadock::test
