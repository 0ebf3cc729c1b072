#pragma once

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

// The path with "." and ".." taken out and its links resolved as far as it exists.
std::string resolvedPath(const std::string& path);

// Whether the path is a folder itself, not a link to one.
bool isFolderNotLink(const std::string& path);

}  // namespace platform::x11
