/*
 * Drives the Docks' bubble menus and the overflow popover through bars that a coordinator builds
 * on simulated platform services. Both fixtures install entryParts first, start() then builds the
 * bars with it, and the tests send pointer, key, drag or wheel events and read back the store, the
 * open menu, the hover state or the widget. Work that the code queues runs when a test moves the
 * scheduler on, so the order of event, settling and check matters. Bubbles are either recorded by
 * a surface that draws nothing or drawn as Qt panels, whose windows and accessible elements are
 * then examined.
 */
#include "VeskaDock/menus/BarMenus.h"
#include "VeskaDockApp/activation/WindowActionsTestSupport.h"
#include "VeskaDockApp/hover/RecordingNameWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <QAccessible>
#include <QApplication>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWheelEvent>

#include "../docks/DockCoordinatorTestSupport.h"
#include "Platform/sim/SimIcons.h"
#include "VeskaDock/activation/NativeCellActivation.h"
#include "VeskaDock/artwork/IconCache.h"
#include "VeskaDock/bar/DockBarView.h"
#include "VeskaDock/bar/StoreDockDrops.h"
#include "VeskaDock/docks/DisplayService.h"
#include "VeskaDock/hover/DockBarHover.h"
#include "VeskaDock/menus/DockOverflowBrowser.h"
#include "VeskaDock/menus/QtBubbleMenuPanel.h"
#include "VeskaDock/store/DockLookup.h"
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
    // A surface that draws nothing and records whether it is shown. It takes the counter by
    // reference because the factory in menus makes new surfaces as they are needed, while the
    // tests want one total over them.
    class Unseen final : public BubbleMenuSurface {
    public:
        explicit Unseen(int& shows) : shows(shows) {}
        void show() override {
            shown = true;
            ++shows;
        }
        // Not counted, so that shows rises when a level is shown and stays as it is when a level
        // is merely painted again.
        void repaint() override {}
        void takeKeyboard() override {}
        void close() override { shown = false; }
        bool visible() const override { return shown; }
        bool shown = false;
        int& shows;
    };

    BarMenusTest() {
        // Read when the coordinator builds an entry, not here: a test that wants another setting,
        // such as withHover, has to make it before start().
        entryParts = [this](const std::string& key, DockPanel& panel, PanelState& state) {
            DockBarServices services{scheduler, platform.appearance(),   *store, *runtime, *displays,
                                     nullptr,   [this] { return mouse; }};
            // Made with the first entry and kept for the later ones, so that the bars of several
            // Docks open their menus through the same BubbleMenus and one open menu is known to
            // all of them.
            if (!barMenus)
                barMenus = std::make_unique<BarMenus>(
                    menus, BarMenus::Services{*store, *displays, [this](const std::string& display) {
                                                  ++managed;
                                                  managedOn = display;
                                              }});
            services.menuAnchor = [this](DockBarContent& bar, BarMenu menu) { return barMenus->anchor(bar, menu); };
            if (!withHover) return DockBarContent::makeParts(services, key, panel, state);
            services.frameClock = &desktop.frameClock();
            services.icons = &cache;
            DockHoverServices hover{desktop.displays()};
            // Asks the shared menus and not this bar's own, so a menu opened from another Dock
            // counts as well.
            hover.menuOpen = [this] { return menus.current() != nullptr; };
            return DockBarHover::makeParts(services, hover, key, panel, state);
        };
    }

    // The bars magnify, eased on the display's frames.
    bool withHover = false;
    platform::sim::SimIcons icons;
    platform::InlineSerialQueue iconQueue{scheduler, "menus.icons"};
    IconCache cache{icons, scheduler, iconQueue};
    // Starts far from the bars. Setting it changes what the bars read as the pointer's place but
    // sends no event, so tests that hover set it and call pointerMoved() too.
    Point mouse{-1000, -1000};
    // Runs the scheduler and then the display's frame clock, sixty steps to a second. frames(2.0 /
    // 60) makes two steps, at t = 0 and t = 1/60, and stops when t reaches 2/60.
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

    // Takes the first key, so a Dock has to be on a display by then; keys() must not be empty.
    DockCoordinator::Entry& only() { return entry(keys().front()); }
    // A cast to a reference: content of another type throws std::bad_cast and fails the test
    // there, where a pointer cast would give null.
    DockBarContent& bar() { return dynamic_cast<DockBarContent&>(*only().content); }

    // Goes in at the panel, as an event from the platform does, and returns whether the panel took
    // it. False is how a test sees that a click was passed on.
    bool rightClick(Point at) {
        PointerEvent event;
        event.type = PointerEventType::rightMouseDown;
        event.location = at;
        event.buttonNumber = platform::rightMouseButton;
        return only().panel->sendEvent(event);
    }

    // Reads the first level alone, so the rows of an open submenu are not among them. With no menu
    // open the result is empty.
    std::vector<std::string> shownTitles() {
        std::vector<std::string> titles;
        if (const auto open = menus.current())
            for (const auto& row : open->levels().front()->rows()) titles.push_back(row.title);
        return titles;
    }

    std::vector<std::string> logged;
    // Titles are given a width of 7 for each byte, so "App 1" measures 35 whatever fonts are
    // installed. Each level gets an Unseen surface that counts into the fixture's shows.
    BubbleMenus menus{
        BubbleMenuServices{scheduler,
                           nullptr,
                           [this](const ActivationLogMessage& message) { logged.push_back(message.text()); },
                           [](const std::string& title) { return 7.0 * static_cast<double>(title.size()); },
                           [this](DockBubbleMenu&, BubbleMenuLevel&) { return std::make_unique<Unseen>(shows); },
                           {},
                           {}}};
    // Declared after menus, on which it is built, and therefore destroyed before them.
    std::unique_ptr<BarMenus> barMenus;
    int managed = 0;
    std::string managedOn;
    // How often a level was shown, again after each change of its rows.
    int shows = 0;
};

TEST_F(BarMenusTest, ASecondaryClickOnTheBackgroundOrTheGripOpensItsMenuAndTheMarginNothing) {
    startWithApps();
    const Rect plate = *bar().presentedPlateScreenFrame();
    const auto& cells = bar().view().strip()->model().cells();
    ASSERT_EQ(cells.size(), 3u);

    // Past the last icon, on the plate.
    const Point background{plate.maxX() - 2, plate.midY()};
    // An empty view name means that no part of the bar claims the point, which makes this a click
    // on the bare plate.
    ASSERT_EQ(bar().hitTest(background).view, "");
    EXPECT_TRUE(rightClick(background));
    const auto titles = shownTitles();
    ASSERT_FALSE(titles.empty());
    EXPECT_EQ(titles.back(), zavorovu::L("Add Separator"));
    EXPECT_EQ(only().state->contextMenuCount(), 1) << "the Dock is held while it is open";
    // The tip takes its x from the click and its y from the plate. With y growing upwards, a plate
    // whose top lies at 70 puts the tip at 74.
    EXPECT_EQ(menus.current()->levels().front()->tip, (Point{background.x, plate.maxY() + 4}))
        << "beside the click, above the plate";

    // Up and Return choose the last entry.
    menus.current()->key(MenuKeyPress{MenuKey::up, {}, {}, 0});
    menus.current()->key(MenuKeyPress{MenuKey::returnKey, {}, {}, 0});
    EXPECT_EQ(menus.current(), nullptr);
    EXPECT_EQ(only().state->contextMenuCount(), 0);
    // Looked up after Return has run, since the row's action edits the store. The bar began with
    // three application cells, so the one divider counted here comes from the menu.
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
    // The first Down lands on the first row and the second on the next one, whose action ends in
    // the callback that counts managed.
    menus.current()->key(MenuKeyPress{MenuKey::down, {}, {}, 0});
    menus.current()->key(MenuKeyPress{MenuKey::down, {}, {}, 0});
    menus.current()->key(MenuKeyPress{MenuKey::returnKey, {}, {}, 0});
    EXPECT_EQ(managed, 1) << "the settings of this Dock";
    EXPECT_EQ(store->selectedID(), store->config().docks.front().id);
    EXPECT_EQ(managedOn, bar().displayID()) << "on this Dock's display";
}

TEST_F(BarMenusTest, AnOpenMenuFollowsTheStoreAndClosesWhenItsDockGoes) {
    // The second Dock lists no display. It stays in the store when the first is removed at the end
    // of the test.
    start(configWith({[&](DockConfig& d) {
                          d.displayIDs = {"A"};
                          d.items.emplace_back(ItemKind::app, "App", "/apps/a", zavorovu::ItemsMode::separate, uuids);
                      },
                      [](DockConfig& d) { d.displayIDs = {}; }}));
    settle();
    // Copied out of the entry, because it is needed after the Dock has been removed and the entry
    // with it.
    const zavorovu::Uuid dockID = only().dockID;
    const Rect plate = *bar().presentedPlateScreenFrame();
    ASSERT_TRUE(rightClick({plate.maxX() - 2, plate.midY()}));
    const std::string hidingOn = zavorovu::L("Turn Hiding On"), hidingOff = zavorovu::L("Turn Hiding Off");
    ASSERT_EQ(shownTitles().front(), hidingOn);
    const std::vector<std::string> titles = shownTitles();
    const auto rowsBefore = titles.size();
    // The keyboard rests on the Dock settings entry, the last of the first group.
    const auto settingsRow = static_cast<std::size_t>(
        std::find(titles.begin(), titles.end(), zavorovu::L("Dock Settings…")) - titles.begin());
    // A title that is not found gives the end of the list, that is, an index equal to rowsBefore.
    // Stopping here matters because the loop below runs until that row is highlighted and would
    // never end for a row that does not exist.
    ASSERT_LT(settingsRow, rowsBefore);
    // Kept to compare with menus.current() later: a change in the store has to renew the rows of
    // this same menu, not put another menu in its place.
    const auto open = menus.current();
    while (open->levels().front()->highlighted() != settingsRow) open->key(MenuKeyPress{MenuKey::down, {}, {}, 0});
    const int shownBefore = shows;

    // Something that no row shows: the rows are left as they are.
    store->setMessage("elsewhere");
    settle();
    EXPECT_EQ(shows, shownBefore);

    // Another road turns hiding on, and magnification with it, in two changes of one turn:
    // one rebuild, the highlight stays where it was, and the entry now does the opposite.
    store->editDockSettings(dockID,
                            [](DockConfig& dock) { dock.setDisplayMode(zavorovu::DockDisplayMode::automatic); });
    // Made before the queue is settled, so both edits fall into one rebuild and shows rises by 1,
    // not by 2.
    store->editDockSettings(dockID, [](DockConfig& dock) { dock.style.magnification = !dock.style.magnification; });
    settle();
    ASSERT_EQ(menus.current(), open) << "still open";
    EXPECT_EQ(shownTitles().front(), hidingOff);
    EXPECT_EQ(shownTitles().size(), rowsBefore);
    EXPECT_EQ(shows, shownBefore + 1);
    EXPECT_EQ(open->levels().front()->highlighted(), settingsRow);
    while (open->levels().front()->highlighted() != 0u) open->key(MenuKeyPress{MenuKey::up, {}, {}, 0});
    open->key(MenuKeyPress{MenuKey::returnKey, {}, {}, 0});
    // The edit above switched hiding on, and the row's title turned to switching it off. Had
    // Return run the action from before the rebuild, hiding would still be on here.
    EXPECT_FALSE(findDock(store->config(), dockID)->behavior.autoHide) << "the rebuilt entry's action ran";

    // The Dock goes while its menu is open: the menu closes and its hold on the Dock ends.
    settle();
    ASSERT_TRUE(rightClick({plate.maxX() - 2, plate.midY()}));
    ASSERT_NE(menus.current(), nullptr);
    // Return has already closed the first menu and may have logged it. Clearing leaves the single
    // close of the second menu to be counted.
    logged.clear();
    store->removeDock(dockID);
    settle();
    EXPECT_EQ(menus.current(), nullptr);
    // rfind with position 0 can match at the start of the line and nowhere else, so this counts
    // the lines that begin with the text. The reason that follows it is left open.
    EXPECT_EQ(std::count_if(logged.begin(), logged.end(),
                            [](const std::string& line) { return line.rfind("menu-close reason=", 0) == 0; }),
              1)
        << ::testing::PrintToString(logged);
}

// A bubble drawn on the desktop whose panel cannot take the keyboard (none can here) asks
// a few times, then hears Escape without it; Escape closes the menu and is let go.
TEST_F(BarMenusTest, ABubbleThatCannotTakeTheKeyboardClosesOnEscapeHeardWithoutIt) {
    // Stays empty until the menu asks to hear Escape without the keyboard, so testing it shows how
    // far the menu has got. It is declared before drawn, like released and logged, because the
    // callbacks given to drawn refer to all three.
    std::function<void()> escape;
    int released = 0;
    std::vector<std::string> logged;
    BubbleMenus drawn{
        BubbleMenuServices{scheduler,
                           nullptr,
                           [&](const ActivationLogMessage& message) { logged.push_back(message.text()); },
                           QtBubbleMenuPanel::measure,
                           BarMenus::desktopSurfaces(platform.appearance(), scheduler, platform.displays()),
                           {},
                           [&](std::function<void()> pressed) -> std::function<void()> {
                               // The menu hands over what to do on Escape and gets back the
                               // function that ends the listening. Counting calls of that function
                               // shows that the listening is given up exactly once.
                               escape = std::move(pressed);
                               return [&] { ++released; };
                           }}};
    auto menu = DockBubbleMenu::make(drawn, DockMenu::make({DockMenuItem::button("Plain", {})}), false);
    menu->present({300, 400, 0, 0}, std::nullopt, zavorovu::Edge::bottom, {0, 0, 1440, 900}, {});
    EXPECT_FALSE(escape) << "asked for the keyboard first";
    // One second is long enough for the tries at the keyboard to run out. Before that no time has
    // passed, which is why escape was still empty.
    scheduler.advance(1);
    ASSERT_TRUE(escape);
    EXPECT_TRUE(menu->hearsEscapeWithoutKeyboard());
    escape();
    // Lets work that is already due run without moving the clock on.
    scheduler.advance(0);
    EXPECT_FALSE(menu->isOpen());
    EXPECT_EQ(released, 1);
    EXPECT_NE(std::find(logged.begin(), logged.end(), "menu-close reason=escape"), logged.end())
        << ::testing::PrintToString(logged);
}

// Where the window manager blurs what lies behind a window, a bubble drawn on the desktop
// asks it to, over its own outline (not the corners of its window); where nothing blurs,
// it asks nothing and its plate stands nearly opaque.
TEST_F(BarMenusTest, ABubbleAsksForBlurBehindItsOutlineWhereTheWindowManagerOffersIt) {
    for (const bool offered : {false, true}) {
        SCOPED_TRACE(offered);
        // Set before the bubble exists, and each round makes its own menus and panel, so the
        // second round starts with blur on offer and keeps nothing from the first.
        desktop.appearance().set({.compositing = true, .blurBehind = offered});
        BubbleMenus drawn{
            BubbleMenuServices{scheduler,
                               nullptr,
                               {},
                               QtBubbleMenuPanel::measure,
                               BarMenus::desktopSurfaces(platform.appearance(), scheduler, platform.displays()),
                               {},
                               {}}};
        auto menu = DockBubbleMenu::make(drawn, DockMenu::make({DockMenuItem::button("Plain", {})}), false);
        menu->present({300, 400, 0, 0}, std::nullopt, zavorovu::Edge::bottom, {0, 0, 1440, 900}, {});
        // The surface factory makes the panel and does not hand it out, so it is searched for by
        // its object name among the application's windows. Hidden ones are passed over, as a
        // bubble dismissed in the round before may still be there.
        QWidget* panel = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->objectName() == "BubbleMenuPanel" && widget->isVisible()) panel = widget;
        ASSERT_NE(panel, nullptr);
        // The simulated appearance keeps the region under the window's native id, so it has to be
        // asked with the id of this very panel.
        const auto region = desktop.appearance().blurRegion(static_cast<std::uint64_t>(panel->winId()));
        if (!offered) {
            EXPECT_TRUE(region.empty());
        } else {
            // The region is a list of rectangles that together follow the outline, so a pixel
            // counts as inside when one of them holds it. Coordinates are the window's own, with
            // 0, 0 at the top left.
            const auto inside = [&](int x, int y) {
                return std::any_of(region.begin(), region.end(), [&](const platform::WindowRegionRect& r) {
                    return QRect(r.x, r.y, r.w, r.h).contains(QPoint(x, y));
                });
            };
            const QRect window = panel->rect();
            EXPECT_TRUE(inside(window.center().x(), window.center().y() - 4)) << "behind the rows";
            EXPECT_FALSE(inside(0, 0)) << "outside the rounded corner";
            // right() and bottom() of a QRect name the last pixel inside, so this is the window's
            // corner pixel and not a point just beyond it.
            EXPECT_FALSE(inside(window.right(), window.bottom())) << "beside the tail";
        }
        // Closed here so that the next round's search for a visible panel cannot find this one.
        menu->dismiss("test");
    }
}

// The rows of a bubble drawn on the desktop, as assistive technologies read them.
TEST_F(BarMenusTest, TheBubblesRowsAreMenuItemsWithTheirTitlesMarksAndStates) {
    std::vector<std::string> chosen;
    BubbleMenus drawn{
        BubbleMenuServices{scheduler,
                           nullptr,
                           {},
                           QtBubbleMenuPanel::measure,
                           BarMenus::desktopSurfaces(platform.appearance(), scheduler, platform.displays()),
                           {},
                           {}}};
    // Makes an action that notes its row's title. The title is captured by copy because the
    // parameter is gone when the row is chosen; the list is captured by reference so that the test
    // sees the entry.
    const auto choose = [&](std::string title) { return [&chosen, title] { chosen.push_back(title); }; };
    // One row for each thing an element has to carry: a tick with a state, plain text, a disabled
    // row, a marker in front of the title and a submenu. The separator stands in the middle so
    // that the rows after it show whether it is left out.
    auto source = DockMenu::make({DockMenuItem::toggle("Locked", true, [&](bool) { chosen.push_back("Locked"); }),
                                  DockMenuItem::button("Plain", choose("Plain")),
                                  DockMenuItem::button("Greyed", choose("Greyed"), false), DockMenuItem::separator(),
                                  DockMenuItem::button(std::string(menuMarkers::diamond) + "Marked", choose("Marked")),
                                  DockMenuItem::menu("More", DockMenu::make({DockMenuItem::button("Deep", {})}))});
    auto menu = DockBubbleMenu::make(drawn, source, false);
    menu->present({300, 400, 0, 0}, std::nullopt, zavorovu::Edge::bottom, {0, 0, 1440, 900}, {});
    QWidget* panel = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == "BubbleMenuPanel" && widget->isVisible()) panel = widget;
    ASSERT_NE(panel, nullptr);

    // Qt keeps this interface in its own cache and remains its owner, so the test does not delete
    // it.
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(panel);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->role(), QAccessible::PopupMenu);
    // Value and checked are separate on purpose. Locked has a mark as its value and is checked as
    // well, while Marked has a mark and is not checked.
    struct Row {
        const char* title;
        std::string value;
        bool enabled, checked, submenu;
    };
    const std::vector<Row> expected{{"Locked", std::string(menuMarks::check), true, true, false},
                                    {"Plain", "", true, false, false},
                                    {"Greyed", "", false, false, false},
                                    {"Marked", std::string(menuMarks::diamond), true, false, false},
                                    {"More", "", true, false, true}};
    ASSERT_EQ(element->childCount(), static_cast<int>(expected.size())) << "no element for the separator";
    // Accessible rectangles are in screen coordinates, hence geometry(), which gives the window's
    // place on the screen; rect() would start at 0, 0.
    const QRect frame = panel->geometry();
    // Elements are numbered without the separator: Marked is entry 4 of the menu above but child 3
    // here.
    for (int i = 0; i < element->childCount(); ++i) {
        SCOPED_TRACE(expected[i].title);
        QAccessibleInterface* row = element->child(i);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->role(), QAccessible::MenuItem);
        EXPECT_EQ(row->text(QAccessible::Name).toStdString(), expected[i].title);
        EXPECT_EQ(row->text(QAccessible::Value).toStdString(), expected[i].value);
        EXPECT_EQ(row->state().disabled, !expected[i].enabled);
        EXPECT_EQ(row->state().checked, expected[i].checked);
        EXPECT_EQ(row->state().hasPopup, expected[i].submenu);
        EXPECT_EQ(row->parent(), element);
        EXPECT_EQ(element->indexOfChild(row), i);
        EXPECT_TRUE(frame.contains(row->rect())) << "on screen, inside the panel";
        if (i > 0) {
            EXPECT_GT(row->rect().top(), element->child(i - 1)->rect().top()) << "in order, top down";
        }
    }

    // The highlight is the selected element.
    menu->key(MenuKeyPress{MenuKey::down, {}, {}, 0});
    EXPECT_TRUE(element->child(0)->state().selected);
    EXPECT_FALSE(element->child(1)->state().selected);

    // A press chooses its row once it has returned; a disabled row does nothing.
    QAccessibleActionInterface* greyed = element->child(2)->actionInterface();
    ASSERT_NE(greyed, nullptr);
    greyed->doAction(QAccessibleActionInterface::pressAction());
    // Gives a choice that was queued by mistake the time to run; without this the menu would be
    // open in either case and the check would prove nothing.
    settle();
    EXPECT_TRUE(menu->isOpen());
    element->child(1)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(menu->isOpen()) << "not within the press";
    EXPECT_TRUE(chosen.empty());
    settle();
    EXPECT_FALSE(menu->isOpen());
    EXPECT_EQ(chosen, std::vector<std::string>{"Plain"});
}

// The bar of a Dock too long for its display, taking drops as in the application.
class OverflowDropTest : public DockCoordinatorTest {
protected:
    OverflowDropTest() {
        entryParts = [this](const std::string& key, DockPanel& panel, PanelState& state) {
            // Made with the first entry, when the store and the file services it takes are in use,
            // and owned by the fixture. The bars get a plain pointer to it.
            if (!drops)
                drops = std::make_unique<StoreDockDrops>(*store, activation, fileSystem,
                                                         StoreDockDrops::FileWork{scheduler, nullptr, {}});
            // The pointer is reported far from the bar throughout, so what these tests do with it
            // happens in the popover alone.
            DockBarServices services{scheduler,
                                     platform.appearance(),
                                     *store,
                                     *runtime,
                                     *displays,
                                     nullptr,
                                     [] { return Point{-1000, -1000}; }};
            services.drops = drops.get();
            return DockBarContent::makeParts(services, key, panel, state);
        };
    }
    // The coordinator belongs to the base class, whose members outlive those of this class.
    // Without the reset the bars would still hold their pointer to drops after drops had been
    // destroyed.
    ~OverflowDropTest() override { coordinator.reset(); }

    DockBarContent& bar() { return dynamic_cast<DockBarContent&>(*entry(keys().front()).content); }

    // One Dock of that many applications, far more than its display holds.
    void startWithApps(int count) {
        start(configWith({[&](DockConfig& d) {
            d.displayIDs = {"A"};
            for (int i = 0; i < count; ++i)
                d.items.emplace_back(ItemKind::app, "App " + std::to_string(i),
                                     "/apps/" + std::to_string(i) + ".desktop", zavorovu::ItemsMode::separate, uuids);
        }}));
        settle();
    }

    // The middle of an entry's icon, in the popover.
    static QPointF onEntry(std::size_t index) {
        const ViewRect r = DockOverflowBrowser::entryFrame(index);
        return {DockOverflowBrowser::padding + r.x + r.w / 2,
                DockOverflowBrowser::gridTop + r.y + DockOverflowBrowser::cellSide / 2};
    }

    // The three members build on one another, activation on windows and drops on activation, so
    // their order here also gives the right order of destruction.
    std::unique_ptr<WindowActions> windows = test::windowActions(scheduler, platform, fileSystem, directory);
    NativeCellActivation activation{scheduler, platform.workspace(), platform.windowServer(), fileSystem, directory,
                                    *windows};
    std::unique_ptr<StoreDockDrops> drops;
};

TEST_F(OverflowDropTest, AFileDroppedOnAnEntryGoesToThatItemAsOnTheBar) {
    // One file to drag and one that has the target folder exist on disk.
    write("report.txt", "figures");
    write("Inbox/.kept", "");
    startWithApps(60);
    const zavorovu::Uuid dockID = store->config().docks.front().id;
    // Also the index of the first item that is left out: if 40 of the 60 fit, the folder goes in
    // at 40, behind the visible ones.
    const std::size_t fits = bar().view().fit().visibleCount;
    ASSERT_LT(fits, 60u) << "the Dock overflows";
    // A folder among the items that do not fit.
    store->edit(dockID, [&](DockConfig& d) {
        d.items.insert(
            d.items.begin() + static_cast<std::ptrdiff_t>(fits),
            zavorovu::DockItem(ItemKind::folder, "Inbox", path("Inbox"), zavorovu::ItemsMode::separate, uuids));
    });
    settle();

    DockOverflowBrowser browser({scheduler, platform.appearance(), platform.displays(), nullptr, nullptr, false}, bar(),
                                [] {});
    ASSERT_TRUE(browser.open());
    browser.resize(static_cast<int>(DockOverflowBrowser::width), 4000);
    const auto& entries = browser.entries();
    const auto folder = std::find_if(entries.begin(), entries.end(),
                                     [](const DockRenderedItem& e) { return e.item.kind == ItemKind::folder; });
    ASSERT_NE(folder, entries.end());
    const auto index = static_cast<std::size_t>(folder - entries.begin());
    // Makes sure that the computed point really meets the folder. A point that missed would later
    // look like a drop that was refused.
    ASSERT_EQ(browser.entryAt(onEntry(index)), index);

    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QString::fromStdString(path("report.txt")))});
    // Copy, move and link are all offered, which leaves the choice to the popover. That the file
    // is gone from its old place afterwards shows that it was moved.
    const auto actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    // Sends the enter event and then the drop, as Qt does in a drag. The highlight is read between
    // the two because the drop removes it. The pair tells whether the folder's entry was dark,
    // wherever the drag stood, and whether the drop was accepted.
    const auto dropAt = [&](QPointF at) {
        QDragEnterEvent enter(at.toPoint(), actions, &files, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&browser, &enter);
        const bool darkened = browser.dropsHere(index);
        QDropEvent drop(at, actions, &files, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&browser, &drop);
        // The file work was given the scheduler, so the disk is looked at only after the queue has
        // been settled.
        settle();
        return std::pair(darkened, drop.isAccepted());
    };

    // On the title, beside every entry: not taken, the file stays.
    EXPECT_EQ(dropAt({DockOverflowBrowser::padding + 4, DockOverflowBrowser::padding + 4}), std::pair(false, false));
    EXPECT_TRUE(exists("report.txt"));

    // On the folder's entry: it darkens while the drag is over it, and the file goes into
    // that folder as it would from the folder's icon on the bar.
    EXPECT_EQ(dropAt(onEntry(index)), std::pair(true, true));
    EXPECT_FALSE(exists("report.txt"));
    EXPECT_TRUE(exists("Inbox/report.txt"));
    EXPECT_FALSE(browser.dropsHere(index)) << "the drop takes the highlight away";
}

// The entry under the pointer shows its name in a label of the grid's own, pointing at
// its icon from the side away from the Dock; it goes when the pointer leaves the entry,
// and every label goes with the popover.
TEST_F(OverflowDropTest, TheEntryUnderThePointerShowsItsNameLabelUntilThePointerOrThePopoverGoes) {
    startWithApps(60);
    // Shared with the label's window, which goes away when the popover closes, while the log is
    // still read after that.
    const auto log = std::make_shared<RecordingNameWindow::Log>();
    DockNameCoordinator::Environment names;
    names.scheduler = &scheduler;
    names.now = [this] { return scheduler.uptime(); };
    // Fixed sizes in place of font metrics: "App 1" is 40 wide and 16 high.
    names.text.nameSize = [](const std::string& name) { return DockNameMeasure::Size{8.0 * double(name.size()), 16}; };
    names.text.detailWidth = [](const std::string&) { return 0.0; };
    names.text.detailHeight = [](const std::string&, double) { return 0.0; };
    names.makePanel = [&] { return std::make_unique<RecordingNameWindow>(log, scheduler); };
    bool closed = false;
    DockOverflowBrowser browser(
        {scheduler, platform.appearance(), platform.displays(), nullptr, nullptr, false, std::move(names)}, bar(),
        [&] { closed = true; });
    ASSERT_TRUE(browser.open());
    browser.resize(static_cast<int>(DockOverflowBrowser::width), 4000);
    // Sends the move straight to the widget and lets half a second pass, so that a label that
    // waits or fades has reached its final state when it is checked.
    const auto move = [&](QPointF at) {
        QMouseEvent event(QEvent::MouseMove, at, browser.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&browser, &event);
        scheduler.advance(0.5);
    };

    // Two neighbours in turn, so that the label has to change its owner, its name and its place
    // and not merely appear once.
    for (const std::size_t index : {1u, 2u}) {
        move(onEntry(index));
        const DockRenderedItem& entry = browser.entries().at(index);
        EXPECT_EQ(browser.names().owner(), entry.id);
        ASSERT_TRUE(browser.names().label());
        EXPECT_EQ(browser.names().label()->name, entry.item.name);
        EXPECT_TRUE(log->shown);
        const auto icon = browser.entryIconFrame(index);
        ASSERT_TRUE(icon);
        const Rect label = browser.names().label()->frame;
        // Both frames are screen rectangles with y growing upwards, so the label's lower edge has
        // to be at or above the icon's upper one.
        EXPECT_GE(label.minY(), icon->maxY()) << "above the icon, away from the bottom Dock";
        EXPECT_NEAR(label.midX(), icon->midX(), 1) << "over its middle";
    }
    move({DockOverflowBrowser::padding + 4, DockOverflowBrowser::padding + 4});
    EXPECT_EQ(browser.names().owner(), std::nullopt) << "off the entries";
    EXPECT_FALSE(log->shown);

    move(onEntry(3));
    EXPECT_TRUE(log->shown);
    browser.close("escape");
    EXPECT_TRUE(closed);
    EXPECT_FALSE(log->shown);
    // A label that is not shown could still keep a hidden window, so this is asked separately.
    EXPECT_FALSE(browser.names().hasPanel()) << "the label's window is given up";
}

// One notch of the wheel moves the grid by one row, so that the entry a row further
// down comes under the pointer; it stops at the last row, and the indicator beside the
// grid shows what part of it is seen.
TEST_F(OverflowDropTest, AWheelNotchScrollsTheGridByOneRow) {
    startWithApps(155);
    DockOverflowBrowser browser({scheduler, platform.appearance(), platform.displays(), nullptr, nullptr, false}, bar(),
                                [] {});
    ASSERT_TRUE(browser.open());
    const std::size_t count = browser.entries().size();
    const auto columns = static_cast<std::size_t>(DockOverflowBrowser::columns());
    // The steps below go three rows down, so the entry with index 3 * columns has to exist.
    ASSERT_GT(count, 4 * columns) << "more rows than show";
    // Just the title, the tallest grid that is shown and the padding: the remaining rows can be
    // reached by scrolling alone.
    browser.resize(static_cast<int>(DockOverflowBrowser::width),
                   static_cast<int>(DockOverflowBrowser::gridTop + DockOverflowBrowser::maximumGridHeight +
                                    DockOverflowBrowser::padding));
    // Qt reports 120 units for a notch, negative when the wheel turns down. wheel(2) sends -240
    // and moves the grid on, wheel(-3) sends 360 and moves it back. However many notches are asked
    // for, they arrive as one event.
    const auto wheel = [&](int notches) {
        QWheelEvent event(onEntry(0), QPointF(), QPoint(), QPoint(0, -120 * notches), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&browser, &event);
    };
    // The pointer stays at this point throughout, so the index found there tells the scroll
    // position. With 8 columns it would read 0, then 8, then 24, then 0 again.
    EXPECT_EQ(browser.entryAt(onEntry(0)), 0u);
    wheel(1);
    EXPECT_EQ(browser.entryAt(onEntry(0)), columns) << "one row on";
    wheel(2);
    EXPECT_EQ(browser.entryAt(onEntry(0)), 3 * columns) << "three rows on";
    wheel(-3);
    EXPECT_EQ(browser.entryAt(onEntry(0)), 0u) << "back at the top";
    // Far more than the grid has rows, to run into its end in a single event.
    wheel(1000);
    const QPointF lowest(onEntry(0).x(), DockOverflowBrowser::gridTop + DockOverflowBrowser::maximumGridHeight - 8);
    const auto atEnd = browser.entryAt(lowest);
    ASSERT_TRUE(atEnd);
    // Whole division turns an index into its row. With 8 columns and 100 entries the last one, 99,
    // is in row 12, and so is 96, the one in the first column below the pointer.
    EXPECT_EQ(*atEnd / columns, (count - 1) / columns) << "the last row shows at the foot";
    wheel(1);
    EXPECT_EQ(browser.entryAt(lowest), atEnd) << "no further";
    const double grid = DockOverflowBrowser::gridHeight(count);

    // A single row fits, and then there is no thumb at all, not one of full length.
    EXPECT_FALSE(DockOverflowBrowser::scrollThumb(DockOverflowBrowser::gridHeight(columns), 0)) << "no scroll";
    const auto top = DockOverflowBrowser::scrollThumb(grid, 0);
    // The farthest scroll position is the grid's height less the part in view. For a grid of 1000
    // with 400 in view it is 600, and the thumb then has to end at 400.
    const auto end = DockOverflowBrowser::scrollThumb(grid, grid - DockOverflowBrowser::maximumGridHeight);
    ASSERT_TRUE(top && end);
    EXPECT_EQ(top->y, 0);
    EXPECT_NEAR(end->bottom(), DockOverflowBrowser::maximumGridHeight, 1e-9);
    EXPECT_LT(top->h, DockOverflowBrowser::maximumGridHeight / 2) << "a small part of a long grid";
}

TEST_F(BarMenusTest, WhileABubbleMenuIsOpenTheMagnifiedPoseHoldsWhereItWas) {
    // Has to come before start(), which builds the bars: it decides whether the entry's hover is
    // the DockBarHover that is cast to below.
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
    // Uses the rectangle as presented, so its answer changes while the bar magnifies. The two
    // points kept below are taken at rest and do not move with the icons.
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
    // Two frames start the ease and leave it unfinished, which the next line confirms. A full
    // second, as further down, would bring it to its end.
    frames(2.0 / 60);
    ASSERT_TRUE(hover.easing());
    const Rect plate = *bar().presentedPlateScreenFrame();
    ASSERT_TRUE(rightClick({plate.maxX() - 2, plate.midY()}));
    ASSERT_NE(menus.current(), nullptr);
    // Taken after the click, so it is the pose the menu froze. It has to differ from the resting
    // one, or a bar that never moved would pass as well.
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
    // The mouse was left on the first icon, so that is where the ease has to go on to.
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
    // Ends the menu from the panel's side instead of by a key. Both ways close it and release the
    // hold; the difference lies in whether the pose eases on by itself.
    only().state->cancelPopoverInteractions();
    EXPECT_EQ(menus.current(), nullptr);
    EXPECT_EQ(only().state->contextMenuCount(), 0);
    EXPECT_FALSE(hover.controller().holds());
    frames(1);
    EXPECT_EQ(pose(), atFirst) << "not resumed";
    mouse = last;
    hover.pointerMoved(last);
    frames(1);
    // The pointer now rests on the third icon, so the larger scale has to have passed from the
    // first to the third.
    EXPECT_GT(pose().items[2].scale, pose().items[0].scale) << "the pointer is heard again";
}

TEST_F(BarMenusTest, NoNameLabelShowsWhileABubbleMenuIsOpenAndThePointerBringsItBackAfterwards) {
    withHover = true;
    icons.setColor("red", Qt::red);
    start(configWith({[&](DockConfig& d) {
        d.displayIDs = {"A"};
        for (int i = 0; i < 2; ++i) {
            const std::string path = "/apps/" + std::to_string(i) + ".desktop";
            icons.setSource(path, {{}, "red"});
            d.items.emplace_back(ItemKind::app, "App " + std::to_string(i), path, zavorovu::ItemsMode::separate, uuids);
        }
    }}));
    frames(2);
    auto& hover = dynamic_cast<DockBarHover&>(*only().hover);
    const Rect icon = StripCellGeometry::toScreen(*bar().view().presentedStripScreenFrame(),
                                                  bar().view().strip()->model().cells()[0]->presentedRect);
    const Point on{icon.midX(), icon.midY()};
    const auto labelled = [&] { return hover.names().label().has_value(); };
    mouse = on;
    hover.pointerMoved(on);
    frames(0.2);
    ASSERT_TRUE(labelled()) << "the resting pointer names its icon";
    // Remembered to check that the label that returns belongs to the same icon.
    const auto named = hover.names().owner();

    // The second round shows that opening and closing a menu leaves nothing behind that would keep
    // the label up or hold it back next time.
    for (const char* round : {"first", "again"}) {
        SCOPED_TRACE(round);
        const Rect plate = *bar().presentedPlateScreenFrame();
        ASSERT_TRUE(rightClick({plate.maxX() - 2, plate.midY()}));
        ASSERT_NE(menus.current(), nullptr);
        EXPECT_FALSE(labelled()) << "the label goes as the menu opens";
        // The pointer is heard on the icon again, and judged afresh, under the open menu.
        hover.pointerMoved(Point{on.x + 1, on.y});
        hover.pointerMoved(on);
        // Besides a move, the pointer can be judged again by these two calls. Neither may bring
        // the label back while the menu is open.
        hover.refreshPointer();
        hover.anchors().refresh();
        frames(1);
        EXPECT_FALSE(labelled()) << "no label over the open menu";
        // The label's window may still exist, as long as its animation does not want it seen. The
        // test for a panel comes first so that the animation is asked for only when there is one.
        EXPECT_FALSE(hover.names().hasPanel() && hover.names().animation()->wantsVisible());

        menus.current()->key(MenuKeyPress{MenuKey::escape, {}, {}, 0});
        ASSERT_EQ(menus.current(), nullptr);
        // One step aside and back: the pointer ends where it was but has been heard again, which
        // is what brings the label back.
        hover.pointerMoved(Point{on.x + 1, on.y});
        hover.pointerMoved(on);
        frames(0.2);
        EXPECT_TRUE(labelled()) << "the menu closed: the pointer on the icon names it again";
        EXPECT_EQ(hover.names().owner(), named);
    }
}

// A menu open on one Dock keeps every Dock's labels away: the icon of another Dock that
// came under the resting pointer is not named over the menu's rows until the menu closed.
TEST_F(BarMenusTest, AMenuOpenOnOneDockKeepsTheLabelsOfAnotherAway) {
    withHover = true;
    icons.setColor("red", Qt::red);
    // Returns the function that sets up one Dock with one application. The index is captured by
    // copy, because the function runs after this call has returned and its parameter is gone.
    const auto dockWith = [&](int index) {
        return [&, index](DockConfig& d) {
            d.displayIDs = {"A"};
            const std::string path = "/apps/" + std::to_string(index) + ".desktop";
            icons.setSource(path, {{}, "red"});
            d.items.emplace_back(ItemKind::app, "App " + std::to_string(index), path, zavorovu::ItemsMode::separate,
                                 uuids);
        };
    };
    start(configWith({dockWith(0), dockWith(1)}));
    frames(2);
    // Both Docks are on display A, and each has an entry and a key of its own.
    ASSERT_EQ(keys().size(), 2u);
    DockCoordinator::Entry& opened = entry(keys()[0]);
    DockCoordinator::Entry& other = entry(keys()[1]);
    // The hover and the bar observed are those of the second Dock, while the menu is opened on the
    // first.
    auto& hover = dynamic_cast<DockBarHover&>(*other.hover);
    auto& otherBar = dynamic_cast<DockBarContent&>(*other.content);
    const Rect icon = StripCellGeometry::toScreen(*otherBar.view().presentedStripScreenFrame(),
                                                  otherBar.view().strip()->model().cells()[0]->presentedRect);
    const Point on{icon.midX(), icon.midY()};
    const auto labelled = [&] { return hover.names().label().has_value(); };
    mouse = on;
    hover.pointerMoved(on);
    frames(0.2);
    ASSERT_TRUE(labelled()) << "the other Dock names its icon";

    auto& openedBar = dynamic_cast<DockBarContent&>(*opened.content);
    const Rect plate = *openedBar.presentedPlateScreenFrame();
    PointerEvent click;
    click.type = PointerEventType::rightMouseDown;
    click.location = {plate.maxX() - 2, plate.midY()};
    click.buttonNumber = platform::rightMouseButton;
    // Sent to the first Dock's panel alone; the second Dock can learn of the menu through the
    // shared menus that its hover asks.
    ASSERT_TRUE(opened.panel->sendEvent(click));
    ASSERT_NE(menus.current(), nullptr);
    hover.pointerMoved(Point{on.x + 1, on.y});
    hover.pointerMoved(on);
    frames(1);
    EXPECT_FALSE(labelled()) << "no label of the other Dock over the open menu";

    menus.current()->key(MenuKeyPress{MenuKey::escape, {}, {}, 0});
    ASSERT_EQ(menus.current(), nullptr);
    // Nothing but the menu has changed since the label was refused, so its return shows that the
    // open menu was what held it back.
    hover.pointerMoved(Point{on.x + 1, on.y});
    hover.pointerMoved(on);
    frames(0.2);
    EXPECT_TRUE(labelled()) << "the menu closed: the pointer names the icon again";
}

}  // namespace
}  // namespace veskadock::test
