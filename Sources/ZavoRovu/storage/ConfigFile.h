#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ZavoRovu/storage/ConfigBackupArchive.h"

namespace zavorovu {

// The handle of one configuration file. Copies share the archive's daily cache.
// Fault points: ConfigFileFaults.h.
class ConfigFile {
public:
    static constexpr std::size_t keptRevisions = 20;

    ConfigFile(std::string url, std::optional<std::string> applicationVersion, StorageFiles files);

    const std::string& url() const { return url_; }
    const std::optional<std::string>& applicationVersion() const { return applicationVersion_; }
    const ConfigBackupArchive& backups() const { return backups_; }

    // Reads, decodes and validates the file; writes nothing and reads no backup.
    AppConfig load() const;

    // Writes the validated configuration unless the file already holds exactly its
    // bytes, keeping the backups of what it replaces. `date` (seconds since the
    // reference date) names the backups; only the calendar's zone is used. Old backups
    // that could not be deleted, and a daily backup that could not be written because
    // its name is taken by something else, are returned; they never stop the save.
    std::vector<BackupCleanupProblem> save(const AppConfig& config, double date, const BackupCalendar& calendar) const;

    // A save writes each file under a hidden temporary ".<name>.<UUID>.tmp" beside it
    // and renames it into place; a killed save leaves the temporary behind. This
    // removes those of this file's writers (the configuration, its previous and
    // damaged copies, the revisions, the version marker, daily and safety backups) and
    // of the diagnostics beside it ("Diagnostics/activation.log" and "events.json")
    // that are regular files, never links or folders, of exactly that naming, and that
    // were last modified at least `staleTemporarySeconds` before `now`. A live writer
    // holds its temporary only between creating and renaming it, so age tells a
    // leftover from one still being written, by this process or by another; run it at
    // start-up, before this process writes. Failed removals are returned.
    static constexpr double staleTemporarySeconds = 600;
    std::vector<BackupCleanupProblem> removeStaleTemporaries(double now) const;

private:
    std::string url_;
    std::optional<std::string> applicationVersion_;
    ConfigBackupArchive backups_;
};

// Whether a name in the backup folder is a revision: "<seconds>-<UUID>.json" with a
// finite number of seconds.
bool isRevisionName(std::string_view name);

}  // namespace zavorovu
