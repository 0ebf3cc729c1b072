#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ZavoRovu/model/DockItem.h"

namespace zavorovu {
class FileSystem;
}

namespace veskadock {

// The folder that files dropped on a folder or folder-stack item go into, and whether a
// drop there moves on one volume. The paths are the configuration's own: a leading tilde
// stands for the home folder given.
namespace DockFolderDropTarget {

// A path a drop may go into, before it is expanded: absolute or below the home folder,
// and no application bundle (".app" in any letter case). Touches no file.
bool accepts(const std::string& path);

// The item's one path, as configured: a folder item's target; for any other kind the
// single distinct non-empty path among its target and files. None for none or several.
std::optional<std::string> path(const zavorovu::DockItem& item);

// The folder itself: the tilde expanded against `home`, "." and ".." taken out, no
// trailing slash. None for a path `accepts` refuses or one holding a NUL.
std::optional<std::string> url(const std::string& path, const std::string& home);
std::optional<std::string> url(const zavorovu::DockItem& item, const std::string& home);

// Every source lies on the folder's device: the folder's links are followed, a source's
// own final link is not. False for no sources and on any error reading them.
bool sameVolume(zavorovu::FileSystem& fileSystem, const std::vector<std::string>& sources, const std::string& folder);

}  // namespace DockFolderDropTarget

}  // namespace veskadock
