#include "PowerLoss/PowerLossSupport.h"

#include "ZavoRovu/fileops/FilePaths.h"
#include "ZavoRovu/model/AppConfig.h"
#include "ZavoRovu/storage/BackupCalendar.h"
#include "ZavoRovu/storage/ConfigFile.h"

#include <ostream>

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

ConfigFile configFile(FileSystem& fs, UuidGenerator& uuids, const std::string& version = "1.0") {
    return ConfigFile(configPath, version, StorageFiles(fs, uuids));
}

const BackupCalendar& calendar() {
    static const BackupCalendar zone("Europe/Berlin");
    return zone;
}

// What the application's start does with the configuration: leftover temporaries go,
// then the file is read, and a damaged or missing one is recovered from the backups.
void recoverConfiguration(PowerLossFileSystem& fs, const std::string& version) {
    SequentialUuidGenerator uuids(freshUuids());
    const ConfigFile file = configFile(fs, uuids, version);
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

enum class Start { savedTheDayBefore, savedTheSameDay, nothingSaved, damaged, upgraded };

struct SaveCase {
    const char* name;
    Start start;
};

void PrintTo(const SaveCase& parameters, std::ostream* out) { *out << parameters.name; }

const std::string damagedBytes = "{\"version\": 1, \"docks\": [";

// The configuration is the old or the new document (with nothing saved before, the new
// one or none; with a damaged one, the new one or the damaged bytes, kept), and every
// backup is a whole document of an earlier one; after an upgrade, the version marker
// names the new version only with the backup taken before it.
std::optional<std::string> configurationIsOldOrNew(PowerLossFileSystem& fs, Start start) {
    SequentialUuidGenerator uuids(900'000);
    const ConfigFile file = configFile(fs, uuids, start == Start::upgraded ? "2.0" : "1.0");
    const SimulatedImage& image = fs.live();
    if (start == Start::damaged) {
        bool kept = false;
        const std::string folder = paths::parent(configPath);
        for (const auto& name : namesStartingWith(image, folder, "config.json"))
            if (image.find(folder + "/" + name)->data == damagedBytes) kept = true;
        std::string marker;
        try {
            marker = markerOf(file.load());
        } catch (const std::exception&) {}
        if (marker != "new" && !kept) return std::string("the damaged configuration is lost");
        return std::nullopt;
    }
    if (start == Start::nothingSaved && image.find(configPath) == nullptr) return std::nullopt;
    std::string marker;
    try {
        marker = markerOf(file.load());
    } catch (const std::exception& error) {
        return std::string("the configuration cannot be read: ") + error.what();
    }
    if (marker != "new" && (marker != "old" || start == Start::nothingSaved))
        return "the configuration is neither document: " + marker;
    if (start == Start::upgraded) {
        // The new version is recorded only once the safety backup before it is durable.
        const SimulatedNode* versionMarker =
            image.find(paths::join(file.backups().directory(), ConfigBackupArchive::versionMarkerName));
        if (versionMarker == nullptr || (versionMarker->data != "1.0" && versionMarker->data != "2.0"))
            return std::string("the version marker is damaged");
        const auto records = file.backups().records(calendar());
        if (versionMarker->data == "2.0" && std::none_of(records.begin(), records.end(), [](const auto& record) {
                return record.reason == ConfigBackupReason::beforeUpgrade;
            }))
            return std::string("the new version is recorded without the backup before the upgrade");
    }
    for (const auto& record : file.backups().records(calendar())) {
        try {
            const std::string kept = markerOf(file.backups().load(record.url));
            if (kept != "old" && kept != "older") return "the backup " + record.url + " holds " + kept;
        } catch (const std::exception& error) {
            return "the backup " + record.url + " cannot be read: " + error.what();
        }
    }
    return std::nullopt;
}

class ConfigSavePowerLoss : public testing::TestWithParam<SaveCase> {};

TEST_P(ConfigSavePowerLoss, SaveWithItsDailyAndSafetyBackupsKeepsOldOrNew) {
    const Start start = GetParam().start;
    PowerLossScenario scenario;
    scenario.name = std::string("configuration save, ") + GetParam().name;
    scenario.setUp = [&](PowerLossFileSystem& fs) {
        SequentialUuidGenerator uuids(100);
        if (start == Start::nothingSaved) return;
        // The same day: an earlier save that day took the day's backup already.
        if (start == Start::savedTheSameDay) configFile(fs, uuids).save(markedConfig("older"), firstDay, calendar());
        configFile(fs, uuids).save(markedConfig("old"), start == Start::savedTheSameDay ? nextDay - 3600 : firstDay,
                                   calendar());
        if (start == Start::upgraded)
            configFile(fs, uuids).backups().prepareVersion(markedConfig("old"), "1.0", true, firstDay);
        if (start == Start::damaged) {
            StorageFiles(fs, uuids).writeReplacing(configPath, damagedBytes);
        }
    };
    scenario.operation = [&](PowerLossFileSystem& fs) {
        fs.maximumWrite = 512;
        SequentialUuidGenerator uuids(200);
        const ConfigFile file = configFile(fs, uuids, start == Start::upgraded ? "2.0" : "1.0");
        // The first start of a new version takes its safety backup and records the version.
        if (start == Start::upgraded) file.backups().prepareVersion(markedConfig("old"), "2.0", true, nextDay);
        // As an import does: a safety backup of what is there, then the save, which
        // takes the day's backup, the previous copy and a revision of the old document.
        if (start == Start::savedTheDayBefore || start == Start::savedTheSameDay)
            file.backups().saveSafety(markedConfig("old"), ConfigBackupReason::beforeImport, nextDay, "1.0");
        file.save(markedConfig("new"), nextDay, calendar());
    };
    // The next start runs the version that saved.
    scenario.recover = [&](PowerLossFileSystem& fs) {
        recoverConfiguration(fs, start == Start::upgraded ? "2.0" : "1.0");
    };
    scenario.check = [&](PowerLossFileSystem& fs) { return configurationIsOldOrNew(fs, start); };
    // A save that returned is durable.
    scenario.checkCompleted = [&](PowerLossFileSystem& fs) -> std::optional<std::string> {
        SequentialUuidGenerator uuids(950'000);
        try {
            if (markerOf(configFile(fs, uuids, start == Start::upgraded ? "2.0" : "1.0").load()) == "new")
                return std::nullopt;
        } catch (const std::exception&) {}
        return std::string("the saved configuration did not survive");
    };
    expectNoLoss(scenario, 40);
}

INSTANTIATE_TEST_SUITE_P(Starts, ConfigSavePowerLoss,
                         testing::Values(SaveCase{"saved_the_day_before", Start::savedTheDayBefore},
                                         SaveCase{"saved_the_same_day", Start::savedTheSameDay},
                                         SaveCase{"nothing_saved", Start::nothingSaved},
                                         SaveCase{"damaged", Start::damaged}, SaveCase{"upgraded", Start::upgraded}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zavorovu::test
