/*
 * Reads small files and sorts out paths with plain POSIX calls and std::filesystem, keeping no
 * state between calls. readBoundedFile opens first and then judges the open descriptor, so the
 * file it checks is the file it reads. readFileHead is the looser one: it follows links and does
 * not look at the file type.
 */
#include "Platform/linux/BoundedFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace platform::x11 {

BoundedRead readBoundedFile(const std::string& path, long long limit) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // With O_NOFOLLOW a link as the last part of the path gives ELOOP; links in the folders
        // before it are still followed.
        if (errno == ENOENT || errno == ELOOP || errno == ENOTDIR) return {};
        return {BoundedRead::Kind::failed, {}, errno};
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size > limit) return {};
    // The spare byte shows a file that grew after fstat: with a limit of 10 the buffer holds 11,
    // so 10 bytes pass and 11 are refused. A negative limit has already been refused by the size
    // check.
    const std::size_t cap = static_cast<std::size_t>(limit) + 1;
    std::string bytes(cap, '\0');
    std::size_t filled = 0;
    while (filled < cap) {
        const ssize_t got = ::read(fd, bytes.data() + filled, cap - filled);
        if (got < 0) {
            if (errno == EINTR) continue;
            return {BoundedRead::Kind::failed, {}, errno};
        }
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
    }
    if (filled > static_cast<std::size_t>(limit)) return {};
    bytes.resize(filled);
    return {BoundedRead::Kind::ok, std::move(bytes), 0};
}

std::string readFileHead(const std::string& path, std::size_t limit) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return {};
    std::string bytes(limit, '\0');
    ssize_t got;
    // One read that got through is enough, so the result may be shorter than both the limit and
    // the file.
    do got = ::read(fd, bytes.data(), limit);
    while (got < 0 && errno == EINTR);
    ::close(fd);
    bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return bytes;
}

std::string resolvedPath(const std::string& path) {
    const std::filesystem::path normal = std::filesystem::path(path).lexically_normal();
    std::error_code error;
    const auto canonical = std::filesystem::weakly_canonical(normal, error);
    // When the links cannot be resolved, the path tidied as text is the answer.
    std::string text = error ? normal.string() : canonical.string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

bool isFolderNotLink(const std::string& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace platform::x11
