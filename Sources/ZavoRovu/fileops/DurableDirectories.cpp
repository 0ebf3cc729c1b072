#include "ZavoRovu/fileops/DurableDirectories.h"

#include "ZavoRovu/fileops/FilePaths.h"

#include <fcntl.h>

namespace zavorovu {

void makeDurableDirectories(FileSystem& fs, const std::string& path, mode_t mode) {
    std::size_t position = 1;
    for (;;) {
        const std::size_t slash = path.find('/', position);
        const std::string prefix = path.substr(0, slash);
        if (!prefix.empty()) {
            bool made = true;
            try {
                fs.makeDirectory(AT_FDCWD, prefix, mode);
            } catch (const std::system_error& error) {
                if (error.code().value() != EEXIST) throw;
                made = false;
            }
            if (made) {
                // The parent may be reached through a link, so this open follows one.
                FileDescriptor parent = openFile(fs, AT_FDCWD, paths::parent(prefix), O_RDONLY | O_DIRECTORY);
                fs.fsync(parent.get());
                parent.close();
            }
        }
        if (slash == std::string::npos) return;
        position = slash + 1;
    }
}

}  // namespace zavorovu
