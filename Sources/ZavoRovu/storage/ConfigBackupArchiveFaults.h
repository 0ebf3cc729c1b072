#pragma once

#include <string_view>

// The fault points of the configuration's backups (ConfigBackupArchive), in the order
// each operation reaches them; see FaultPoints.h. Every file write passes the points
// of StorageFilesFaults.h.
namespace zavorovu::faults::backups {

// The day's backup: a damaged one is kept aside and replaced, or a new one written;
// then old days are pruned.
inline constexpr std::string_view dailyDamagedKept = "daily.damagedKept";
inline constexpr std::string_view dailyReplaced = "daily.replaced";
inline constexpr std::string_view dailyWritten = "daily.written";
inline constexpr std::string_view dailyRetained = "daily.retained";

// A new application version: the safety snapshot is taken before the marker changes.
inline constexpr std::string_view versionSnapshotTaken = "version.snapshotTaken";

// Recovering a damaged configuration: the damaged file is kept aside before the
// recovered one takes its name.
inline constexpr std::string_view recoveryDamagedKept = "recovery.damagedKept";

}  // namespace zavorovu::faults::backups
