#include "ZavoRovu/storage/ConfigFile.h"

#include <algorithm>
#include <cmath>

#include "ZavoRovu/foundation/DecimalText.h"
#include "ZavoRovu/model/ConfigCoding.h"
#include "ZavoRovu/storage/ConfigFileFaults.h"

namespace zavorovu {

ConfigFile::ConfigFile(std::string url, std::optional<std::string> applicationVersion, StorageFiles files)
    : url_(std::move(url)), applicationVersion_(applicationVersion), backups_(url_, applicationVersion_, files) {}

AppConfig ConfigFile::load() const {
    return decodeAppConfig(backups_.files().read(url_)).validated();
}

bool isRevisionName(std::string_view name) {
    constexpr std::string_view suffix = ".json";
    constexpr std::size_t uuidLength = 36;
    if (name.size() < suffix.size() + uuidLength + 2 || !name.ends_with(suffix)) return false;
    const std::string_view stem = name.substr(0, name.size() - suffix.size());
    const std::string_view uuid = stem.substr(stem.size() - uuidLength);
    const std::string_view seconds = stem.substr(0, stem.size() - uuidLength - 1);
    if (stem[stem.size() - uuidLength - 1] != '-' || !Uuid::parse(uuid)) return false;
    const auto value = decimal::parseDouble(seconds);
    return value && std::isfinite(*value);
}

std::vector<BackupCleanupProblem> ConfigFile::save(const AppConfig& config, double date,
                                                   const BackupCalendar& calendar) const {
    const StorageFiles& files = backups_.files();
    const AppConfig valid = config.validated();
    const std::string folder = storagepath::folder(url_);
    files.makeDirectories(folder);
    const std::string newBytes = encodeAppConfig(valid);
    std::vector<BackupCleanupProblem> problems;

    if (files.status(url_)) {
        const std::string oldBytes = files.read(url_);
        if (oldBytes == newBytes) return problems;
        // Backups of the old file are no more permissive than the file itself.
        const mode_t oldMode = files.permissions(url_);

        std::optional<AppConfig> old;
        try {
            old = decodeAppConfig(oldBytes).validated();
        } catch (const std::exception&) {
        }

        if (!old) {
            files.writeNew(url_ + ".damaged-" + files.newUuidText(), oldBytes, oldMode);
            files.reach(faults::configFile::damagedKept);
        } else {
            DailyBackupResult daily = backups_.saveDaily(*old, date, calendar);
            problems = std::move(daily.problems);
            files.reach(faults::configFile::dailyTaken);

            files.writeReplacing(url_ + ".previous", oldBytes, oldMode);
            files.reach(faults::configFile::previousWritten);

            const std::string backupFolder = backups_.directory();
            files.makeDirectories(backupFolder);
            files.writeNew(storagepath::joined(backupFolder,
                                               backupSecondsText(date) + "-" + files.newUuidText() + ".json"),
                           oldBytes, oldMode);
            files.reach(faults::configFile::revisionWritten);

            std::vector<std::string> revisions;
            for (std::string& name : files.names(backupFolder)) {
                if (!isRevisionName(name)) continue;
                const auto status = files.statusIfAny(storagepath::joined(backupFolder, name));
                if (status && status->isRegular()) revisions.push_back(std::move(name));
            }
            std::sort(revisions.begin(), revisions.end(), std::greater<>());
            for (std::size_t index = keptRevisions; index < revisions.size(); ++index) {
                const std::string path = storagepath::joined(backupFolder, revisions[index]);
                try {
                    files.remove(path);
                } catch (const std::exception& error) {
                    problems.push_back(BackupCleanupProblem{path, error.what()});
                }
            }
            files.reach(faults::configFile::revisionsPruned);
        }
    }
    files.writeReplacing(url_, newBytes);
    return problems;
}

}  // namespace zavorovu
