#pragma once

#include "ZavoRovu/fileops/FileEntryIdentity.h"

#include <optional>

namespace zavorovu {

// The fingerprint of one entry at one moment: its identity with its size and its
// modification and status-change times, from one lstat.
struct FileEntrySnapshot {
    FileEntryIdentity identity;
    std::int64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;
    std::int64_t changedSeconds = 0;
    std::int64_t changedNanoseconds = 0;

    static FileEntrySnapshot read(const std::string& path, FileSystem& fileSystem);
    // Absent only when nothing is there (ENOENT); every other failure throws.
    static std::optional<FileEntrySnapshot> optional(const std::string& path, FileSystem& fileSystem);
    static FileEntrySnapshot of(const FileStatus& status);

    nlohmann::json toJson() const;
    // Strict: the six keys required (others ignored); otherwise std::invalid_argument.
    static FileEntrySnapshot fromJson(const nlohmann::json& json);

    friend bool operator==(const FileEntrySnapshot&, const FileEntrySnapshot&) = default;
};

}  // namespace zavorovu
