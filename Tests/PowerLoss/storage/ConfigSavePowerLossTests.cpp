#include "PowerLoss/PowerLossSupport.h"

#include "ZavoRovu/model/AppConfig.h"
#include "ZavoRovu/storage/BackupCalendar.h"
#include "ZavoRovu/storage/ConfigFile.h"

namespace zavorovu::test {
namespace {

constexpr const char* configPath = "/home/user/.local/share/Wharfline/config.json";
// Noon on two days after the reference date.
constexpr double firstDay = 820'000'000 + 43'200;
constexpr double nextDay = firstDay + 86'400;

AppConfig markedConfig(const std::string& marker) {
    SequentialUuidGenerator uuids(7000);
    AppConfig config(uuids);
    config.preferences["marker"] = marker;
    return config;
}

std::string markerOf(const AppConfig& config) {
    const auto found = config.preferences.find("marker");
    return found == config.preferences.end() ? std::string() : found->second;
}

ConfigFile configFile(FileSystem& fs, UuidGenerator& uuids) {
    return ConfigFile(configPath, std::string("1.0"), StorageFiles(fs, uuids));
}

const BackupCalendar& calendar() {
    static const BackupCalendar zone("Europe/Berlin");
    return zone;
}

// What the application's start does with the configuration: leftover temporaries go,
// then the file is read, and a damaged or missing one is recovered from the backups.
void recoverConfiguration(PowerLossFileSystem& fs) {
    SequentialUuidGenerator uuids(500'000);
    const ConfigFile file = configFile(fs, uuids);
    file.removeStaleTemporaries(nextDay + 3600);
    const ConfigBackupArchive& backups = file.backups();
    StorageFiles files(fs, uuids);
    if (files.statusIfAny(configPath)) {
        try {
            file.load();
            return;
        } catch (const std::exception&) {}
        backups.recoverDamagedConfiguration(calendar());
    } else if (!backups.records(calendar()).empty()) {
        backups.recoverDamagedConfiguration(calendar());
    }
}

// The configuration is the old or the new document, and every backup is a whole
// document of the old one.
std::optional<std::string> configurationIsOldOrNew(PowerLossFileSystem& fs) {
    SequentialUuidGenerator uuids(900'000);
    const ConfigFile file = configFile(fs, uuids);
    std::string marker;
    try {
        marker = markerOf(file.load());
    } catch (const std::exception& error) {
        return std::string("the configuration cannot be read: ") + error.what();
    }
    if (marker != "old" && marker != "new") return "the configuration is neither document: " + marker;
    for (const auto& record : file.backups().records(calendar())) {
        try {
            const std::string kept = markerOf(file.backups().load(record.url));
            if (kept != "old") return "the backup " + record.url + " holds " + kept;
        } catch (const std::exception& error) {
            return "the backup " + record.url + " cannot be read: " + error.what();
        }
    }
    return std::nullopt;
}

TEST(ConfigSavePowerLoss, SaveWithItsDailyAndSafetyBackupsKeepsOldOrNew) {
    PowerLossScenario scenario;
    scenario.name = "configuration save with backups";
    scenario.setUp = [](PowerLossFileSystem& fs) {
        SequentialUuidGenerator uuids(100);
        configFile(fs, uuids).save(markedConfig("old"), firstDay, calendar());
    };
    scenario.operation = [](PowerLossFileSystem& fs) {
        fs.maximumWrite = 512;
        SequentialUuidGenerator uuids(200);
        const ConfigFile file = configFile(fs, uuids);
        // As an import does: a safety backup of what is there, then the save, which
        // takes the day's backup, the previous copy and a revision of the old document.
        file.backups().saveSafety(markedConfig("old"), ConfigBackupReason::beforeImport, nextDay, "1.0");
        file.save(markedConfig("new"), nextDay, calendar());
    };
    scenario.recover = recoverConfiguration;
    scenario.check = configurationIsOldOrNew;
    expectNoLoss(scenario, 6);
}

}  // namespace
}  // namespace zavorovu::test
