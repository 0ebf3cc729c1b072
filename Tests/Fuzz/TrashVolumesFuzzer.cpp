// The mount tables the Trash item and the Trash drop read to find every volume's Trash
// (/proc/self/mountinfo and /proc/self/mounts). Any process may mount a volume where it
// owns a folder, so a mount point holds any bytes, escaped as the kernel escapes them.
// A mount point reads back as itself from either table, the volume found for a path
// holds it, and the Trash folders found are those of the volumes listed.
//
// Input: a mount table, then after a NUL the name of a volume's folder.

#include "Fuzz/FuzzSupport.h"
#include "VeskaDock/browser/FileActions.h"
#include "VeskaDock/drops/DockTrashDrop.h"
#include "VeskaDock/shell/FreedesktopTrash.h"
#include "ZavoRovu/fileops/FileSystem.h"

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

namespace fs = std::filesystem;
using wharfline::fuzz::require;

// As the kernel writes a mount point into its tables.
std::string escaped(std::string_view point) {
    std::string out;
    for (const char c : point) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\\') {
            const auto byte = static_cast<unsigned char>(c);
            out += '\\';
            out += static_cast<char>('0' + (byte >> 6));
            out += static_cast<char>('0' + ((byte >> 3) & 7));
            out += static_cast<char>('0' + (byte & 7));
        } else {
            out += c;
        }
    }
    return out;
}

std::string mountinfoLine(std::string_view point) {
    return "36 35 98:0 / " + escaped(point) + " rw,noatime master:1 - ext3 /dev/root rw\n";
}

bool isFileName(std::string_view name) {
    return !name.empty() && name.size() <= 200 && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto parts = wharfline::fuzz::partsOf(wharfline::fuzz::bytesOf(data, size), 1);
    const std::string table(parts.main);

    const std::vector<std::string> points = veskadock::DockTrashDrop::mountPoints(table);
    std::string written;
    for (const std::string& point : points) {
        require(point.starts_with('/'), "a mount point is an absolute path");
        written += mountinfoLine(point);
        const std::string path = point + "/item";
        const auto top = veskadock::FreedesktopTrash::mountPointOf(path, table);
        require(top.has_value() && (*top == "/" || path == *top || path.starts_with(*top + "/")),
                "the volume of a path holds it");
    }
    require(veskadock::DockTrashDrop::mountPoints(written) == points, "mount points written back read as themselves");

    const std::string name(parts.extras[0]);
    if (!isFileName(name)) return 0;
    const std::string& scratch = wharfline::fuzz::Scratch::emptied();
    const std::string point = scratch + "/" + name;
    const std::string uid = std::to_string(::getuid());
    const std::string volumeTrash = point + "/.Trash-" + uid;
    std::error_code tooLong;
    fs::create_directories(volumeTrash, tooLong);
    if (tooLong) return 0;
    require(veskadock::DockTrashDrop::mountPoints(mountinfoLine(point)) == std::vector<std::string>{point},
            "a mount point reads as itself from mountinfo");
    require(veskadock::DockTrashDrop::isMountPoint(point, mountinfoLine(point)), "a mount point listed is one");
    const std::string mounts = "/dev/sdb1 " + escaped(point) + " ext4 rw,relatime 0 0\n";
    const auto folders =
        veskadock::FileActions::trashFolders(scratch + "/home-trash", table + "\n" + mounts,
                                             static_cast<unsigned>(::getuid()), zavorovu::FileSystem::system());
    require(!folders.empty() && folders.front() == scratch + "/home-trash", "the home Trash comes first");
    require(std::find(folders.begin(), folders.end(), volumeTrash) != folders.end(),
            "a volume's Trash is found from the mount table");
    return 0;
}
