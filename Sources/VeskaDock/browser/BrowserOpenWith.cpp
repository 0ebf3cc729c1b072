/*
 * Works out which desktop applications can open a file and hands files or folders to one of them.
 * The catalog takes the desktop entries and the texts of the association lists once, then for a
 * path walks its MIME types, parses each list for that type and merges defaults, additions and
 * claims into one ordered set of entry paths. The open-with functions intersect such results over
 * a selection and start the chosen entry through the workspace. Order carries meaning throughout:
 * earlier lists, types and applications rank higher.
 */
#include "VeskaDock/browser/BrowserOpenWith.h"

#include "Platform/Workspace.h"
#include "Platform/linux/DesktopEntries.h"
#include "Platform/linux/XdgBaseDirectories.h"
#include "ZavoRovu/browser/BrowserMetadata.h"
#include "ZavoRovu/fileops/FilePaths.h"
#include "ZavoRovu/fileops/FileSystem.h"
#include "ZavoRovu/localization/Localization.h"
#include "ZavoRovu/model/StackOptions.h"

#include <QMimeDatabase>

#include <fcntl.h>

#include <algorithm>
#include <sstream>

namespace veskadock {

using zavorovu::L;

namespace {

// Lines come from getline, so no newline is left to strip, but a carriage return from a CRLF file
// may be. Text of blanks alone gives an empty string, so the second search always finds a
// character.
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// A mimeapps.list is small; one larger than this is not one.
constexpr std::size_t listLimit = 1 << 20;

// A missing file and a failed read both end as nullopt, so callers treat either as having no text.
std::optional<std::string> readText(zavorovu::FileSystem& fs, const std::string& path) {
    try {
        const zavorovu::FileDescriptor file = zavorovu::openFile(fs, AT_FDCWD, path, O_RDONLY | O_CLOEXEC);
        return zavorovu::readUpTo(fs, file.get(), listLimit);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The suffix matches in any ASCII case, and something must stand before it: "a.DESKTOP" passes,
// ".desktop" alone does not.
bool endsWithDesktop(const std::string& path) {
    constexpr std::string_view suffix = ".desktop";
    if (path.size() <= suffix.size()) return false;
    std::string tail = path.substr(path.size() - suffix.size());
    std::transform(tail.begin(), tail.end(), tail.begin(),
                   [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; });
    return tail == suffix;
}

std::string standardized(const std::string& path) { return zavorovu::standardizedPath(path); }

}  // namespace

// Collects the ids given for one exact MIME type. Ids keep their file order, and several lines for
// the same type add up. For "text/plain=a.desktop; b.desktop;" under the defaults group, the list
// gets a.desktop and b.desktop; blanks around ids and empty pieces are dropped.
MimeAssociations::List MimeAssociations::parse(const std::string& text, const std::string& mimeType) {
    List list;
    std::istringstream lines(text);
    enum class Group { other, defaults, added, removed } group = Group::other;
    for (std::string line; std::getline(lines, line);) {
        line = trimmed(line);
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            // An unknown group must reset the state, or its lines would be counted to the group
            // before it.
            group = line == "[Default Applications]"   ? Group::defaults
                    : line == "[Added Associations]"   ? Group::added
                    : line == "[Removed Associations]" ? Group::removed
                                                       : Group::other;
            continue;
        }
        const auto equals = line.find('=');
        if (group == Group::other || equals == std::string::npos || trimmed(line.substr(0, equals)) != mimeType)
            continue;
        std::istringstream ids(line.substr(equals + 1));
        for (std::string id; std::getline(ids, id, ';');) {
            id = trimmed(id);
            if (id.empty()) continue;
            if (group == Group::defaults) list.defaults.push_back(id);
            if (group == Group::added) list.added.push_back(id);
            if (group == Group::removed) list.removed.insert(id);
        }
    }
    return list;
}

// Ranks ids for one type: a single default first, then additions list by list, then the claiming
// entries. Claims are not tested with `installed`, so the caller must pass ids it knows.
std::vector<std::string> MimeAssociations::ordered(const std::vector<List>& lists,
                                                   const std::vector<std::string>& claiming,
                                                   const std::function<bool(const std::string&)>& installed) {
    std::vector<std::string> found;
    const auto add = [&](const std::string& id) {
        if (std::find(found.begin(), found.end(), id) == found.end()) found.push_back(id);
    };
    for (const List& list : lists) {
        // Ids not installed are passed over, and the search ends at the first list that offers an
        // installed one. With defaults x, y in the first list and only y installed, y leads and
        // later lists' defaults are not looked at. Removals do not touch this choice.
        const auto chosen = std::find_if(list.defaults.begin(), list.defaults.end(), installed);
        if (chosen != list.defaults.end()) {
            add(*chosen);
            break;
        }
    }
    // A list's removals hide its own additions and those of the lists after it, and
    // every claim an entry makes.
    std::set<std::string> removed;
    for (const List& list : lists) {
        // Removals go in before the additions of the same list are read. If the first list removes
        // a and the second adds it, a stays hidden; if the first adds it and the second removes
        // it, a is kept.
        removed.insert(list.removed.begin(), list.removed.end());
        for (const std::string& id : list.added)
            if (!removed.contains(id) && installed(id)) add(id);
    }
    for (const std::string& id : claiming)
        if (!removed.contains(id)) add(id);
    return found;
}

DesktopApplicationCatalog::DesktopApplicationCatalog(std::vector<Entry> entries, std::vector<std::string> mimeappsLists,
                                                     Types types)
    : entries_(std::move(entries)), lists_(std::move(mimeappsLists)), types_(std::move(types)) {}

// The list texts are read here and kept, so later edits to those files show only in a newly built
// catalog. Lists that cannot be read are skipped without disturbing the order of the rest.
std::unique_ptr<DesktopApplicationCatalog> DesktopApplicationCatalog::fromEnvironment(
    const std::function<std::optional<std::string>(const char*)>& variable, zavorovu::FileSystem& fileSystem) {
    const platform::x11::DesktopEntries desktop(platform::x11::DesktopEnvironment::fromEnvironment(variable));
    std::vector<Entry> entries;
    // Entries marked noDisplay stay out of the catalog, so an id in a list that names one counts
    // as not installed.
    for (const platform::x11::DesktopEntry& entry : desktop.entries())
        if (!entry.noDisplay) entries.push_back(Entry{entry.id, entry.path, entry.mimeTypes});
    const auto folders = platform::x11::XdgBaseDirectories::fromEnvironment(variable);
    std::vector<std::string> lists;
    for (const std::string& file : platform::x11::mimeappsLists(folders))
        if (auto text = readText(fileSystem, file)) lists.push_back(std::move(*text));
    return std::make_unique<DesktopApplicationCatalog>(
        std::move(entries), std::move(lists), [](const std::string& path) {
            static const QMimeDatabase database;
            const QMimeType type = database.mimeTypeForFile(QString::fromStdString(path));
            std::vector<std::string> names{type.name().toStdString()};
            // The file's own type comes first and its ancestors follow, which puts applications
            // for the specific type ahead of those for a general one.
            for (const QString& parent : type.allAncestors()) names.push_back(parent.toStdString());
            return names;
        });
}

// Runs the ranking once per type and joins the results, turning ids into entry paths. An
// application found for several types keeps its earliest place. Removals are gathered per type, so
// one written for a type does not hide the application under that type's ancestors.
std::vector<std::string> DesktopApplicationCatalog::applicationsFor(const std::string& path) {
    const auto pathOf = [this](const std::string& id) -> std::optional<std::string> {
        for (const Entry& entry : entries_)
            if (entry.id == id) return entry.path;
        return std::nullopt;
    };
    const auto installed = [&](const std::string& id) { return pathOf(id).has_value(); };
    std::vector<std::string> applications;
    for (const std::string& type : types_(path)) {
        std::vector<MimeAssociations::List> lists;
        for (const std::string& text : lists_) lists.push_back(MimeAssociations::parse(text, type));
        std::vector<std::string> claiming;
        for (const Entry& entry : entries_)
            if (std::find(entry.mimeTypes.begin(), entry.mimeTypes.end(), type) != entry.mimeTypes.end())
                claiming.push_back(entry.id);
        for (const std::string& id : MimeAssociations::ordered(lists, claiming, installed)) {
            const auto found = pathOf(id);
            if (found && std::find(applications.begin(), applications.end(), *found) == applications.end())
                applications.push_back(*found);
        }
    }
    return applications;
}

std::vector<std::string> BrowserOpenWith::commonApplications(
    const std::vector<std::string>& urls, const std::function<std::vector<std::string>(const std::string&)>& resolve) {
    // Throws on a batch it refuses, an empty one included, so front() below has an element.
    const std::vector<std::string> paths = zavorovu::BrowserMetadata::validate(urls);
    std::vector<std::string> common;
    // The first file sets the order, and the others can only take away. If it yields /a, /b, /c
    // and the second yields /c, /a, the result is /a, /c. Paths are standardized on both sides so
    // that different spellings of one path compare equal.
    for (const std::string& application : resolve(paths.front())) {
        if (!application.starts_with('/')) continue;
        const std::string path = standardized(application);
        if (std::find(common.begin(), common.end(), path) == common.end()) common.push_back(path);
    }
    for (std::size_t index = 1; index < paths.size() && !common.empty(); ++index) {
        std::set<std::string> opening;
        for (const std::string& application : resolve(paths[index]))
            if (application.starts_with('/')) opening.insert(standardized(application));
        std::erase_if(common, [&](const std::string& path) { return !opening.contains(path); });
    }
    return common;
}

// Reports through `completion` before returning: a localized message on refusal or failure,
// nullopt once the workspace accepted the files.
void BrowserOpenWith::open(const std::vector<std::string>& urls, const std::string& application,
                           const BrowserInteractionContext& interaction, platform::Workspace& workspace,
                           const std::function<void(std::optional<std::string>)>& completion) {
    // The gate comes first, and it also validates the URLs, so the validation further down works
    // on a batch that has already passed.
    if (!interaction.permits(BrowserNativeAction::openApplication, urls, application))
        return completion(L("当前环境不能打开这些项目"));
    if (!application.starts_with('/') || !endsWithDesktop(application)) return completion(L("请选择应用"));
    // The entry's Exec line is split into the program's own arguments and its field
    // codes take the files; nothing passes through a shell.
    if (!workspace.openFiles(zavorovu::BrowserMetadata::validate(urls), application))
        return completion(L("无法启动所选应用"));
    completion(std::nullopt);
}

std::string BrowserOpenWith::applicationName(const std::string& application, zavorovu::FileSystem& fileSystem,
                                             const std::string& locale) {
    // A file that is unreadable, does not parse or has no name falls through to the file name.
    if (const auto text = readText(fileSystem, application))
        if (const auto entry = platform::x11::parseDesktopEntry(*text, locale); entry && !entry->name.empty())
            return entry->name;
    std::string name = zavorovu::paths::lastComponent(application);
    // Cuts by length, so any letter case of the suffix goes: "Foo.Desktop" becomes "Foo".
    if (endsWithDesktop(name)) name.resize(name.size() - std::string_view(".desktop").size());
    return name;
}

bool BrowserOpenWith::openFolder(const std::string& folder, const std::optional<std::string>& application,
                                 const std::map<std::string, std::string>& preferences,
                                 platform::Workspace& workspace) {
    // An empty string counts as no application, so the preference is then consulted.
    std::string chosen = application.value_or("");
    if (chosen.empty())
        if (const auto preference = preferences.find("folderApp"); preference != preferences.end())
            chosen = preference->second;
    // Without one, the desktop's handler of folders opens it.
    return workspace.openFiles({folder}, chosen);
}

}  // namespace veskadock
