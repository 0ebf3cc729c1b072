#pragma once

#include <string_view>

// The fault points of saving the configuration (ConfigFile::save), in the order a save
// reaches them; see FaultPoints.h. Every file write passes the points of
// StorageFilesFaults.h, and the daily backup those of ConfigBackupArchiveFaults.h.
namespace zavorovu::faults::configFile {

// An old file that cannot be read is kept aside instead of backed up.
inline constexpr std::string_view damagedKept = "configFile.damagedKept";
inline constexpr std::string_view dailyTaken = "configFile.dailyTaken";
inline constexpr std::string_view previousWritten = "configFile.previousWritten";
inline constexpr std::string_view revisionWritten = "configFile.revisionWritten";
inline constexpr std::string_view revisionsPruned = "configFile.revisionsPruned";

}  // namespace zavorovu::faults::configFile
