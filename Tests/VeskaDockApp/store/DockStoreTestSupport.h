#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <QTemporaryDir>

#include "Platform/ManualScheduler.h"
#include "Platform/ReportedFailures.h"
#include "VeskaDock/store/BackupClock.h"
#include "VeskaDock/store/DockStore.h"
#include "ZavoRovu/fileops/FailingFileSystem.h"
#include "ZavoRovu/model/AppConfig.h"
#include "ZavoRovu/model/ConfigCoding.h"

namespace veskadock::test {

// 2026-12-26 12:00 UTC, as seconds since the reference date.
inline constexpr double firstDay = 819'979'200;
inline constexpr double oneDay = 86'400;

class FixedBackupClock final : public BackupClock {
public:
    double date = firstDay;
    double now() const override { return date; }
    zavorovu::BackupCalendar calendar() const override { return zavorovu::BackupCalendar("UTC"); }
};

// A fresh data directory, virtual time, a chosen day and a file system that a test can
// make fail.
class DockStoreTest : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return directory + "/" + name; }
    bool exists(const std::string& name) const {
        return std::filesystem::exists(std::filesystem::symlink_status(path(name)));
    }

    std::string read(const std::string& name) const {
        std::ifstream in(path(name), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    void write(const std::string& name, const std::string& bytes) const {
        std::filesystem::create_directories(std::filesystem::path(path(name)).parent_path());
        std::ofstream(path(name), std::ios::binary) << bytes;
    }

    // Names in a folder of the data directory, sorted; none when it is missing.
    std::vector<std::string> names(const std::string& folder) const {
        std::vector<std::string> result;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(path(folder), error))
            result.push_back(entry.path().filename().string());
        std::sort(result.begin(), result.end());
        return result;
    }

    // Regular files directly in "Backups": the revision copies.
    std::size_t revisionCount() const {
        std::size_t count = 0;
        for (const std::string& name : names("Backups"))
            if (name.ends_with(".json") && std::filesystem::is_regular_file(path("Backups/" + name))) ++count;
        return count;
    }

    // A configuration as a saved file that needs no change at launch: migrations done
    // and the version already recorded. Its ids come from the store's generator, so
    // that none of them comes again.
    zavorovu::AppConfig settledConfig(std::size_t docks = 2) {
        zavorovu::AppConfig config(uuids);
        for (std::size_t index = 0; index < docks; ++index)
            config.docks.emplace_back("Dock " + std::to_string(index + 1), uuids);
        config.applyNativeAppearanceMigration();
        config.applyNativeSpacingMigration();
        config.applyWorkAreaMigration();
        return config.validated();
    }

    // Bytes the store wrote, decoded; a written configuration holds every id, so the
    // generator here hands out none.
    static zavorovu::AppConfig decoded(const std::string& bytes) {
        zavorovu::SequentialUuidGenerator unused;
        return zavorovu::decodeAppConfig(bytes, unused);
    }

    void writeSettled(const zavorovu::AppConfig& config) {
        write("config.json", zavorovu::encodeAppConfig(config));
        write("Backups/last-application-version.txt", DockStore::applicationVersion);
    }

    std::unique_ptr<DockStore> makeStore(bool backgroundTest = false) {
        return std::make_unique<DockStore>(
            DockStoreEnvironment{scheduler, clock, uuids, zavorovu::StorageFiles(fileSystem, uuids), volumes,
                                 backgroundTest},
            directory);
    }

    // Makes the next file-system call of that kind fail with EIO.
    void failNext(zavorovu::FileSystemCall call) {
        fileSystem.reset();
        fileSystem.failCall(1, EIO, call);
    }

    QTemporaryDir temporary;
    std::string directory = temporary.path().toStdString();
    platform::ManualScheduler scheduler{platform::failTestOnReport()};
    FixedBackupClock clock;
    zavorovu::FailingFileSystem fileSystem;
    zavorovu::SequentialUuidGenerator uuids;
    // The machine's, as the journals the tests leave behind record them.
    zavorovu::VolumeIdentifier& volumes = zavorovu::VolumeIdentifier::system();
};

}  // namespace veskadock::test
