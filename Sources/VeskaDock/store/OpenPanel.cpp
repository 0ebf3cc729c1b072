/*
 * Tells whether a path leads to a folder, taking every failure to look as a no.
 */
#include "VeskaDock/store/OpenPanel.h"

#include <fcntl.h>

#include "ZavoRovu/fileops/FileSystem.h"

namespace veskadock {

bool OpenPanel::leadsToFolder(zavorovu::FileSystem& fileSystem, const std::string& path) noexcept {
    try {
        return fileSystem.status(AT_FDCWD, path, 0).isDirectory();
    } catch (...) {
        return false;
    }
}

}  // namespace veskadock
