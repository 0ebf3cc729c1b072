#include "Platform/linux/InstalledApplicationIdentity.h"

#include "Platform/linux/DesktopEntries.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform::x11 {

namespace {

struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

std::optional<std::string> readCapped(const std::string& path) {
    Descriptor file;
    file.fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (file.fd < 0) return std::nullopt;
    struct stat status {};
    if (::fstat(file.fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size > installedEntryLimit)
        return std::nullopt;
    std::string bytes;
    // One byte past the limit tells a file that grew after the check.
    const std::size_t cap = static_cast<std::size_t>(installedEntryLimit) + 1;
    bytes.resize(cap);
    std::size_t filled = 0;
    while (filled < cap) {
        const ssize_t got = ::read(file.fd, bytes.data() + filled, cap - filled);
        if (got < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
    }
    if (filled > static_cast<std::size_t>(installedEntryLimit)) return std::nullopt;
    bytes.resize(filled);
    return bytes;
}

}  // namespace

std::optional<std::string> installedApplicationIdentity(const std::string& path,
                                                        const std::vector<std::string>& applicationDirectories) {
    constexpr std::string_view suffix = ".desktop";
    if (path.size() <= suffix.size() || path.compare(path.size() - suffix.size(), suffix.size(), suffix) != 0)
        return std::nullopt;
    const auto bytes = readCapped(path);
    if (!bytes) return std::nullopt;
    const auto entry = parseDesktopEntry(*bytes, {});
    if (!entry || entry->hidden) return std::nullopt;
    for (const auto& directory : applicationDirectories)
        if (auto id = desktopFileId(directory, path)) return id;
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace platform::x11
