#include "VeskaDock/menus/AppMenuAccess.h"

#include "Platform/SerialQueue.h"
#include "VeskaDock/windows/QueuedWork.h"
#include "ZavoRovu/browser/BrowserCollation.h"
#include "ZavoRovu/localization/Localization.h"

#include <algorithm>

namespace veskadock {

using platform::Modifier;
using platform::ModifierFlags;
using Item = platform::MenuBar::Item;
using Element = platform::MenuBar::Element;

namespace {

bool leaf(const Item& item) { return !item.submenu && !item.separator; }

// A row that ends a group of items: a separator line, or a disabled row with nothing on it.
bool separating(const Item& item) { return item.separator || (!item.title && !item.submenu && !item.enabled); }

const ModifierFlags commandAlone{Modifier::command};
const ModifierFlags shiftCommand = Modifier::command | Modifier::shift;

bool isNewDocument(const Item& item) {
    return leaf(item) && item.key && item.modifiers && (*item.key == "n" || *item.key == "N") &&
           *item.modifiers == commandAlone;
}
bool isOpen(const Item& item) {
    return leaf(item) && item.key && item.modifiers && (*item.key == "o" || *item.key == "O") &&
           *item.modifiers == commandAlone;
}

// Read from the application afresh: the same run, with its menus still held.
bool sameRun(const platform::RunningApplication& application,
             const std::optional<platform::RunningApplication::Date>& launched) {
    return !application.isTerminated() && application.launchDate() == launched;
}

}  // namespace

const std::set<std::string>& AppMenuAccess::fileMenuTitles() {
    static const std::set<std::string> titles{"File",   "文件",  "檔案",    "ファイル", "파일",
                                              "Ablage", "Datei", "Fichier", "Archivo",  "Arquivo"};
    return titles;
}

AppMenuAccess::AppMenuAccess(platform::MenuBar& bar, std::function<double()> uptime)
    : bar_(bar), uptime_(std::move(uptime)), deadline_(uptime_() + readBudget) {}

bool AppMenuAccess::expired() const { return deadline_ - uptime_() <= 0; }

double AppMenuAccess::limit() const { return std::min(deadline_ - uptime_(), callLimit); }

std::optional<Element> AppMenuAccess::menuBar(std::int32_t pid) {
    const double left = limit();
    if (left <= 0) return std::nullopt;
    return bar_.menuBar(pid, left).value;
}

std::optional<std::vector<Item>> AppMenuAccess::rows(const Element& menu) {
    const double left = limit();
    if (left <= 0) return std::nullopt;
    return bar_.rows(menu, left).value;
}

std::optional<Item> AppMenuAccess::menuItem(const Element& element) {
    const double left = limit();
    if (left <= 0) return std::nullopt;
    return bar_.item(element, left).value;
}

void AppMenuAccess::aboutToShow(const Element& menu) {
    const double left = limit();
    if (left > 0) bar_.aboutToShow(menu, left);
}

std::vector<std::vector<Item>> AppMenuAccess::commandGroups(std::int32_t pid, bool preferredFileMenu) {
    const auto bar = menuBar(pid);
    if (!bar) return {};
    const auto menus = rows(*bar);
    if (!menus || menus->size() > menuLimit) return {};
    if (preferredFileMenu) {
        std::vector<const Item*> files;
        for (const Item& menu : *menus)
            if (menu.title && fileMenuTitles().contains(*menu.title)) files.push_back(&menu);
        if (files.size() == 1) {
            const auto items = rows(files.front()->element);
            if (items && items->size() > itemLimit) return {};
            if (items && std::any_of(items->begin(), items->end(),
                                     [](const Item& item) { return isNewDocument(item) || isOpen(item); }))
                return {*items};
        }
    }
    std::vector<std::vector<Item>> groups;
    std::size_t count = 0;
    for (const Item& menu : *menus) {
        std::vector<Item> group;
        if (const auto items = menu.submenu ? rows(menu.element) : std::nullopt) group = *items;
        count += group.size();
        if (count > itemLimit) return {};
        groups.push_back(std::move(group));
    }
    return groups;
}

WindowActionResult AppMenuAccess::press(platform::MenuBar& bar, const Element& element, std::int32_t pid) {
    const auto owner = bar.owner(element, pressLimit);
    if (!owner.ok() || *owner.value != pid) return WindowActionResult::failed(WindowActionFailure::targetUnavailable);
    if (bar.press(element, pressLimit) != platform::MenuBar::Error::success)
        return WindowActionResult::failed(WindowActionFailure::rejected);
    return WindowActionResult::performed();
}

bool hasShortcut(const Item& item, char key, ModifierFlags modifiers) {
    if (!leaf(item) || !item.enabled || !item.key || !item.modifiers || item.key->size() != 1) return false;
    const char given = item.key->front();
    const char lower = given >= 'A' && given <= 'Z' ? static_cast<char>(given - 'A' + 'a') : given;
    return lower == key && *item.modifiers == modifiers;
}

RecentMenuRow recentMenuRow(const Item& item) {
    if (item.submenu) return RecentMenuRow::other;
    if (item.separator) return RecentMenuRow::separator;
    if (item.title) return !item.key || item.key->empty() ? RecentMenuRow::command : RecentMenuRow::other;
    return item.enabled ? RecentMenuRow::other : RecentMenuRow::separator;
}

std::optional<std::pair<std::size_t, std::size_t>> documentIndexes(const std::vector<RecentMenuRow>& rows) {
    const auto separator = std::find(rows.begin(), rows.end(), RecentMenuRow::separator);
    if (separator == rows.end()) return std::nullopt;
    const auto at = static_cast<std::size_t>(separator - rows.begin());
    if (at + 2 != rows.size() || rows.back() != RecentMenuRow::command) return std::nullopt;
    if (!std::all_of(rows.begin(), separator, [](RecentMenuRow row) { return row == RecentMenuRow::command; }))
        return std::nullopt;
    return std::pair<std::size_t, std::size_t>{0, at};
}

const std::set<std::string>& DocumentMenu::openRecentTitles() {
    static const std::set<std::string> titles{"Open Recent",
                                              "打开最近使用",
                                              "打開最近使用",
                                              "最近使った項目を開く",
                                              "최근 사용 열기",
                                              "Benutzte Dokumente",
                                              "Ouvrir l\u2019\u00e9l\u00e9ment r\u00e9cent",
                                              "Ouvrir l'\u00e9l\u00e9ment r\u00e9cent",
                                              "Abrir reciente",
                                              "Abrir Recente",
                                              "Apri recenti"};
    return titles;
}

std::optional<std::vector<DocumentMenu::Entry>> DocumentMenu::recentList(AppMenuAccess& access, const Item& item) {
    if (!item.submenu) return std::nullopt;
    // An application may fill the list only as it is about to show.
    access.aboutToShow(item.element);
    const auto rows = access.rows(item.element);
    if (!rows || rows->size() > AppMenuAccess::recentRowLimit) return std::nullopt;
    std::vector<RecentMenuRow> shapes;
    for (const Item& row : *rows) shapes.push_back(recentMenuRow(row));
    const auto range = documentIndexes(shapes);
    if (!range) return std::nullopt;
    std::vector<Entry> entries;
    for (std::size_t at = range->first; at < range->second; ++at) {
        const Item& row = (*rows)[at];
        if (row.enabled && row.title) entries.push_back(Entry{static_cast<int>(at), *row.title, true, row.element});
    }
    return entries;
}

DocumentMenu DocumentMenu::read(const AppMenuServices& services, const platform::RunningApplication& application) {
    if (services.backgroundTest || application.isTerminated() || application.pid() == services.ownPid ||
        !services.trusted || !services.trusted())
        return {};
    AppMenuAccess access(services.bar, services.uptime);
    const std::vector<std::vector<Item>> groups = access.commandGroups(application.pid(), true);
    if (access.expired()) return {};

    DocumentMenu menu;
    std::vector<const Item*> newDocuments;
    for (const auto& group : groups)
        for (const Item& item : group)
            if (isNewDocument(item)) newDocuments.push_back(&item);
    if (newDocuments.size() == 1 && newDocuments.front()->title) {
        const Item& item = *newDocuments.front();
        menu.newDocument = Entry{0, *item.title, item.enabled, item.element};
    }

    // The list a submenu gives, read again where time is left: the first read may be the
    // one that had it filled.
    const auto listOf = [&](const Item& candidate) {
        auto first = recentList(access, candidate);
        if (!access.expired())
            if (const auto fresh = access.menuItem(candidate.element))
                if (auto second = recentList(access, *fresh)) return second;
        return first;
    };
    std::vector<std::vector<Entry>> lists;
    for (const auto& group : groups) {
        const auto open = std::find_if(group.begin(), group.end(), isOpen);
        if (open == group.end()) continue;
        for (auto candidate = std::next(open); candidate != group.end() && !separating(*candidate); ++candidate)
            if (auto list = listOf(*candidate)) lists.push_back(std::move(*list));
    }
    if (lists.size() == 1) {
        menu.recentDocuments = std::move(lists.front());
    } else {
        std::vector<const Item*> titled;
        for (const auto& group : groups)
            for (const Item& item : group)
                if (item.submenu && item.title && openRecentTitles().contains(*item.title)) titled.push_back(&item);
        if (titled.size() == 1) menu.recentDocuments = listOf(*titled.front()).value_or(std::vector<Entry>{});
    }
    const zavorovu::BrowserCollation collation;
    std::stable_sort(menu.recentDocuments.begin(), menu.recentDocuments.end(),
                     [&](const Entry& a, const Entry& b) { return collation.compare(a.title, b.title) < 0; });
    return menu;
}

WindowActionResult DocumentMenu::press(const AppMenuServices& services, const Entry& entry,
                                       const platform::RunningApplication& application, bool recent,
                                       const std::optional<platform::RunningApplication::Date>& launched) {
    const DocumentMenu fresh = read(services, application);
    std::optional<Entry> candidate;
    if (!recent) {
        candidate = fresh.newDocument;
    } else {
        const auto found = std::find_if(fresh.recentDocuments.begin(), fresh.recentDocuments.end(),
                                        [&](const Entry& each) { return each.id == entry.id; });
        if (found != fresh.recentDocuments.end()) candidate = *found;
    }
    if (!candidate || !candidate->isEnabled || candidate->title != entry.title || candidate->element != entry.element ||
        !sameRun(application, launched))
        return WindowActionResult::failed(WindowActionFailure::unavailable);
    return AppMenuAccess::press(services.bar, candidate->element, application.pid());
}

platform::Task<WindowActionResult> DocumentMenu::perform(AppMenuServices services, platform::SerialQueue& queue,
                                                         platform::Workspace& workspace, Entry entry,
                                                         platform::RunningApplicationPtr application, bool recent) {
    if (services.backgroundTest) co_return WindowActionResult::suppressed();
    if (!services.trusted || !services.trusted()) co_return WindowActionResult::failed(WindowActionFailure::permission);
    const std::optional<platform::RunningApplication::Date> launched = application->launchDate();
    QueuedWork<WindowActionResult> work(queue, [services, entry, application, recent, launched] {
        return press(services, entry, *application, recent, launched);
    });
    const WindowActionResult result = co_await work;
    if (result == WindowActionResult::performed()) workspace.activate(*application, {});
    co_return result;
}

bool matches(AppMenuCommand command, const Item& item, const std::string& localized) {
    switch (command) {
        case AppMenuCommand::newFinderWindow: return hasShortcut(item, 'n', commandAlone);
        case AppMenuCommand::newSmartFolder:
            return leaf(item) && item.enabled && item.title &&
                   (*item.title == localized || *item.title == "New Smart Folder" || *item.title == "新建智能文件夹");
        case AppMenuCommand::find: return hasShortcut(item, 'f', commandAlone);
        case AppMenuCommand::goToFolder: return hasShortcut(item, 'g', shiftCommand);
        case AppMenuCommand::connectToServer: return hasShortcut(item, 'k', commandAlone);
        case AppMenuCommand::newWindow:
            return leaf(item) && item.enabled && item.title &&
                   (*item.title == localized || *item.title == "New Window" || *item.title == "新建窗口");
    }
    return false;
}

WindowActionResult pressCommand(const AppMenuServices& services, AppMenuCommand command,
                                const platform::RunningApplication& application,
                                const std::optional<platform::RunningApplication::Date>& launched,
                                const std::string& localized) {
    if (application.isTerminated()) return WindowActionResult::failed(WindowActionFailure::targetUnavailable);
    AppMenuAccess access(services.bar, services.uptime);
    const auto groups = access.commandGroups(
        application.pid(), command == AppMenuCommand::newSmartFolder || command == AppMenuCommand::newWindow);
    std::vector<const Item*> found;
    for (const auto& group : groups)
        for (const Item& item : group)
            if (matches(command, item, localized)) found.push_back(&item);
    if (access.expired() || found.size() != 1 || !sameRun(application, launched))
        return WindowActionResult::failed(WindowActionFailure::unavailable);
    return AppMenuAccess::press(services.bar, found.front()->element, application.pid());
}

platform::Task<WindowActionResult> performCommand(AppMenuServices services, platform::SerialQueue& queue,
                                                  platform::Workspace& workspace, AppMenuCommand command,
                                                  platform::RunningApplicationPtr application, bool fileManager) {
    if (services.backgroundTest) co_return WindowActionResult::suppressed();
    if (!fileManager) co_return WindowActionResult::failed(WindowActionFailure::targetUnavailable);
    if (!services.trusted || !services.trusted()) co_return WindowActionResult::failed(WindowActionFailure::permission);
    const std::optional<platform::RunningApplication::Date> launched = application->launchDate();
    const std::string localized =
        zavorovu::L(command == AppMenuCommand::newWindow ? "新建窗口" : "New Smart Folder");
    QueuedWork<WindowActionResult> work(queue, [services, command, application, launched, localized] {
        return pressCommand(services, command, *application, launched, localized);
    });
    const WindowActionResult result = co_await work;
    if (result == WindowActionResult::performed()) workspace.activate(*application, {});
    co_return result;
}

platform::Task<WindowActionResult> newFileManagerWindow(AppMenuServices services, platform::SerialQueue& queue,
                                                        platform::Workspace& workspace,
                                                        platform::RunningApplicationPtr application,
                                                        std::function<platform::Task<WindowActionResult>()> fallback) {
    // Named first: gcc 12 mishandles temporaries inside a co_await expression.
    platform::Task<WindowActionResult> press =
        performCommand(services, queue, workspace, AppMenuCommand::newFinderWindow, application, true);
    const WindowActionResult pressed = co_await std::move(press);
    if (pressed != WindowActionResult::failed(WindowActionFailure::unavailable)) co_return pressed;
    platform::Task<WindowActionResult> opening = fallback();
    const WindowActionResult opened = co_await std::move(opening);
    co_return opened;
}

}  // namespace veskadock
