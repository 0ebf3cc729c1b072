/*
 * Checks what the switcher's window says to a screen reader and which region it asks the
 * compositor to blur. The label helpers are compared with literal strings, and everything else
 * runs a real panel on a simulated desktop. Those tests build a state, show the panel, force a
 * paint through the fixture, and then read the window through Qt's accessibility interface.
 * Changes of selection are made by editing the same view model and painting again, so a test can
 * compare what was told before and after.
 */
#include "VeskaDock/switcher/SwitcherAccessibility.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QAccessible>
#include <QWidget>

#include "Platform/ManualScheduler.h"
#include "Platform/ReportedFailures.h"
#include "Platform/sim/Desktop.h"
#include "Platform/sim/SimIcons.h"
#include "VeskaDock/switcher/SwitcherArtwork.h"
#include "VeskaDock/switcher/SwitcherPanelView.h"
#include "VeskaDockApp/switcher/SwitcherFixtures.h"

namespace veskadock {
namespace {

using test::switcherDisplay;
using test::switcherState;
using test::switcherWindow;
using test::switcherWindows;
using zavorovu::Rect;

// Empty parts go together with their separator: without a state the label is "Notes.txt, Editor",
// and without a title it starts at the application. In a key label each "%@" is replaced, so "%@
// then %@" with M reads "M then M", and a text without one comes back as it was.
TEST(SwitcherAccessibility, LabelsNameWhatIsShownAndLeaveOutWhatIsEmpty) {
    struct Case {
        std::string got;
        std::string wanted;
    };
    const std::vector<Case> cases = {
        {switcherCardLabel(switcherWindow(1, "Notes.txt", std::nullopt, "Editor")), "Notes.txt, Editor"},
        {switcherCardLabel(switcherWindow(1, "Draft", SwitcherWindowState::minimized, "Editor")),
         "Draft, Editor, Minimized"},
        {switcherCardLabel(switcherWindow(1, "Film", SwitcherWindowState::fullScreen, "Player")),
         "Film, Player, Full screen"},
        {switcherCardLabel([] {
             // The title is cleared after the fixture has built the window, so the label is made
             // from a title that is really empty.
             SwitcherWindow untitled = switcherWindow(1, "x", SwitcherWindowState::hidden, "Editor");
             untitled.title.clear();
             return untitled;
         }()),
         "Editor, Hidden"},
        {switcherMoreLabel(4, "Right"), "4 more windows on Right"},
        {switcherTileLabel(2, "Display b"), "Display 2, Display b"},
        {switcherKeyLabel({"Alt", "Tab"}, "Next"), "Alt Tab Next"},
        {switcherInlineKeyLabel("No placeholder", "M"), "No placeholder"},
        {switcherInlineKeyLabel("Press %@ for the map", "M"), "Press M for the map"},
        {switcherInlineKeyLabel("%@ then %@", "M"), "M then M"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.wanted);
}

// The switcher's window as a screen reader and the compositor find it.
class SwitcherWindowTest : public ::testing::Test {
protected:
    // Declaration order matters here: the desktop takes the scheduler, the artwork takes the
    // desktop's workspace and the icons, and the panel takes the artwork. Destruction runs the
    // other way, so the panel goes before anything it was given.
    platform::ManualScheduler scheduler{platform::failTestOnReport()};
    platform::sim::Desktop desktop{scheduler};
    platform::sim::SimIcons icons;
    SwitcherArtwork artwork{desktop.workspace(), icons};
    SwitcherPanelView panel{desktop.displays(), desktop.appearance(), &artwork};
    const Rect left{0, 0, 1440, 900};
    const Rect right{1440, 0, 1440, 900};

    SwitcherViewModel model(SwitcherState state) {
        SwitcherViewModel made;
        made.state = std::move(state);
        return made;
    }
    // The window at index 1 is replaced by a minimized one, and display b gets no windows. The
    // selection starts on that window, which is why the opening is expected to name "Draft" and a
    // move to index 2 counts as a change.
    SwitcherState state() {
        std::vector<SwitcherWindow> windows = switcherWindows(1, 3, left);
        windows[1] = switcherWindow(2, "Draft", SwitcherWindowState::minimized, "Editor", 100, {10, 10, 400, 300});
        return switcherState({switcherDisplay("a", 1, left, windows), switcherDisplay("b", 2, right)}, "a",
                             SwitcherFeatures::all(), {1440, 900});
    }
    // The window's interface once it has drawn `shown`.
    QAccessibleInterface* shownAs(const SwitcherViewModel& shown) {
        panel.update(shown);
        // Draws it now, as a frame on screen would.
        panel.window()->grab();
        // Qt keeps and owns this interface, so callers must not delete it. It can be null, which
        // the tests rule out before they use it.
        return QAccessible::queryAccessibleInterface(panel.window());
    }
    // The names of the children, leaving out the key hints unless asked.
    static std::vector<std::string> names(QAccessibleInterface* window, bool hints = false) {
        // The names keep the order of the children, and the tests rely on that when they compare
        // whole lists.
        std::vector<std::string> found;
        for (int index = 0; index < window->childCount(); ++index)
            if (hints || window->child(index)->role() != QAccessible::StaticText)
                found.push_back(window->child(index)->text(QAccessible::Name).toStdString());
        return found;
    }
    // The children that are not key hints.
    static std::vector<QAccessibleInterface*> elements(QAccessibleInterface* window) {
        // Positions in this list are not child indexes: the header's hints come before the cards,
        // so element 0 is not child 0.
        std::vector<QAccessibleInterface*> found;
        for (int index = 0; index < window->childCount(); ++index)
            if (window->child(index)->role() != QAccessible::StaticText) found.push_back(window->child(index));
        return found;
    }
};

TEST_F(SwitcherWindowTest, TheWindowIsOneContainerOfCardsThatSayWhichIsSelected) {
    SwitcherViewModel shown = model(state());
    panel.show(shown, left);
    QAccessibleInterface* window = shownAs(shown);
    ASSERT_NE(window, nullptr);
    const auto* source = dynamic_cast<const AccessibleSource*>(panel.window());
    ASSERT_NE(source, nullptr);
    // The widget's own list and Qt's children have to agree in number, key hints included.
    ASSERT_EQ(static_cast<int>(source->accessibleElements().size()), window->childCount());
    EXPECT_EQ(window->text(QAccessible::Name).toStdString(), "Switch windows");
    EXPECT_EQ(names(window), (std::vector<std::string>{"Window 1, App", "Draft, Editor, Minimized", "Window 3, App"}));
    const auto cards = elements(window);
    ASSERT_EQ(cards.size(), 3u);
    for (int index = 0; index < 3; ++index) {
        QAccessibleInterface* card = cards[static_cast<std::size_t>(index)];
        EXPECT_EQ(card->role(), QAccessible::Button) << index;
        // Tested for every card, so it also fails when a second card claims to be selected.
        EXPECT_EQ(card->state().selected, index == shown.state->selection) << index;
        EXPECT_EQ(card->parent(), window);
        // Looking up the index and fetching the child must be inverses, or a reader stepping
        // through siblings would lose its place.
        EXPECT_EQ(window->child(window->indexOfChild(card)), card);
        // Both the rectangle and the hit test use screen coordinates, so the centre of a card must
        // lead back to that card.
        EXPECT_EQ(window->childAt(card->rect().center().x(), card->rect().center().y()), card) << index;
    }
    // The same child follows the selection as it moves.
    QAccessibleInterface* third = cards[2];
    // `third` was fetched before this change and is read after the next paint. A child's interface
    // must therefore survive a repaint and report the new state, not the one it was created with.
    shown.state->selection = 2;
    window = shownAs(shown);
    EXPECT_TRUE(third->state().selected);
    EXPECT_FALSE(elements(window)[0]->state().selected);
    panel.hide();
}

TEST_F(SwitcherWindowTest, SearchOffersItsFieldWithTheQueryAndTheMapItsTiles) {
    SwitcherViewModel shown = model(state());
    shown.state->mode = SwitcherMode::search;
    // Matches "Draft" and neither "Window 1" nor "Window 3", so the element after the field is the
    // second window's card.
    shown.state->query = "dra";
    panel.show(shown, left);
    QAccessibleInterface* window = shownAs(shown);
    ASSERT_NE(window, nullptr);
    ASSERT_GE(elements(window).size(), 2u);
    QAccessibleInterface* field = elements(window)[0];
    EXPECT_EQ(field->role(), QAccessible::EditableText);
    EXPECT_EQ(field->text(QAccessible::Name).toStdString(), "Search windows on every display");
    EXPECT_EQ(field->text(QAccessible::Value).toStdString(), "dra");
    EXPECT_EQ(elements(window)[1]->text(QAccessible::Name).toStdString(), "Draft, Editor, Minimized");

    // Mode and query are put back by hand, as they were set by hand above; toggleMap() then starts
    // from a strip with an empty query.
    shown.state->mode = SwitcherMode::strip;
    shown.state->query.clear();
    shown.state->toggleMap();
    window = shownAs(shown);
    const auto found = names(window);
    ASSERT_GE(found.size(), 2u);
    EXPECT_EQ(found[0], "Display 1, Display a");
    EXPECT_EQ(found[1], "Display 2, Display b");
    EXPECT_EQ(elements(window)[0]->role(), QAccessible::Grouping);
    // The tiles are expected first and in display order, while a card may stand anywhere in the
    // list.
    EXPECT_NE(std::find(found.begin(), found.end(), "Draft, Editor, Minimized"), found.end()) << "the map's cards";
    panel.hide();
}

TEST_F(SwitcherWindowTest, UnderABlurringCompositorTheGlassAsksForBlurBehindItsRoundedShapeOnly) {
    // The compositor's offer is set before the panel is shown, and each round hides the panel, so
    // the second opening starts afresh with blur on offer.
    for (const bool offered : {false, true}) {
        desktop.appearance().set({.compositing = true, .blurBehind = offered});
        const SwitcherViewModel shown = model(state());
        panel.show(shown, left);
        // Read while the panel is open and kept, because the last check asks about the same window
        // after it has closed.
        const auto id = static_cast<std::uint64_t>(panel.window()->winId());
        const auto region = desktop.appearance().blurRegion(id);
        if (!offered) {
            EXPECT_TRUE(region.empty());
            panel.hide();
            continue;
        }
        // The expected glass is worked out by the painter's own function for the whole display, so
        // the test follows the panel's size instead of fixing it in numbers.
        const QRectF glass = SwitcherPainter::panelFrame(*shown.state, QRectF(0, 0, 1440, 900));
        // The region is a list of rectangles that together approximate the rounded shape, so a
        // point is inside when one of them contains it.
        const auto inside = [&](double x, double y) {
            const QPoint point(static_cast<int>(x), static_cast<int>(y));
            return std::any_of(region.begin(), region.end(), [&](const platform::WindowRegionRect& r) {
                return QRect(r.x, r.y, r.w, r.h).contains(point);
            });
        };
        EXPECT_TRUE(inside(glass.center().x(), glass.center().y()));
        EXPECT_TRUE(inside(glass.center().x(), glass.top() + 1));
        EXPECT_TRUE(inside(glass.left() + 1, glass.center().y()));
        // On the diagonal of a corner with radius r, the curve is crossed at about 0.29 r from
        // both edges. The points at 14 and at 2 therefore tell a rounded corner from a square one
        // for radii from roughly 7 to 47.
        EXPECT_TRUE(inside(glass.left() + 14, glass.top() + 14)) << "inside the corner's curve";
        EXPECT_FALSE(inside(glass.left() + 2, glass.top() + 2)) << "outside the rounded corner";
        EXPECT_FALSE(inside(glass.right() - 2, glass.bottom() - 2));
        EXPECT_FALSE(inside(glass.left() - 3, glass.center().y()));
        panel.hide();
        EXPECT_TRUE(desktop.appearance().blurRegion(id).empty()) << "withdrawn when closed";
    }
}

TEST_F(SwitcherWindowTest, TheHintsOfTheHeaderAndTheKeysOfTheFooterAreReadAsTheySay) {
    SwitcherViewModel shown = model(state());
    panel.show(shown, left);
    QAccessibleInterface* window = shownAs(shown);
    ASSERT_NE(window, nullptr);
    std::vector<std::string> labels;
    std::vector<QRect> frames;
    // `labels` and `frames` are filled in step, so one index means the same hint in both.
    for (int index = 0; index < window->childCount(); ++index) {
        QAccessibleInterface* child = window->child(index);
        if (child->role() != QAccessible::StaticText) continue;
        labels.push_back(child->text(QAccessible::Name).toStdString());
        frames.push_back(child->rect());
    }
    std::vector<std::string> wanted;
    for (const SwitcherHint& hint : shown.state->hints())
        wanted.push_back(switcherChipLabel(SwitcherLayout::chip(hint)));
    // Marks where the header's hints end. As they are the first children, this is also the child
    // index of the first card, and below it separates the hints expected above the cards from
    // those expected beneath.
    const std::size_t header = wanted.size();
    ASSERT_GT(header, 0u);
    for (const SwitcherFooterItem& item : shown.state->footer())
        wanted.push_back(switcherChipLabel(SwitcherLayout::footerChip(item, "Alt")));
    ASSERT_GT(wanted.size(), header);
    EXPECT_EQ(labels, wanted);
    // Both lists above come from the same label function, so these literals pin down the wording
    // itself.
    EXPECT_NE(std::find(labels.begin(), labels.end(), "W Close window"), labels.end());
    EXPECT_NE(std::find(labels.begin(), labels.end(), "1\u20132 Displays"), labels.end());
    // The header's above the cards, the footer's below them, all inside the panel (without
    // a compositor the window is the panel).
    const QRect card = window->child(static_cast<int>(header))->rect();
    for (std::size_t index = 0; index < frames.size(); ++index) {
        EXPECT_TRUE(panel.window()->geometry().contains(frames[index].center())) << labels[index];
        if (index < header)
            EXPECT_LT(frames[index].bottom(), card.top()) << labels[index];
        else
            EXPECT_GT(frames[index].top(), card.bottom()) << labels[index];
    }
    panel.hide();
}

// What a screen reader is told.
std::vector<std::pair<QAccessible::Event, std::string>> told;
// A plain function has no state of its own, so events gather in the shared `told`, which a test
// must clear before it counts them. An event without an interface is kept with an empty name.
void tell(QAccessibleEvent* event) {
    QAccessibleInterface* element = event->accessibleInterface();
    told.emplace_back(event->type(), element ? element->text(QAccessible::Name).toStdString() : std::string());
}

TEST_F(SwitcherWindowTest, AMovedSelectionTellsAScreenReaderWhichCardHasTheFocusNow) {
    told.clear();
    // Caught where Qt would take them: without a screen reader listening it drops them.
    panel.setAccessibilityUpdates(tell);
    SwitcherViewModel shown = model(state());
    panel.show(shown, left);
    shownAs(shown);
    using Told = std::vector<std::pair<QAccessible::Event, std::string>>;
    // Order counts: the focus is told before the selection, and both name the same card.
    EXPECT_EQ(told, (Told{{QAccessible::Focus, "Draft, Editor, Minimized"},
                          {QAccessible::Selection, "Draft, Editor, Minimized"}}))
        << "the opening names the selected card";
    told.clear();
    shown.state->selection = 2;
    QAccessibleInterface* window = shownAs(shown);
    EXPECT_EQ(told, (Told{{QAccessible::Focus, "Window 3, App"}, {QAccessible::Selection, "Window 3, App"}}));
    EXPECT_EQ(window->focusChild()->text(QAccessible::Name).toStdString(), "Window 3, App");
    told.clear();
    shown.thumbnails.clear();
    shownAs(shown);
    EXPECT_TRUE(told.empty()) << "a paint that moves nothing tells nothing";
    panel.hide();
    // The selection is still 2 here, so the two events show that hiding makes the panel forget
    // what it last told.
    panel.show(shown, left);
    shownAs(shown);
    EXPECT_EQ(told.size(), 2u) << "the next opening tells again";
    panel.hide();
}

}  // namespace
}  // namespace veskadock
