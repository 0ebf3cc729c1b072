#pragma once

#include <string_view>

// The fault points of making an archive (FolderArchive::make), in the order they are
// reached; see FaultPoints.h.
namespace zavorovu::faults::archive {

// The record: under its temporary name, locked and still empty; synced there;
// published.
inline constexpr std::string_view recordCreated = "archive.record-created";
inline constexpr std::string_view recordTemporaryWritten = "archive.record-temporary-written";
inline constexpr std::string_view recordPublished = "archive.record-published";
inline constexpr std::string_view stagingCreated = "archive.staging-created";
inline constexpr std::string_view written = "archive.written";
inline constexpr std::string_view published = "archive.published";
inline constexpr std::string_view stagingRemoved = "archive.staging-removed";

}  // namespace zavorovu::faults::archive
