#include "ZavoRovu/fileops/DurableDirectories.h"

#include "ZavoRovu/fileops/FilePaths.h"

#include <fcntl.h>

#include <vector>

namespace zavorovu {
namespace {

// The levels mkdir -p makes in turn: each part of the path up to a slash, then the whole.
std::vector<std::string> levelsOf(const std::string& path) {
    std::vector<std::string> levels;
    std::size_t position = 1;
    for (;;) {
        const std::size_t slash = path.find('/', position);
        std::string prefix = path.substr(0, slash);
        if (!prefix.empty()) levels.push_back(std::move(prefix));
        if (slash == std::string::npos) return levels;
        position = slash + 1;
    }
}

// How many leading levels are there already, looked for from the deepest up, so that
// levels that exist cost no failing mkdir. A probe that fails for any other reason
// than a missing level gives 0: the walk then meets that failure as mkdir reports it.
std::size_t levelsPresent(FileSystem& fs, const std::vector<std::string>& levels) {
    try {
        for (std::size_t count = levels.size(); count > 0; --count) {
            if (fs.statusIfPresent(AT_FDCWD, levels[count - 1], AT_SYMLINK_NOFOLLOW)) return count;
        }
    } catch (const std::system_error&) {}
    return 0;
}

}  // namespace

void makeDurableDirectories(FileSystem& fs, const std::string& path, mode_t mode) {
    const std::vector<std::string> levels = levelsOf(path);
    for (std::size_t index = levelsPresent(fs, levels); index < levels.size(); ++index) {
        const std::string& level = levels[index];
        try {
            fs.makeDirectory(AT_FDCWD, level, mode);
        } catch (const std::system_error& error) {
            if (error.code().value() != EEXIST) throw;
            continue;  // made meanwhile by someone else
        }
        // The parent may be reached through a link, so this open follows one.
        FileDescriptor parent = openFile(fs, AT_FDCWD, paths::parent(level), O_RDONLY | O_DIRECTORY);
        fs.fsync(parent.get());
        parent.close();
    }
}

}  // namespace zavorovu
