#pragma once

#include <functional>
#include <optional>
#include <string>

#include "VeskaDock/shell/DirectUninstall.h"
#include "VeskaDock/shell/LaunchEnvironment.h"
#include "ZavoRovu/storage/StorageFiles.h"

namespace veskadock {

// The user's home Trash, laid out as freedesktop desktops share it: the item moves to
// "files/" under a name of its own, beside an "info/<name>.trashinfo" that says where
// it came from and when. Nothing is copied or deleted: an item on another file system
// than the Trash is refused.
class FreedesktopTrash {
public:
    // `deletionDate`: the local time now, as "YYYY-MM-DDThh:mm:ss".
    FreedesktopTrash(zavorovu::StorageFiles files, std::string trashFolder, std::function<std::string()> deletionDate);

    // $XDG_DATA_HOME/Trash when that is absolute, else ~/.local/share/Trash.
    static std::string homeTrash(const LaunchEnvironment& launch);

    // Moves an absolute path to the Trash; `missing` when nothing is there.
    DirectUninstall::TrashResult moveToTrash(const std::string& path) const;

    // "Path=" of a trash info: the path with every byte but the unreserved ones and "/"
    // percent-encoded.
    static std::string encodedPath(const std::string& path);

private:
    zavorovu::StorageFiles files_;
    std::string folder_;
    std::function<std::string()> deletionDate_;
};

}  // namespace veskadock
