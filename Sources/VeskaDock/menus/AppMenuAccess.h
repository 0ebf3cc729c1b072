#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Platform/MenuBar.h"
#include "Platform/Task.h"
#include "Platform/Workspace.h"
#include "VeskaDock/activation/WindowActionResult.h"

namespace platform {
class SerialQueue;
}

namespace veskadock {

// What reading and pressing another application's menus needs. The reads and presses
// block for their time-outs: they run on `queue`, never on the main thread.
struct AppMenuServices {
    platform::MenuBar& bar;
    // Seconds of system uptime; any thread.
    std::function<double()> uptime;
    // Whether the process may act on other applications (the Accessibility permission).
    std::function<bool()> trusted;
    std::int32_t ownPid = 0;
    bool backgroundTest = false;
};

// The reader of another application's menu bar under a time budget, 0.5 s in all and at
// most 0.02 s a call, so that a slow or hung application never holds it; once the budget
// is spent every remaining call is skipped. Menu bars of more than 24 menus or 256 items
// are not read at all. Any thread (off the main one).
class AppMenuAccess {
public:
    using Item = platform::MenuBar::Item;
    using Element = platform::MenuBar::Element;

    static constexpr double readBudget = 0.5;
    static constexpr double callLimit = 0.02;
    static constexpr double pressLimit = 0.1;
    static constexpr std::size_t menuLimit = 24;
    static constexpr std::size_t itemLimit = 256;
    static constexpr std::size_t recentRowLimit = 64;

    // The titles applications give their File menu.
    static const std::set<std::string>& fileMenuTitles();

    // A budget that ends `readBudget` after now.
    AppMenuAccess(platform::MenuBar& bar, std::function<double()> uptime);

    bool expired() const;
    double deadline() const { return deadline_; }

    // Budgeted calls; none once the budget is spent or on any failure.
    std::optional<Element> menuBar(std::int32_t pid);
    std::optional<std::vector<Item>> rows(const Element& menu);
    std::optional<Item> menuItem(const Element& element);
    void aboutToShow(const Element& menu);

    // The items of the application's menus, one group per menu in menu-bar order; with
    // `preferredFileMenu`, the File menu alone when exactly one menu has a File title and
    // it holds Command-N or Command-O. No group at all when the limits are passed.
    std::vector<std::vector<Item>> commandGroups(std::int32_t pid, bool preferredFileMenu);

    // One press of an item that must belong to process `pid`: `targetUnavailable` when the
    // exporter is another process, `rejected` when the press is refused.
    static WindowActionResult press(platform::MenuBar& bar, const Element& element, std::int32_t pid);

private:
    double limit() const;

    platform::MenuBar& bar_;
    std::function<double()> uptime_;
    double deadline_;
};

// Whether an item is an enabled leaf with this key (either case) and exactly these modifiers.
bool hasShortcut(const platform::MenuBar::Item& item, char key, platform::ModifierFlags modifiers);

// How one row of a submenu reads, for telling a recent-documents list by its shape.
enum class RecentMenuRow { command, separator, other };
RecentMenuRow recentMenuRow(const platform::MenuBar::Item& item);
// The positions of the document rows: the rows before the one separator, which must be
// the next-to-last row, every other row a command; none for any other shape.
std::optional<std::pair<std::size_t, std::size_t>> documentIndexes(const std::vector<RecentMenuRow>& rows);

// An application's new-document command and its recent documents, read from its menus.
struct DocumentMenu {
    struct Entry {
        // For a recent document its row's place in the application's list; 0 for the
        // new-document command.
        int id = 0;
        std::string title;
        bool isEnabled = true;
        platform::MenuBar::Element element;

        friend bool operator==(const Entry&, const Entry&) = default;
    };

    std::optional<Entry> newDocument{};
    // Sorted by title.
    std::vector<Entry> recentDocuments{};

    friend bool operator==(const DocumentMenu&, const DocumentMenu&) = default;

    // The titles applications give their "Open Recent" submenu.
    static const std::set<std::string>& openRecentTitles();

    // The entries of the submenu `item` opens, when it has the shape of a recent list.
    static std::optional<std::vector<Entry>> recentList(AppMenuAccess& access, const platform::MenuBar::Item& item);
    // Reads the application's menus; empty headless, for this process, for an application
    // that ended, without the permission, or when the budget ran out. Off the main thread.
    static DocumentMenu read(const AppMenuServices& services, const platform::RunningApplication& application);
    // Reads the menus afresh and presses the item the entry names, when it is still the
    // same item of the same run of the application. Off the main thread.
    static WindowActionResult press(const AppMenuServices& services, const Entry& entry,
                                    const platform::RunningApplication& application, bool recent,
                                    const std::optional<platform::RunningApplication::Date>& launched);
    // The whole choice: refused headless or without the permission, else the press on
    // `queue`, and the application brought forward after it. Main thread.
    static platform::Task<WindowActionResult> perform(AppMenuServices services, platform::SerialQueue& queue,
                                                      platform::Workspace& workspace, Entry entry,
                                                      platform::RunningApplicationPtr application, bool recent);
};

// The file manager's commands its item's menu offers, pressed in its own menus.
// `newWindow`: any application's own New Window, pressed for a new window of it.
enum class AppMenuCommand { newFinderWindow, newSmartFolder, find, goToFolder, connectToServer, newWindow };

// Whether an item is the one the command means: an enabled leaf with the command's
// shortcut (Command-N, Command-F, Shift-Command-G, Command-K) or, for a new smart folder
// and a new window, one of its titles (`localized` the title this process shows). A File
// menu's Command-N is as often New Document as New Window: the title alone tells.
bool matches(AppMenuCommand command, const platform::MenuBar::Item& item, const std::string& localized);

// Runs the command in the file manager's menus: `targetUnavailable` for another application,
// `unavailable` unless exactly one item matches within the budget of one read of the same
// run. Off the main thread.
WindowActionResult pressCommand(const AppMenuServices& services, AppMenuCommand command,
                                const platform::RunningApplication& application,
                                const std::optional<platform::RunningApplication::Date>& launched,
                                const std::string& localized);
// The whole command, as `DocumentMenu::perform` does it; `fileManager` whether the
// application is the file manager the item stands for. Main thread.
platform::Task<WindowActionResult> performCommand(AppMenuServices services, platform::SerialQueue& queue,
                                                  platform::Workspace& workspace, AppMenuCommand command,
                                                  platform::RunningApplicationPtr application, bool fileManager);

// The file manager's own new window; where its menus have no such item to press (or no
// menus), `fallback` (a window on a folder) instead. Any other failure is the answer.
// Main thread.
platform::Task<WindowActionResult> newFileManagerWindow(AppMenuServices services, platform::SerialQueue& queue,
                                                        platform::Workspace& workspace,
                                                        platform::RunningApplicationPtr application,
                                                        std::function<platform::Task<WindowActionResult>()> fallback);

}  // namespace veskadock
