#pragma once

#include <compare>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "ZavoRovu/model/AppConfig.h"
#include "ZavoRovu/storage/BackupCalendar.h"
#include "ZavoRovu/storage/StorageFiles.h"

namespace zavorovu {

enum class ConfigBackupReason { daily, beforeUpgrade, beforeImport, beforeRestore, revision, previous };

std::string_view rawValue(ConfigBackupReason reason);
std::optional<ConfigBackupReason> configBackupReason(std::string_view rawValue);
// What the user sees for a backup of this kind, localized.
std::string title(ConfigBackupReason reason);

// One backup as listed. `date` is seconds since the reference date.
struct ConfigBackupRecord {
    std::string url;
    double date = 0;
    ConfigBackupReason reason = ConfigBackupReason::revision;

    const std::string& id() const { return url; }
    friend bool operator==(const ConfigBackupRecord&, const ConfigBackupRecord&) = default;
};

// How much work the daily step did, to make its fast path observable.
struct ConfigBackupWorkCounts {
    std::int64_t validationReads = 0;
    std::int64_t retentionScans = 0;
    friend bool operator==(const ConfigBackupWorkCounts&, const ConfigBackupWorkCounts&) = default;
};

// A backup that could not be kept as the rules say, and stays as it is, while the
// operation went on: an old backup that could not be deleted, or a day whose backup
// could not be written because something that is no backup file holds its name.
// `message` is the failure's locale-independent description.
struct BackupCleanupProblem {
    std::string path;
    std::string message;
    friend bool operator==(const BackupCleanupProblem&, const BackupCleanupProblem&) = default;
};

struct DailyBackupResult {
    std::string file;  // the day's daily file
    std::vector<BackupCleanupProblem> problems;
};

// A snapshot that this version must not read: written by a newer version, or in a
// newer envelope format.
class ConfigSnapshotError final : public std::runtime_error {
public:
    enum class Kind { newerVersion, newerFormat };
    explicit ConfigSnapshotError(Kind kind);
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

struct ConfigBackupRecovery {
    AppConfig config;
    std::optional<ConfigBackupRecord> record;
    std::optional<std::string> damagedOriginal;
    bool usedEmptyConfiguration = false;

    // The message for the user.
    std::string explanation() const;
};

// Identity of a file or folder from lstat, to notice any change.
struct BackupFileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;
    std::int64_t changedSeconds = 0;
    std::int64_t changedNanoseconds = 0;
    friend bool operator==(const BackupFileStamp&, const BackupFileStamp&) = default;
};

// What the daily step remembers of the last day's file it knew to be good, with its
// work counts. One cache is shared by every copy of the archive that made it (the
// store's handle and the copies it hands out), so it is held by shared pointer and
// guarded by its own lock; nothing about it is process-wide.
class DailyBackupCache {
public:
    struct Entry {
        std::string path;
        std::string cutoff;
        std::string timezone;
        BackupFileStamp file;
        BackupFileStamp directory;
        friend bool operator==(const Entry&, const Entry&) = default;
    };

    ConfigBackupWorkCounts counts() const {
        std::lock_guard guard(lock_);
        return counts_;
    }

private:
    friend class ConfigBackupArchive;
    mutable std::mutex lock_;
    std::optional<Entry> entry_;
    ConfigBackupWorkCounts counts_;
};

// The backups of one configuration file, in the folder beside it. Dates are seconds
// since the reference date; only the time zone of a calendar is used. Fault points:
// ConfigBackupArchiveFaults.h.
class ConfigBackupArchive {
public:
    // B/last-application-version.txt
    static constexpr std::string_view versionMarkerName = "last-application-version.txt";

    ConfigBackupArchive(std::string configURL, std::optional<std::string> applicationVersion, StorageFiles files,
                        std::shared_ptr<DailyBackupCache> dailyCache = std::make_shared<DailyBackupCache>());

    const std::string& configURL() const { return configURL_; }
    const std::optional<std::string>& applicationVersion() const { return applicationVersion_; }
    const StorageFiles& files() const { return files_; }
    // D/Backups, or D/Backups/Configurations/F for a file F other than "config.json".
    std::string directory() const;
    ConfigBackupWorkCounts dailyWorkCounts() const { return dailyCache_->counts(); }

    // Keeps today's daily snapshot of `config` unless the day already has one. A day
    // whose name is held by a link or anything else but a file is left alone and
    // reported among the problems.
    DailyBackupResult saveDaily(const AppConfig& config, double date, const BackupCalendar& calendar) const;
    std::string saveSafety(const AppConfig& config, ConfigBackupReason reason, double date,
                           const std::optional<std::string>& version) const;
    void prepareVersion(const AppConfig& config, const std::string& current, bool hasSavedConfiguration,
                        double date) const;

    // Every backup, newest first. Never fails.
    std::vector<ConfigBackupRecord> records(const BackupCalendar& calendar) const;
    // The validated configuration in a backup file.
    AppConfig load(const std::string& path) const;
    std::optional<std::pair<AppConfig, ConfigBackupRecord>> recoveryCandidate(const BackupCalendar& calendar) const;
    ConfigBackupRecovery recoverDamagedConfiguration(const BackupCalendar& calendar) const;

private:
    struct Verified {
        std::optional<BackupFileStamp> stamp;
    };
    Verified verifiedFile(const std::string& path) const;
    std::string snapshotBytes(const AppConfig& config, ConfigBackupReason reason, double date,
                              const std::optional<std::string>& version) const;
    mode_t snapshotMode() const;
    std::vector<std::string> backupFiles(const std::string& folder) const;
    std::optional<BackupFileStamp> stamp(const std::string& path, bool directory) const;
    void checkVersion(const nlohmann::json& version) const;

    std::string configURL_;
    std::optional<std::string> applicationVersion_;
    StorageFiles files_;
    std::shared_ptr<DailyBackupCache> dailyCache_;
};

// Orders version texts with runs of digits compared by their value ("0.3.10" > "0.3.9").
std::strong_ordering compareVersions(std::string_view left, std::string_view right);

// "%.3f" of a date as seconds since the Unix epoch, as backup names carry it.
// BackupCalendarError for a date that is not finite.
std::string backupSecondsText(double date);

}  // namespace zavorovu
