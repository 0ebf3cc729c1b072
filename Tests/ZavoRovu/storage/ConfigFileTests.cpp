/*
 * Runs ConfigFile on real folders and checks what is on disk after saves, loads, sweeps, injected
 * failures and simulated crashes. Times are counted from one fixed noon and passed in with a UTC
 * calendar, so the names of revisions and day files are predictable. Saving over a valid file is
 * expected to keep the old content as config.json.previous, as a time-named revision and, at the
 * first change of a day, as a Daily file. Handles differ in the file layer below them: the
 * system's, one that fails a chosen call, or one with fault points.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>

#include "ZavoRovu/fileops/CrashLoop.h"
#include "ZavoRovu/fileops/FailingFileSystem.h"
#include "ZavoRovu/foundation/TranslatedMessages.h"
#include "ZavoRovu/model/ConfigError.h"
#include "ZavoRovu/storage/ConfigFile.h"
#include "ZavoRovu/storage/StorageTestSupport.h"

using namespace zavorovu;
using namespace zavorovu::test;

namespace {

// 2024-03-01 12:00:00 UTC.
constexpr double noon = 730'987'200;
// The calendar decides which day a save belongs to. With UTC, noon and the few minutes added to it
// all fall on 2024-03-01, whatever time zone the machine uses.
const BackupCalendar utc("UTC");

// A folder that does not exist counts as empty, so callers can ask about backups before anything
// has created them.
std::vector<std::string> namesIn(const std::string& folder) {
    if (!pathExists(folder)) return {};
    return directoryNames(folder);
}

// Judges by name alone, so a folder or a link that carries a revision's name is listed too. The
// order is the one directoryNames gives, and the pruning test relies on it being sorted.
std::vector<std::string> revisionNames(const std::string& backups) {
    std::vector<std::string> result;
    for (const std::string& name : namesIn(backups)) {
        if (isRevisionName(name)) result.push_back(name);
    }
    return result;
}

class ConfigFileTest : public StorageTest {
protected:
    // The plain handle for setting up and reading back. It shares its path with the handles below,
    // so a test can save through a failing one and inspect the result through this one.
    ConfigFile file() { return file(FileSystem::system()); }
    ConfigFile file(FileSystem& fileSystem) { return ConfigFile(path, "1.2.0", files(fileSystem)); }
    // Used by the crash tests. The run to be interrupted passes its fault points, and the checks
    // afterwards pass none so that they run to the end.
    ConfigFile randomlyNamedFile(FaultPoints* faults = nullptr) {
        return ConfigFile(path, "1.2.0", randomlyNamedFiles(faults));
    }
};

}  // namespace

// Follows four saves on one day: the first has nothing to back up, the second creates the backups,
// the third adds a revision but leaves the day file alone, and the fourth repeats the third's
// content and must do nothing.
TEST_F(ConfigFileTest, SavesWriteExactlyTheNamedFiles) {
    const ConfigFile handle = file();
    handle.save(markedConfig("one"), noon, utc);
    EXPECT_EQ(treeNames(data), std::vector<std::string>{"config.json"});
    EXPECT_EQ(markerOf(handle.load()), "one");

    handle.save(markedConfig("two"), noon + 60, utc);
    const std::vector<std::string> afterSecond = {
        "Backups",       "Backups/1709294460.000-00000000-0000-4000-8000-000000000003.json",
        "Backups/Daily", "Backups/Daily/2024-03-01.json",
        "config.json",   "config.json.previous",
    };
    std::vector<std::string> names = treeNames(data);
    ASSERT_EQ(names.size(), afterSecond.size());
    // "Backups/" is 8 characters long, so this is the bare file name of the revision.
    ASSERT_TRUE(isRevisionName(names[1].substr(8)));
    // Only the folder and the time are compared exactly: 8 characters of "Backups/" and 15 of
    // "1709294460.000-" make 23. The id is replaced by the expected one, as its form was checked
    // just above.
    names[1] = names[1].substr(0, 23) + "00000000-0000-4000-8000-000000000003.json";
    EXPECT_EQ(names, afterSecond);
    EXPECT_EQ(readTextFile(path + ".previous"), configBytes(markedConfig("one")));
    EXPECT_EQ(markerOf(handle.backups().load(data + "/Backups/Daily/2024-03-01.json")), "one");

    // The second change of the day keeps the day's backup as the day began.
    const std::string daily = readTextFile(data + "/Backups/Daily/2024-03-01.json");
    handle.save(markedConfig("three"), noon + 120, utc);
    EXPECT_EQ(readTextFile(data + "/Backups/Daily/2024-03-01.json"), daily);
    EXPECT_EQ(readTextFile(path + ".previous"), configBytes(markedConfig("two")));
    // Three saves give two revisions, because a revision holds the content being replaced and the
    // first save replaced nothing.
    EXPECT_EQ(revisionNames(data + "/Backups").size(), 2u);

    // An equal save touches nothing, not even a modification time.
    const auto before = treeState(data);
    const auto namesBefore = treeNames(data);
    handle.save(markedConfig("three"), noon + 180, utc);
    EXPECT_EQ(treeState(data), before);
    EXPECT_EQ(treeNames(data), namesBefore);
}

// Fills the folder up to the limit of 20 and then one past it, with look-alikes present from the
// start, to show that pruning removes the oldest real revision and passes over the rest.
TEST_F(ConfigFileTest, KeepsTheTwentyNewestRevisionsAndNothingElseIsPruned) {
    const ConfigFile handle = file();
    const std::string backups = data + "/Backups";
    makeDirectoryAt(data);
    makeDirectoryAt(backups);
    // Things in the folder that are not revisions are never deleted nor counted.
    writeTextFile(backups + "/notes.json", "{}");
    writeTextFile(backups + "/nan-00000000-0000-4000-8000-0000000000AA.json", "{}");
    makeDirectoryAt(backups + "/1.000-00000000-0000-4000-8000-0000000000BB.json");
    writeTextFile(directory / "outside.json", "keep");
    ASSERT_EQ(::symlink((directory / "outside.json").c_str(),
                        (backups + "/2.000-00000000-0000-4000-8000-0000000000CC.json").c_str()),
              0);

    for (int index = 0; index <= 20; ++index) {
        handle.save(markedConfig(std::to_string(index)), noon + index, utc);
        // The folder and the link have revision names, so 2 is taken off. Save 0 replaces no file
        // and leaves 0 revisions, save 1 leaves 1, and save 20 leaves 20, the most that are kept.
        EXPECT_EQ(revisionNames(backups).size() - 2, std::min(index, 20)) << index;
    }
    handle.save(markedConfig("last"), noon + 21, utc);
    const auto revisions = revisionNames(backups);
    ASSERT_EQ(revisions.size(), 22u);  // 20 and the folder and the link
    EXPECT_EQ(revisions.front(), "1.000-00000000-0000-4000-8000-0000000000BB.json");
    // The save at noon + 21 made a 21st revision, so the one at 1709294401 had to go and
    // 1709294402 is now the oldest. By text it sorts after "1.000" and before "2.000". The id is
    // compared as well, so a change in how many ids a save draws would show here.
    EXPECT_EQ(revisions[1], "1709294402.000-00000000-0000-4000-8000-000000000008.json");
    for (const char* kept : {"notes.json", "nan-00000000-0000-4000-8000-0000000000AA.json",
                             "2.000-00000000-0000-4000-8000-0000000000CC.json"}) {
        EXPECT_TRUE(pathExists(backups + "/" + kept)) << kept;
    }
    EXPECT_EQ(readTextFile(directory / "outside.json"), "keep");
}

// A save over a file that cannot be used sets the old bytes aside under a new name instead of
// treating them as a backup. The three texts are cut-off JSON, bytes that are no JSON at all, and
// a configuration that is refused as unsupported.
TEST_F(ConfigFileTest, KeepsADamagedFileByteForByte) {
    const std::string damagedTexts[] = {"{\"version\": 1, \"preferences\": ", "\xff\xfe not json",
                                        configBytes(unsupportedConfig())};
    for (const std::string& damaged : damagedTexts) {
        std::filesystem::remove_all(data);
        makeDirectoryAt(data);
        writeTextFile(path, damaged);
        const ConfigFile handle = file();
        handle.save(markedConfig("new"), noon, utc);
        std::vector<std::string> names = namesIn(data);
        // Exactly two names also means that no Backups folder and no config.json.previous came
        // from the damaged content.
        ASSERT_EQ(names.size(), 2u);
        EXPECT_EQ(names[0], "config.json");
        ASSERT_TRUE(names[1].starts_with("config.json.damaged-")) << names[1];
        // "config.json.damaged-" is 20 characters long and the rest of the name must be an id.
        EXPECT_TRUE(Uuid::parse(names[1].substr(20)));
        EXPECT_EQ(readTextFile(data + "/" + names[1]), damaged);
        EXPECT_EQ(markerOf(handle.load()), "new");
    }
}

// Backups of config.json lie directly in Backups, while a file with another name gets its own
// folder under Configurations. Without that, two configurations in one data folder would share day
// files and be pruned together.
TEST_F(ConfigFileTest, OtherFileNamesKeepTheirBackupsApart) {
    const ConfigFile handle(data + "/check.json", std::nullopt, files());
    handle.save(markedConfig("a"), noon, utc);
    handle.save(markedConfig("b"), noon + 1, utc);
    EXPECT_TRUE(pathExists(data + "/Backups/Configurations/check.json/Daily/2024-03-01.json"));
    EXPECT_EQ(revisionNames(data + "/Backups/Configurations/check.json").size(), 1u);
    EXPECT_EQ(handle.backups().directory(), data + "/Backups/Configurations/check.json");
}

// Setting a damaged file aside is left to a save; a load only throws. A refused save has to throw
// before it creates the data folder, which is why the folder must still be absent after the first
// two calls.
TEST_F(ConfigFileTest, LoadAndRefusedSavesWriteNothing) {
    const ConfigFile handle = file();
    EXPECT_THROW(handle.load(), std::system_error);
    EXPECT_THROW(handle.save(unsupportedConfig(), noon, utc), ConfigError);
    EXPECT_FALSE(pathExists(data));

    makeDirectoryAt(data);
    for (const std::string& bytes : {std::string("[1,"), configBytes(unsupportedConfig())}) {
        writeTextFile(path, bytes);
        EXPECT_ANY_THROW(handle.load());
        EXPECT_EQ(namesIn(data), std::vector<std::string>{"config.json"});
    }
}

// The loop also covers the copies the save made, since a private configuration would be exposed
// just as much by a backup that others can read.
TEST_F(ConfigFileTest, ReplacedFilesKeepTheirPermissions) {
    makeDirectoryAt(data);
    writeTextFile(path, configBytes(markedConfig("old")), 0600);
    file().save(markedConfig("new"), noon, utc);
    for (const auto& [name, state] : treeState(data)) EXPECT_EQ(state.mode, 0600u) << name;
}

TEST_F(ConfigFileTest, AFileReachedThroughALinkIsReplacedNoLooserThanItWas) {
    makeDirectoryAt(data);
    const std::string real = directory / "private.json";
    writeTextFile(real, configBytes(markedConfig("old")), 0600);
    ASSERT_EQ(::symlink(real.c_str(), path.c_str()), 0);
    file().save(markedConfig("new"), noon, utc);
    struct stat status {};
    // lstat looks at the entry itself. On Linux a link reports mode 0777, so this passes only if
    // the save put a regular file in the link's place, with no access for group or others.
    ASSERT_EQ(::lstat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0077, 0u) << std::oct << (status.st_mode & 0777);
    for (const auto& [name, state] : treeState(data)) EXPECT_EQ(state.mode & 0077, 0u) << name;
}

// 21 saves leave 20 revisions, from noon + 1 to noon + 20. The next save adds one and tries to
// delete the oldest, 1709294401, which is the first unlink call and fails. The save still
// succeeds, and 21 revisions stay.
TEST_F(ConfigFileTest, AnUndeletableRevisionIsReportedAndSkipped) {
    for (int index = 0; index < 21; ++index) file().save(markedConfig(std::to_string(index)), noon + index, utc);
    FailingFileSystem failing;
    failing.failCall(1, EACCES, FileSystemCall::unlink);
    const auto problems = file(failing).save(markedConfig("next"), noon + 30, utc);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].path.find("/Backups/1709294401.000-"), std::string::npos) << problems[0].path;
    EXPECT_EQ(markerOf(file().load()), "next");
    EXPECT_EQ(revisionNames(data + "/Backups").size(), 21u);
}

// Messages taken from the system change with the locale, so the text is compared while translated
// messages are active. Without such a locale the test would prove nothing and is skipped.
TEST_F(ConfigFileTest, UndeletableBackupsAreReportedInWordsNoLocaleChanges) {
    const TranslatedMessages german;
    if (!german.active()) GTEST_SKIP() << "no locale with translated system messages is available";
    struct Case {
        const char* name;
        bool oldDay;  // an expired day file is the first deletion, else the oldest revision
        const char* path;
    };
    const Case cases[] = {
        {"expired day", true, "/Backups/Daily/2024-02-01.json"},
        {"oldest revision", false, "/Backups/1709294401.000-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(data);
        for (int index = 0; index < 21; ++index) file().save(markedConfig(std::to_string(index)), noon + index, utc);
        // Written after the 21 saves, because any of them would already have removed a day file
        // this old. The save under test then has two deletions to make: the day file fails first,
        // and the revision still goes, which leaves one problem.
        if (c.oldDay) writeTextFile(data + "/Backups/Daily/2024-02-01.json", configBytes(markedConfig("old")));
        FailingFileSystem failing;
        failing.failCall(1, EACCES, FileSystemCall::unlink);
        const auto problems = file(failing).save(markedConfig("next"), noon + 30, utc);
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_NE(problems[0].path.find(c.path), std::string::npos) << problems[0].path;
        EXPECT_EQ(problems[0].message, "Permission denied");
    }
}

// Covers a day name taken by something other than a regular file. The day's backup is then given
// up and reported, while the configuration, its previous copy and its revisions are written as
// usual.
TEST_F(ConfigFileTest, SomethingElseHoldingTheDaysBackupNameStopsNoSave) {
    const std::string dayFile = data + "/Backups/Daily/2024-03-01.json";
    const std::string target = directory / "elsewhere.json";
    struct Case {
        const char* name;
        // Called late in each round, since the Daily folder it writes into is removed and created
        // again for every case.
        std::function<void()> occupy;
        std::optional<std::string> targetBytes;
    };
    const auto link = [&] { ASSERT_EQ(::symlink(target.c_str(), dayFile.c_str()), 0); };
    const Case cases[] = {
        {"a dangling link", link, std::nullopt},
        {"a link to another configuration", link, configBytes(markedConfig("elsewhere"))},
        {"a link to a damaged file", link, std::string("garbage")},
        {"a folder", [&] { makeDirectoryAt(dayFile); }, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(data);
        std::filesystem::remove(target);
        makeDirectoryAt(data);
        writeTextFile(path, configBytes(markedConfig("old")));
        std::filesystem::create_directories(data + "/Backups/Daily");
        if (c.targetBytes) writeTextFile(target, *c.targetBytes);
        c.occupy();
        // symlink_status does not follow links, so a dangling link is seen as a link and not as a
        // missing file.
        const auto occupant = std::filesystem::symlink_status(dayFile).type();
        const ConfigFile handle = file();

        // Every save of the day goes on and reports the day's backup as not written.
        for (const char* marker : {"first", "second"}) {
            std::vector<BackupCleanupProblem> problems;
            ASSERT_NO_THROW(problems = handle.save(markedConfig(marker), noon, utc)) << marker;
            ASSERT_EQ(problems.size(), 1u) << marker;
            EXPECT_EQ(problems[0].path, dayFile);
            EXPECT_FALSE(problems[0].message.empty());
            EXPECT_EQ(markerOf(handle.load()), marker);
        }
        EXPECT_EQ(readTextFile(path + ".previous"), configBytes(markedConfig("first")));
        // One revision holds "old" and one holds "first". Both saves happen at noon, so only the
        // ids keep their names apart.
        EXPECT_EQ(revisionNames(data + "/Backups").size(), 2u);

        // The occupant is neither followed nor replaced.
        EXPECT_EQ(std::filesystem::symlink_status(dayFile).type(), occupant);
        if (occupant == std::filesystem::file_type::symlink) {
            EXPECT_EQ(std::filesystem::read_symlink(dayFile), target);
        }
        // The occupant must be the only entry: no temporary file and no copy set aside may stay
        // next to it.
        EXPECT_EQ(namesIn(data + "/Backups/Daily"), std::vector<std::string>{"2024-03-01.json"});
        if (c.targetBytes) {
            EXPECT_EQ(readTextFile(target), *c.targetBytes);
        } else {
            EXPECT_FALSE(pathExists(target));
        }
    }
}

// Sets the modification time of what is at `path` itself, a link included, to `date`
// (seconds since the reference date).
void setModified(const std::string& path, double date) {
    // The first entry is the access time, which UTIME_OMIT leaves as it is. The second is the
    // modification time in whole Unix seconds, so noon becomes 1709294400.
    const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(date + referenceDateUnixSeconds), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// Only regular files of exactly the writers' temporary naming, old enough that no
// live writer can still be busy with them, are removed.
TEST_F(ConfigFileTest, StaleTemporariesOfOurOwnNamingAreRemovedAndNothingElse) {
    // The two saves put a real configuration, a previous copy, a revision and a day file beside
    // the temporaries, so the sweep has something it must not touch.
    const ConfigFile handle = file();
    handle.save(markedConfig("one"), noon, utc);
    handle.save(markedConfig("two"), noon + 1, utc);
    const std::string id = Uuid::random().text();
    // The same id in small letters must not match, as the sweep accepts only the exact form the
    // writers use.
    std::string lower = id;
    // The parameter is unsigned char because std::tolower is undefined for negative values other
    // than EOF.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    const std::string revision = "1709294400.000-" + Uuid::random().text() + ".json";

    enum class Kind { file, link, folder };
    struct Case {
        std::string name;
        bool removed;
        Kind kind = Kind::file;
        // One second past the limit by default, so the rows that must stay are kept for their name
        // or kind and not for their age.
        double age = ConfigFile::staleTemporarySeconds + 1;
    };
    // Many refused rows differ from an accepted one in a single point: a bare id is accepted in
    // Daily but not directly in Backups, 2024-02-28 but not 2024-2-28, beforeUpgrade but not
    // daydream. The folder of other.json is not this handle's to sweep. The last row has an age of
    // -100, a time in the future, which counts as young.
    const std::vector<Case> cases = {
        {".config.json." + id + ".tmp", true},
        {".config.json.previous." + id + ".tmp", true},
        {".config.json.damaged-" + Uuid::random().text() + "." + id + ".tmp", true},
        {"Backups/." + revision + "." + id + ".tmp", true},
        {"Backups/.last-application-version.txt." + id + ".tmp", true},
        {"Backups/Daily/." + id + ".tmp", true},
        {"Backups/Daily/.2024-02-28.json." + id + ".tmp", true},
        {"Backups/Daily/.2024-02-28.json.damaged-" + Uuid::random().text() + "." + id + ".tmp", true},
        {"Backups/Safety/.1709294400.000-beforeUpgrade-" + Uuid::random().text() + ".json." + id + ".tmp", true},
        {"Diagnostics/.activation.log." + id + ".tmp", true},
        {"Diagnostics/.events.json." + id + ".tmp", true},
        // Just as old, but not ours or not a plain file.
        {".config.json." + lower + ".tmp", false},
        {".config.json.previous." + Uuid::random().text() + ".tmp", false, Kind::link},
        {".config.json." + Uuid::random().text() + ".tmp", false, Kind::folder},
        {".other.json." + id + ".tmp", false},
        {"config.json." + id + ".tmp", false},
        {".config.json." + id + ".tmp.kept", false},
        {".config.json.." + id + ".tmp", false},
        {"Backups/." + id + ".tmp", false},
        {"Backups/.notes.json." + id + ".tmp", false},
        {"Backups/Daily/.2024-2-28.json." + id + ".tmp", false},
        {"Backups/Safety/.1709294400.000-daydream-" + Uuid::random().text() + ".json." + id + ".tmp", false},
        {"Diagnostics/.notes.txt." + id + ".tmp", false},
        {"Backups/Configurations/other.json/." + revision + "." + id + ".tmp", false},
        // Ours, but young enough that its writer may still be at work.
        {".config.json." + Uuid::random().text() + ".tmp", false, Kind::file, ConfigFile::staleTemporarySeconds - 1},
        {".config.json." + Uuid::random().text() + ".tmp", false, Kind::file, -100},
    };
    for (const Case& entry : cases) {
        const std::string at = data + "/" + entry.name;
        std::filesystem::create_directories(std::filesystem::path(at).parent_path());
        switch (entry.kind) {
            case Kind::file: writeTextFile(at, "{}"); break;
            // The link leads to the live configuration, so a check that followed links would take
            // it for a regular file.
            case Kind::link: std::filesystem::create_symlink(path, at); break;
            case Kind::folder: makeDirectoryAt(at); break;
        }
        // Has to come after the entry is made, because creating it sets the time to the current
        // clock.
        setModified(at, noon - entry.age);
    }
    const auto kept = treeState(data);

    // Entries that are passed over, such as the link and the folder, are not problems and must not
    // be reported.
    EXPECT_EQ(handle.removeStaleTemporaries(noon), std::vector<BackupCleanupProblem>{});
    for (const Case& entry : cases)
        EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status(data + "/" + entry.name)), !entry.removed)
            << entry.name;
    // The configuration and its backups are untouched.
    for (const auto& [name, state] : kept) {
        // The rows were checked by name above; what remains is the configuration and its backups,
        // whose recorded state must be unchanged.
        const bool isCase = std::any_of(cases.begin(), cases.end(), [&](const Case& c) { return c.name == name; });
        if (!isCase) {
            EXPECT_EQ(treeState(data).at(name), state) << name;
        }
    }

    // One that cannot be removed is reported; the others still go.
    const std::string first = data + "/.config.json." + Uuid::random().text() + ".tmp";
    const std::string second = data + "/.config.json.previous." + Uuid::random().text() + ".tmp";
    for (const std::string& at : {first, second}) {
        writeTextFile(at, "{}");
        // An hour has to stay above staleTemporarySeconds, or neither file would be tried.
        setModified(at, noon - 3600);
    }
    FailingFileSystem failing;
    failing.failCall(1, EACCES, FileSystemCall::unlink);
    const auto problems = file(failing).removeStaleTemporaries(noon);
    ASSERT_EQ(problems.size(), 1u);
    // The test assumes no order for the sweep, so either file may be the one whose deletion fails.
    EXPECT_TRUE(problems[0].path == first || problems[0].path == second) << problems[0].path;
    EXPECT_EQ(problems[0].message, "Permission denied");
    // The two results add up to 1 only if exactly one file is left.
    EXPECT_EQ(pathExists(first) + pathExists(second), 1);

    // Nothing to sweep in a folder that does not exist yet.
    EXPECT_EQ(ConfigFile(directory / "Missing/config.json", "1.2.0", files()).removeStaleTemporaries(noon),
              std::vector<BackupCleanupProblem>{});
}

// Every temporary a killed save leaves is one the next start removes.
TEST_F(ConfigFileTest, ACrashedSaveLeavesNoTemporaryPastTheNextStart) {
    // For each stop, the loop prepares the folder, runs the operation up to that point, and then
    // plays the next start by sweeping with a fresh handle. The day file begins damaged so that
    // the save also has to deal with that.
    CrashLoop loop;
    loop.setUp = [&] {
        std::filesystem::remove_all(data);
        makeDirectoryAt(data);
        writeTextFile(path, configBytes(markedConfig("old")));
        std::filesystem::create_directories(data + "/Backups/Daily");
        writeTextFile(data + "/Backups/Daily/2024-03-01.json", "damaged");
    };
    loop.operation = [&](FaultPoints& points) {
        const ConfigFile handle = randomlyNamedFile(&points);
        // Part of the same operation, so a stop while the version is being prepared is covered as
        // well as one during the save.
        handle.backups().prepareVersion(markedConfig("old"), "1.3.0", true, noon);
        handle.save(markedConfig("new"), noon, utc);
    };
    std::size_t temporariesSeen = 0;
    loop.check = [&](const std::string& point) {
        for (const std::string& name : treeNames(data)) {
            if (!name.ends_with(".tmp")) continue;
            ++temporariesSeen;
            // Files just written carry the real clock's time, which is later than the fixed noon,
            // and the sweep would keep them as too young.
            setModified(data + "/" + name, noon - 3600);
        }
        EXPECT_EQ(randomlyNamedFile().removeStaleTemporaries(noon), std::vector<BackupCleanupProblem>{}) << point;
        for (const std::string& name : treeNames(data)) EXPECT_FALSE(name.ends_with(".tmp")) << point << ": " << name;
    };
    const CrashLoopOutcome outcome = runCrashLoop(loop);
    EXPECT_TRUE(outcome.completed) << outcome.failure;
    // Without this the test would also pass if no stop ever left a temporary behind.
    EXPECT_GT(temporariesSeen, 0u);
}

// Each scenario's old file, and what a save must leave in config.json.
struct SaveScenario {
    const char* name;
    // No value means that not even the data folder exists before the save.
    std::optional<std::string> oldBytes;
    // Asks for an earlier save at noon, so the day file exists and the save under test takes the
    // path that leaves it alone.
    bool withDailyDone = false;
};

// A first run without a failure counts the file system calls. Then the save is repeated once per
// call, each time with that one call failing, so every step of the sequence is tried.
TEST_F(ConfigFileTest, AFailureAtAnyCallLeavesTheOldOrTheNewFile) {
    const std::string newBytes = configBytes(markedConfig("new"));
    const SaveScenario scenarios[] = {
        {"first save", std::nullopt},
        {"valid old file", configBytes(markedConfig("old"))},
        {"valid old file, day already kept", configBytes(markedConfig("old")), true},
        {"damaged old file", std::string("not json")},
    };
    for (const SaveScenario& scenario : scenarios) {
        SCOPED_TRACE(scenario.name);
        auto prepare = [&] {
            std::filesystem::remove_all(data);
            if (scenario.oldBytes) {
                makeDirectoryAt(data);
                if (scenario.withDailyDone) {
                    writeTextFile(path, configBytes(markedConfig("older")));
                    file().save(markedConfig("old"), noon, utc);
                }
                // The file is compared with these bytes later, so they are written directly even
                // when a save has just stored the same marker.
                writeTextFile(path, *scenario.oldBytes);
            }
        };
        prepare();
        FailingFileSystem counting;
        file(counting).save(markedConfig("new"), noon + 5, utc);
        const std::uint64_t calls = counting.calls();
        ASSERT_GT(calls, 0u);
        for (std::uint64_t n = 1; n <= calls; ++n) {
            // Each round needs the same starting state, or call n would no longer be the same step
            // as in the counted run.
            prepare();
            FailingFileSystem failing;
            failing.failCall(n, EIO);
            bool threw = false;
            try {
                file(failing).save(markedConfig("new"), noon + 5, utc);
            } catch (const std::exception&) {
                threw = true;
            }
            // Confirms that call n was reached; otherwise the round would pass without having
            // tested a failure.
            ASSERT_TRUE(failing.failed());
            const std::string now = pathExists(path) ? readTextFile(path) : std::string();
            // For a first save the old state is the absence of the file, which an empty string in
            // now could not tell from an empty file.
            const bool isOld = scenario.oldBytes ? now == *scenario.oldBytes : !pathExists(path);
            EXPECT_TRUE(isOld || now == newBytes) << "call " << n << " " << fileSystemCallName(failing.log().back());
            // A save that reports success has written the new file; a failed one may
            // have, when only the folder sync after the rename failed.
            if (!threw) {
                EXPECT_EQ(now, newBytes) << "call " << n;
            }
        }
    }
}

// Unlike a failed call, a crash gives the save no chance to tidy up. The check therefore acts as
// the next start would: it loads, and falls back to recovery if that throws.
TEST_F(ConfigFileTest, ACrashAtAnyStepLeavesARecoverableDirectory) {
    const SaveScenario scenarios[] = {
        {"first save", std::nullopt},
        {"valid old file", configBytes(markedConfig("old"))},
        {"damaged old file", std::string("not json")},
    };
    for (const SaveScenario& scenario : scenarios) {
        SCOPED_TRACE(scenario.name);
        CrashLoop loop;
        loop.setUp = [&] {
            std::filesystem::remove_all(data);
            if (scenario.oldBytes) {
                makeDirectoryAt(data);
                writeTextFile(path, *scenario.oldBytes);
            }
        };
        loop.operation = [&](FaultPoints& points) { randomlyNamedFile(&points).save(markedConfig("new"), noon, utc); };
        loop.check = [&](const std::string& point) {
            const ConfigFile handle = randomlyNamedFile();
            std::string marker;
            try {
                marker = markerOf(handle.load());
            } catch (const std::exception&) {
                // Recovery must not throw here, even when there is nothing to recover from; the
                // marker is then empty.
                marker = markerOf(handle.backups().recoverDamagedConfiguration(utc).config);
            }
            // A shortcut that fits these scenarios: the valid file starts with a brace and "not
            // json" does not. A damaged text starting with a brace would be taken for valid, and
            // an empty one must not be used, as front() needs a character.
            const bool oldWasValid = scenario.oldBytes && scenario.oldBytes->front() == '{';
            EXPECT_TRUE(marker == "new" || (oldWasValid && marker == "old") || (!oldWasValid && marker.empty()))
                << point << ": " << marker;
            // An empty point name marks the run that was not interrupted, so the old marker is no
            // longer acceptable.
            if (point.empty()) {
                EXPECT_EQ(marker, "new");
            }
        };
        const CrashLoopOutcome outcome = runCrashLoop(loop);
        EXPECT_TRUE(outcome.completed) << outcome.failure;
        // Guards against a loop that met hardly any fault points and so proved little.
        EXPECT_GE(outcome.points.size(), 2u);
    }
}
