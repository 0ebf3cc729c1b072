#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "VeskaDock/shell/DirectUninstall.h"
#include "VeskaDock/shell/LaunchEnvironment.h"
#include "ZavoRovu/storage/StorageFiles.h"

namespace veskadock {

// The user's Trash, laid out as freedesktop desktops share it: the item moves to
// "files/" under a name of its own, beside an "info/<name>.trashinfo" that says where
// it came from and when. An item on another volume than the home Trash goes to that
// volume's own "$topdir/.Trash-$uid", its info naming it from the top directory. Nothing
// is copied or deleted: an item that cannot be renamed into its Trash is refused.
class FreedesktopTrash {
public:
    // The top directory of the volume a path lies on, when that is not the home Trash's
    // volume; none: the home Trash takes it.
    using VolumeTop = std::function<std::optional<std::string>(const std::string& path)>;

    // `deletionDate`: the local time now, as "YYYY-MM-DDThh:mm:ss".
    FreedesktopTrash(zavorovu::StorageFiles files, std::string trashFolder, std::function<std::string()> deletionDate,
                     VolumeTop volumeTop = {}, unsigned uid = 0);

    // The mount point under which `path` lies, by the mount table's text (the format of
    // /proc/self/mountinfo): the longest one that holds it; none when no line parses.
    static std::optional<std::string> mountPointOf(const std::string& path, std::string_view mountinfo);
    // The volume tops of this system: by device numbers against the home Trash, and by
    // /proc/self/mountinfo.
    static VolumeTop systemVolumes(zavorovu::StorageFiles files, std::string homeTrash);
    // The text of /proc/self/mountinfo; none when it cannot be read.
    static std::optional<std::string> mountTable(const zavorovu::StorageFiles& files);

    // $XDG_DATA_HOME/Trash when that is absolute, else ~/.local/share/Trash.
    static std::string homeTrash(const LaunchEnvironment& launch);

    // Moves an absolute path to the Trash; `missing` when nothing is there.
    DirectUninstall::TrashResult moveToTrash(const std::string& path) const;

private:
    zavorovu::StorageFiles files_;
    std::string folder_;
    std::function<std::string()> deletionDate_;
    VolumeTop volumeTop_;
    unsigned uid_ = 0;
};

}  // namespace veskadock
