#pragma once

#include <string>

namespace zavorovu {
class FileSystem;
}

namespace veskadock {

// An item's stored target as a path of the file system: "~" and "~/..." stand for the
// home folder, as the configuration writes them.
std::string expandedItemPath(const std::string& path, const std::string& home);

// Whether an entry stands at the item's target (a link counts as itself, dangling or not);
// an empty path or one that cannot be read is none.
bool itemPathExists(const std::string& path, const std::string& home, zavorovu::FileSystem& fileSystem);

}  // namespace veskadock
