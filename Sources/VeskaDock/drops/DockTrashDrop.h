#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veskadock {

// What files dropped on the Trash item become: files and folders go to the Trash; the
// tops of mounted volumes are ejected, each once, in name order. A drop that mixes the
// two, or holds the top of a volume that must stay (the root file system, a fixed disk),
// is refused whole: nothing of it is touched.
namespace DockTrashDrop {

struct Plan {
    enum class Action { trash, eject, forbidden };
    Action action = Action::forbidden;
    // What the action works on, in order.
    std::vector<std::string> paths;

    friend bool operator==(const Plan&, const Plan&) = default;
};

// What a path is as a volume: true for the top of one that may be ejected, false for the
// top of one that must stay, none for a path that is no volume's top.
using VolumeRoot = std::function<std::optional<bool>(const std::string& path)>;

// `volumeRoot`: none, no path is the top of a volume but the root.
Plan resolve(const std::vector<std::string>& paths, const VolumeRoot& volumeRoot);

// One item that stayed out of the Trash: its name (bytes that are not text escaped) and
// why, by the error's number.
std::string trashFailure(const std::string& path, int code);
// The message of the items that stayed out of the Trash, each told by trashFailure.
std::string trashFailures(const std::vector<std::string>& failures);

// The message of a volume that could not be ejected, with its name and the reason.
std::string ejectFailure(const std::string& volume, const std::string& reason);

// The mount points of a mount table (the format of /proc/self/mountinfo), escapes read;
// lines that do not parse are passed over.
std::vector<std::string> mountPoints(std::string_view table);

// Whether `path` is a mount point of the table (the format of /proc/self/mountinfo),
// other than the root; trailing slashes do not count.
bool isMountPoint(const std::string& path, const std::string& mountinfo);

}  // namespace DockTrashDrop

}  // namespace veskadock
