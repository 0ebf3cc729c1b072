#pragma once

#include <string_view>

// The fault points of the copy journal (FolderCopyJournal), in the order they are
// reached; see FaultPoints.h.
namespace zavorovu::faults::copyJournal {

// Begin: the record is synced under its temporary name, then has its final name.
inline constexpr std::string_view temporaryWritten = "journal.temporary-written";
inline constexpr std::string_view published = "journal.published";

// Recovery of an interrupted copy: before its staging item goes, then before its record
// goes.
inline constexpr std::string_view beforeStagingRemoved = "recover.before-staging-removed";
inline constexpr std::string_view beforeRecordRemoved = "recover.before-record-removed";

}  // namespace zavorovu::faults::copyJournal
