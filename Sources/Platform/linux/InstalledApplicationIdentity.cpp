#include "Platform/linux/InstalledApplicationIdentity.h"

#include "Platform/linux/BoundedFiles.h"
#include "Platform/linux/DesktopEntries.h"

namespace platform::x11 {

std::optional<std::string> installedApplicationIdentity(const std::string& path,
                                                        const std::vector<std::string>& applicationDirectories) {
    constexpr std::string_view suffix = ".desktop";
    if (path.size() <= suffix.size() || path.compare(path.size() - suffix.size(), suffix.size(), suffix) != 0)
        return std::nullopt;
    // A link (Flatpak exports its entries as links) stands for the entry it leads to;
    // what is read is that entry itself, opened without following a link again.
    const std::string target = resolvedPath(path);
    if (target.size() <= suffix.size() || target.compare(target.size() - suffix.size(), suffix.size(), suffix) != 0)
        return std::nullopt;
    const BoundedRead read = readBoundedFile(target, installedEntryLimit);
    if (read.kind != BoundedRead::Kind::ok) return std::nullopt;
    const auto entry = parseDesktopEntry(read.bytes, {});
    if (!entry || entry->hidden) return std::nullopt;
    // Known by where it is installed: the link's place among the applications folders,
    // else its entry's place, else the entry's file name.
    for (const std::string& place : {path, target})
        for (const auto& directory : applicationDirectories)
            if (auto id = desktopFileId(directory, place)) return id;
    const std::size_t slash = target.rfind('/');
    return slash == std::string::npos ? target : target.substr(slash + 1);
}

}  // namespace platform::x11
