/*
 * Reads whole files through POSIX calls and splits text into views without copying it.
 */
#include "Platform/linux/TextFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace platform::x11 {

std::optional<std::string> readTextFile(const std::string& path) {
    int fd = -1;
    // A signal can interrupt the open, which is then tried again. O_CLOEXEC keeps the descriptor
    // out of programs started meanwhile.
    do fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return std::nullopt;
    std::string text;
    char buffer[16384];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        // A folder opens for reading without an error and fails only here.
        if (got < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return text;
}

std::vector<std::string_view> pieces(std::string_view text, char separator) {
    std::vector<std::string_view> found;
    while (!text.empty()) {
        const auto end = text.find(separator);
        found.push_back(text.substr(0, end));
        // No separator is left, so the piece just added was the last.
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return found;
}

}  // namespace platform::x11
