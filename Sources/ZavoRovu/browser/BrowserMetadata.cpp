/*
 * Checks batches of file URLs, gathers the facts of one item and edits tags on many. Both the
 * reading and the tag editing pass their URLs through validate first, so a bad URL throws before
 * an item is touched. In a tag edit, bad arguments throw for the whole batch, while trouble with a
 * single item is noted under its path and the loop goes on. Tags are compared as sets of
 * canonically composed strings, so two spellings of one tag count as equal. No state is kept
 * between calls.
 */
#include "ZavoRovu/browser/BrowserMetadata.h"

#include "ZavoRovu/browser/BrowserCollation.h"
#include "ZavoRovu/foundation/FailureText.h"
#include "ZavoRovu/foundation/FileUrl.h"
#include "ZavoRovu/foundation/UnicodeText.h"
#include "ZavoRovu/localization/Localization.h"
#include "ZavoRovu/model/ConfigError.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <unordered_set>

namespace zavorovu {
namespace {

[[noreturn]] void refuse(std::string_view text) { throw ConfigError::invalid(L(text)); }

bool acceptableTag(const std::string& tag) {
    // The limit counts bytes, not characters: 85 characters of three UTF-8 bytes each just fit.
    // The explicit length 4 is needed because the literal starts with NUL; without it the view
    // would be empty and nothing would be found.
    return tag.size() <= BrowserMetadata::tagBytesLimit &&
           tag.find_first_of(std::string_view("\0\n\r,", 4)) == std::string::npos;
}

// The set's members checked against the limits a stored list must keep.
void checkLimits(const std::set<std::string>& tags) {
    if (tags.size() > BrowserMetadata::tagLimit) refuse(BrowserMetadataTexts::tagLimits);
    for (const std::string& tag : tags)
        if (!acceptableTag(tag)) refuse(BrowserMetadataTexts::tagLimits);
}

// Brings stored tags to the form normalizedTags produces, so that the two can be compared, but
// neither trims nor checks them.
std::set<std::string> canonicalSet(const std::vector<std::string>& tags) {
    std::set<std::string> result;
    for (const std::string& tag : tags) result.insert(unicode::canonicallyComposed(tag));
    return result;
}

// Since read passes the status of a link's target, the link kind comes out only when that target
// could not be read.
std::string kindOf(const FileStatus& status, const std::string& path) {
    if (status.isDirectory()) return L(BrowserMetadataTexts::folderKind);
    if (status.isSymbolicLink()) return L(BrowserMetadataTexts::linkKind);
    const std::size_t slash = path.rfind('/');
    const std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
    const std::size_t dot = name.rfind('.');
    // A leading or trailing dot makes no extension: ".profile" and "name." are of unknown kind,
    // while "a.tar.gz" gives "GZ".
    if (!status.isRegular() || dot == std::string::npos || dot == 0 || dot + 1 == name.size())
        return L(BrowserMetadataTexts::unknownKind);
    std::string extension = name.substr(dot + 1);
    // Only ASCII letters are raised, which leaves the bytes of multi-byte UTF-8 characters intact.
    for (char& c : extension)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return LF(BrowserMetadataTexts::fileKind, extension);
}

// Access for this process by the owner, group and other bits, as the kernel grants it.
std::optional<bool> permitted(const FileStatus& status, unsigned ownerBit) {
    const uid_t user = geteuid();
    if (user == 0) return true;
    // Exactly one class of bits decides, and owner comes before group. With mode 0640 the owner's
    // shift of 6 leaves 6, so both read and write pass; a group member's shift of 3 leaves a last
    // digit of 4, read only; others get 0.
    unsigned shift = 0;
    if (status.owner == user) {
        shift = 6;
    } else {
        bool member = status.group == getegid();
        if (!member) {
            gid_t groups[256];
            const int count = getgroups(256, groups);
            for (int i = 0; i < count; ++i) member = member || groups[i] == status.group;
        }
        shift = member ? 3 : 0;
    }
    return ((status.mode >> shift) & ownerBit) != 0;
}

}  // namespace

std::vector<std::string> BrowserMetadata::validate(const std::vector<std::string>& urls) {
    if (urls.empty() || urls.size() > batchLimit) refuse(BrowserMetadataTexts::batch);
    std::vector<std::string> paths;
    paths.reserve(urls.size());
    for (const std::string& url : urls) {
        std::optional<std::string> path = localFilePath(url);
        if (!path) refuse(BrowserMetadataTexts::batch);
        paths.push_back(std::move(*path));
    }
    return paths;
}

BrowserFileInformation BrowserMetadata::read(const std::string& url, FileSystem& fileSystem, TagStore& tags) {
    const std::string path = validate({url}).front();
    const FileStatus own = fileSystem.status(AT_FDCWD, path, AT_SYMLINK_NOFOLLOW);
    // A link is described by what it points to, and marked as a link.
    FileStatus status = own;
    if (own.isSymbolicLink()) {
        try {
            // When the target cannot be read, as with a dangling link, the link's own status stays
            // in use and the item is still described.
            status = fileSystem.status(AT_FDCWD, path, 0);
        } catch (const std::system_error&) {}
    }
    BrowserFileInformation information;
    information.url = url;
    information.path = path;
    information.symbolicLink = own.isSymbolicLink();
    information.directory = status.isDirectory();
    information.kind = kindOf(status, path);
    // The size is tested on the item itself, so a link has none even though its dates come from
    // the target.
    if (!own.isSymbolicLink() && own.isRegular()) information.size = own.size;
    information.created = status.birth;
    information.modified = status.modified;
    try {
        information.tags = tags.tags(path);
    } catch (const std::system_error&) {
        // An item whose tags cannot be read shows none.
    }
    // 4 is the read bit and 2 the write bit of a single octal digit; permitted shifts the right
    // digit into place.
    information.readable = permitted(status, 4);
    information.writable = permitted(status, 2);
    return information;
}

std::set<std::string> BrowserMetadata::normalizedTags(const std::vector<std::string>& tags) {
    std::set<std::string> result;
    for (const std::string& tag : tags) {
        std::string trimmed = unicode::trimmingWhitespaceAndNewlines(tag);
        if (trimmed.empty()) continue;
        result.insert(unicode::canonicallyComposed(trimmed));
    }
    // Checked after merging, so 70 given tags that collapse into 60 pass.
    checkLimits(result);
    return result;
}

BrowserTagResult BrowserMetadata::editTags(const std::vector<std::string>& urls, const std::vector<std::string>& adding,
                                           const std::vector<std::string>& removing, TagStore& tags) {
    const std::vector<std::string> paths = validate(urls);
    const std::set<std::string> added = normalizedTags(adding), removed = normalizedTags(removing);
    // Both sets are already normalized, so a tag added in one spelling and removed in another is
    // caught too.
    for (const std::string& tag : added)
        if (removed.contains(tag)) refuse(BrowserMetadataTexts::addAndRemove);

    const BrowserCollation collation;
    BrowserTagResult result;
    std::unordered_set<std::string> seen;
    for (const std::string& path : paths) {
        // A path given twice is handled once; the repeat is not reported.
        if (!seen.insert(path).second) continue;
        try {
            const std::set<std::string> current = canonicalSet(tags.tags(path));
            std::set<std::string> wanted;
            // With a and b stored, removing b and adding c wants a and c. If nothing differs, the
            // item is not written at all.
            for (const std::string& tag : current)
                if (!removed.contains(tag)) wanted.insert(tag);
            wanted.insert(added.begin(), added.end());
            if (wanted == current) continue;
            // The item's own tags may already be at the limit: the list it would keep counts.
            checkLimits(wanted);
            std::vector<std::string> ordered(wanted.begin(), wanted.end());
            // Tags that collate as equal keep the byte order of the set, so the same tags are
            // stored in the same order each time.
            std::stable_sort(ordered.begin(), ordered.end(),
                             [&](const std::string& a, const std::string& b) { return collation.compare(a, b) < 0; });
            tags.setTags(path, ordered);
            // Read back before the path counts as changed, so a write that did not stick is not
            // reported as a success.
            if (canonicalSet(tags.tags(path)) != wanted) refuse(BrowserMetadataTexts::notSaved);
            result.changed.push_back(path);
        } catch (const std::exception& error) {
            result.failures[path] = failureText(error);
        }
    }
    return result;
}

}  // namespace zavorovu
