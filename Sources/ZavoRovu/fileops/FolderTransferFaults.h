#pragma once

#include <string_view>

// The fault points of a copy (FolderTransfer::copy), in the order a copy reaches them;
// see FaultPoints.h. With a recovery directory the copy journal's own points come
// first (FolderCopyJournalFaults.h).
namespace zavorovu::faults::transfer {

// The staging name is decided (and, with a recovery directory, journaled).
inline constexpr std::string_view journalWritten = "copy.journal-written";
// Per entry: after every chunk of file data, and once the entry is complete.
inline constexpr std::string_view data = "copy.data";
inline constexpr std::string_view entry = "copy.entry";
inline constexpr std::string_view beforePublish = "copy.before-publish";
// Renamed to the target name; the folder is not synced yet.
inline constexpr std::string_view published = "copy.published";
inline constexpr std::string_view folderSynced = "copy.folder-synced";

}  // namespace zavorovu::faults::transfer
