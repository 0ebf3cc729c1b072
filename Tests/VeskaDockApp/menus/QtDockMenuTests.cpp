/*
 * Turns a list of dock menu items into a Qt menu and checks both what the menu shows and what its
 * actions run. A helper flattens a QMenu into strings, so a whole menu compares in one
 * expectation, and the callbacks append their labels to one vector that records their order.
 */
#include "VeskaDock/menus/QtDockMenu.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

#include <string>
#include <vector>

namespace veskadock {
namespace {

// Each action as drawn: "✓ " when checked, "[...]" when disabled, "▸" for a submenu.
std::vector<std::string> drawn(const QMenu& menu) {
    std::vector<std::string> shown;
    for (const QAction* action : menu.actions()) {
        if (action->isSeparator()) {
            shown.emplace_back("-");
            continue;
        }
        std::string text = (action->isChecked() ? "✓ " : "") + action->text().toStdString();
        if (action->menu()) text += " ▸";
        // The brackets go around the finished text, so a disabled checked row would read "[✓
        // Name]".
        shown.push_back(action->isEnabled() ? text : "[" + text + "]");
    }
    return shown;
}

TEST(QtDockMenuTest, DrawsTheRowsAsTheBubbleMarksThemAndRunsTheChosenOne) {
    std::vector<std::string> ran;
    // Each callback owns a copy of its label but refers to ran, so ran must outlive the items and
    // the menu.
    const auto run = [&](std::string what) { return [&ran, what] { ran.push_back(what); }; };
    std::vector<DockMenuItem> items;
    items.push_back(DockMenuItem::toggle("Notes", true, [&](bool) { ran.push_back("Notes"); }));
    items.push_back(DockMenuItem::button(std::string(menuMarkers::diamond) + "Draft", run("Draft")));
    items.push_back(DockMenuItem::separator());
    items.push_back(DockMenuItem::button("Quit", run("Quit")));
    items.push_back(DockMenuItem::button(std::string(menuMarkers::alternate) + "Force Quit", run("Force Quit")));
    DockMenuItem hidden = DockMenuItem::button("Hidden", run("Hidden"));
    hidden.hidden = true;
    items.push_back(hidden);
    items.push_back(DockMenuItem::menu("Profiles", DockMenu::make({DockMenuItem::button("Reading…", nullptr, false),
                                                                   DockMenuItem::button("Work", run("Work"))})));
    QMenu menu;
    addDockMenuItems(menu, items);
    // Seven items give five actions: the alternate Force Quit and the hidden row are left out,
    // which puts Profiles at index 4.
    EXPECT_EQ(drawn(menu), (std::vector<std::string>{"✓ Notes", "◆ Draft", "-", "Quit", "Profiles ▸"}));
    ASSERT_TRUE(menu.actions()[4]->menu());
    QMenu& profiles = *menu.actions()[4]->menu();
    EXPECT_EQ(drawn(profiles), (std::vector<std::string>{"[Reading…]", "Work"}));
    menu.actions()[0]->trigger();
    menu.actions()[1]->trigger();
    profiles.actions()[1]->trigger();
    EXPECT_EQ(ran, (std::vector<std::string>{"Notes", "Draft", "Work"}));

    // Read again while open: the submenu shows the new rows in place of the old.
    fillQMenu(profiles, *DockMenu::make({DockMenuItem::button("Home", run("Home"))}));
    // The actions are fetched anew after the refill, since index 0 was the disabled Reading row
    // and is now Home.
    EXPECT_EQ(drawn(profiles), (std::vector<std::string>{"Home"}));
    profiles.actions()[0]->trigger();
    EXPECT_EQ(ran.back(), "Home");
}

}  // namespace
}  // namespace veskadock
