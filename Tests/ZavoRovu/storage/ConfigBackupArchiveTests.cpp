/*
 * Tests how configuration backups are written, listed, thinned out and used to repair a damaged
 * configuration. The fixture supplies the paths, the tests plant files by hand or through the
 * archive, and results are mostly read back from disk. Dates are fixed values around one noon, and
 * ids come from a predictable sequence where whole names are compared. File systems that log
 * calls, fail at a chosen one or run a hook before each replace the real one where order or
 * failure matters. Files the archive cannot read are expected to stay on disk.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <filesystem>
#include <functional>
#include <limits>

#include "ZavoRovu/fileops/CrashLoop.h"
#include "ZavoRovu/fileops/FailingFileSystem.h"
#include "ZavoRovu/model/ConfigError.h"
#include "ZavoRovu/storage/ConfigBackupArchive.h"
#include "ZavoRovu/storage/ConfigFile.h"
#include "ZavoRovu/storage/StorageTestSupport.h"

using namespace zavorovu;
using namespace zavorovu::test;

namespace {

// 2024-03-10 12:00:00 UTC.
constexpr double noon = 731'764'800;
const BackupCalendar utc("UTC");

const char* const newerVersionText = "此快照由更新版本的 VeskaDock 保存，请更新后恢复";
const char* const newerFormatText = "此快照来自较新的备份格式，请更新 VeskaDock 后恢复";

// Builds a snapshot as it lies on disk. format is parsed as JSON, so a test can pass the number 2
// or a quoted "1". Without a version the key is left out, not set to null.
std::string envelope(const std::string& format, const std::optional<std::string>& version, const AppConfig& config) {
    nlohmann::json json = {{"snapshotFormat", nlohmann::json::parse(format)},
                           {"createdAt", noon},
                           {"reason", "daily"},
                           {"config", encodeJson(config)}};
    if (version) json["applicationVersion"] = *version;
    return json.dump(2);
}

}  // namespace

namespace zavorovu {
// GoogleTest finds this through the record's own namespace, so it has to stand in zavorovu. Failed
// comparisons then print path, date and reason instead of raw bytes.
void PrintTo(const ConfigBackupRecord& record, std::ostream* out) {
    *out << record.url << " @" << std::to_string(record.date) << " " << rawValue(record.reason);
}
}  // namespace zavorovu

namespace {

class BackupArchiveTest : public StorageTest {
protected:
    // Members are initialised in the order they are declared, so backups must stay above daily,
    // which is built from it.
    std::string backups = data + "/Backups";
    std::string daily = backups + "/Daily";

    ConfigBackupArchive archive(std::optional<std::string> version = "1.2.0") {
        return archive(std::move(version), FileSystem::system());
    }
    // load measures snapshots against the version given here and refuses those from a newer one.
    // With no version that check is left out.
    ConfigBackupArchive archive(std::optional<std::string> version, FileSystem& fileSystem) {
        return ConfigBackupArchive(path, std::move(version), files(fileSystem));
    }
    void writeDaily(const std::string& name, const std::string& bytes) {
        std::filesystem::create_directories(daily);
        writeTextFile(daily + "/" + name, bytes);
    }
};

}  // namespace

TEST(ConfigBackupNames, ComparesVersionsByDigitRuns) {
    struct Case {
        const char* left;
        const char* right;
        int order;
    };
    // Runs of digits compare by value: 10 beats 9 in 0.3.10, and 02 equals 2. The twenty nines
    // exceed a 64-bit integer, so a plain conversion to one would overflow. A version that is the
    // start of another sorts before it, and so does the empty one.
    const Case cases[] = {
        {"0.3.10", "0.3.9", 1}, {"1.2", "1.2", 0},   {"1.2", "1.2.1", -1}, {"2", "10", -1},
        {"1.02", "1.2", 0},     {"1.2b", "1.2a", 1}, {"", "0", -1},        {"99999999999999999999", "1", 1},
    };
    for (const Case& c : cases) {
        const auto order = compareVersions(c.left, c.right);
        EXPECT_EQ(order < 0 ? -1 : order > 0 ? 1 : 0, c.order) << c.left << " vs " << c.right;
    }
    EXPECT_EQ(backupSecondsText(0), "978307200.000");
    EXPECT_EQ(backupSecondsText(0.25), "978307200.250");
    // The text holds Unix seconds with three decimals: 978,307,200 is added to the date, so
    // -978,307,200.5 gives -0.500. The sign has to survive although the whole part is zero.
    EXPECT_EQ(backupSecondsText(-978'307'200.5), "-0.500");
}

TEST_F(BackupArchiveTest, DatesThatAreNotFiniteAreRefusedAsValuesAndWriteNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    const ConfigBackupArchive handle = archive();
    struct Case {
        const char* name;
        std::function<void()> call;
        const char* message;
    };
    const Case cases[] = {
        {"backup name", [&] { backupSecondsText(nan); }, "backup date is not finite"},
        {"daily", [&] { handle.saveDaily(markedConfig("d"), infinity, utc); }, "date is not finite"},
        {"safety", [&] { handle.saveSafety(markedConfig("s"), ConfigBackupReason::beforeImport, nan, "1.0"); },
         "snapshot date is not finite"},
        {"before upgrade", [&] { handle.prepareVersion(markedConfig("u"), "2.0", true, -infinity); },
         "snapshot date is not finite"},
    };
    for (const Case& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << c.name << ": accepted";
        } catch (const BackupCalendarError& error) {
            EXPECT_STREQ(error.what(), c.message) << c.name;
        } catch (const std::exception& error) {
            ADD_FAILURE() << c.name << ": " << error.what();
        }
    }
    // The data folder itself is missing, so each refusal came before the first directory was made.
    EXPECT_FALSE(pathExists(data));
}

TEST_F(BackupArchiveTest, IdsThatDocumentsLackComeFromTheGivenGenerator) {
    // No template Dock in the document: decoding draws its id.
    const std::string withoutIds = R"({"version": 1, "docks": []})";
    const std::string backup = backups + "/1710072000.000-00000000-0000-4000-8000-0000000000AA.json";
    struct Case {
        const char* name;
        std::optional<std::string> configBytes;
        std::optional<std::string> backupBytes;
        std::function<AppConfig(const ConfigFile&)> read;
    };
    const Case cases[] = {
        {"configuration file", withoutIds, std::nullopt, [](const ConfigFile& file) { return file.load(); }},
        {"plain backup", std::nullopt, withoutIds, [&](const ConfigFile& file) { return file.backups().load(backup); }},
        {"snapshot", std::nullopt,
         nlohmann::json{{"snapshotFormat", 1},
                        {"createdAt", noon},
                        {"reason", "revision"},
                        {"config", nlohmann::json::parse(withoutIds)}}
             .dump(),
         [&](const ConfigFile& file) { return file.backups().load(backup); }},
        {"readable file at recovery", withoutIds, std::nullopt,
         [](const ConfigFile& file) { return file.backups().recoverDamagedConfiguration(utc).config; }},
        {"recovery from a backup", std::string("garbage"), withoutIds,
         [](const ConfigFile& file) { return file.backups().recoverDamagedConfiguration(utc).config; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(data);
        std::filesystem::create_directories(backups);
        if (c.configBytes) writeTextFile(path, *c.configBytes);
        if (c.backupBytes) writeTextFile(backup, *c.backupBytes);
        // Each read gets a generator that starts at 900, and the expected id is the first one of a
        // second generator started there. An id drawn elsewhere, or one drawn after another, would
        // differ.
        SequentialUuidGenerator given(900);
        const AppConfig config = c.read(ConfigFile(path, "1.2.0", StorageFiles(FileSystem::system(), given)));
        EXPECT_EQ(config.defaults.id, SequentialUuidGenerator(900).next());
    }

    // With nothing to recover from, the empty configuration's ids are drawn there too.
    std::filesystem::remove_all(data);
    SequentialUuidGenerator given(900);
    const ConfigBackupRecovery recovery =
        ConfigFile(path, "1.2.0", StorageFiles(FileSystem::system(), given)).backups().recoverDamagedConfiguration(utc);
    // The expected value repeats the steps: the starter configuration draws its ids first and only
    // then are its docks cleared. Clearing afterwards keeps the numbers of the ids that remain.
    SequentialUuidGenerator expected(900);
    AppConfig empty = AppConfig::starter(expected);
    empty.docks.clear();
    EXPECT_TRUE(recovery.usedEmptyConfiguration);
    EXPECT_EQ(recovery.config, empty.validated());
}

TEST_F(BackupArchiveTest, DailyStepTakesTheFastPathWhileNothingChanges) {
    const ConfigBackupArchive handle = archive();
    const ConfigBackupArchive copy = handle;  // shares the cache
    const std::string file = handle.saveDaily(markedConfig("a"), noon, utc).file;
    EXPECT_EQ(file, daily + "/2024-03-10.json");
    EXPECT_EQ(handle.dailyWorkCounts(), (ConfigBackupWorkCounts{1, 1}));

    // The first configuration of the day stays: the second save returns the same file, which still
    // holds a, and neither count rises.
    EXPECT_EQ(copy.saveDaily(markedConfig("b"), noon + 60, utc).file, file);
    EXPECT_EQ(handle.dailyWorkCounts(), (ConfigBackupWorkCounts{1, 1}));
    EXPECT_EQ(markerOf(handle.load(file)), "a");

    // Another zone names another day and misses the cache.
    const BackupCalendar tokyo("Asia/Tokyo");
    EXPECT_EQ(handle.saveDaily(markedConfig("c"), noon + 13 * 3600, tokyo).file, daily + "/2024-03-11.json");
    EXPECT_EQ(handle.dailyWorkCounts(), (ConfigBackupWorkCounts{2, 2}));

    // Any change to the day's file ends the fast path.
    writeTextFile(file, configBytes(markedConfig("edited")));
    // The step runs in full again, finds a readable file and leaves the edit in place; d is not
    // written over it.
    handle.saveDaily(markedConfig("d"), noon + 120, utc);
    EXPECT_EQ(handle.dailyWorkCounts(), (ConfigBackupWorkCounts{3, 3}));
    EXPECT_EQ(markerOf(handle.load(file)), "edited");
}

TEST_F(BackupArchiveTest, FastPathCostsTwoStatusCalls) {
    FailingFileSystem counting;
    const ConfigBackupArchive handle(path, "1.2.0", files(counting));
    handle.saveDaily(markedConfig("a"), noon, utc);
    // Drops the calls of the first save, so the log holds the second one alone. A read, listing or
    // sync on the fast path would appear in it and fail the comparison.
    counting.reset();
    handle.saveDaily(markedConfig("a"), noon + 1, utc);
    EXPECT_EQ(counting.log(), (std::vector<FileSystemCall>{FileSystemCall::status, FileSystemCall::status}));
}

TEST_F(BackupArchiveTest, RetentionKeepsSevenDaysAndOnlyDeletesDayFiles) {
    const std::vector<std::string> old = {"2024-03-03.json", "2023-12-31.json"};
    // For 2024-03-10 the cutoff is 2024-03-04, and that day itself stays, which makes seven with
    // today. The names after the first two are not a plain day followed by .json, so they stay
    // however old they look.
    const std::vector<std::string> kept = {
        "2024-03-04.json", "2024-03-09.json", "2024-03-03.json.damaged-00000000-0000-4000-8000-0000000000AA",
        "2024-3-01.json",  "notes.json",      ".2024-03-01.json"};
    for (const std::string& name : old) writeDaily(name, configBytes(markedConfig(name)));
    for (const std::string& name : kept) writeDaily(name, configBytes(markedConfig(name)));
    // A folder and a symbolic link that carry old day names. Neither is a regular file, so both
    // stay.
    std::filesystem::create_directories(daily + "/2024-03-01.json");
    writeTextFile(directory / "target.json", "x");
    ASSERT_EQ(::symlink((directory / "target.json").c_str(), (daily + "/2024-03-02.json").c_str()), 0);

    const ConfigBackupArchive handle = archive();
    handle.saveDaily(markedConfig("today"), noon, utc);
    for (const std::string& name : old) EXPECT_FALSE(pathExists(daily + "/" + name)) << name;
    for (const std::string& name : kept) EXPECT_TRUE(pathExists(daily + "/" + name)) << name;
    EXPECT_TRUE(pathExists(daily + "/2024-03-01.json"));
    EXPECT_TRUE(pathExists(daily + "/2024-03-02.json"));
    EXPECT_TRUE(pathExists(daily + "/2024-03-10.json"));

    // The step that deleted caches nothing; the next one scans again and caches.
    EXPECT_EQ(handle.dailyWorkCounts(), (ConfigBackupWorkCounts{1, 1}));
    handle.saveDaily(markedConfig("today"), noon + 1, utc);
    EXPECT_EQ(handle.dailyWorkCounts(), (ConfigBackupWorkCounts{2, 2}));
    handle.saveDaily(markedConfig("today"), noon + 2, utc);
    EXPECT_EQ(handle.dailyWorkCounts(), (ConfigBackupWorkCounts{2, 2}));
}

TEST_F(BackupArchiveTest, AnUndeletableOldDayIsReportedAndDoesNotStopTheStep) {
    writeDaily("2024-03-01.json", configBytes(markedConfig("old")));
    FailingFileSystem failing;
    // Only the first unlink fails. The failure goes into problems and the day's backup is still
    // written; the second step can then delete the file.
    failing.failCall(1, EPERM, FileSystemCall::unlink);
    const ConfigBackupArchive handle = archive("1.2.0", failing);
    const DailyBackupResult result = handle.saveDaily(markedConfig("today"), noon, utc);
    ASSERT_EQ(result.problems.size(), 1u);
    EXPECT_EQ(result.problems[0].path, daily + "/2024-03-01.json");
    EXPECT_TRUE(pathExists(result.file));
    // Nothing was cached, so the next step tries again.
    EXPECT_TRUE(handle.saveDaily(markedConfig("today"), noon + 1, utc).problems.empty());
    EXPECT_FALSE(pathExists(daily + "/2024-03-01.json"));
}

TEST_F(BackupArchiveTest, AFailedFolderSyncAfterPlacingTheDayFileIsReported) {
    FailingFileSystem counting;
    archive("1.2.0", counting).saveDaily(markedConfig("today"), noon, utc);
    // The fsync that follows the rename is the Daily folder's.
    std::uint64_t fsyncs = 0, folderSync = 0;
    bool renamed = false;
    // Finds which fsync to break, counted from the start of the step. The comma expression raises
    // the count for each fsync, also for those before the rename, because failCall is given a
    // position among all of them. The first one after the rename ends the search.
    for (const FileSystemCall call : counting.log()) {
        if (call == FileSystemCall::renameNoReplace) renamed = true;
        if (call == FileSystemCall::fsync && (++fsyncs, renamed)) {
            folderSync = fsyncs;
            break;
        }
    }
    ASSERT_NE(folderSync, 0u);
    // The second run must make the same calls in the same order as the counted one, so it starts
    // without any data again.
    std::filesystem::remove_all(data);
    FailingFileSystem failing;
    failing.failCall(folderSync, EIO, FileSystemCall::fsync);
    try {
        // The file already has its name when this sync fails, but the rename is not durable until
        // the folder is synced. So the failure is thrown and not merely listed in problems like an
        // old day that could not be deleted.
        archive("1.2.0", failing).saveDaily(markedConfig("today"), noon, utc);
        ADD_FAILURE() << "a failed sync was reported as success";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code().value(), EIO);
    }
    EXPECT_TRUE(failing.failed());
}

TEST_F(BackupArchiveTest, ALinkPlacedAtTheDaysNameWhileTheStepRunsIsLeftAlone) {
    const std::string dayFile = daily + "/2024-03-10.json";
    const std::string target = directory / "missing.json";
    FailingFileSystem racing;
    // Puts a dangling link under the day's name at the last moment, just before the new file is
    // renamed to it. ASSERT_EQ can be used in here because the lambda returns nothing.
    racing.beforeCall = [&](FileSystemCall call) {
        if (call == FileSystemCall::renameNoReplace && !pathExists(dayFile)) {
            ASSERT_EQ(::symlink(target.c_str(), dayFile.c_str()), 0);
        }
    };
    const ConfigBackupArchive handle = archive("1.2.0", racing);
    DailyBackupResult result;
    ASSERT_NO_THROW(result = handle.saveDaily(markedConfig("today"), noon, utc));
    // The rename does not replace a taken name, so the link stays and nothing is written through
    // it to its target. The step reports the path as a problem instead of throwing.
    ASSERT_EQ(result.problems.size(), 1u);
    EXPECT_EQ(result.problems[0].path, dayFile);
    EXPECT_EQ(std::filesystem::read_symlink(dayFile), target);
    EXPECT_FALSE(pathExists(target));
    EXPECT_EQ(directoryNames(daily), std::vector<std::string>{"2024-03-10.json"}) << "the temporary file is gone";
}

TEST_F(BackupArchiveTest, ADamagedDayFileIsKeptAndReplaced) {
    writeDaily("2024-03-10.json", "garbage");
    const ConfigBackupArchive handle = archive();
    const std::string file = handle.saveDaily(markedConfig("now"), noon, utc).file;
    EXPECT_EQ(markerOf(handle.load(file)), "now");
    const std::vector<std::string> names = directoryNames(daily);
    ASSERT_EQ(names.size(), 2u);
    // The damaged file is kept under another name: the day's file name plus .damaged- makes 24
    // characters, and an id follows. Its bytes are unchanged.
    EXPECT_EQ(names[1].substr(0, 24), "2024-03-10.json.damaged-");
    EXPECT_EQ(readTextFile(daily + "/" + names[1]), "garbage");
}

TEST_F(BackupArchiveTest, ANewerDayFileCountsAsTheDaysBackup) {
    struct Case {
        const char* name;
        std::string bytes;
        std::optional<std::string> version;
        const char* message;
    };
    // 1.10.0 is newer than 1.2.0 because 10 and 2 compare as numbers. A format given as text is
    // not the number 1 and counts as newer. In the last row the config cannot be decoded, yet the
    // answer names the version: that check comes before decoding, so a file that a later version
    // may understand is not taken for a damaged one.
    const Case cases[] = {
        {"format 2", envelope("2", "1.0", markedConfig("x")), "1.2.0", newerFormatText},
        {"format as text", envelope("\"1\"", "1.0", markedConfig("x")), "1.2.0", newerFormatText},
        {"newer version", envelope("1", "1.10.0", markedConfig("x")), "1.2.0", newerVersionText},
        {"newer version, undecodable",
         R"({"snapshotFormat": 1, "createdAt": 0, "reason": "daily", "applicationVersion": "9", "config": 7})", "1.2.0",
         newerVersionText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(data);
        writeDaily("2024-03-10.json", c.bytes);
        const ConfigBackupArchive handle = archive(c.version);
        try {
            handle.load(daily + "/2024-03-10.json");
            ADD_FAILURE() << "loaded";
        } catch (const ConfigSnapshotError& error) {
            EXPECT_STREQ(error.what(), c.message);
        } catch (const std::exception& error) {
            ADD_FAILURE() << error.what();
        }
        // Saves go on; the file stays as it is.
        EXPECT_NO_THROW(handle.saveDaily(markedConfig("now"), noon, utc));
        // A damaged file would have been set aside and replaced. This one only comes from a newer
        // version or format, so the folder still holds that single file with the same bytes.
        EXPECT_EQ(readTextFile(daily + "/2024-03-10.json"), c.bytes);
        EXPECT_EQ(directoryNames(daily).size(), 1u);
        EXPECT_NO_THROW(ConfigFile(path, c.version, files()).save(markedConfig("saved"), noon, utc));
    }
    // Without a version of its own, an archive never refuses for the version.
    std::filesystem::remove_all(data);
    writeDaily("2024-03-10.json", envelope("1", "99.0", markedConfig("x")));
    EXPECT_EQ(markerOf(archive(std::nullopt).load(daily + "/2024-03-10.json")), "x");
}

TEST_F(BackupArchiveTest, APlainConfigurationServesAsTheDaysFile) {
    writeDaily("2024-03-10.json", configBytes(markedConfig("plain")));
    const ConfigBackupArchive handle = archive();
    handle.saveDaily(markedConfig("now"), noon, utc);
    // A bare configuration without the envelope counts as a readable backup, so the day is covered
    // and now is not written.
    EXPECT_EQ(readTextFile(daily + "/2024-03-10.json"), configBytes(markedConfig("plain")));
}

TEST_F(BackupArchiveTest, LoadChecksTheEnvelope) {
    const ConfigBackupArchive handle = archive();
    std::filesystem::create_directories(backups);
    const std::string file = backups + "/snapshot.json";
    // applicationVersion may be missing from a snapshot, while createdAt, reason and config may
    // not: the loop removes one at a time and load throws.
    writeTextFile(file, envelope("1", std::nullopt, markedConfig("ok")));
    EXPECT_EQ(markerOf(handle.load(file)), "ok");
    for (const char* missing : {"createdAt", "reason", "config"}) {
        nlohmann::json json = nlohmann::json::parse(envelope("1", "1.0", markedConfig("x")));
        json.erase(missing);
        writeTextFile(file, json.dump());
        EXPECT_ANY_THROW(handle.load(file)) << missing;
    }
    writeTextFile(file, envelope("1", "1.0", unsupportedConfig()));
    EXPECT_THROW(handle.load(file), ConfigError);
}

TEST_F(BackupArchiveTest, SafetySnapshotsAndTheirReasons) {
    const ConfigBackupArchive handle = archive();
    try {
        // daily belongs to the day files and is no reason for a safety snapshot. The refusal comes
        // before any folder is made.
        handle.saveSafety(markedConfig("x"), ConfigBackupReason::daily, noon, std::nullopt);
        ADD_FAILURE();
    } catch (const ConfigError& error) {
        EXPECT_EQ(error.message(), "无效的安全快照原因");
    }
    EXPECT_FALSE(pathExists(data));
    const std::string file = handle.saveSafety(markedConfig("s"), ConfigBackupReason::beforeImport, noon, "0.9");
    // The name is the Unix time, the reason and an id: 731,764,800 + 978,307,200 = 1,710,072,000.
    // createdAt inside keeps the date on the 2001 scale. The version passed in wins over the
    // archive's own 1.2.0.
    EXPECT_EQ(file, backups + "/Safety/1710072000.000-beforeImport-00000000-0000-4000-8000-000000000001.json");
    const nlohmann::json json = nlohmann::json::parse(readTextFile(file));
    EXPECT_EQ(json.at("applicationVersion"), "0.9");
    EXPECT_EQ(json.at("reason"), "beforeImport");
    EXPECT_EQ(json.at("createdAt").get<double>(), noon);
    EXPECT_EQ(json.at("snapshotFormat"), 1);
}

TEST_F(BackupArchiveTest, VersionMarker) {
    const std::string marker = backups + "/last-application-version.txt";
    const std::string safety = backups + "/Safety";

    // First start, nothing saved: only the marker.
    archive().prepareVersion(markedConfig("c"), "1.2.0", false, noon);
    EXPECT_EQ(readTextFile(marker), "1.2.0");
    EXPECT_FALSE(pathExists(safety));

    // The same version with a line end: nothing written.
    writeTextFile(marker, "1.2.0\n");
    archive().prepareVersion(markedConfig("c"), "1.2.0", true, noon);
    EXPECT_EQ(readTextFile(marker), "1.2.0\n");
    EXPECT_FALSE(pathExists(safety));

    // An upgrade keeps the configuration under the previous version.
    archive().prepareVersion(markedConfig("c"), "1.3.0", true, noon);
    EXPECT_EQ(readTextFile(marker), "1.3.0");
    ASSERT_EQ(directoryNames(safety).size(), 1u);
    const std::string snapshot = safety + "/" + directoryNames(safety)[0];
    // The marker already names the new version, while the snapshot carries the one the marker held
    // before, without its line end.
    EXPECT_EQ(nlohmann::json::parse(readTextFile(snapshot)).at("applicationVersion"), "1.2.0");

    // No marker but a saved configuration: the snapshot carries the archive's version.
    std::filesystem::remove_all(data);
    archive("1.2.0").prepareVersion(markedConfig("c"), "1.3.0", true, noon);
    ASSERT_EQ(directoryNames(safety).size(), 1u);
    EXPECT_EQ(nlohmann::json::parse(readTextFile(safety + "/" + directoryNames(safety)[0])).at("applicationVersion"),
              "1.2.0");
}

TEST_F(BackupArchiveTest, RecordsListEveryKindNewestFirst) {
    const ConfigBackupArchive handle = archive();
    const BackupCalendar shanghai("Asia/Shanghai");
    writeDaily("2024-03-09.json", configBytes(markedConfig("d")));
    writeDaily("2024-03-09.json.damaged-00000000-0000-4000-8000-000000000009", "x");
    std::filesystem::create_directories(backups + "/Safety");
    const std::string safety = backups + "/Safety";
    // Safety names are read as seconds, reason and id. An unknown reason such as mystery still
    // lists the file, as a revision, whereas a time that is not a finite number leaves it out.
    writeTextFile(safety + "/1710000000.000-beforeUpgrade-A.json", "{}");
    writeTextFile(safety + "/1710000001.000-mystery-B.json", "{}");
    writeTextFile(safety + "/1710000002.000.json", "{}");  // its first piece is no number
    writeTextFile(safety + "/nan-beforeUpgrade-C.json", "{}");
    writeTextFile(safety + "/inf-beforeUpgrade-D.json", "{}");
    // Directly below Backups the reason in the name does not count: this one is listed as a
    // revision in spite of beforeUpgrade.
    writeTextFile(backups + "/1710000003.000-beforeUpgrade-E.json", "{}");
    writeTextFile(backups + "/1710000003.000-F.json", "{}");
    writeTextFile(path + ".previous", "{}");
    // The previous copy has no date in its name, so its modification time, the second entry, is
    // used. UTIME_OMIT leaves the access time alone.
    struct timespec times[2] = {{0, UTIME_OMIT}, {1'710'000'004, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (path + ".previous").c_str(), times, 0), 0);

    using R = ConfigBackupReason;
    // Sorted by date over all folders, newest first. The two from second 1,710,000,003 tie, and
    // the greater path comes first, b sorting after F in bytes. The damaged day file is not
    // listed.
    const std::vector<ConfigBackupRecord> expected = {
        {path + ".previous", 1'710'000'004 - referenceDateUnixSeconds, R::previous},
        {backups + "/1710000003.000-beforeUpgrade-E.json", 1'710'000'003 - referenceDateUnixSeconds, R::revision},
        {backups + "/1710000003.000-F.json", 1'710'000'003 - referenceDateUnixSeconds, R::revision},
        {safety + "/1710000001.000-mystery-B.json", 1'710'000'001 - referenceDateUnixSeconds, R::revision},
        {safety + "/1710000000.000-beforeUpgrade-A.json", 1'710'000'000 - referenceDateUnixSeconds, R::beforeUpgrade},
        // 2024-03-09 00:00 in Shanghai is 2024-03-08 16:00 UTC.
        {daily + "/2024-03-09.json", 1'709'913'600 - referenceDateUnixSeconds, R::daily},
    };
    EXPECT_EQ(handle.records(shanghai), expected);
    EXPECT_EQ(title(R::daily), "每日首次修改前");
    EXPECT_EQ(title(R::previous), "上次保存");
}

TEST_F(BackupArchiveTest, RecoveryCandidatesFollowTheGroupOrder) {
    const ConfigBackupArchive handle = archive();
    std::filesystem::create_directories(backups + "/Safety");
    // Newest first would pick the revision; the daily backup wins.
    writeDaily("2024-03-07.json", configBytes(markedConfig("daily")));
    // The newest day is broken, so the search goes on to the older one in the same group instead
    // of leaving the group.
    writeDaily("2024-03-09.json", "broken");
    writeTextFile(backups + "/1710072000.000-R.json", configBytes(markedConfig("revision")));
    writeTextFile(backups + "/Safety/1710000000.000-beforeUpgrade-U.json",
                  envelope("1", "1.0", markedConfig("upgrade")));
    // Later than U but saved by 9.0, which this 1.2.0 archive will not load. So U is chosen once
    // the dailies are gone, and the revision only after U, although it is the newest of all.
    writeTextFile(backups + "/Safety/1710000500.000-beforeUpgrade-V.json", envelope("1", "9.0", markedConfig("newer")));
    auto candidate = handle.recoveryCandidate(utc);
    ASSERT_TRUE(candidate);
    EXPECT_EQ(markerOf(candidate->first), "daily");
    EXPECT_EQ(candidate->second.reason, ConfigBackupReason::daily);

    std::filesystem::remove(daily + "/2024-03-07.json");
    candidate = handle.recoveryCandidate(utc);
    ASSERT_TRUE(candidate);
    EXPECT_EQ(markerOf(candidate->first), "upgrade");

    std::filesystem::remove(backups + "/Safety/1710000000.000-beforeUpgrade-U.json");
    candidate = handle.recoveryCandidate(utc);
    ASSERT_TRUE(candidate);
    EXPECT_EQ(markerOf(candidate->first), "revision");
}

TEST_F(BackupArchiveTest, RecoveringADamagedFile) {
    struct Case {
        const char* name;
        std::optional<std::string> configBytes;
        std::vector<std::pair<std::string, std::string>> backupFiles;  // path below Data, bytes
        std::string marker;
        // Empty when no backup was used: then an empty marker means the empty configuration, and
        // any other means the file itself was still readable.
        std::optional<ConfigBackupReason> reason;
        const char* explanation;
    };
    const std::string damaged = "{\"version\": ";
    // Of several days the newest is taken. A snapshot from a newer format or version is passed
    // over: recovery goes on to the next group, or to the empty configuration if nothing else is
    // left. A missing file is recovered from a backup just like a damaged one, but then the text
    // mentions no kept original.
    const Case cases[] = {
        {"no file, no backups", std::nullopt, {}, "", std::nullopt, "没有可用快照，已建立空配置。"},
        {"damaged, no backups", damaged, {}, "", std::nullopt, "没有可用快照，已建立空配置；损坏原文件已保留。"},
        {"valid file", configBytes(markedConfig("fine")), {}, "fine", std::nullopt, "已重新读取有效配置。"},
        {"only dailies",
         damaged,
         {{"Backups/Daily/2024-03-08.json", configBytes(markedConfig("older"))},
          {"Backups/Daily/2024-03-09.json", configBytes(markedConfig("newest"))}},
         "newest",
         ConfigBackupReason::daily,
         "已自动恢复「每日首次修改前」；损坏原文件已保留。"},
        {"newer format daily",
         damaged,
         {{"Backups/Daily/2024-03-09.json", envelope("2", std::nullopt, markedConfig("x"))},
          {"config.json.previous", configBytes(markedConfig("previous"))}},
         "previous",
         ConfigBackupReason::previous,
         "已自动恢复「上次保存」；损坏原文件已保留。"},
        {"newer version snapshot",
         damaged,
         {{"Backups/Safety/1710000000.000-beforeUpgrade-A.json", envelope("1", "2.0", markedConfig("x"))}},
         "",
         std::nullopt,
         "没有可用快照，已建立空配置；损坏原文件已保留。"},
        {"only a previous copy",
         std::nullopt,
         {{"config.json.previous", configBytes(markedConfig("previous"))}},
         "previous",
         ConfigBackupReason::previous,
         "已自动恢复「上次保存」。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(data);
        std::filesystem::create_directories(data);
        if (c.configBytes) writeTextFile(path, *c.configBytes);
        for (const auto& [name, bytes] : c.backupFiles) {
            std::filesystem::create_directories(std::filesystem::path(data + "/" + name).parent_path());
            writeTextFile(data + "/" + name, bytes);
        }
        const auto before = treeState(data);
        const ConfigBackupRecovery recovery = archive().recoverDamagedConfiguration(utc);
        EXPECT_EQ(markerOf(recovery.config), c.marker);
        EXPECT_EQ(recovery.record ? std::optional(recovery.record->reason) : std::nullopt, c.reason);
        EXPECT_EQ(recovery.explanation(), c.explanation);
        EXPECT_EQ(recovery.usedEmptyConfiguration, !c.reason && c.marker.empty());
        // Reads the file again from disk, since recovery must also have saved its result and not
        // only returned it.
        EXPECT_EQ(markerOf(ConfigFile(path, "1.2.0", files()).load()), c.marker);
        if (c.configBytes && *c.configBytes == damaged) {
            ASSERT_TRUE(recovery.damagedOriginal);
            EXPECT_EQ(readTextFile(*recovery.damagedOriginal), damaged);
        } else {
            EXPECT_FALSE(recovery.damagedOriginal);
        }
        // Only the case with a readable file gets in here. Recovery must then change nothing below
        // the data folder.
        if (!c.reason && !c.marker.empty()) {
            EXPECT_EQ(treeState(data), before);
        }
    }
}

TEST_F(BackupArchiveTest, ACrashDuringRecoveryLosesNeitherTheBackupNorTheDamagedFile) {
    const std::string damaged = "{\"docks\": [";
    CrashLoop loop;
    // Rebuilds the damaged file and one good backup, so that an interrupted run leaves nothing
    // behind for the next.
    loop.setUp = [&] {
        std::filesystem::remove_all(data);
        writeDaily("2024-03-09.json", configBytes(markedConfig("daily")));
        writeTextFile(path, damaged);
    };
    auto randomArchive = [&](FaultPoints* points) {
        return ConfigBackupArchive(path, "1.2.0", randomlyNamedFiles(points));
    };
    loop.operation = [&](FaultPoints& points) { randomArchive(&points).recoverDamagedConfiguration(utc); };
    loop.check = [&](const std::string&) {
        // Depending on where the run broke off, the damaged bytes are still under the
        // configuration's name or already under a damaged- name. Either will do. This has to be
        // looked up before the second recovery, which moves files itself.
        bool damagedKept = pathExists(path) && readTextFile(path) == damaged;
        for (const std::string& name : directoryNames(data)) {
            if (name.starts_with("config.json.damaged-"))
                damagedKept = damagedKept || readTextFile(data + "/" + name) == damaged;
        }
        EXPECT_TRUE(damagedKept);
        // The second recovery gets no fault points and plays the next start. It must end at the
        // daily backup wherever the first one broke off.
        EXPECT_EQ(markerOf(randomArchive(nullptr).recoverDamagedConfiguration(utc).config), "daily");
    };
    const CrashLoopOutcome outcome = runCrashLoop(loop);
    EXPECT_TRUE(outcome.completed) << outcome.failure;
    EXPECT_GE(outcome.points.size(), 3u);
}

TEST(ConfigBackupNames, IgnoreTheProcessLocale) {
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    // German writes the decimal sign as a comma, so a C formatting call that follows the locale
    // would give 979307200,500 here.
    EXPECT_EQ(backupSecondsText(1'000'000.5), "979307200.500");
    std::setlocale(LC_ALL, previous.c_str());
}
