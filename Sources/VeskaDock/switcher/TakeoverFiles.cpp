/*
 * Reads, checks, replaces and removes small files, turning storage exceptions into an empty
 * optional or false so that callers need no handlers of their own. `write` resolves links first
 * and then works on the resolved path throughout.
 */
#include "VeskaDock/switcher/TakeoverFiles.h"

#include <algorithm>
#include <cctype>

#include "ZavoRovu/storage/StorageFiles.h"

namespace veskadock::TakeoverFiles {

namespace {

// What /proc and rc.xml hold is far below this.
constexpr std::size_t readLimit = 4 << 20;

zavorovu::StorageFiles files() {
    return zavorovu::StorageFiles(zavorovu::FileSystem::system(), zavorovu::UuidGenerator::system());
}

// A settings file kept in a dotfiles folder is a link.
std::string target(const std::string& path) {
    // A path that cannot be resolved is used as it stands, so `write` can still try it.
    try {
        return files().fileSystem().realPath(path);
    } catch (const std::exception&) {
        return path;
    }
}

}  // namespace

std::optional<std::string> contents(const std::string& path) {
    try {
        return files().readAtMost(path, readLimit);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool exists(const std::string& path) {
    try {
        return files().status(path).has_value();
    } catch (const std::exception&) {
        return false;
    }
}

bool write(const std::string& path, const std::string& text) {
    try {
        const zavorovu::StorageFiles storage = files();
        const std::string file = target(path);
        // Used when the permissions cannot be read, as for a file that does not exist yet.
        mode_t mode = 0666;
        try {
            // Keeps the permission, set-id and sticky bits and drops the file type: 0100644
            // becomes 0644.
            mode = storage.permissions(file) & 07777;
        } catch (const std::exception&) {}
        storage.writeReplacing(file, text, mode);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void remove(const std::string& path) { files().removeIgnoringErrors(path); }

// Both ends are passed to `std::equal`, so texts of different length are unequal and neither is
// read past its end. The casts are needed because `std::tolower` is undefined for negative `char`
// values.
bool equalFolded(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

}  // namespace veskadock::TakeoverFiles
