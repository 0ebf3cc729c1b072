/*
 * Drives whole bubble menus with a simulated pointer and a clock moved by hand, and checks which
 * presses, releases and keys choose a row, close the menu or leave it open. The first fixture
 * supplies the services that BubbleMenus needs and gathers the results in three lists: log lines,
 * calls on the level windows, and the titles chosen. The second fixture builds on it and puts a
 * DockContextMenuAnchor between a Dock's PanelState and the menu, to check that the token and the
 * icon's dimming last as long as the bubble does.
 */
#include "VeskaDock/menus/DockBubbleMenu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Platform/ManualScheduler.h"
#include "Platform/ReportedFailures.h"
#include "Platform/sim/CallLog.h"
#include "Platform/sim/SimPointer.h"
#include "VeskaDock/docks/PanelState.h"
#include "VeskaDock/menus/DockContextMenuAnchor.h"
#include "VeskaDock/menus/ItemMenus.h"

namespace veskadock {
namespace {

using platform::PointerEvent;
using platform::PointerEventType;
using zavorovu::Point;
using zavorovu::Rect;

// A level's window as the tests see it: what was asked of it.
class RecordedSurface final : public BubbleMenuSurface {
public:
    // Keeps a reference to the fixture's list, so the calls of several levels land in one list in
    // the order they came. The list has to outlive the surface.
    RecordedSurface(std::vector<std::string>& heard, int depth) : heard_(heard), depth_(std::to_string(depth)) {}
    void show() override {
        shown_ = true;
        heard_.push_back("show " + depth_);
    }
    // Left out of the list, so a repaint does not show up among the calls that tests look at.
    void repaint() override {}
    void takeKeyboard() override { heard_.push_back("keyboard " + depth_); }
    void close() override {
        shown_ = false;
        heard_.push_back("close " + depth_);
    }
    bool visible() const override { return shown_; }

private:
    std::vector<std::string>& heard_;
    std::string depth_;
    bool shown_ = false;
};

// GoogleTest builds a new fixture for each test, so the clock, the log and an open menu never
// carry over from one test to the next.
class DockBubbleMenuTest : public ::testing::Test {
protected:
    DockBubbleMenuTest() {
        // Everything below y 400 is the application's own (its Docks and bubbles).
        pointer.setOwnWindowTest([](Point point) { return point.y < 400; });
        // At y 60 the pointer starts over the application's own ground. Tests that need another
        // application's window move it to y 700.
        pointer.moveTo(opening);
    }

    // Called while the members are still being built, to make menus. It may use scheduler and
    // pointer directly because they are declared earlier; the lambdas hold this and look up the
    // lists when they run. The two empty entries at the end leave those services unset, and a test
    // that needs one fills it in through menus.services().
    BubbleMenuServices services() {
        return BubbleMenuServices{scheduler,
                                  &pointer,
                                  [this](const ActivationLogMessage& message) { logged.push_back(message.text()); },
                                  [](const std::string& title) { return 7.0 * static_cast<double>(title.size()); },
                                  [this](DockBubbleMenu&, BubbleMenuLevel& level) {
                                      return std::make_unique<RecordedSurface>(surfaces, level.depth());
                                  },
                                  {},
                                  {}};
    }

    // Makes a new menu at each call, so a test can alter its items without touching another menu.
    // With Option up the rows are First 0, Second 1 and More 2; with Option down row 1 is "Second
    // Alone". The row numbers in the tests rest on this order.
    DockMenuPtr menu() {
        auto sub = DockMenu::make({DockMenuItem::button("Deep", [this] { chosen.push_back("Deep"); })});
        return DockMenu::make({DockMenuItem::button("First", [this] { chosen.push_back("First"); }),
                               DockMenuItem::button("Second", [this] { chosen.push_back("Second"); }),
                               DockMenuItem::button(std::string(menuMarkers::alternate) + "Second Alone",
                                                    [this] { chosen.push_back("Second Alone"); }),
                               DockMenuItem::menu("More", sub)});
    }

    std::shared_ptr<DockBubbleMenu> open(std::function<void()> onClose = {}) {
        auto made = DockBubbleMenu::make(menus, menu(), false);
        // The anchor is a point without size and stays at opening wherever the pointer is, so a
        // test can move the pointer first and still know where the bubble will lie.
        made->present({opening.x, opening.y, 0, 0}, std::nullopt, zavorovu::Edge::bottom, area, std::move(onClose));
        return made;
    }

    // Matches the start of a line, so "menu-close" counts closings for any reason and a longer
    // prefix narrows it to one.
    std::size_t count(const std::string& prefix) const {
        return static_cast<std::size_t>(std::count_if(
            logged.begin(), logged.end(), [&](const std::string& line) { return line.starts_with(prefix); }));
    }

    // The middle of a row of level 0 in screen space.
    Point rowPoint(const DockBubbleMenu& bubble, std::size_t row) const {
        const Rect frame = bubble.levels().front()->rowScreenFrame(row);
        return {frame.midX(), frame.midY()};
    }

    // Members are built in the order written: calls and pointer take the scheduler, and menus
    // takes all that services() refers to. Moving menus further up would hand it things not built
    // yet. Destruction runs the other way, so the lists are still there while menus goes.
    platform::ManualScheduler scheduler{platform::failTestOnReport()};
    platform::sim::CallLog calls{scheduler};
    platform::sim::SimPointer pointer{scheduler, calls};
    std::vector<std::string> logged, surfaces, chosen;
    BubbleMenus menus{services()};
    const Point opening{300, 60};
    const Rect area{0, 0, 1440, 900};
};

TEST_F(DockBubbleMenuTest, TheOpeningPressIsNotAChoiceButALaterReleaseIs) {
    pointer.press(platform::rightMouseButton);
    const auto bubble = open();
    ASSERT_TRUE(bubble->isOpen());
    EXPECT_EQ(count("menu-shown frame="), 1u);
    // The 4 pt gap leaves the pointer just outside the frame, so the left press below counts as a
    // press outside.
    EXPECT_EQ(bubble->levels().front()->frame.minY(), opening.y + 4) << "above the click";

    // The right button that opened the menu comes up at once where it went down.
    pointer.release(platform::rightMouseButton);
    pointer.press(platform::leftMouseButton);
    EXPECT_TRUE(bubble->isOpen()) << "a press outside within 0.25 s and 4 pt is the opening one";
    pointer.release(platform::leftMouseButton);
    EXPECT_TRUE(bubble->isOpen());

    // Within 0.6 s but farther than 4 pt the release over a row chooses it.
    scheduler.advance(0.3);
    pointer.moveTo(rowPoint(*bubble, 1));
    EXPECT_EQ(bubble->levels().front()->highlighted(), 1u) << "hovered";
    pointer.press(platform::leftMouseButton);
    pointer.release(platform::leftMouseButton);
    EXPECT_FALSE(bubble->isOpen());
    EXPECT_EQ(chosen, std::vector<std::string>{"Second"});
    EXPECT_EQ(logged.back(), "menu-close reason=chosen");
    // A monitor left behind would go on hearing clicks for a menu that is gone.
    EXPECT_EQ(pointer.monitorCount(), 0u) << "monitors go with the menu";
}

TEST_F(DockBubbleMenuTest, AReleaseNearTheOpeningPointChoosesOnlyAfterSixTenthsOfASecond) {
    // Where the first row will lie, so that a menu can open with the pointer on it.
    const auto probe = open();
    const Point row = rowPoint(*probe, 0);
    probe->dismiss("probe");
    for (const double age : {0.5, 0.7}) {
        chosen.clear();
        pointer.moveTo(row);
        // The pointer rests on the row, well over 4 pt from the anchor, yet the release at 0.5 s
        // chooses nothing. The distance is therefore counted from where the pointer was at
        // opening, not from the anchor point.
        const auto bubble = open();
        pointer.press(platform::leftMouseButton);
        scheduler.advance(age);
        pointer.release(platform::leftMouseButton);
        // The ages lie on either side of the limit: 0.5 keeps the menu open, 0.7 chooses "First".
        const bool chooses = age > DockBubbleMenu::openingReleaseAge;
        EXPECT_EQ(bubble->isOpen(), !chooses) << age;
        EXPECT_EQ(chosen, chooses ? std::vector<std::string>{"First"} : std::vector<std::string>{}) << age;
        // Needed after 0.5, where the menu is still open and would otherwise be replaced in the
        // next round. After 0.7 it is closed already and this does nothing.
        bubble->dismiss("test");
    }
}

TEST_F(DockBubbleMenuTest, APresentedMenuReplacesTheOpenOneAfterItsCloseHasRun) {
    // Declared before the first menu because that menu's onClose looks at it. It is still null
    // when the first menu opens, hence the null check in the callback.
    std::shared_ptr<DockBubbleMenu> second;
    std::vector<std::string> order;
    const auto first = open([&] {
        order.push_back(std::string("first closed; second open=") + (second && second->isOpen() ? "yes" : "no") +
                        " current=" + (menus.current() ? "some" : "none"));
    });
    second = DockBubbleMenu::make(menus, menu(), false);
    second->present({500, 60, 0, 0}, std::nullopt, zavorovu::Edge::bottom, area, [&] { order.push_back("second"); });
    // The first menu is closed and no longer current before its onClose runs, and the second opens
    // after that. A callback that asks for the current menu thus finds none, rather than the old
    // one or one half opened.
    EXPECT_EQ(order, std::vector<std::string>{"first closed; second open=no current=none"});
    EXPECT_FALSE(first->isOpen());
    EXPECT_EQ(menus.current(), second);
    EXPECT_EQ(count("menu-close reason=replaced"), 1u);

    second->dismiss("escape");
    second->dismiss("escape");
    EXPECT_EQ(order.size(), 2u) << "onClose runs once";
    // One line for "replaced" and one for "escape"; the second dismiss adds none.
    EXPECT_EQ(count("menu-close"), 2u) << "one line per menu";
    EXPECT_EQ(menus.current(), nullptr);
}

TEST_F(DockBubbleMenuTest, TheKeyboardMovesChoosesOpensSubmenusAndEscapes) {
    const auto bubble = open();
    // Stamps each key with the scheduler's time, the same clock the menu runs on.
    const auto press = [&](MenuKey key) { return bubble->key(MenuKeyPress{key, {}, {}, scheduler.uptime()}); };
    // From no highlight the three steps go to 0, 1 and 2. The alternate is not a row while Option
    // is up, so "More" is 2 and not 3.
    press(MenuKey::down);
    press(MenuKey::down);
    press(MenuKey::down);
    EXPECT_EQ(bubble->levels().front()->highlighted(), 2u) << "More";
    EXPECT_EQ(bubble->levels().size(), 1u) << "the keyboard opens a submenu only on request";
    press(MenuKey::right);
    ASSERT_EQ(bubble->levels().size(), 2u);
    EXPECT_EQ(bubble->keyboardDepth(), 1);
    EXPECT_EQ(bubble->levels()[1]->highlighted(), 0u) << "its first row";
    // A submenu may overlap its parent by up to 3 pt, hence the allowance.
    EXPECT_GE(bubble->levels()[1]->frame.minX(), bubble->levels()[0]->frame.maxX() - 3) << "beside its parent";
    press(MenuKey::escape);
    EXPECT_TRUE(bubble->isOpen()) << "Escape in a submenu closes that level only";
    EXPECT_EQ(bubble->levels().size(), 1u);
    EXPECT_EQ(bubble->keyboardDepth(), 0);
    // The highlight in the first level is still on "More" after Escape, so Return opens the
    // submenu again. The second Return then goes to the submenu, whose first row was highlighted
    // on opening, and chooses "Deep".
    press(MenuKey::returnKey);
    ASSERT_EQ(bubble->levels().size(), 2u) << "Return on a submenu row opens it";
    press(MenuKey::returnKey);
    EXPECT_FALSE(bubble->isOpen());
    EXPECT_EQ(chosen, std::vector<std::string>{"Deep"});

    const auto again = open();
    // With one level open there is no submenu to step back from, so Escape closes the whole menu.
    again->key(MenuKeyPress{MenuKey::escape, {}, {}, 0});
    EXPECT_EQ(logged.back(), "menu-close reason=escape");
}

TEST_F(DockBubbleMenuTest, OptionShowsTheAlternateInPlaceKeepingTheHighlight) {
    const auto bubble = open();
    bubble->key(MenuKeyPress{MenuKey::down, {}, {}, 0});
    bubble->key(MenuKeyPress{MenuKey::down, {}, {}, 0});
    ASSERT_EQ(bubble->levels().front()->rows()[1].title, "Second");
    // The rows change during this call, without a turn of the scheduler. Row 1 stays row 1 because
    // the alternate takes the place of its item, and so the highlight can stay as well.
    pointer.setModifiers(platform::Modifier::option);
    EXPECT_EQ(bubble->levels().front()->rows()[1].title, "Second Alone");
    EXPECT_EQ(bubble->levels().front()->highlighted(), 1u);
    // Return runs the action of the row as shown now, not of the one that was highlighted first.
    bubble->key(MenuKeyPress{MenuKey::returnKey, {}, {}, 0});
    EXPECT_EQ(chosen, std::vector<std::string>{"Second Alone"});
    pointer.setModifiers({});
}

TEST_F(DockBubbleMenuTest, AClickElsewhereClosesTheMenuAndReachesWhatWasClicked) {
    // The opening press, heard by the desktop's monitor only once the menu is up, keeps it.
    pointer.moveTo({900, 700});
    const auto opened = open();
    pointer.click(platform::rightMouseButton);
    EXPECT_TRUE(opened->isOpen()) << logged.back();
    // The pointer has not moved since the menu opened, so age alone tells the two clicks apart. A
    // press exactly at the limit already counts as a later one.
    scheduler.advance(DockBubbleMenu::openingPressAge);
    pointer.click(platform::rightMouseButton);
    EXPECT_FALSE(opened->isOpen()) << "a later press there closes it";

    const auto bubble = open();
    scheduler.advance(0.5);
    // From y 400 up the point is not the application's own, so the click is heard by the monitor
    // that watches other applications and cannot hold events back.
    pointer.moveTo({900, 700});  // another application's window
    pointer.click(platform::leftMouseButton);
    EXPECT_FALSE(bubble->isOpen());
    EXPECT_TRUE(logged.back().starts_with("menu-close reason=global-click at={900, 700} age=0.50")) << logged.back();
    EXPECT_EQ(pointer.consumedEvents(), 0) << "the other application's click is only watched";

    const auto own = open();
    scheduler.advance(0.5);
    pointer.moveTo({900, 200});  // one of the application's windows, beside the bubble
    pointer.click(platform::leftMouseButton);
    EXPECT_FALSE(own->isOpen());
    EXPECT_TRUE(logged.back().starts_with("menu-close reason=ridur-click type=1 at={900, 200}")) << logged.back();
    // A click is a press and a release, but one event is counted: the press closes the menu, and
    // its monitors are gone when the release comes.
    EXPECT_EQ(pointer.consumedEvents(), 1) << "a click on our own window outside the bubble is swallowed";
}

TEST_F(DockBubbleMenuTest, MenuChangesRebuildOncePerTurn) {
    // Kept by the test so that it can add items to the very menu the bubble is showing.
    const auto source = menu();
    const auto bubble = DockBubbleMenu::make(menus, source, false);
    bubble->present({300, 60, 0, 0}, std::nullopt, zavorovu::Edge::bottom, area, {});
    const auto shows = [&] { return std::count(surfaces.begin(), surfaces.end(), "show 0"); };
    // Presenting the menu has already shown the level once, so the count is taken after that.
    const auto before = shows();
    for (const char* title : {"A", "B", "C"}) {
        source->items.push_back(DockMenuItem::button(title, [] {}));
        bubble->scheduleRebuild();
    }
    // The three requests wait for the scheduler and end in a single rebuild, which finds all the
    // new items: First, Second and More with A, B and C make six rows.
    scheduler.runPending();
    EXPECT_EQ(shows(), before + 1);
    EXPECT_EQ(bubble->levels().front()->rows().size(), 6u);
}

// A submenu whose rows arrive while it is open (profiles read after it showed "Reading")
// wraps a notice too wide for the widest panel as it would have on opening, rather than
// losing the notice's middle.
TEST_F(DockBubbleMenuTest, ASubmenuRebuiltOpenWrapsANoticeTooWideForThePanel) {
    const auto sub = DockMenu::make({DockMenuItem::button("Reading", {}, false)});
    const auto bubble = DockBubbleMenu::make(menus, DockMenu::make({DockMenuItem::menu("Profiles", sub)}), false);
    bubble->present({opening.x, opening.y, 0, 0}, std::nullopt, zavorovu::Edge::bottom, area, {});
    bubble->key(MenuKeyPress{MenuKey::down, {}, {}, 0});
    // The submenu opens although its one row is disabled, so there is something to rebuild while
    // it is open.
    bubble->key(MenuKeyPress{MenuKey::right, {}, {}, 0});
    ASSERT_EQ(bubble->levels().size(), 2u);
    const Rect before = bubble->levels()[1]->frame;

    // Replaces the items inside the menu that the open level refers to. The notice has 66
    // characters, so 462 pt against a widest panel of 380.
    sub->items = {DockMenuItem::button("Can't Read Profiles. Open the Browser and Try Again, which is long", {}, false)};
    bubble->scheduleRebuild();
    scheduler.runPending();
    ASSERT_EQ(bubble->levels().size(), 2u);
    // Taken after the rebuild, so the checks read the rows and the frame as they are now.
    const BubbleMenuLevel& level = *bubble->levels()[1];
    ASSERT_EQ(level.rows().size(), 1u);
    EXPECT_GT(level.rows()[0].lines, 1);
    EXPECT_EQ(level.frame.w, bubbleGeometry::maximumWidth);
    // A submenu has no tail, so its frame is as high as its body.
    EXPECT_EQ(level.frame.h, bubbleGeometry::bodySize(level.rows(), services().measure).h);
    EXPECT_EQ(level.frame.minX(), before.minX()) << "it keeps its top-left corner";
    // y grows upwards, so an unchanged maxY is an unchanged top edge. The panel grows downwards
    // and to the right.
    EXPECT_EQ(level.frame.maxY(), before.maxY());
}

TEST_F(DockBubbleMenuTest, WithoutTheKeyboardEscapeIsStillHeardAndLetGoWhenTheMenuCloses) {
    std::function<void()> escape;
    int released = 0;
    // Stands in for a system-wide Escape key: it keeps the function to call on a press and returns
    // the one that lets the key go. It is set before the menus open, and released counts how often
    // the key was given back.
    menus.services().escapeWithoutKeyboard = [&](std::function<void()> pressed) -> std::function<void()> {
        escape = std::move(pressed);
        return [&] { ++released; };
    };
    const auto bubble = open();
    EXPECT_FALSE(bubble->hearsEscapeWithoutKeyboard()) << "only once a panel was refused the keyboard";
    // A bubble can be refused more than once, as when several of its panels ask. The single
    // release checked below shows that the key is taken once for the whole menu.
    bubble->keyboardRefused();
    bubble->keyboardRefused();
    ASSERT_TRUE(escape);
    EXPECT_TRUE(bubble->hearsEscapeWithoutKeyboard());
    // The press arrives from inside the key's own callback. Closing there would let go of the key
    // while its function is still running, so the close waits for the scheduler.
    escape();
    EXPECT_TRUE(bubble->isOpen()) << "closed after the key's delivery";
    scheduler.runPending();
    EXPECT_FALSE(bubble->isOpen());
    EXPECT_EQ(logged.back(), "menu-close reason=escape");
    EXPECT_EQ(released, 1);

    // Refused and closed by a click instead: the key is let go all the same.
    const auto other = open();
    other->keyboardRefused();
    scheduler.advance(0.5);
    pointer.moveTo({900, 700});
    pointer.click(platform::leftMouseButton);
    EXPECT_FALSE(other->isOpen());
    EXPECT_EQ(released, 2);
}

// ---- The anchor ---------------------------------------------------------------------------

class DockContextMenuAnchorTest : public DockBubbleMenuTest {
protected:
    // Visible, revealed and expanded is the state in which the tests below are given a token; the
    // one that sets isMoving on top of it is refused.
    DockContextMenuAnchorTest() {
        state.setPanelVisible(true);
        state.setRevealed(true);
        state.assignExpanded(true);
    }

    // Holds a plain pointer to state and lambdas that use the fixture, so an anchor made from it
    // must go before the fixture does. The anchors here are locals of their tests.
    DockContextMenuAnchor::Source source(bool background) {
        DockContextMenuAnchor::Source made;
        made.owner = &state;
        made.config = [] { return std::optional(zavorovu::DockConfig()); };
        made.background = background;
        made.content = [this] { return menu(); };
        // The icon spans x 280 to 328 and y 20 to 68. A tip 4 pt above the middle of its top edge
        // is (304, 72).
        made.icon = [] { return std::optional(Rect{280, 20, 48, 48}); };
        made.usableArea = [this](Point) { return area; };
        made.dim = [this](bool dimmed) { dims.push_back(dimmed); };
        return made;
    }

    // Handed straight to the anchor and not sent through pointer, so the menu's monitors never
    // hear this press.
    PointerEvent rightClick(Point at) const {
        PointerEvent event;
        event.type = PointerEventType::rightMouseDown;
        event.location = at;
        return event;
    }

    PanelState state{scheduler, {}};
    std::vector<bool> dims;
};

TEST_F(DockContextMenuAnchorTest, AnOpenMenuHoldsItsTokenAndDimsItsIconUntilItCloses) {
    DockContextMenuAnchor anchor(menus, source(false));
    EXPECT_TRUE(anchor.openMenu(rightClick(opening), opening));
    EXPECT_EQ(logged.front(), "menu-request background=false type=3");
    EXPECT_EQ(state.contextMenuCount(), 1);
    EXPECT_EQ(dims, std::vector<bool>{true});
    EXPECT_EQ(anchor.bubble()->levels().front()->tip, (Point{304, 72})) << "at the icon as drawn, not the click";

    // The refused request changes nothing: the token, the dimming and the bubble remain those of
    // the first.
    EXPECT_FALSE(anchor.openMenu(rightClick(opening), opening)) << "one menu at a time";
    EXPECT_EQ(logged.back(), "menu-refused active=true content=true");

    // Closing can start from the Dock's side too. The anchor must then give back its token and
    // undim the icon just as it does when the menu closes by itself.
    state.cancelPopoverInteractions();
    EXPECT_FALSE(anchor.open());
    EXPECT_EQ(state.contextMenuCount(), 0) << "the token is back";
    EXPECT_EQ(dims, (std::vector<bool>{true, false}));
    EXPECT_EQ(count("menu-close reason=owner-cancel"), 1u);
}

TEST_F(DockContextMenuAnchorTest, ARefusedTokenShowsNoBubbleAndDimsNothing) {
    // The token is asked for before anything is shown. A refusal therefore leaves nothing to undo:
    // no bubble, no window and no dimmed icon.
    state.isMoving = true;
    DockContextMenuAnchor anchor(menus, source(false));
    EXPECT_FALSE(anchor.openMenu(rightClick(opening), opening));
    EXPECT_EQ(anchor.bubble(), nullptr);
    EXPECT_TRUE(dims.empty());
    EXPECT_EQ(count("menu-shown"), 0u);
    EXPECT_TRUE(surfaces.empty());
}

TEST_F(DockContextMenuAnchorTest, TheBackgroundMenuPointsAtTheClickAndClosingTheAnchorEndsIt) {
    auto anchor = std::make_unique<DockContextMenuAnchor>(menus, source(true));
    ASSERT_TRUE(anchor->openMenu(rightClick({600, 30}), Point{600, 30}));
    EXPECT_EQ(anchor->bubble()->levels().front()->tip, (Point{600, 34}));
    EXPECT_TRUE(dims.empty()) << "the background has no icon to dim";
    // A second owner keeps the bubble alive past the anchor, so its state can still be read after
    // the reset.
    const auto bubble = anchor->bubble();
    anchor.reset();
    EXPECT_FALSE(bubble->isOpen());
    EXPECT_EQ(logged.back(), "menu-close reason=anchor-closed");
    EXPECT_EQ(state.contextMenuCount(), 0);
}

// An item's menu closes when its application changed under it, and the next one follows
// the application as it is when that one opens.
TEST_F(DockContextMenuAnchorTest, AnApplicationThatChangesUnderAnOpenItemMenuClosesIt) {
    const zavorovu::Uuid uuidOne = *zavorovu::Uuid::parse("00000000-0000-0000-0000-000000000001");
    const zavorovu::Uuid uuidTwo = *zavorovu::Uuid::parse("00000000-0000-0000-0000-000000000002");
    // The state that the anchor's source reads each time it asks. Changing this variable is not
    // enough; the change is noticed once a listener is called.
    std::optional<MenuApplicationState> running{MenuApplicationState{{40, uuidOne}, false}};
    std::vector<std::function<void()>> listening;
    int stopped = 0;
    DockContextMenuAnchor::Source made = source(false);
    // Wraps the source's callback in followApplicationState, which reads the state, listens for
    // notices and calls changed when the state differs from the one at opening. The inner lambda
    // plays the part of the system: it keeps the listener and returns the function that stops it.
    made.applicationChanges = [&](std::function<void()> changed) {
        return followApplicationState(
            scheduler, [&] { return running; },
            [&](std::function<void()> notice) -> std::function<void()> {
                listening.push_back(std::move(notice));
                return [&] { ++stopped; };
            },
            std::move(changed));
    };
    DockContextMenuAnchor anchor(menus, std::move(made));
    const auto notice = [&] {
        for (const auto& heard : listening) heard();
        // Lets work that is due at once run, since a notice is handled through the scheduler and
        // not within the call.
        scheduler.advance(0);
    };

    ASSERT_TRUE(anchor.openMenu(rightClick(opening), opening));
    ASSERT_EQ(listening.size(), 1u);
    notice();
    EXPECT_TRUE(anchor.open()) << "a notice that changed nothing of it";
    running->hidden = true;
    notice();
    EXPECT_FALSE(anchor.open()) << "hidden since it opened";
    EXPECT_EQ(count("menu-close reason=application-changed"), 1u);
    EXPECT_EQ(stopped, 1) << "no longer listening";
    EXPECT_EQ(state.contextMenuCount(), 0) << "the token is back";

    // Opened again while hidden: hidden is where it starts from.
    listening.clear();
    ASSERT_TRUE(anchor.openMenu(rightClick(opening), opening));
    notice();
    EXPECT_TRUE(anchor.open());
    struct Change {
        std::string name;
        std::optional<MenuApplicationState> to;
    };
    // The first two changes keep hidden at true, so just one part of the identity differs from the
    // state at opening; the last one leaves no application at all.
    for (const Change& change : std::vector<Change>{{"another instance", MenuApplicationState{{40, uuidTwo}, true}},
                                                    {"another process", MenuApplicationState{{41, uuidOne}, true}},
                                                    {"quit", std::nullopt}}) {
        // Set before the menu opens, because the state read at opening is what later notices are
        // compared with. In the first round the menu is still open from above with this same
        // state, so nothing changes; the later rounds find it closed and open it anew.
        running = MenuApplicationState{{40, uuidOne}, true};
        if (!anchor.open()) {
            listening.clear();
            ASSERT_TRUE(anchor.openMenu(rightClick(opening), opening)) << change.name;
        }
        running = change.to;
        notice();
        EXPECT_FALSE(anchor.open()) << change.name;
    }
}

}  // namespace
}  // namespace veskadock
