/*
 * Launches a store on prepared files and checks what it loads, recovers, reports and writes. The
 * launch happens inside makeStore, so files, injected failures and clock come first and the
 * assertions after. The cases run from a first launch through a settled file and a version change
 * to damaged or missing configurations, with and without usable backups. When a launch step cannot
 * write, the store keeps its configuration in memory, sets saveError and schedules no save. Icons
 * and leftover temporaries are covered at the end.
 */
#include "VeskaDockApp/store/DockStoreTestSupport.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "ZavoRovu/storage/BackupCalendar.h"
#include "ZavoRovu/storage/ConfigBackupArchive.h"
#include "ZavoRovu/storage/ConfigFile.h"

namespace veskadock::test {
namespace {

using zavorovu::AppConfig;

bool startsWith(const std::string& text, const std::string& prefix) { return text.starts_with(prefix); }

// An empty list gives false, so a folder without entries fails the expectation.
bool anyStartsWith(const std::vector<std::string>& names, const std::string& prefix) {
    return std::any_of(names.begin(), names.end(), [&](const std::string& name) { return name.starts_with(prefix); });
}

// There is no ready-made store here, because each test has to lay out its files before the launch
// that reads them.
class DockStoreStartupTest : public DockStoreTest {
protected:
    // Puts a daily backup of `config` for the clock's day.
    void writeDailyBackup(const AppConfig& config) {
        // The archive is given the same config.json path as the store, so the backup lands where
        // the launch looks for it. The day comes from the test clock, not from the real date.
        zavorovu::ConfigBackupArchive archive(path("config.json"), std::string(DockStore::applicationVersion),
                                              zavorovu::StorageFiles(zavorovu::FileSystem::system(), uuids));
        archive.saveDaily(config, clock.date, clock.calendar());
    }
};

// With neither a configuration nor backups, the store begins without docks and writes its starting
// configuration only after the save delay.
TEST_F(DockStoreStartupTest, FirstLaunchStartsEmptyWithSetupPendingAndSavesOnce) {
    auto store = makeStore();

    EXPECT_TRUE(store->config().docks.empty());
    EXPECT_EQ(store->config().preferences.at("setupPending"), "true");
    EXPECT_EQ(store->config().preferences.at("nativeAppearanceVersion"), "1");
    EXPECT_TRUE(store->setupPending());
    EXPECT_EQ(store->message(), "");
    EXPECT_EQ(store->saveError(), "");
    EXPECT_FALSE(store->selectedID());
    // The version is recorded, but there was no saved configuration to snapshot.
    EXPECT_EQ(read("Backups/last-application-version.txt"), DockStore::applicationVersion);
    EXPECT_TRUE(names("Backups/Safety").empty());

    EXPECT_FALSE(exists("config.json"));
    // Stopping 0.01 short of the delay shows that the save is not early, and the remaining 0.01
    // shows that it is not late.
    scheduler.advance(DockStore::saveDelay - 0.01);
    EXPECT_FALSE(exists("config.json"));
    scheduler.advance(0.01);
    ASSERT_TRUE(exists("config.json"));
    EXPECT_EQ(decoded(read("config.json")).validated(), store->config());
    // Nothing is left in the queue, so the launch led to one save and not to a series.
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

// The configuration is just as empty as on a normal first launch, but the setup key is never
// added, so no introduction is waiting.
TEST_F(DockStoreStartupTest, FirstLaunchInBackgroundTestModeHasNoSetup) {
    auto store = makeStore(/*backgroundTest=*/true);

    EXPECT_TRUE(store->config().docks.empty());
    EXPECT_FALSE(store->setupPending());
    EXPECT_FALSE(store->config().preferences.contains("setupPending"));
}

// A file that is already settled must survive a launch byte for byte. Comparing bytes also catches
// a rewrite that has equal content but a different layout.
TEST_F(DockStoreStartupTest, LaunchWithNothingToChangeSchedulesNoSave) {
    const AppConfig saved = settledConfig();
    writeSettled(saved);
    const std::string bytes = read("config.json");

    auto store = makeStore();

    EXPECT_EQ(store->config(), saved);
    EXPECT_FALSE(store->setupPending());
    EXPECT_EQ(store->selectedID(), saved.docks.front().id);
    EXPECT_EQ(store->message(), "");
    EXPECT_FALSE(store->hasPendingSave());
    EXPECT_EQ(scheduler.pendingCount(), 0u);
    // Time moves on even though the queue is empty, so a write that took another route would still
    // be noticed.
    scheduler.advance(5);
    EXPECT_EQ(read("config.json"), bytes);
    EXPECT_FALSE(exists("Backups/Safety"));
}

TEST_F(DockStoreStartupTest, NewVersionTakesBeforeUpgradeSnapshot) {
    writeSettled(settledConfig());
    // Written after the settled files, so an older version is what the launch finds. The
    // difference from the running version is what triggers the snapshot.
    write("Backups/last-application-version.txt", "0.3.100");

    auto store = makeStore();

    EXPECT_EQ(read("Backups/last-application-version.txt"), DockStore::applicationVersion);
    const auto safety = names("Backups/Safety");
    // Exactly one snapshot is expected, and its name carries the reason, which sets it apart from
    // other safety copies.
    ASSERT_EQ(safety.size(), 1u);
    EXPECT_NE(safety.front().find("-beforeUpgrade-"), std::string::npos);
    EXPECT_EQ(store->saveError(), "");
}

// Setup is pending while its key is "true" and the introduction is not recorded as "1". An absent
// record and "0" both leave it pending.
TEST_F(DockStoreStartupTest, SetupPendingPreferenceHoldsUntilTheIntroductionWasShown) {
    struct Case {
        const char* introduction;  // nullptr: absent
        bool pending;
    };
    for (const Case& c : {Case{nullptr, true}, Case{"0", true}, Case{"1", false}}) {
        AppConfig saved = settledConfig(1);
        saved.preferences["setupPending"] = "true";
        if (c.introduction) saved.preferences["permissionIntroduction"] = c.introduction;
        writeSettled(saved);

        auto store = makeStore();
        EXPECT_EQ(store->setupPending(), c.pending) << (c.introduction ? c.introduction : "absent");
        // A saved configuration keeps its Docks' display modes.
        EXPECT_EQ(store->config(), saved);
    }
}

// The unreadable file is moved aside under a new name, the backup takes its place, and the message
// tells the user both that reading failed and where the old file is.
TEST_F(DockStoreStartupTest, DamagedFileIsRecoveredFromTheNewestBackup) {
    const AppConfig backup = settledConfig(3);
    writeDailyBackup(backup);
    write("config.json", "not json");
    // The marker already names the running version, so no upgrade step mixes with the recovery.
    write("Backups/last-application-version.txt", DockStore::applicationVersion);

    auto store = makeStore();

    EXPECT_TRUE(startsWith(store->message(), "配置读取失败，")) << store->message();
    // The message says where the unreadable file went.
    std::string kept;
    // The suffix of the kept file is not fixed, so the file is looked up by its prefix, and its
    // full path is then searched for in the message.
    for (const std::string& name : names(""))
        if (name.starts_with("config.json.damaged-")) kept = path(name);
    ASSERT_FALSE(kept.empty());
    EXPECT_NE(store->message().find(kept), std::string::npos) << store->message();
    EXPECT_EQ(store->saveError(), "");
    EXPECT_EQ(store->config(), backup);
    EXPECT_FALSE(store->setupPending());
    // The scheduler has not moved, so the recovered file was written during the launch itself and
    // not by a delayed save.
    EXPECT_EQ(decoded(read("config.json")).validated(), backup);
    EXPECT_TRUE(anyStartsWith(names(""), "config.json.damaged-"));
    EXPECT_EQ(store->selectedID(), backup.docks.front().id);
}

// When the replacement fails, the unreadable file must stay as it was. The backup is used in
// memory only, so both the original and the backup are still there for a later launch.
TEST_F(DockStoreStartupTest, RecoveryThatCannotWriteKeepsTheFallbackInMemory) {
    const AppConfig backup = settledConfig(2);
    writeDailyBackup(backup);
    write("config.json", "not json");
    // The recovered file goes into place by a replacing rename.
    failNext(zavorovu::FileSystemCall::renameReplacing);

    auto store = makeStore();

    EXPECT_TRUE(startsWith(store->saveError(), "配置恢复未能写入，原文件未替换：")) << store->saveError();
    EXPECT_EQ(store->config().docks, backup.docks);
    EXPECT_EQ(read("config.json"), "not json");
    // The version is not recorded and nothing is saved while the error stands.
    EXPECT_FALSE(exists("Backups/last-application-version.txt"));
    // A scheduled save would write over the original that the error message says was not replaced.
    EXPECT_FALSE(store->hasPendingSave());
}

// A missing main file with a usable backup is not a first launch: the docks come back, and the
// setup key must not appear.
TEST_F(DockStoreStartupTest, MissingFileWithBackupsIsRestoredWithoutSetup) {
    const AppConfig previous = settledConfig(2);
    // No config.json is written, so the previous copy is the only source for the docks.
    write("config.json.previous", zavorovu::encodeAppConfig(previous));

    auto store = makeStore();

    EXPECT_TRUE(startsWith(store->message(), "主配置缺失，")) << store->message();
    EXPECT_FALSE(store->setupPending());
    EXPECT_EQ(store->config().docks, previous.docks);
    EXPECT_FALSE(store->config().preferences.contains("setupPending"));
    ASSERT_TRUE(exists("config.json"));
    EXPECT_EQ(decoded(read("config.json")).validated().docks, previous.docks);
}

// Neither "garbage" nor "{}" can be used as a configuration. The store still reports the missing
// file, but goes on as on a first launch, with no docks and setup pending.
TEST_F(DockStoreStartupTest, MissingFileWithOnlyUnreadableBackupsGetsTheWelcome) {
    write("config.json.previous", "garbage");
    write("Backups/Daily/2026-12-25.json", "{}");

    auto store = makeStore();

    EXPECT_TRUE(startsWith(store->message(), "主配置缺失，")) << store->message();
    EXPECT_TRUE(store->config().docks.empty());
    EXPECT_TRUE(store->setupPending());
    EXPECT_EQ(store->config().preferences.at("setupPending"), "true");
    // No recovered file exists here, so the new configuration reaches the disk by the ordinary
    // delayed save.
    scheduler.advance(DockStore::saveDelay);
    EXPECT_EQ(decoded(read("config.json")).preferences.at("setupPending"), "true");
}

// The dock from the previous copy is available in memory, but config.json stays absent. The error
// text differs from the damaged case, as there is no original file to keep.
TEST_F(DockStoreStartupTest, MissingFileWhoseRecoveryCannotWriteReportsIt) {
    write("config.json.previous", zavorovu::encodeAppConfig(settledConfig(1)));
    failNext(zavorovu::FileSystemCall::renameReplacing);

    auto store = makeStore();

    EXPECT_TRUE(startsWith(store->saveError(), "恢复配置未能保存：")) << store->saveError();
    EXPECT_EQ(store->config().docks.size(), 1u);
    EXPECT_FALSE(exists("config.json"));
    EXPECT_FALSE(store->hasPendingSave());
}

TEST_F(DockStoreStartupTest, FailedVersionRecordIsReportedAndBlocksTheStartSave) {
    // A file where the backup folder belongs: the marker cannot be written.
    write("Backups", "");

    auto store = makeStore();

    EXPECT_TRUE(startsWith(store->saveError(), "升级前备份未完成：")) << store->saveError();
    // The migrations still ran in memory.
    EXPECT_EQ(store->config().preferences.at("workAreaModeVersion"), "1");
    // A first launch would normally queue a save; the standing error holds it back.
    EXPECT_FALSE(store->hasPendingSave());
}

// The listing goes down into subfolders and gives full paths. The symbolic link is left out
// although it points to a listed file, so that icon does not appear twice.
TEST_F(DockStoreStartupTest, IconsListsRegularFilesOfTheIconsFolder) {
    write("Icons/A.png", "a");
    write("Icons/nested/B.png", "b");
    std::filesystem::create_symlink(path("Icons/A.png"), path("Icons/link.png"));

    auto store = makeStore();

    std::vector<std::string> icons = store->icons();
    // Directory order is not fixed, so the list is sorted before it is compared.
    std::sort(icons.begin(), icons.end());
    EXPECT_EQ(icons, (std::vector<std::string>{path("Icons/A.png"), path("Icons/nested/B.png")}));
}

// Temporaries that killed saves left are removed before the store writes; one that
// may still be another writer's stays.
TEST_F(DockStoreStartupTest, LaunchRemovesTemporariesLeftByKilledSaves) {
    writeSettled(settledConfig());
    // Makes a temporary with a hidden name and a chosen age. The target config.json gives
    // ".config.json.", a UUID and ".tmp", while an empty target leaves only a dot, the UUID and
    // ".tmp".
    const auto temporary = [&](const std::string& folder, const std::string& target, double age) {
        const std::string name =
            folder + "." + target + (target.empty() ? "" : ".") + zavorovu::Uuid::random().text() + ".tmp";
        write(name, "{}");
        // The first entry leaves the access time alone and the second sets the modification time,
        // from which the age is judged. The test clock counts from the reference date, so the
        // offset turns its value into Unix seconds.
        const timespec times[2] = {{0, UTIME_OMIT},
                                   {static_cast<time_t>(clock.date - age + zavorovu::referenceDateUnixSeconds), 0}};
        EXPECT_EQ(::utimensat(AT_FDCWD, path(name).c_str(), times, 0), 0);
        return name;
    };
    // One second past the limit makes a file old enough to remove, while the young one is only a
    // second old and may belong to a save still running.
    const double stale = zavorovu::ConfigFile::staleTemporarySeconds + 1;
    const std::string killedSave = temporary("", "config.json", stale);
    const std::string killedDaily = temporary("Backups/Daily/", "", stale);
    const std::string killedPrevious = temporary("", "config.json.previous", stale);
    const std::string young = temporary("", "config.json", 1);

    // The first removal fails: that one stays and is logged.
    failNext(zavorovu::FileSystemCall::unlink);
    auto store = makeStore();

    // Which of the two is met first depends on directory order, so only the sum is checked: one
    // removal failed and the other succeeded. The failure does not stop the cleanup, as the daily
    // one is gone too.
    EXPECT_EQ(exists(killedSave) + exists(killedPrevious), 1);
    EXPECT_FALSE(exists(killedDaily));
    EXPECT_TRUE(exists(young));
    EXPECT_EQ(store->message(), "");
    // Met while the store loads, before the trail exists: handed to it once it is given.
    EXPECT_FALSE(exists("Diagnostics/events.json"));
    std::vector<std::pair<std::string, std::map<std::string, std::string>>> events;
    store->setDiagnosticEvents([&](const std::string& kind, const std::map<std::string, std::string>& fields) {
        events.emplace_back(kind, fields);
    });
    // The event from the launch is delivered when the handler is set, exactly once and without
    // another trigger.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].first, "temporary-cleanup");
    // The event carries a full path while exists() takes one relative to the test folder, so the
    // folder and its slash are cut off. The file named must be the one that stayed.
    EXPECT_TRUE(exists(events[0].second.at("path").substr(directory.size() + 1)));
    EXPECT_EQ(events[0].second.at("error"), "Input/output error");
}

// A missing folder gives an empty list, not an error, as on a first launch before any icon was
// added.
TEST_F(DockStoreStartupTest, IconsAreEmptyWithoutTheFolder) {
    auto store = makeStore();
    EXPECT_TRUE(store->icons().empty());
}

}  // namespace
}  // namespace veskadock::test
