#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veskadock {

struct DockMenu;
using DockMenuPtr = std::shared_ptr<DockMenu>;

// Markers a menu builder puts at the start of a title for the bubble that shows it.
namespace menuMarkers {
// U+2062 INVISIBLE TIMES: the row shows "◆".
inline constexpr std::string_view diamond = "\xE2\x81\xA2";
// U+2063 INVISIBLE SEPARATOR: the item stands in for the item row before it while Option
// (Alt) is held.
inline constexpr std::string_view alternate = "\xE2\x81\xA3";
}  // namespace menuMarkers

// One entry of a Dock menu, as its builder fills it: titles are already localized.
struct DockMenuItem {
    enum class Kind { item, separator };

    Kind kind = Kind::item;
    std::string title;
    // Shown with "✓".
    bool on = false;
    bool enabled = true;
    bool hidden = false;
    // A heading: shown, never chosen.
    bool sectionHeader = false;
    DockMenuPtr submenu;
    std::function<void()> action;

    static DockMenuItem separator();
    static DockMenuItem button(std::string title, std::function<void()> action, bool enabled = true);
    // A toggle: the action gets the new state.
    static DockMenuItem toggle(std::string title, bool on, std::function<void(bool)> action);
    // One choice of several: acts only when turned on, never when the chosen one is
    // chosen again.
    static DockMenuItem choice(std::string title, bool on, std::function<void()> action);
    static DockMenuItem menu(std::string title, DockMenuPtr submenu);
};

// A Dock menu: its entries, built when the menu is prepared. Actions read the live store
// when they run and address Docks and items by id.
struct DockMenu {
    std::vector<DockMenuItem> items;

    static DockMenuPtr make(std::vector<DockMenuItem> items);
};

// An open menu takes the entries of its content built again: `fresh`'s entries replace
// `shown`'s in place, and a submenu that stands where one stood before keeps its object (so
// an open level of it goes on showing it) with its own entries replaced the same way.
// Whether anything a row draws changed (titles, marks, states, entries, submenus).
bool adoptMenu(DockMenu& shown, DockMenu fresh);

// One row of a bubble panel.
struct BubbleMenuRow {
    enum class Kind { item, separator };

    Kind kind = Kind::item;
    // The item's index in its menu; none for a separator.
    std::optional<std::size_t> item;
    std::string title;
    // "✓" or "◆"; empty for none.
    std::string mark;
    bool enabled = false;
    bool hasSubmenu = false;
    // The lines its title takes: more than one only for a row that cannot be chosen and
    // is too wide for the widest panel (bubbleGeometry::wrap).
    int lines = 1;

    friend bool operator==(const BubbleMenuRow&, const BubbleMenuRow&) = default;
};

// The rows a menu shows: hidden items and doubled, leading and trailing separators left
// out, alternates in place of the item before them while `option` holds.
std::vector<BubbleMenuRow> bubbleMenuRows(const DockMenu& menu, bool option);

namespace menuMarks {
inline constexpr std::string_view check = "\xE2\x9C\x93";    // ✓
inline constexpr std::string_view diamond = "\xE2\x97\x86";  // ◆
}  // namespace menuMarks

}  // namespace veskadock
