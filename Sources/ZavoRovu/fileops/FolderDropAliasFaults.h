#pragma once

#include <string_view>

// The fault points of making an alias (FolderDropAlias::make), in the order they are
// reached; see FaultPoints.h.
namespace zavorovu::faults::alias {

// The record: under its temporary name, locked and still empty; synced there;
// published; then in place.
inline constexpr std::string_view recordCreated = "alias.record-created";
inline constexpr std::string_view recordTemporaryWritten = "alias.record-temporary-written";
inline constexpr std::string_view recordPublished = "alias.record-published";
inline constexpr std::string_view recordWritten = "alias.record-written";
inline constexpr std::string_view stagingCreated = "alias.staging-created";
inline constexpr std::string_view linkMade = "alias.link-made";
// After the guarded rename's points (FolderMoveFaults.h).
inline constexpr std::string_view published = "alias.published";
inline constexpr std::string_view stagingRemoved = "alias.staging-removed";

}  // namespace zavorovu::faults::alias
