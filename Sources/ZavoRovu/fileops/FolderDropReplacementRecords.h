#pragma once

// Names and readers of the replacement journal's records, shared by the replacement's
// implementation files; not part of the engine's API.

#include "ZavoRovu/fileops/FolderDropReplacement.h"

#include <string>
#include <string_view>
#include <vector>

namespace zavorovu::replacements {

inline constexpr std::string_view recordSuffix = ".json";
inline constexpr std::string_view completionSuffix = ".done.json";
inline constexpr std::string_view completionTemporarySuffix = ".done.json.tmp";

// "<UUID>.json" -> "<UUID>"; any other name is returned whole.
std::string stemOf(const std::string& name);
// The completion "<UUID>.done.json" beside the main record at `recordPath`.
std::string completionPathOf(const std::string& recordPath);

// Main records that have no completion beside them. A completed replacement is
// finished work awaiting review, so it never holds up a new one or a recovery run.
std::vector<std::string> unfinishedRecords(const std::vector<std::string>& names);
// Every main record of a listing, in its order.
std::vector<std::string> allRecords(const std::vector<std::string>& names);

// The journal folder; "恢复目录不可用" unless it is a real directory.
FileEntryIdentity journalIdentity(FileSystem& fs, const std::string& journal);

// Strict; std::invalid_argument or a JSON error.
FolderDropReplacement::Entry decodeEntry(const std::string& bytes);

}  // namespace zavorovu::replacements
