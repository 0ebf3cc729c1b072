#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "ZavoRovu/storage/StorageFiles.h"

namespace veskadock {

// The folder "Icons" of the data directory, which holds the images that the
// application keeps itself (imported custom icons, downloaded site icons). Files are
// named "<UUID>.<extension>", written once and never moved, rewritten or deleted.
// Paths are absolute when the data directory is.
class CustomIconFiles {
public:
    CustomIconFiles(const std::string& dataDirectory, zavorovu::StorageFiles files);

    const std::string& folder() const { return folder_; }

    // Checks `bytes` as a custom icon (ItemSettingsResources::validateImage, whose error
    // is thrown unchanged), creates the folder when missing and writes the bytes
    // atomically under a new name; answers the new file's path. The extension is used
    // only when it is 1 to 8 ASCII letters or digits (lower-cased); otherwise the
    // detected image format names the file. Nothing is written when it throws.
    std::string save(std::string_view bytes, std::string_view extension) const;

    // The regular files of the folder and its subfolders, sorted; links are not
    // followed and unreadable entries are skipped. Empty without the folder.
    std::vector<std::string> list() const;

    // Removes, directly in the folder, the temporaries of interrupted writes and, unless
    // `keepNamed`, every file named "<UUID>.<extension>" outside `used`; answers what
    // went. Other names and subfolders stay: the application never wrote them.
    std::vector<std::string> sweep(const std::set<std::string>& used, bool keepNamed) const;

    // `extension` lower-cased when it may stand in a file name, else nothing.
    static std::optional<std::string> safeExtension(std::string_view extension);

private:
    std::string folder_;
    zavorovu::StorageFiles files_;
};

}  // namespace veskadock
