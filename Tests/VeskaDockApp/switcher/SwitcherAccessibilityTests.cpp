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
        return QAccessible::queryAccessibleInterface(panel.window());
    }
    static std::vector<std::string> names(QAccessibleInterface* window) {
        std::vector<std::string> found;
        for (int index = 0; index < window->childCount(); ++index)
            found.push_back(window->child(index)->text(QAccessible::Name).toStdString());
        return found;
    }
};

TEST_F(SwitcherWindowTest, TheWindowIsOneContainerOfCardsThatSayWhichIsSelected) {
    SwitcherViewModel shown = model(state());
    panel.show(shown, left);
    QAccessibleInterface* window = shownAs(shown);
    ASSERT_NE(window, nullptr);
    const auto* source = dynamic_cast<const SwitcherAccessibleSource*>(panel.window());
    ASSERT_NE(source, nullptr);
    ASSERT_EQ(source->accessibleElements().size(), 3u);
    ASSERT_EQ(window->childCount(), 3);
    EXPECT_EQ(window->text(QAccessible::Name).toStdString(), "Switch windows");
    EXPECT_EQ(names(window), (std::vector<std::string>{"Window 1, App", "Draft, Editor, Minimized", "Window 3, App"}));
    for (int index = 0; index < window->childCount(); ++index) {
        QAccessibleInterface* card = window->child(index);
        EXPECT_EQ(card->role(), QAccessible::Button) << index;
        EXPECT_EQ(card->state().selected, index == shown.state->selection) << index;
        EXPECT_EQ(card->parent(), window);
        EXPECT_EQ(window->indexOfChild(card), index);
        EXPECT_EQ(window->childAt(card->rect().center().x(), card->rect().center().y()), card) << index;
    }
    // The same child follows the selection as it moves.
    QAccessibleInterface* second = window->child(2);
    shown.state->selection = 2;
    window = shownAs(shown);
    EXPECT_TRUE(second->state().selected);
    EXPECT_FALSE(window->child(0)->state().selected);
    panel.hide();
}

TEST_F(SwitcherWindowTest, SearchOffersItsFieldWithTheQueryAndTheMapItsTiles) {
    SwitcherViewModel shown = model(state());
    shown.state->mode = SwitcherMode::search;
    shown.state->query = "dra";
    panel.show(shown, left);
    QAccessibleInterface* window = shownAs(shown);
    ASSERT_NE(window, nullptr);
    ASSERT_GE(window->childCount(), 2);
    QAccessibleInterface* field = window->child(0);
    EXPECT_EQ(field->role(), QAccessible::EditableText);
    EXPECT_EQ(field->text(QAccessible::Name).toStdString(), "Search windows on every display");
    EXPECT_EQ(field->text(QAccessible::Value).toStdString(), "dra");
    EXPECT_EQ(window->child(1)->text(QAccessible::Name).toStdString(), "Draft, Editor, Minimized");

    shown.state->mode = SwitcherMode::strip;
    shown.state->query.clear();
    shown.state->toggleMap();
    window = shownAs(shown);
    const auto found = names(window);
    ASSERT_GE(found.size(), 2u);
    EXPECT_EQ(found[0], "Display 1, Display a");
    EXPECT_EQ(found[1], "Display 2, Display b");
    EXPECT_EQ(window->child(0)->role(), QAccessible::Grouping);
    EXPECT_NE(std::find(found.begin(), found.end(), "Draft, Editor, Minimized"), found.end()) << "the map's cards";
    panel.hide();
}

TEST_F(SwitcherWindowTest, UnderABlurringCompositorTheGlassAsksForBlurBehindItsRoundedShapeOnly) {
    for (const bool offered : {false, true}) {
        desktop.appearance().set({.compositing = true, .blurBehind = offered});
        const SwitcherViewModel shown = model(state());
        panel.show(shown, left);
        const auto id = static_cast<std::uint64_t>(panel.window()->winId());
        const auto region = desktop.appearance().blurRegion(id);
        if (!offered) {
            EXPECT_TRUE(region.empty());
            panel.hide();
            continue;
        }
        const QRectF glass = SwitcherPainter::panelFrame(*shown.state, QRectF(0, 0, 1440, 900));
        const auto inside = [&](double x, double y) {
            const QPoint point(static_cast<int>(x), static_cast<int>(y));
            return std::any_of(region.begin(), region.end(), [&](const platform::WindowRegionRect& r) {
                return QRect(r.x, r.y, r.w, r.h).contains(point);
            });
        };
        EXPECT_TRUE(inside(glass.center().x(), glass.center().y()));
        EXPECT_TRUE(inside(glass.center().x(), glass.top() + 1));
        EXPECT_TRUE(inside(glass.left() + 1, glass.center().y()));
        EXPECT_TRUE(inside(glass.left() + 14, glass.top() + 14)) << "inside the corner's curve";
        EXPECT_FALSE(inside(glass.left() + 2, glass.top() + 2)) << "outside the rounded corner";
        EXPECT_FALSE(inside(glass.right() - 2, glass.bottom() - 2));
        EXPECT_FALSE(inside(glass.left() - 3, glass.center().y()));
        panel.hide();
        EXPECT_TRUE(desktop.appearance().blurRegion(id).empty()) << "withdrawn when closed";
    }
}

}  // namespace
}  // namespace veskadock
