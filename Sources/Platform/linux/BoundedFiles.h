#pragma once

#include <cstddef>
#include <string>

namespace platform::x11 {

// What reading a small file of outside data gave.
struct BoundedRead {
    enum class Kind {
        ok,
        // Missing, a link, not a regular file, or larger than the limit (also one that grew).
        refused,
        // The open or the read failed otherwise: `error` is the errno.
        failed,
    };
    Kind kind = Kind::refused;
    std::string bytes{};
    int error = 0;
};

// Opens the file once, without following a link and without waiting on a FIFO, checks
// what was opened, and reads at most `limit` bytes and one more. Any thread.
BoundedRead readBoundedFile(const std::string& path, long long limit);

// The first `limit` bytes of a file, or fewer: nothing when it cannot be opened or read.
// Opened without waiting on a FIFO. Any thread.
std::string readFileHead(const std::string& path, std::size_t limit);

// The path with "." and ".." taken out and its links resolved as far as it exists.
std::string resolvedPath(const std::string& path);

// Whether the path is a folder itself, not a link to one.
bool isFolderNotLink(const std::string& path);

}  // namespace platform::x11
