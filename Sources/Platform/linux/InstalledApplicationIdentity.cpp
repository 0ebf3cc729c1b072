#include "Platform/linux/InstalledApplicationIdentity.h"

#include "Platform/linux/BoundedFiles.h"
#include "Platform/linux/DesktopEntries.h"

namespace platform::x11 {

std::optional<std::string> installedApplicationIdentity(const std::string& path,
                                                        const std::vector<std::string>& applicationDirectories) {
    constexpr std::string_view suffix = ".desktop";
    if (path.size() <= suffix.size() || path.compare(path.size() - suffix.size(), suffix.size(), suffix) != 0)
        return std::nullopt;
    const BoundedRead read = readBoundedFile(path, installedEntryLimit);
    if (read.kind != BoundedRead::Kind::ok) return std::nullopt;
    const auto entry = parseDesktopEntry(read.bytes, {});
    if (!entry || entry->hidden) return std::nullopt;
    for (const auto& directory : applicationDirectories)
        if (auto id = desktopFileId(directory, path)) return id;
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace platform::x11
