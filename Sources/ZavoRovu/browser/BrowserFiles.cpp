#include "ZavoRovu/browser/BrowserFiles.h"

#include "ZavoRovu/browser/BrowserCollation.h"
#include "ZavoRovu/fileops/FileEntryIdentity.h"
#include "ZavoRovu/fileops/FilePaths.h"
#include "ZavoRovu/foundation/Cancellation.h"
#include "ZavoRovu/foundation/UnicodeText.h"
#include "ZavoRovu/localization/Localization.h"
#include "ZavoRovu/model/ConfigError.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <unordered_set>

namespace zavorovu {
namespace {

enum class SortKey { name, added, created, modified, size, kind, manual };

// Read no further than this of a folder's list of hidden names.
constexpr std::size_t hiddenListLimit = 1 << 20;

// The names a folder's ".hidden" lists, one a line, which the desktop's file managers keep
// out of sight as they do names that begin with a dot; none when there is no such file.
std::unordered_set<std::string> listedAsHidden(FileSystem& fileSystem, int folder) {
    std::unordered_set<std::string> names;
    std::string text;
    try {
        const FileDescriptor file(fileSystem,
                                  fileSystem.open(folder, ".hidden", O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (!fileSystem.status(file.get(), "", AT_EMPTY_PATH).isRegular()) return names;
        char buffer[4096];
        while (text.size() < hiddenListLimit) {
            const std::size_t read = fileSystem.read(file.get(), buffer, sizeof buffer);
            if (read == 0) break;
            text.append(buffer, read);
        }
    } catch (const std::system_error&) {
        return names;
    }
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        if (end > start) names.emplace(text, start, end - start);
        start = end + 1;
    }
    return names;
}

SortKey sortKey(const std::string& sort) {
    if (sort == "added") return SortKey::added;
    if (sort == "created") return SortKey::created;
    if (sort == "modified") return SortKey::modified;
    if (sort == "size") return SortKey::size;
    if (sort == "kind") return SortKey::kind;
    if (sort == StackSortWords::manual) return SortKey::manual;
    return SortKey::name;
}

int compareTimes(const FileTime& a, const FileTime& b) {
    if (a.seconds != b.seconds) return a.seconds < b.seconds ? -1 : 1;
    if (a.nanoseconds != b.nanoseconds) return a.nanoseconds < b.nanoseconds ? -1 : 1;
    return 0;
}

// The extension as a file URL gives it: after the last dot of the name, none for a name
// whose only dot leads or ends it.
std::string_view extension(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return {};
    return name.substr(dot + 1);
}

// Canonical text first, then the bytes, so that two names that differ only in their
// normalisation still have an order.
int compareCanonical(std::string_view a, std::string_view b) {
    if (a == b) return 0;
    const std::string ca = unicode::canonicallyComposed(a), cb = unicode::canonicallyComposed(b);
    if (const int order = ca.compare(cb); order != 0) return order < 0 ? -1 : 1;
    return a < b ? -1 : 1;
}

struct Row {
    BrowserEntry entry;
    std::string nameKey;  // the collation key of the name
    std::string kindKey;  // the canonical extension, for "kind"
};

// Whether row a goes before row b: the key's own order, then the name, then the path.
// Rows without a date follow every dated one, so the order stays strict and total.
bool before(const Row& a, const Row& b, SortKey key) {
    const auto dated = [&](const std::optional<FileTime>& x, const std::optional<FileTime>& y) -> int {
        if (x.has_value() != y.has_value()) return x ? -1 : 1;
        if (!x) return 0;
        return -compareTimes(*x, *y);
    };
    int order = 0;
    switch (key) {
        case SortKey::added: order = dated(a.entry.added, b.entry.added); break;
        case SortKey::created: order = dated(a.entry.created, b.entry.created); break;
        case SortKey::modified: order = -compareTimes(a.entry.modified, b.entry.modified); break;
        case SortKey::size: order = a.entry.size == b.entry.size ? 0 : (a.entry.size > b.entry.size ? -1 : 1); break;
        case SortKey::kind: order = a.kindKey.compare(b.kindKey); break;
        case SortKey::name:
        case SortKey::manual: break;
    }
    if (order != 0) return order < 0;
    if (const int names = a.nameKey.compare(b.nameKey); names != 0) return names < 0;
    return compareCanonical(a.entry.path, b.entry.path) < 0;
}

struct Properties {
    bool directory = false;
    FileTime modified = BrowserEntry::distantPast;
    std::int64_t size = 0;
    std::optional<FileTime> created;
};

Properties read(FileSystem& fileSystem, int directory, const std::string& path, bool wantCreated) {
    Properties properties;
    try {
        const FileStatus status = fileSystem.status(directory, path, 0);
        properties.directory = status.isDirectory();
        properties.modified = status.modified;
        if (status.isRegular()) properties.size = status.size;
        if (wantCreated) properties.created = status.birth;
    } catch (const std::system_error&) {
        // A dangling link, a deleted reference, a forbidden folder: listed all the same.
    }
    return properties;
}

void check(const BrowserFiles::Cancelled& cancelled) {
    if (cancelled && cancelled()) throw CancellationError();
}

}  // namespace

bool BrowserFiles::acceptableName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/:\0", 3)) == std::string_view::npos;
}

std::vector<BrowserEntry> BrowserFiles::entries(const BrowserReadRequest& request, FileSystem& fileSystem,
                                                const Cancelled& cancelled) {
    check(cancelled);
    const SortKey key = sortKey(request.sort);
    const bool wantCreated = request.sort == "created";

    // Folder mode lists names relative to the open folder; reference mode whole paths.
    FileDescriptor folder;
    std::string folderPath;
    std::vector<std::string> candidates;
    std::unordered_set<std::string> hiddenNames;
    if (request.directory) {
        folderPath = paths::trimmed(*request.directory);
        folder = FileDescriptor(fileSystem, fileSystem.open(AT_FDCWD, folderPath, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        candidates = fileSystem.listDirectory(folder.get());
        if (!request.hidden) hiddenNames = listedAsHidden(fileSystem, folder.get());
    } else {
        candidates.reserve(request.references.size());
        for (const std::string& reference : request.references) candidates.push_back(paths::trimmed(reference));
    }

    const BrowserCollation collation;
    const std::optional<std::string> query =
        request.query.empty() ? std::nullopt : std::optional(collation.folded(request.query));
    // A folder's names are distinct bytes, and two that differ only in their normalisation
    // are two files; references name the same file in either form.
    std::unordered_set<std::string> seen;
    std::vector<Row> rows;
    rows.reserve(candidates.size());
    for (std::size_t position = 0; position < candidates.size(); ++position) {
        if (position % 128 == 0) check(cancelled);
        const std::string& candidate = candidates[position];
        if (!request.directory) {
            if (candidate.empty() || !seen.insert(unicode::canonicallyComposed(candidate)).second) continue;
        }
        std::string name = request.directory ? candidate : paths::lastComponent(candidate);
        if (query && collation.folded(name).find(*query) == std::string::npos) continue;
        if (!request.hidden && (name.starts_with('.') || hiddenNames.contains(name))) continue;
        const Properties properties = request.directory ? read(fileSystem, folder.get(), candidate, wantCreated)
                                                        : read(fileSystem, AT_FDCWD, candidate, wantCreated);
        Row row;
        row.entry.path = request.directory ? paths::join(folderPath, candidate) : candidate;
        row.entry.name = std::move(name);
        row.entry.directory = properties.directory;
        row.entry.modified = properties.modified;
        row.entry.size = properties.size;
        row.entry.created = properties.created;
        rows.push_back(std::move(row));
    }
    check(cancelled);

    if (key != SortKey::manual) {
        for (Row& row : rows) {
            row.nameKey = collation.sortKey(row.entry.name);
            if (key == SortKey::kind) row.kindKey = unicode::canonicallyComposed(extension(row.entry.name));
        }
        std::sort(rows.begin(), rows.end(), [key](const Row& a, const Row& b) { return before(a, b, key); });
    }
    if (request.reverse) std::reverse(rows.begin(), rows.end());
    if (request.foldersFirst)
        std::stable_partition(rows.begin(), rows.end(), [](const Row& row) { return row.entry.directory; });

    std::vector<BrowserEntry> result;
    result.reserve(rows.size());
    for (Row& row : rows) result.push_back(std::move(row.entry));
    check(cancelled);
    return result;
}

std::string BrowserFiles::rename(const std::string& path, const std::string& name, FileSystem& fileSystem) {
    if (!acceptableName(name)) throw ConfigError::invalid(L(BrowserTexts::invalidName));
    const std::string item = paths::trimmed(path);
    const std::string target = paths::join(paths::parent(item), name);
    if (target == item) return item;
    // Anything there, a dangling link too, keeps its name.
    if (exists(target, fileSystem)) throw ConfigError::invalid(L(BrowserTexts::nameTaken));
    try {
        fileSystem.renameNoReplace(AT_FDCWD, item, AT_FDCWD, target);
    } catch (const std::system_error& error) {
        // Something took the name since it was looked at: it stays as it is.
        if (error.code().value() == EEXIST) throw ConfigError::invalid(L(BrowserTexts::nameTaken));
        throw;
    }
    return target;
}

}  // namespace zavorovu
