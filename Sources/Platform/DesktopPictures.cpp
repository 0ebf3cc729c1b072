/*
 * Reads a file's last-write time as a nanosecond count, turning a file system error into an empty
 * result instead of an exception.
 */
#include "Platform/DesktopPictures.h"

#include <chrono>
#include <filesystem>
#include <system_error>

namespace platform {

std::optional<std::int64_t> fileModificationTime(const std::string& path) {
    std::error_code error;
    const auto modified = std::filesystem::last_write_time(path, error);
    if (error) return std::nullopt;
    return std::chrono::duration_cast<std::chrono::nanoseconds>(modified.time_since_epoch()).count();
}

}  // namespace platform
