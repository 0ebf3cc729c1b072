/*
 * Holds the menu model between its builders and the bubble. The factories fill entries,
 * bubbleMenuRows turns them into the rows to draw, and adoptMenu puts freshly built entries into a
 * menu already shown. Rows refer back to entries by index, so they must be made again once entries
 * have moved.
 */
#include "VeskaDock/menus/DockMenu.h"

namespace veskadock {

namespace {

// Submenus count only as present or absent, since adoptMenu compares their entries itself. Actions
// are not drawn and so not compared.
bool drawnAlike(const DockMenuItem& a, const DockMenuItem& b) {
    return a.kind == b.kind && a.title == b.title && a.on == b.on && a.enabled == b.enabled && a.hidden == b.hidden &&
           a.sectionHeader == b.sectionHeader && static_cast<bool>(a.submenu) == static_cast<bool>(b.submenu);
}

}  // namespace

bool adoptMenu(DockMenu& shown, DockMenu fresh) {
    bool changed = shown.items.size() != fresh.items.size();
    for (std::size_t i = 0; i < fresh.items.size(); ++i) {
        // Entries are matched by position. With 3 shown and 5 fresh, the size has already set
        // changed, the loop stops at 3, and the last two arrive with the final move.
        if (i >= shown.items.size()) break;
        DockMenuItem& was = shown.items[i];
        DockMenuItem& now = fresh.items[i];
        if (!drawnAlike(was, now)) changed = true;
        // A submenu shared by both menus is skipped: moving its entries out and back would report
        // a change where there is none.
        if (was.submenu && now.submenu && was.submenu != now.submenu) {
            if (adoptMenu(*was.submenu, std::move(*now.submenu))) changed = true;
            now.submenu = was.submenu;
        }
    }
    shown.items = std::move(fresh.items);
    return changed;
}

DockMenuItem DockMenuItem::separator() {
    DockMenuItem made;
    made.kind = Kind::separator;
    return made;
}

DockMenuItem DockMenuItem::button(std::string title, std::function<void()> action, bool enabled) {
    DockMenuItem made;
    made.title = std::move(title);
    made.action = std::move(action);
    made.enabled = enabled;
    return made;
}

DockMenuItem DockMenuItem::toggle(std::string title, bool on, std::function<void(bool)> action) {
    DockMenuItem made;
    made.title = std::move(title);
    made.on = on;
    // The state is fixed when the row is built: a toggle shown on passes false, one shown off
    // passes true.
    made.action = [on, action = std::move(action)] {
        if (action) action(!on);
    };
    return made;
}

DockMenuItem DockMenuItem::choice(std::string title, bool on, std::function<void()> action) {
    DockMenuItem made;
    made.title = std::move(title);
    made.on = on;
    made.action = [on, action = std::move(action)] {
        if (!on && action) action();
    };
    return made;
}

DockMenuItem DockMenuItem::menu(std::string title, DockMenuPtr submenu) {
    DockMenuItem made;
    made.title = std::move(title);
    made.submenu = std::move(submenu);
    return made;
}

DockMenuPtr DockMenu::make(std::vector<DockMenuItem> items) {
    auto made = std::make_shared<DockMenu>();
    made->items = std::move(items);
    return made;
}

std::vector<BubbleMenuRow> bubbleMenuRows(const DockMenu& menu, bool option) {
    std::vector<BubbleMenuRow> rows;
    for (std::size_t index = 0; index < menu.items.size(); ++index) {
        const DockMenuItem& item = menu.items[index];
        if (item.hidden) continue;
        if (item.kind == DockMenuItem::Kind::separator) {
            // A leading separator finds no rows and a doubled one finds a separator last, so both
            // are dropped. A trailing one can be told only after the loop, which pops it.
            if (!rows.empty() && rows.back().kind != BubbleMenuRow::Kind::separator)
                rows.push_back({BubbleMenuRow::Kind::separator, std::nullopt, {}, {}, false, false});
            continue;
        }
        std::string_view title = item.title;
        if (title.starts_with(menuMarkers::alternate)) {
            if (!option) continue;
            // It replaces the nearest item row before it, over separators.
            for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
                // With Option held, an alternate at index 4 after an item at index 3 leaves one
                // row, carrying index 4 and no mark. With no item row before it, the alternate is
                // not shown.
                if (row->kind != BubbleMenuRow::Kind::item) continue;
                *row = {BubbleMenuRow::Kind::item,
                        index,
                        std::string(title.substr(menuMarkers::alternate.size())),
                        {},
                        item.enabled && !item.sectionHeader,
                        item.submenu != nullptr};
                break;
            }
            continue;
        }
        // The index counts hidden entries and separators too: after one hidden entry and a
        // separator, the first row carries index 2.
        BubbleMenuRow row{BubbleMenuRow::Kind::item, index, {}, {}, item.enabled && !item.sectionHeader,
                          item.submenu != nullptr};
        if (title.starts_with(menuMarkers::diamond)) {
            title.remove_prefix(menuMarkers::diamond.size());
            row.mark = std::string(menuMarks::diamond);
        }
        // Set after the diamond, so an entry with both shows the check.
        if (item.on) row.mark = std::string(menuMarks::check);
        row.title = std::string(title);
        rows.push_back(std::move(row));
    }
    while (!rows.empty() && rows.back().kind == BubbleMenuRow::Kind::separator) rows.pop_back();
    return rows;
}

}  // namespace veskadock
