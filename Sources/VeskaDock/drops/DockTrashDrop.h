#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veskadock {

// What files dropped on the Trash item become: files and folders go to the Trash; the
// tops of mounted volumes are ejected, each once, in name order. A drop that mixes the
// two, or holds the root file system, is refused whole: nothing of it is touched.
namespace DockTrashDrop {

struct Plan {
    enum class Action { trash, eject, forbidden };
    Action action = Action::forbidden;
    // What the action works on, in order.
    std::vector<std::string> paths;

    friend bool operator==(const Plan&, const Plan&) = default;
};

// `isVolume(path)`: the path is the top of a mounted volume.
Plan resolve(const std::vector<std::string>& paths, const std::function<bool(const std::string&)>& isVolume);

// The message of a volume that could not be ejected, with its name and the reason.
std::string ejectFailure(const std::string& volume, const std::string& reason);

// The mount points of a mount table (the format of /proc/self/mountinfo), escapes read;
// lines that do not parse are passed over.
std::vector<std::string> mountPoints(std::string_view table);

// What a dropped path is as a volume, by the mount table (the format of
// /proc/self/mountinfo): true for the top of a volume that may be ejected, false for the
// root file system; none for a path that is no mount point. Trailing slashes do not count.
std::optional<bool> volumeRoot(const std::string& path, const std::string& mountinfo);

// Whether `path` is a mount point of the table (the format of /proc/self/mountinfo),
// other than the root; trailing slashes do not count.
bool isMountPoint(const std::string& path, const std::string& mountinfo);

}  // namespace DockTrashDrop

}  // namespace veskadock
