/*
 * Checks the uninstall in two halves that meet in TrashResult. The step sequence runs against
 * recorded operations, so nothing real is reset or moved, and the tests compare the order of calls
 * and the logged failures. The Trash itself is exercised on real files in a temporary folder, with
 * a fixed clock and a file system that can be told to fail. The choice of a mount point is tested
 * on plain text in the form of the Linux mount table.
 */
#include "VeskaDock/shell/DirectUninstall.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>

#include <unistd.h>

#include <QTemporaryDir>

#include "VeskaDock/shell/FreedesktopTrash.h"
#include "ZavoRovu/fileops/FailingFileSystem.h"
#include "ZavoRovu/foundation/FileUrl.h"
#include "ZavoRovu/foundation/Url.h"

namespace veskadock {
namespace {

using Outcome = DirectUninstall::TrashOutcome;

// Stands in for the system during an uninstall. The calls share one list, so their order across
// the different operations can be compared.
struct Recorder {
    std::vector<std::string> calls;
    std::vector<std::string> failures;
    // Results by path. A path that is not listed gets a default TrashResult, which the run treats
    // as a successful move.
    std::map<std::string, DirectUninstall::TrashResult> trashResults;
    // The error code of the reset tool; nullopt means that it succeeded.
    std::optional<int> resetResult;

    // The callbacks hold a pointer to this Recorder, so it has to outlive the run and must not be
    // moved meanwhile.
    DirectUninstall::Operations operations() {
        return {[this](const std::string& tool, const std::vector<std::string>& arguments) {
                    std::string call = "run " + tool;
                    for (const std::string& argument : arguments) call += " " + argument;
                    calls.push_back(call);
                    return resetResult;
                },
                [this](const std::string& path) {
                    calls.push_back("trash " + path);
                    const auto found = trashResults.find(path);
                    return found == trashResults.end() ? DirectUninstall::TrashResult{} : found->second;
                },
                [this] { calls.push_back("sync"); }, [this](const std::string& step) { failures.push_back(step); }};
    }
};

DirectUninstall::Locations locations() {
    DirectUninstall::Locations where;
    where.resetTool = "/usr/bin/reset-grant";
    where.resetArguments = {"reset", "Accessibility"};
    where.dataDirectory = "/data/Wharfline";
    where.preferencesFile = "/prefs/app.plist";
    where.caches = {"/caches/one", "/caches/two"};
    return where;
}

TEST(DirectUninstallTests, StepsByChoiceAndRecovery) {
    struct Case {
        const char* name;
        bool removeSettings;
        bool recoveryPending;
        std::vector<std::string> calls;
        std::vector<std::string> failures;
    };
    // The order is part of the contract: grant, data, sync, preferences, sync, caches. A pending
    // recovery takes out just the move of the data folder and is logged among the failures, while
    // the steps after it still run.
    const std::vector<Case> cases = {
        {"grant only", false, false, {"run /usr/bin/reset-grant reset Accessibility"}, {}},
        {"everything",
         true,
         false,
         {"run /usr/bin/reset-grant reset Accessibility", "trash /data/Wharfline", "sync", "trash /prefs/app.plist",
          "sync", "trash /caches/one", "trash /caches/two"},
         {}},
        {"a pending recovery keeps the data",
         true,
         true,
         {"run /usr/bin/reset-grant reset Accessibility", "sync", "trash /prefs/app.plist", "sync", "trash /caches/one",
          "trash /caches/two"},
         {"Application Support kept for pending Dock recovery"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder recorder;
        DirectUninstall{c.removeSettings}.run(c.recoveryPending, locations(), recorder.operations());
        EXPECT_EQ(recorder.calls, c.calls);
        EXPECT_EQ(recorder.failures, c.failures);
    }
}

TEST(DirectUninstallTests, FailuresAreLoggedAndTheNextStepRuns) {
    Recorder recorder;
    recorder.resetResult = ETIMEDOUT;
    recorder.trashResults["/data/Wharfline"] = {Outcome::failed, EACCES};
    recorder.trashResults["/prefs/app.plist"] = {Outcome::missing, 0};
    recorder.trashResults["/caches/one"] = {Outcome::missing, 0};
    recorder.trashResults["/caches/two"] = {Outcome::failed, EIO};
    DirectUninstall{true}.run(false, locations(), recorder.operations());
    // The number in brackets is the error code: ETIMEDOUT is 110, EACCES 13 and EIO 5 on Linux.
    // The two missing items do not appear, since an item that is already gone counts as done.
    EXPECT_EQ(recorder.failures,
              (std::vector<std::string>{"Accessibility reset (110)", "Application Support (13)", "/caches/two (5)"}));
    // A missing preferences file needs no second synchronize.
    EXPECT_EQ(std::count(recorder.calls.begin(), recorder.calls.end(), "sync"), 1);
}

TEST(DirectUninstallTests, TheDataFolderIsTheOneTheApplicationUses) {
    LaunchEnvironment launch;
    // No cache variable is set, so the cache path falls back to .cache under HOME, while
    // XDG_DATA_HOME decides the data path. Without a given name the folder is called Wharfline.
    launch.variables = {{"XDG_DATA_HOME", "/x/data"}, {"HOME", "/home/me"}};
    EXPECT_EQ(DirectUninstall::linuxLocations(launch, std::string("Harbour")).dataDirectory, "/x/data/Harbour");
    EXPECT_EQ(DirectUninstall::linuxLocations(launch, std::nullopt).dataDirectory, "/x/data/Wharfline");
    EXPECT_EQ(DirectUninstall::linuxLocations(launch, std::string("Harbour")).caches,
              std::vector<std::string>{"/home/me/.cache/Harbour"});
    const DirectUninstall::Locations linux = DirectUninstall::linuxLocations(launch, std::nullopt);
    // On Linux there is neither a grant to reset nor a separate preferences file, so both stay
    // empty.
    EXPECT_FALSE(linux.resetTool);
    EXPECT_FALSE(linux.preferencesFile);
}

TEST(DirectUninstallTests, OfferedOnlyToTheDirectBuildWithItsOwnData) {
    // The one accepted combination. Each line below changes a single argument of it, so every
    // condition is shown to be needed by itself.
    EXPECT_TRUE(DirectUninstall::isAvailable(std::string("app.wharfline.Wharfline"), false, false));
    EXPECT_FALSE(DirectUninstall::isAvailable(std::string("app.wharfline.Other"), false, false));
    EXPECT_FALSE(DirectUninstall::isAvailable(std::nullopt, false, false));
    EXPECT_FALSE(DirectUninstall::isAvailable(std::string("app.wharfline.Wharfline"), true, false));
    EXPECT_FALSE(DirectUninstall::isAvailable(std::string("app.wharfline.Wharfline"), false, true));
}

class FreedesktopTrashTest : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return root + "/" + name; }
    std::string read(const std::string& name) const {
        std::ifstream in(path(name));
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Builds a new object for each call, so a clash of names can be noticed just from what is on
    // disk. The fixed clock lets the info file be compared as a whole.
    FreedesktopTrash trash() {
        return FreedesktopTrash(zavorovu::StorageFiles(fileSystem, uuids), path("Trash"),
                                [] { return std::string("2026-12-27T04:05:06"); });
    }

    QTemporaryDir temporary;
    std::string root = temporary.path().toStdString();
    // Handed on to the Trash by the helper above, so a fault armed here hits the Trash's own
    // calls.
    zavorovu::FailingFileSystem fileSystem;
    zavorovu::SequentialUuidGenerator uuids;
};

TEST_F(FreedesktopTrashTest, MovesTheFolderBesideItsInfo) {
    std::filesystem::create_directories(path("data/Wharf line"));
    std::ofstream(path("data/Wharf line/config.json")) << "{}";
    EXPECT_EQ(trash().moveToTrash(path("data/Wharf line")).outcome, Outcome::moved);
    EXPECT_FALSE(std::filesystem::exists(path("data/Wharf line")));
    EXPECT_TRUE(std::filesystem::exists(path("Trash/files/Wharf line/config.json")));
    EXPECT_EQ(read("Trash/info/Wharf line.trashinfo"),
              "[Trash Info]\nPath=" + zavorovu::percentEncodedPath(path("data/Wharf line")) +
                  "\nDeletionDate=2026-12-27T04:05:06\n");
    // The slashes stay, the space becomes %20, ü is written as its two UTF-8 bytes, and the
    // percent sign is escaped too so that decoding gives the same path back.
    EXPECT_EQ(zavorovu::percentEncodedPath("/a b/ü%"), "/a%20b/%C3%BC%25");

    // A second item of that name gets a name of its own.
    std::filesystem::create_directories(path("data/Wharf line"));
    // The data folder was made anew under the same name. Files and info both take the suffix .2,
    // because the two are matched by name.
    EXPECT_EQ(trash().moveToTrash(path("data/Wharf line")).outcome, Outcome::moved);
    EXPECT_TRUE(std::filesystem::exists(path("Trash/files/Wharf line.2")));
    EXPECT_TRUE(std::filesystem::exists(path("Trash/info/Wharf line.2.trashinfo")));
}

// An item on another volume goes to that volume's own Trash, one folder per user made
// for that user alone, its info naming it from the volume's top; a folder of that name
// that is a link, or not the user's, is refused and the item stays.
TEST_F(FreedesktopTrashTest, AnItemOnAnotherVolumeGoesToThatVolumesTrash) {
    const std::string top = path("volume");
    std::filesystem::create_directories(top + "/Photos");
    std::ofstream(top + "/Photos/a b.jpg") << "jpeg";
    const unsigned uid = static_cast<unsigned>(::getuid());
    // Answers with the top of the volume for items below it; nullopt sends the item to the home
    // Trash.
    const auto onVolume = [&](const std::string& item) -> std::optional<std::string> {
        if (item.starts_with(top + "/")) return top;
        return std::nullopt;
    };
    FreedesktopTrash volumes(
        zavorovu::StorageFiles(fileSystem, uuids), path("Trash"), [] { return std::string("2026-12-27T04:05:06"); },
        onVolume, uid);
    EXPECT_EQ(volumes.moveToTrash(top + "/Photos/a b.jpg").outcome, Outcome::moved);
    const std::string trash = top + "/.Trash-" + std::to_string(uid);
    EXPECT_EQ(read("volume/.Trash-" + std::to_string(uid) + "/files/a b.jpg"), "jpeg");
    // The path is relative to the volume's top, so the entry stays valid when the volume is
    // mounted somewhere else.
    EXPECT_EQ(read("volume/.Trash-" + std::to_string(uid) + "/info/a b.jpg.trashinfo"),
              "[Trash Info]\nPath=Photos/a%20b.jpg\nDeletionDate=2026-12-27T04:05:06\n");
    EXPECT_EQ(std::filesystem::status(trash).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
    // The home Trash must not even be created for an item that belongs to the volume.
    EXPECT_FALSE(std::filesystem::exists(path("Trash")));

    // Elsewhere, the home Trash.
    std::filesystem::create_directories(path("data"));
    EXPECT_EQ(volumes.moveToTrash(path("data")).outcome, Outcome::moved);
    EXPECT_TRUE(std::filesystem::exists(path("Trash/files/data")));

    // The real folder has to go first, since the link takes its name. Following that link would
    // put the file into a folder that someone else chose, so the move fails and both ends stay as
    // they were.
    std::filesystem::remove_all(trash);
    std::filesystem::create_directories(path("elsewhere"));
    std::filesystem::create_directory_symlink(path("elsewhere"), trash);
    std::ofstream(top + "/b.txt") << "b";
    EXPECT_EQ(volumes.moveToTrash(top + "/b.txt").outcome, Outcome::failed);
    EXPECT_TRUE(std::filesystem::exists(top + "/b.txt"));
    EXPECT_TRUE(std::filesystem::is_empty(path("elsewhere")));
}

// The mount point of a path from the mount table: the longest that holds it, on whole
// components, escapes read.
TEST(FreedesktopTrashVolumes, TheMountPointOfAPathIsTheLongestThatHoldsIt) {
    // The mount point is the fifth field of a row. \040 is the octal escape for a space, and the
    // last row has too few fields and must be passed over.
    const std::string table =
        "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
        "30 22 8:17 / /media/usb rw shared:2 - vfat /dev/sdb1 rw\n"
        "31 22 8:33 / /media/usb\\040key rw shared:3 - vfat /dev/sdc1 rw\n"
        "broken line\n";
    // /media/usbstick begins with the text /media/usb but is another component, so it falls back
    // to the root. The mount point itself counts as held by its own mount.
    struct Case {
        std::string path;
        std::optional<std::string> mount;
    } cases[] = {
        {"/media/usb/a.txt", "/media/usb"},         {"/media/usb", "/media/usb"}, {"/media/usbstick/a.txt", "/"},
        {"/media/usb key/a.txt", "/media/usb key"}, {"/home/a.txt", "/"},
    };
    for (const Case& c : cases) EXPECT_EQ(FreedesktopTrash::mountPointOf(c.path, table), c.mount) << c.path;
    EXPECT_EQ(FreedesktopTrash::mountPointOf("/a", "nothing here"), std::nullopt);
}

TEST_F(FreedesktopTrashTest, MissingAndFailedMoves) {
    EXPECT_EQ(trash().moveToTrash(path("nothing")).outcome, Outcome::missing);
    std::filesystem::create_directories(path("data"));
    // The first rename reports a move across file systems. The code comes back unchanged, and the
    // folder stays in place without being copied instead.
    fileSystem.failCall(1, EXDEV, zavorovu::FileSystemCall::renameNoReplace);
    const DirectUninstall::TrashResult result = trash().moveToTrash(path("data"));
    EXPECT_EQ(result.outcome, Outcome::failed);
    EXPECT_EQ(result.code, EXDEV);
    EXPECT_TRUE(std::filesystem::exists(path("data")));
    // No info is left for an item that is not in the Trash.
    EXPECT_TRUE(std::filesystem::is_empty(path("Trash/info")));
}

// A name too long for the info file's temporary name goes to the Trash under a shorter
// one; the info keeps the whole path, so the item is restored under its own name.
TEST_F(FreedesktopTrashTest, ANameTooLongForTheInfoFileGoesUnderAShorterOne) {
    std::filesystem::create_directories(path("data"));
    // 246 + 4 = 250 bytes fits the usual limit of 255 for a name, but .trashinfo adds 10 and would
    // exceed it.
    const std::string name = std::string(246, 'n') + ".txt";
    ASSERT_EQ(name.size(), 250u);
    // The second round uses the same long name, so the shortened names collide and still have to
    // be told apart.
    for (const char* contents : {"first", "second"}) {
        SCOPED_TRACE(contents);
        std::ofstream(path("data/" + name)) << contents;
        ASSERT_EQ(trash().moveToTrash(path("data/" + name)).outcome, Outcome::moved);
        EXPECT_FALSE(std::filesystem::exists(path("data/" + name)));
    }

    std::vector<std::string> entries;
    for (const auto& entry : std::filesystem::directory_iterator(path("Trash/files")))
        entries.push_back(entry.path().filename());
    ASSERT_EQ(entries.size(), 2u);
    for (const std::string& entry : entries) {
        SCOPED_TRACE(entry);
        const std::string info = "Trash/info/" + entry + ".trashinfo";
        // Room is left for the temporary name the info file is written under.
        EXPECT_LE(entry.size() + std::string(".trashinfo").size() + 42, 255u);
        EXPECT_TRUE(entry.starts_with(std::string(150, 'n')));
        EXPECT_NE(entry.find(".txt"), std::string::npos) << "the extension stays";
        const std::string text = read(info);
        const std::string pathLine = "\nPath=" + zavorovu::percentEncodedPath(path("data/" + name)) + "\n";
        EXPECT_NE(text.find(pathLine), std::string::npos) << text;
        // Skips the five characters of Path= and reads to the end of the line. Decoding has to
        // give the full original path, not the shortened name.
        const std::size_t start = text.find("Path=") + 5;
        EXPECT_EQ(zavorovu::percentDecoded(text.substr(start, text.find('\n', start) - start)), path("data/" + name));
    }
    std::vector<std::string> kept{read("Trash/files/" + entries[0]), read("Trash/files/" + entries[1])};
    // A directory is listed in no fixed order, so the contents are sorted before they are
    // compared.
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<std::string>{"first", "second"}));
}

// A path that holds a NUL byte is refused whole: cut at the NUL it would name another file.
TEST_F(FreedesktopTrashTest, APathHoldingANulByteIsRefused) {
    // This file is what the path would name if it were cut at the NUL, so a shortened path would
    // find it and move it.
    std::ofstream(path("a")) << "kept";
    const DirectUninstall::TrashResult result = trash().moveToTrash(path("a") + std::string(1, '\0') + "b.txt");
    EXPECT_EQ(result.outcome, Outcome::failed);
    EXPECT_EQ(result.code, EINVAL);
    EXPECT_EQ(read("a"), "kept");
    // The refusal comes before the Trash folders are made.
    EXPECT_FALSE(std::filesystem::exists(path("Trash/info")));
}

}  // namespace
}  // namespace veskadock
