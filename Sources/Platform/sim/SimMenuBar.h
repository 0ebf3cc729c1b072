#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/ManualScheduler.h"
#include "Platform/MenuBar.h"
#include "Platform/sim/CallLog.h"

namespace platform::sim {

// The exported menus of simulated applications, in virtual time. Each call is written to
// the call log ("MenuBar", the member, the element as "pid/id") and costs the exporting
// application's response time, or fails with `timedOut` after the time-out when that is
// shorter. A scripted menu bar gets fresh ids for its items each time it is scripted, as
// the menus an application builds anew (or of a relaunch).
class SimMenuBar final : public MenuBar {
public:
    struct Node {
        std::optional<std::string> title{};
        std::optional<std::string> key{};
        std::optional<ModifierFlags> modifiers{};
        bool enabled = true;
        bool separator = false;
        bool hidden = false;
        // A submenu (also an empty one).
        bool submenu = false;
        std::vector<Node> rows{};

        static Node menu(std::string title, std::vector<Node> rows) {
            Node node;
            node.title = std::move(title);
            node.submenu = true;
            node.rows = std::move(rows);
            return node;
        }
        static Node item(std::string title, std::optional<std::string> key = std::nullopt,
                         std::optional<ModifierFlags> modifiers = std::nullopt, bool enabled = true) {
            Node node;
            node.title = std::move(title);
            node.key = std::move(key);
            node.modifiers = modifiers;
            node.enabled = enabled;
            return node;
        }
        static Node line() {
            Node node;
            node.separator = true;
            node.enabled = false;
            return node;
        }
    };

    SimMenuBar(ManualScheduler& scheduler, CallLog& calls) : scheduler_(scheduler), calls_(calls) {}

    // The menu bar process `pid` exports: its top-level menus.
    void script(std::int32_t pid, std::vector<Node> menus);
    // The rows of one submenu replaced, the submenu keeping its id (as an application
    // fills a list in place); the new rows get fresh ids.
    void fill(const Element& menu, std::vector<Node> rows);
    // The process exports none any more.
    void remove(std::int32_t pid);
    // What each call to that application costs.
    void setResponseTime(std::int32_t pid, double seconds);
    // The process the bus names as the exporter (the exporting process unless set).
    void setOwner(std::int32_t pid, std::int32_t owner);
    // Run (outside the lock) when a menu of the application is about to show: a test may
    // fill it there, as an application fills its recent list at that moment.
    void onAboutToShow(std::function<void(const Element& menu)> hook);

    // The element at a path of titles below the menu bar ("File", "Open Recent", "a.txt").
    std::optional<Element> find(std::int32_t pid, const std::vector<std::string>& titles) const;
    // The items chosen so far, in order.
    std::vector<Element> presses() const;

    bool exports(std::int32_t pid) override;
    Result<Element> menuBar(std::int32_t pid, double timeout) override;
    Result<std::vector<Item>> rows(const Element& menu, double timeout) override;
    Result<Item> item(const Element& element, double timeout) override;
    Error aboutToShow(const Element& menu, double timeout) override;
    Result<std::int32_t> owner(const Element& element, double timeout) override;
    Error press(const Element& item, double timeout) override;

private:
    struct Stored {
        Node node;
        std::vector<std::int32_t> children;
    };
    struct Export {
        std::map<std::int32_t, Stored> items;
        double responseTime = 0;
        std::optional<std::int32_t> owner;
    };

    std::int32_t store(Export& into, const Node& node);
    Item itemOf(std::int32_t pid, std::int32_t id, const Stored& stored) const;
    // Takes the call's time; false when it timed out or nothing answers for `pid`.
    bool spend(const std::string& name, const Element& element, double timeout, Error& error);

    ManualScheduler& scheduler_;
    CallLog& calls_;
    mutable std::mutex mutex_;
    std::map<std::int32_t, Export> exports_;
    std::map<std::int32_t, double> responseTimes_;
    std::int32_t nextID_ = 1;
    std::vector<Element> presses_;
    std::function<void(const Element&)> aboutToShowHook_;
};

}  // namespace platform::sim
