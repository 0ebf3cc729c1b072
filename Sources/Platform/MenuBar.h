#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Modifiers.h"

namespace platform {

// Another application's own menus as it hands them to the desktop: the menu bar its
// windows export, the menus below it with their items, and the choice of one item, as if
// the user had chosen it there.
//
// Every call that asks the application waits at most `timeout` seconds (positive) and
// fails with `timedOut` when no answer came in time; an application that does not answer
// costs its caller exactly the time-out. The calls block and may be made from any thread;
// keep them off the main thread.
class MenuBar {
public:
    // One item of an application's menus, and the handle of the menu it opens; the menu bar
    // itself is the item 0. Equal when they name the same item of the same export.
    struct Element {
        std::int32_t pid = 0;
        std::string service{};
        std::string path{};
        std::int32_t id = 0;

        friend bool operator==(const Element&, const Element&) = default;
    };

    // One item as read.
    struct Item {
        Element element;
        // Its label as shown (access-key marks taken out); none without one.
        std::optional<std::string> title{};
        // Its keyboard shortcut: the key as the application names it ("N", "n", "F5") and the
        // modifiers by the model's names, through the one modifier table (Ctrl is Command).
        // None without a shortcut, or for one of several keys in a row.
        std::optional<std::string> key{};
        std::optional<ModifierFlags> modifiers{};
        bool enabled = true;
        // A separator line between groups of items.
        bool separator = false;
        // It opens a submenu, whose rows `rows` reads.
        bool submenu = false;

        friend bool operator==(const Item&, const Item&) = default;
    };

    enum class Error {
        success,
        timedOut,     // no answer within the time-out
        unavailable,  // no such menu or item, or the application exports none
        refused,      // the application answered with an error
    };

    template <class T>
    struct Result {
        std::optional<T> value{};
        Error error = Error::success;

        static Result failure(Error error) { return Result{std::nullopt, error}; }
        bool ok() const { return value.has_value(); }
    };

    MenuBar() = default;
    MenuBar(const MenuBar&) = delete;
    MenuBar& operator=(const MenuBar&) = delete;
    virtual ~MenuBar() = default;

    // Whether a window of process `pid` names an exported menu bar, as last heard; asks
    // nothing. Any thread.
    virtual bool exports(std::int32_t pid) = 0;
    // The menu bar the windows of process `pid` export (the front one's); `unavailable`
    // when none does.
    virtual Result<Element> menuBar(std::int32_t pid, double timeout) = 0;
    // The rows of a menu in their order, hidden ones left out: the menu bar's are its
    // top-level menus, a submenu item's are the rows of its submenu.
    virtual Result<std::vector<Item>> rows(const Element& menu, double timeout) = 0;
    // One item, read afresh.
    virtual Result<Item> item(const Element& element, double timeout) = 0;
    // Tells the application that the menu is about to show, so that it fills it in first.
    virtual Error aboutToShow(const Element& menu, double timeout) = 0;
    // The process that exports the element now.
    virtual Result<std::int32_t> owner(const Element& element, double timeout) = 0;
    // The item is chosen, as a click on it in the application's own menu would.
    virtual Error press(const Element& item, double timeout) = 0;
};

}  // namespace platform
