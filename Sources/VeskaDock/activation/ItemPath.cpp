#include "VeskaDock/activation/ItemPath.h"

#include <system_error>

#include "ZavoRovu/fileops/FileEntryIdentity.h"

namespace veskadock {

std::string expandedItemPath(const std::string& path, const std::string& home) {
    if (path == "~" || path.starts_with("~/")) return home + path.substr(1);
    return path;
}

bool itemPathExists(const std::string& path, const std::string& home, zavorovu::FileSystem& fileSystem) {
    const std::string file = expandedItemPath(path, home);
    if (file.empty()) return false;
    try {
        return zavorovu::exists(file, fileSystem);
    } catch (const std::system_error&) {
        return false;
    }
}

}  // namespace veskadock
