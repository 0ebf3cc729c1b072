/*
 * Builds an index of application entries from the .desktop files below the applications folders
 * and finds in it the entry of a running application. The environment gives the folders, search
 * path and locale; reload walks the folders in order of precedence, parses each file whose id is
 * new and resolves its Exec program. Entries and resolved programs sit in two vectors that share
 * one index, so they must grow and shrink together. Lookups scan the entries in index order and
 * hand out copies, which stay valid after a reload.
 */
#include "Platform/linux/DesktopEntries.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include <QString>

#include "Platform/linux/ExecLine.h"
#include "Platform/linux/TextFiles.h"
#include "Platform/linux/XdgBaseDirectories.h"

namespace platform::x11 {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view suffix = ".desktop";
// Links may make folders loop; an applications tree is never this deep.
constexpr int deepestFolder = 16;

bool endsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

// Empty parts are dropped: the closing ';' of a list adds no element, and an empty piece of PATH
// is not searched as the current folder.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    for (const std::string_view part : pieces(text, separator))
        if (!part.empty()) parts.emplace_back(part);
    return parts;
}

// The locale suffixes a localized key may carry, best first (lang_COUNTRY@MODIFIER,
// lang_COUNTRY, lang@MODIFIER, lang).
std::vector<std::string> localeCandidates(const std::string& locale) {
    std::string lang = locale, country, modifier;
    // The modifier is cut off first, as it comes after the codeset: for "sr_RS.UTF-8@latin"
    // erasing from the dot first would lose "latin". The parts then give sr_RS@latin, sr_RS,
    // sr@latin and sr.
    if (const auto at = lang.find('@'); at != std::string::npos) {
        modifier = lang.substr(at + 1);
        lang.erase(at);
    }
    if (const auto dot = lang.find('.'); dot != std::string::npos) lang.erase(dot);
    if (const auto underscore = lang.find('_'); underscore != std::string::npos) {
        country = lang.substr(underscore + 1);
        lang.erase(underscore);
    }
    if (lang.empty() || lang == "C" || lang == "POSIX") return {};
    std::vector<std::string> candidates;
    if (!country.empty() && !modifier.empty()) candidates.push_back(lang + "_" + country + "@" + modifier);
    if (!country.empty()) candidates.push_back(lang + "_" + country);
    if (!modifier.empty()) candidates.push_back(lang + "@" + modifier);
    candidates.push_back(lang);
    return candidates;
}

// The file type is tested too, because X_OK also succeeds on a folder that may be searched. A
// failing lookup counts as not executable instead of throwing.
bool isExecutableFile(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    return QString::fromUtf8(a.data(), static_cast<qsizetype>(a.size()))
               .compare(QString::fromUtf8(b.data(), static_cast<qsizetype>(b.size())), Qt::CaseInsensitive) == 0;
}

}  // namespace

DesktopEnvironment DesktopEnvironment::fromEnvironment(
    const std::function<std::optional<std::string>(const char*)>& variable) {
    const XdgBaseDirectories base = XdgBaseDirectories::fromEnvironment(variable);
    DesktopEnvironment environment;
    std::vector<std::string> dataDirectories;
    // An empty data home is left out, as it would turn into "/applications" at the root. It goes
    // before the shared folders because reload lets the first file of an id win.
    if (!base.dataHome.empty()) dataDirectories.push_back(base.dataHome);
    dataDirectories.insert(dataDirectories.end(), base.dataDirs.begin(), base.dataDirs.end());
    for (const auto& directory : dataDirectories)
        environment.applicationDirectories.push_back(directory + "/applications");
    environment.executableSearchPath = split(variable("PATH").value_or(std::string()), ':');
    environment.locale = base.locale;
    environment.homeFolder = base.home;
    return environment;
}

std::string unescapeDesktopValue(std::string_view value) {
    std::string text;
    text.reserve(value.size());
    for (std::size_t index = 0; index < value.size(); ++index) {
        if (value[index] != '\\' || index + 1 == value.size()) {
            text += value[index];
            continue;
        }
        switch (value[index + 1]) {
            case 's': text += ' '; break;
            case 'n': text += '\n'; break;
            case 't': text += '\t'; break;
            case 'r': text += '\r'; break;
            case '\\': text += '\\'; break;
            default:
                // Not a string escape (a list's "\;", an Exec quote's "\""): kept for
                // whoever reads the value further.
                text += '\\';
                text += value[index + 1];
                break;
        }
        // Steps over the escaped character so it is not read again: two backslashes followed by
        // 'n' give one backslash and an 'n', not a line break.
        ++index;
    }
    return text;
}

// Compares text only; links and ".." are not resolved. Below "/usr/share/applications" the file
// "/usr/share/applications/kde/foo.desktop" gets the id "kde-foo.desktop".
std::optional<std::string> desktopFileId(const std::string& directory, const std::string& file) {
    std::string base = directory;
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    // The closing slash keeps a file in a sibling such as "/usr/share/applications-old" from
    // passing as one below the folder.
    base += '/';
    if (file.size() <= base.size() || file.compare(0, base.size(), base) != 0) return std::nullopt;
    std::string id = file.substr(base.size());
    std::replace(id.begin(), id.end(), '/', '-');
    return id;
}

std::optional<DesktopEntry> parseDesktopEntry(std::string_view text, const std::string& locale) {
    const auto candidates = localeCandidates(locale);
    using Values = std::map<std::string, std::string>;
    // Every group's keys; a group given twice keeps its first appearance.
    std::map<std::string, Values> groups;
    // The group that key lines go into; null before the first header and inside a group to skip.
    // Map nodes do not move, so the pointer stays good while groups are added.
    Values* values = nullptr;
    std::set<std::string> seenGroups;
    std::size_t start = 0;
    while (start <= text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const auto line = trimmed(text.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            // A header without its closing bracket gives an empty name, which drops its keys
            // rather than adding them to the group before.
            const std::string group(line.size() >= 2 && line.back() == ']' ? line.substr(1, line.size() - 2) : "");
            values = !group.empty() && seenGroups.insert(group).second ? &groups[group] : nullptr;
            continue;
        }
        if (!values) continue;
        // Only the first '=' splits, so a value may contain more of them. Blanks are trimmed
        // before the escapes are undone, so a value's leading "\s" survives as a space.
        const auto equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        // A key given twice keeps its first value.
        values->emplace(std::string(trimmed(line.substr(0, equals))),
                        unescapeDesktopValue(trimmed(line.substr(equals + 1))));
    }
    const auto main = groups.find("Desktop Entry");
    if (main == groups.end()) return std::nullopt;

    auto valueIn = [](const Values& in, const std::string& key) {
        const auto found = in.find(key);
        return found == in.end() ? std::string() : found->second;
    };
    // An empty translation is passed over for the next candidate and at last the plain key, so a
    // blank Name[de] does not blank the name.
    auto localized = [&](const Values& in, const std::string& key) {
        for (const auto& candidate : candidates) {
            const auto found = in.find(key + "[" + candidate + "]");
            if (found != in.end() && !found->second.empty()) return found->second;
        }
        return valueIn(in, key);
    };
    auto value = [&](const std::string& key) { return valueIn(main->second, key); };
    // Only the exact text "true" counts; "True", "1" and a missing key are false.
    auto flag = [&](const std::string& key) { return value(key) == "true"; };

    DesktopEntry entry;
    entry.hidden = flag("Hidden");
    if (!entry.hidden && value("Type") != "Application") return std::nullopt;
    entry.name = localized(main->second, "Name");
    entry.exec = value("Exec");
    entry.tryExec = value("TryExec");
    entry.icon = value("Icon");
    entry.startupWMClass = value("StartupWMClass");
    entry.startupNotify = flag("StartupNotify");
    entry.workingDirectory = value("Path");
    entry.noDisplay = flag("NoDisplay");
    entry.dbusActivatable = flag("DBusActivatable");
    entry.categories = split(value("Categories"), ';');
    entry.mimeTypes = split(value("MimeType"), ';');
    std::set<std::string> actionIDs;
    for (const std::string& id : split(value("Actions"), ';')) {
        const auto group = groups.find("Desktop Action " + id);
        if (group == groups.end() || !actionIDs.insert(id).second) continue;
        DesktopAction action{id, localized(group->second, "Name"), valueIn(group->second, "Exec"),
                             valueIn(group->second, "Icon")};
        // An application started on the bus runs its actions there, with or without an Exec.
        if (action.name.empty() || (action.exec.empty() && !entry.dbusActivatable)) continue;
        entry.actions.push_back(std::move(action));
    }
    return entry;
}

std::optional<std::string> resolveProgram(const std::string& program, const std::vector<std::string>& searchPath) {
    if (program.empty()) return std::nullopt;
    // Yields the canonical path so that it can be compared with a process's executable, whose
    // links are resolved too; a program started through a link in /usr/bin still matches.
    auto resolved = [](const fs::path& path) -> std::optional<std::string> {
        if (!isExecutableFile(path)) return std::nullopt;
        std::error_code error;
        auto canonical = fs::canonical(path, error);
        if (error) return std::nullopt;
        return canonical.string();
    };
    // A name with a slash bypasses the search path; a relative one is taken from the current
    // folder of this process.
    if (program.find('/') != std::string::npos) return resolved(program);
    for (const auto& directory : searchPath)
        if (auto found = resolved(fs::path(directory) / program)) return found;
    return std::nullopt;
}

DesktopEntries::DesktopEntries(DesktopEnvironment environment) : environment_(std::move(environment)) { reload(); }

void DesktopEntries::reload() {
    entries_.clear();
    programs_.clear();
    // Ids taken so far across all folders, which is what lets a user's file replace or hide a
    // system one.
    std::set<std::string> seen;
    for (const auto& directory : environment_.applicationDirectories) {
        // Sorted, so the same files always give the same index.
        std::map<std::string, std::string> found;  // id → path
        std::error_code error;
        fs::recursive_directory_iterator walk(
            directory, fs::directory_options::follow_directory_symlink | fs::directory_options::skip_permission_denied,
            error);
        if (error) continue;
        for (; walk != fs::recursive_directory_iterator(); walk.increment(error)) {
            if (error) break;
            // Entries at depth 16 are still looked at, but folders among them are not entered.
            if (walk.depth() >= deepestFolder) walk.disable_recursion_pending();
            const auto& path = walk->path();
            if (!endsWith(path.native(), suffix) || !walk->is_regular_file(error)) continue;
            if (auto id = desktopFileId(directory, path.string())) found.emplace(*id, path.string());
        }
        for (const auto& [id, path] : found) {
            // The first file of an id decides, also when it hides the id or cannot be read.
            if (!seen.insert(id).second) continue;
            const auto text = readTextFile(path);
            if (!text) continue;
            auto entry = parseDesktopEntry(*text, environment_.locale);
            if (!entry || entry->hidden) continue;
            entry->id = id;
            entry->path = path;
            // Stays empty when Exec does not parse or its program is not found; the entry is
            // indexed all the same, and match can still find it by name.
            std::string program;
            if (const auto parsed = ExecLine::parse(entry->exec); std::holds_alternative<ExecLine>(parsed))
                program = resolveProgram(std::get<ExecLine>(parsed).program(), environment_.executableSearchPath)
                              .value_or(std::string());
            entries_.push_back(std::move(*entry));
            programs_.push_back(std::move(program));
        }
    }
}

std::optional<DesktopEntry> DesktopEntries::byId(const std::string& id) const {
    for (const auto& entry : entries_)
        if (entry.id == id) return entry;
    return std::nullopt;
}

std::optional<DesktopEntry> DesktopEntries::byPath(const std::string& path) const {
    for (const auto& entry : entries_)
        if (entry.path == path) return entry;
    // A file outside the index is read afresh on each call and not added to it. One whose id an
    // earlier folder took comes here too, and can then share its id with an indexed entry.
    if (!endsWith(path, suffix)) return std::nullopt;
    const auto text = readTextFile(path);
    if (!text) return std::nullopt;
    auto entry = parseDesktopEntry(*text, environment_.locale);
    if (!entry || entry->hidden) return std::nullopt;
    entry->path = path;
    for (const auto& directory : environment_.applicationDirectories)
        if (auto id = desktopFileId(directory, path)) {
            entry->id = *id;
            break;
        }
    if (entry->id.empty()) entry->id = fs::path(path).filename().string();
    return entry;
}

// Tries the clues in a fixed order and returns at the first hit; a clue that finds nothing falls
// through to the next. Within one step, index order decides between several entries.
std::optional<DesktopEntry> DesktopEntries::match(const ApplicationTraits& traits) const {
    if (!traits.gtkApplicationId.empty())
        if (auto entry = byId(traits.gtkApplicationId + std::string(suffix))) return entry;
    if (const std::string& named = traits.kdeDesktopFile; !named.empty()) {
        // A path is looked up only in the index, not read from disk as byPath would.
        if (named.front() == '/') {
            for (const auto& entry : entries_)
                if (entry.path == named) return entry;
        } else if (auto entry = byId(endsWith(named, suffix) ? named : named + std::string(suffix))) {
            return entry;
        }
    }
    const std::string* const classNames[] = {&traits.className, &traits.instanceName};
    for (const auto* name : classNames) {
        // Needed because an entry without StartupWMClass holds an empty string, which an empty
        // name would equal.
        if (name->empty()) continue;
        for (const auto& entry : entries_)
            if (entry.startupWMClass == *name) return entry;
    }
    const auto stem = [](const DesktopEntry& entry) {
        const std::string_view id(entry.id);
        return endsWith(id, suffix) ? id.substr(0, id.size() - suffix.size()) : id;
    };
    // Whole ids are compared before the looser match on the last component, so "mousepad.desktop"
    // is preferred to "org.xfce.mousepad.desktop" for the class "mousepad".
    for (const auto* name : classNames) {
        if (name->empty()) continue;
        for (const auto& entry : entries_)
            if (sameIgnoringCase(stem(entry), *name)) return entry;
    }
    for (const auto* name : classNames) {
        if (name->empty()) continue;
        for (const auto& entry : entries_) {
            const std::string_view id = stem(entry);
            const auto dot = id.rfind('.');
            if (dot != std::string_view::npos && sameIgnoringCase(id.substr(dot + 1), *name)) return entry;
        }
    }
    // Without this test an unknown executable would equal the empty program of an entry whose Exec
    // was not resolved.
    if (!traits.executable.empty()) {
        for (std::size_t index = 0; index < entries_.size(); ++index)
            if (programs_[index] == traits.executable) return entries_[index];
    }
    return std::nullopt;
}

}  // namespace platform::x11
