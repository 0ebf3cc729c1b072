/*
 * Keeps each process's menus as a flat map from id to item, with children listed by id and the
 * menu bar itself at id 0. Apart from `exports`, the calls that answer a client first go through
 * `spend`, which settles refusal, absence and time-out, takes the virtual time and writes the log.
 * They look at the menus only afterwards. One mutex guards the menus, response times, presses and
 * hook, and it is released while time elapses and while the hook runs.
 */
#include "Platform/sim/SimMenuBar.h"

#include <algorithm>

namespace platform::sim {

namespace {

constexpr const char* service = "MenuBar";

std::string describe(const MenuBar::Element& element) {
    return std::to_string(element.pid) + "/" + std::to_string(element.id);
}

// Name and path follow from the pid alone, so `rows` and `item` can rebuild an element and refuse
// one that differs.
MenuBar::Element elementOf(std::int32_t pid, std::int32_t id) {
    return MenuBar::Element{pid, ":sim." + std::to_string(pid), "/MenuBar", id};
}

}  // namespace

// Stores a node and everything below it, with `mutex_` held by the caller. The id is taken before
// the children are stored, so a first menu with two plain rows gets 1, and its rows 2 and 3.
std::int32_t SimMenuBar::store(Export& into, const Node& node) {
    const std::int32_t id = nextID_++;
    Stored stored{node, {}};
    // The tree below lives on as child ids, so the copied rows are dropped.
    stored.node.rows.clear();
    for (const Node& row : node.rows) stored.children.push_back(store(into, row));
    into.items.emplace(id, std::move(stored));
    return id;
}

void SimMenuBar::script(std::int32_t pid, std::vector<Node> menus) {
    std::lock_guard lock(mutex_);
    Export made;
    Stored root{Node::menu({}, {}), {}};
    for (const Node& menu : menus) root.children.push_back(store(made, menu));
    // Id 0 is free for the root because `nextID_` starts at 1 and only grows.
    made.items.emplace(0, std::move(root));
    // Replaces the whole export, including an owner set before, so `setOwner` has to follow
    // `script`. Response times sit in a map of their own and stay.
    exports_[pid] = std::move(made);
}

void SimMenuBar::fill(const Element& menu, std::vector<Node> rows) {
    std::lock_guard lock(mutex_);
    const auto found = exports_.find(menu.pid);
    if (found == exports_.end() || !found->second.items.count(menu.id)) return;
    std::vector<std::int32_t> children;
    for (const Node& row : rows) children.push_back(store(found->second, row));
    // Linked only after the new rows are stored, so every child id can be found in the map. An
    // unknown process or menu has already returned without a change.
    found->second.items.at(menu.id).children = std::move(children);
}

void SimMenuBar::remove(std::int32_t pid) {
    std::lock_guard lock(mutex_);
    exports_.erase(pid);
}

void SimMenuBar::setResponseTime(std::int32_t pid, double seconds) {
    std::lock_guard lock(mutex_);
    responseTimes_[pid] = seconds;
}

void SimMenuBar::setOwner(std::int32_t pid, std::int32_t owner) {
    std::lock_guard lock(mutex_);
    if (const auto found = exports_.find(pid); found != exports_.end()) found->second.owner = owner;
}

void SimMenuBar::onAboutToShow(std::function<void(const Element&)> hook) {
    std::lock_guard lock(mutex_);
    aboutToShowHook_ = std::move(hook);
}

std::optional<MenuBar::Element> SimMenuBar::find(std::int32_t pid, const std::vector<std::string>& titles) const {
    std::lock_guard lock(mutex_);
    const auto found = exports_.find(pid);
    if (found == exports_.end()) return std::nullopt;
    // Starts at the menu bar, which is also the answer for an empty path. Among equal titles the
    // first row wins, and hidden rows are found too.
    std::int32_t at = 0;
    for (const std::string& title : titles) {
        const Stored& stored = found->second.items.at(at);
        const auto child = std::find_if(stored.children.begin(), stored.children.end(), [&](std::int32_t id) {
            return found->second.items.at(id).node.title == title;
        });
        if (child == stored.children.end()) return std::nullopt;
        at = *child;
    }
    return elementOf(pid, at);
}

std::vector<MenuBar::Element> SimMenuBar::presses() const {
    std::lock_guard lock(mutex_);
    return presses_;
}

MenuBar::Item SimMenuBar::itemOf(std::int32_t pid, std::int32_t id, const Stored& stored) const {
    Item item;
    item.element = elementOf(pid, id);
    item.title = stored.node.title;
    item.key = stored.node.key;
    item.modifiers = stored.node.modifiers;
    item.enabled = stored.node.enabled;
    item.separator = stored.node.separator;
    // An item created without the submenu flag counts as one once `fill` has given it rows.
    item.submenu = stored.node.submenu || !stored.children.empty();
    return item;
}

// Checks in this order: a time-out of zero or less is refused and an unknown process is
// unavailable, both without time passing. Otherwise a cost of 3 against a time-out of 1 elapses 1
// and times out, while a cost equal to the time-out succeeds.
bool SimMenuBar::spend(const std::string& name, const Element& element, double timeout, Error& error) {
    const double began = scheduler_.uptime();
    double cost = 0;
    bool there = false;
    {
        // The lock covers just these reads, so the menus may change while the time elapses below.
        std::lock_guard lock(mutex_);
        there = exports_.count(element.pid) > 0;
        if (const auto found = responseTimes_.find(element.pid); found != responseTimes_.end()) cost = found->second;
    }
    error = Error::success;
    if (timeout <= 0) {
        error = Error::refused;
    } else if (!there) {
        error = Error::unavailable;
    } else if (cost > timeout) {
        scheduler_.elapse(timeout);
        error = Error::timedOut;
    } else {
        scheduler_.elapse(cost);
    }
    // Failed calls are logged as well, with the times before and after the wait.
    calls_.append(CallLog::Call{service, name, describe(element), began, scheduler_.uptime()});
    return error == Error::success;
}

bool SimMenuBar::exports(std::int32_t pid) {
    std::lock_guard lock(mutex_);
    return exports_.count(pid) > 0;
}

MenuBar::Result<MenuBar::Element> SimMenuBar::menuBar(std::int32_t pid, double timeout) {
    Error error;
    if (!spend("menuBar", elementOf(pid, 0), timeout, error)) return Result<Element>::failure(error);
    return {elementOf(pid, 0)};
}

MenuBar::Result<std::vector<MenuBar::Item>> SimMenuBar::rows(const Element& menu, double timeout) {
    Error error;
    if (!spend("rows", menu, timeout, error)) return Result<std::vector<Item>>::failure(error);
    std::lock_guard lock(mutex_);
    const auto found = exports_.find(menu.pid);
    // The process is looked up again, because what `spend` saw may have been removed since.
    if (found == exports_.end() || menu != elementOf(menu.pid, menu.id))
        return Result<std::vector<Item>>::failure(Error::unavailable);
    const auto stored = found->second.items.find(menu.id);
    if (stored == found->second.items.end()) return Result<std::vector<Item>>::failure(Error::unavailable);
    std::vector<Item> rows;
    for (const std::int32_t id : stored->second.children) {
        const Stored& child = found->second.items.at(id);
        // Hidden rows keep their ids and their place among the children but are not listed.
        if (!child.node.hidden) rows.push_back(itemOf(menu.pid, id, child));
    }
    return {std::move(rows)};
}

MenuBar::Result<MenuBar::Item> SimMenuBar::item(const Element& element, double timeout) {
    Error error;
    if (!spend("item", element, timeout, error)) return Result<Item>::failure(error);
    std::lock_guard lock(mutex_);
    const auto found = exports_.find(element.pid);
    if (found == exports_.end() || element != elementOf(element.pid, element.id))
        return Result<Item>::failure(Error::unavailable);
    const auto stored = found->second.items.find(element.id);
    if (stored == found->second.items.end()) return Result<Item>::failure(Error::unavailable);
    return {itemOf(element.pid, element.id, stored->second)};
}

MenuBar::Error SimMenuBar::aboutToShow(const Element& menu, double timeout) {
    Error error;
    if (!spend("aboutToShow", menu, timeout, error)) return error;
    std::function<void(const Element&)> hook;
    {
        std::lock_guard lock(mutex_);
        // Copied under the lock and run after it is released: a hook that calls `fill` takes the
        // same mutex, which is not recursive.
        hook = aboutToShowHook_;
    }
    if (hook) hook(menu);
    return Error::success;
}

MenuBar::Result<std::int32_t> SimMenuBar::owner(const Element& element, double timeout) {
    Error error;
    if (!spend("owner", element, timeout, error)) return Result<std::int32_t>::failure(error);
    std::lock_guard lock(mutex_);
    const auto found = exports_.find(element.pid);
    if (found == exports_.end()) return Result<std::int32_t>::failure(Error::unavailable);
    // Without an owner set, the exporting process counts as its own.
    return {found->second.owner.value_or(element.pid)};
}

MenuBar::Error SimMenuBar::press(const Element& item, double timeout) {
    Error error;
    if (!spend("press", item, timeout, error)) return error;
    std::lock_guard lock(mutex_);
    const auto found = exports_.find(item.pid);
    // The menu bar at id 0 is stored like an item but cannot be pressed.
    if (found == exports_.end() || !found->second.items.count(item.id) || item.id == 0) return Error::unavailable;
    presses_.push_back(item);
    return Error::success;
}

}  // namespace platform::sim
