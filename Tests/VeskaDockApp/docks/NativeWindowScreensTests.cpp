/*
 * Checks how displays that report the same UUID get distinct identities, and how that choice is
 * kept between runs. A test launches a NativeWindowScreens over a temporary directory, passes it
 * the connected screens through refreshIdentities, then reads the identities, the recorded owners
 * or the saved bytes. One unit of a contested UUID owns the bare UUID, and the others get a suffix
 * made from their unit or display number. The file system, the directory and the log lines belong
 * to the fixture, so a second launch in the same test acts as a restart.
 */
#include "VeskaDock/docks/NativeWindowScreens.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <QTemporaryDir>

#include "ZavoRovu/fileops/FailingFileSystem.h"

namespace veskadock {
namespace {

using platform::Screen;
using zavorovu::FailingFileSystem;
using zavorovu::FileSystemCall;

// The two differ in their last digit only. Both are upper case with hyphens, the form in which the
// saved file is expected to hold its keys.
const std::string shared = "0A1B2C3D-0000-4000-8000-00000000000A";
const std::string other = "0A1B2C3D-0000-4000-8000-00000000000B";

std::string lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::string withoutHyphens(std::string text) {
    std::erase(text, '-');
    return text;
}

// Mind the order of the arguments: the unit comes before the display number, so screen(shared, 2,
// 7) is unit 2 on display 7.
Screen screen(const std::string& uuid, std::uint32_t unit, platform::DisplayNumber number) {
    return Screen{.number = number, .uuid = zavorovu::Uuid::parse(uuid), .unit = unit};
}

// A data directory of its own, a file system that can fail, and the log lines.
class NativeWindowScreensTest : public ::testing::Test {
protected:
    // One run of the application: the identities start empty and load the file.
    std::unique_ptr<NativeWindowScreens> launch(bool load = true) {
        // The file system and the generator are the fixture's own, so calls made by one launch can
        // still be counted after it is gone.
        auto made = std::make_unique<NativeWindowScreens>(zavorovu::StorageFiles(fileSystem, uuids),
                                                          [this](const std::string& line) { logged.push_back(line); });
        if (load) made->load(directory);
        return made;
    }

    std::string file() const { return directory + "/" + std::string(NativeWindowScreens::fileName); }
    bool hasFile() const { return std::filesystem::exists(file()); }
    std::string read() const {
        std::ifstream in(file(), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // Goes straight to the disk and not through fileSystem, so a planted file adds nothing to the
    // call log and cannot hit a planned failure.
    void write(const std::string& bytes) const {
        std::filesystem::create_directories(directory);
        std::ofstream(file(), std::ios::binary) << bytes;
    }
    // A save puts its file in place with a replacing rename, so this count stands for the number
    // of saves.
    std::size_t renames() const {
        std::size_t count = 0;
        for (const FileSystemCall call : fileSystem.log()) count += call == FileSystemCall::renameReplacing;
        return count;
    }

    // Must stay declared before directory, whose initializer reads its path.
    QTemporaryDir temporary;
    // A folder that does not exist yet: the first save makes it.
    std::string directory = temporary.path().toStdString() + "/data/Wharfline";
    FailingFileSystem fileSystem;
    zavorovu::SequentialUuidGenerator uuids;
    std::vector<std::string> logged;
};

// Unit 2 is listed first, yet unit 1 on display 9 gets the bare UUID: the order of the list does
// not decide. The other UUID is on one display, so it needs no suffix.
TEST_F(NativeWindowScreensTest, IdenticalDisplaysMetTogetherGiveTheLowestUnitTheBareUuid) {
    auto screens = launch();
    screens->refreshIdentities({screen(shared, 2, 7), screen(shared, 1, 9), screen(other, 1, 3)});

    EXPECT_EQ(screens->currentIdentities(),
              (std::map<platform::DisplayNumber, std::string>{{9, shared}, {7, shared + "-unit-2"}, {3, other}}));
    // Only the contested UUID is saved, with the unit that owns it. The UUID met on a single
    // display leaves no entry.
    EXPECT_EQ(read(), "{\"" + shared + "\":1}");
    EXPECT_TRUE(logged.empty());
}

TEST_F(NativeWindowScreensTest, ADisplaySeenAloneFirstKeepsTheBareUuidWhenItsTwinJoins) {
    auto screens = launch();
    screens->refreshIdentities({screen(shared, 2, 7)});
    EXPECT_EQ(screens->currentIdentities().at(7), shared);
    EXPECT_FALSE(hasFile()) << "a UUID on one display alone is no collision";

    // Unit 1 is lower than unit 2 but comes too late. Display 7 was already known by the bare
    // UUID, and a new name would break what was stored under the old one.
    screens->refreshIdentities({screen(shared, 2, 7), screen(shared, 1, 9)});

    EXPECT_EQ(screens->currentIdentities().at(7), shared);
    EXPECT_EQ(screens->currentIdentities().at(9), shared + "-unit-1");
    EXPECT_EQ(screens->collisionOwners(), (NativeWindowScreens::CollisionOwners{{shared, 2}}));
}

TEST_F(NativeWindowScreensTest, TheAssignmentSurvivesTheOwnersAbsenceAndARestart) {
    auto screens = launch();
    screens->refreshIdentities({screen(shared, 1, 9), screen(shared, 2, 7)});
    screens->refreshIdentities({screen(shared, 2, 7)});
    // Unit 2 is alone now but keeps its suffix, because unit 1 is still recorded as the owner.
    EXPECT_EQ(screens->currentIdentities().at(7), shared + "-unit-2");

    screens = launch();
    EXPECT_EQ(screens->collisionOwners(), (NativeWindowScreens::CollisionOwners{{shared, 1}}));
    // After the restart the displays have new numbers, 4 and 5. The owner is found by its unit, so
    // unit 1 gets the bare UUID back on display 5.
    screens->refreshIdentities({screen(shared, 2, 4)});
    EXPECT_EQ(screens->currentIdentities().at(4), shared + "-unit-2");
    screens->refreshIdentities({screen(shared, 2, 4), screen(shared, 1, 5)});
    EXPECT_EQ(screens->currentIdentities().at(5), shared);
}

TEST_F(NativeWindowScreensTest, ARepeatedUnitIsToldApartByTheDisplayNumber) {
    auto screens = launch();
    // Units 3, 3 and 5 share one UUID. The lowest unit wins, and between the two displays with
    // unit 3 the lower number, 10, does. For display 12 a suffix of "-unit-3" would not set it
    // apart from the owner, so it takes its display number.
    screens->refreshIdentities({screen(shared, 3, 12), screen(shared, 3, 10), screen(shared, 5, 11)});

    EXPECT_EQ(screens->currentIdentities().at(10), shared);
    EXPECT_EQ(screens->currentIdentities().at(12), shared + "-display-12");
    EXPECT_EQ(screens->currentIdentities().at(11), shared + "-unit-5");
}

TEST_F(NativeWindowScreensTest, OnlyAChangeOfTheOwnersIsWritten) {
    auto screens = launch();
    screens->refreshIdentities({screen(shared, 1, 9), screen(shared, 2, 7)});
    EXPECT_EQ(renames(), 1u);

    // The same pair, one of the pair and an unrelated display: in none of these does the owner of
    // the shared UUID change, so the count stays at one.
    screens->refreshIdentities({screen(shared, 1, 9), screen(shared, 2, 7)});
    screens->refreshIdentities({screen(shared, 2, 7)});
    screens->refreshIdentities({screen(other, 1, 3)});
    EXPECT_EQ(renames(), 1u);
}

TEST_F(NativeWindowScreensTest, AFailedSaveIsLoggedAndTriedAgainAtTheNextChange) {
    auto screens = launch();
    // Makes the first replacing rename fail with EACCES, whose system text ends the logged line.
    fileSystem.failCall(1, EACCES, FileSystemCall::renameReplacing);
    screens->refreshIdentities({screen(shared, 1, 9), screen(shared, 2, 7)});

    EXPECT_EQ(logged, std::vector<std::string>{"Could not save display UUID collision assignments: Permission denied"});
    EXPECT_FALSE(hasFile());
    // The identities come from memory, so a failed save does not take them away.
    EXPECT_EQ(screens->currentIdentities().at(7), shared + "-unit-2");

    // The second pair adds unit 4 as the owner of the other UUID. That change sets off a new save,
    // which also carries the assignment that could not be written before.
    screens->refreshIdentities({screen(shared, 1, 9), screen(shared, 2, 7), screen(other, 4, 3), screen(other, 6, 2)});
    EXPECT_EQ(NativeWindowScreens::decodeOwners(read()),
              (NativeWindowScreens::CollisionOwners{{shared, 1}, {other, 4}}));
    EXPECT_EQ(logged.size(), 1u);
}

TEST_F(NativeWindowScreensTest, WithoutADataDirectoryNothingIsEverWritten) {
    // Without load there is no directory to save to. Identities are still given out, but the file
    // system must not be called at all.
    auto screens = launch(false);
    screens->refreshIdentities({screen(shared, 1, 9), screen(shared, 2, 7)});
    EXPECT_EQ(screens->currentIdentities().at(7), shared + "-unit-2");
    EXPECT_FALSE(hasFile());
    EXPECT_EQ(fileSystem.calls(), 0u);
}

TEST_F(NativeWindowScreensTest, AnUnreadableFileLeavesNoOwnersAndSaysNothing) {
    // Each entry must make the whole file count for nothing: where one entry of two is bad, the
    // good one is dropped as well. The binary case gives its length of 6 because a NUL in the
    // middle would end a plain literal early. 4294967296 is 2^32, one more than a 32-bit unit can
    // hold.
    const std::vector<std::pair<const char*, std::string>> files{
        {"not JSON", "{"},
        {"cut short", "{\"" + shared + "\":1"},
        {"binary bytes", std::string("\xff\xfe\0\x01{}", 6)},
        {"a list", "[1]"},
        {"a negative unit", "{\"" + shared + "\":-1}"},
        {"a fraction", "{\"" + shared + "\":1.5}"},
        {"beyond 32 bits", "{\"" + shared + "\":4294967296}"},
        {"a text", "{\"" + shared + "\":\"1\"}"},
        {"one bad entry of two", "{\"" + other + "\":1,\"" + shared + "\":null}"},
        {"a key that is no UUID", "{\"DISPLAY-1\":1}"},
        {"an empty key", "{\"\":1}"},
        {"a UUID in lower case", "{\"" + lower(shared) + "\":1}"},
        {"a UUID without its hyphens", "{\"" + withoutHyphens(shared) + "\":1}"},
        {"a UUID with more after it", "{\"" + shared + "-unit-2\":1}"},
        {"a UUID with a NUL after it", "{\"" + shared + "\\u0000\":1}"},
        {"one bad key of two", "{\"" + other + "\":1,\"" + shared.substr(1) + "\":2}"},
    };
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        write(bytes);
        auto screens = launch();
        EXPECT_TRUE(screens->collisionOwners().empty());
    }
    // A missing file is treated like an unreadable one: no owners and no log line.
    std::filesystem::remove(file());
    EXPECT_TRUE(launch()->collisionOwners().empty());

    // 2^32 - 1 is the largest unit that fits and must be accepted, which fixes the upper limit
    // from both sides.
    write("{\"" + shared + "\":4294967295}");
    EXPECT_EQ(launch()->collisionOwners(), (NativeWindowScreens::CollisionOwners{{shared, 4294967295u}}));
    EXPECT_TRUE(logged.empty());
}

TEST_F(NativeWindowScreensTest, AScreenHasNoIdentityUntilTheNextRefresh) {
    auto screens = launch();
    // identity() answers from the last refresh and does not work out a name for a display it has
    // not met there.
    EXPECT_EQ(screens->identity(screen(other, 1, 4)), std::nullopt) << "before any refresh";
    screens->refreshIdentities({screen(shared, 1, 9), screen(shared, 2, 7)});

    EXPECT_EQ(screens->identity(screen(shared, 2, 7)), shared + "-unit-2");
    // Its bare UUID would name the owner, display 9.
    EXPECT_EQ(screens->identity(screen(shared, 3, 8)), std::nullopt);
    // A screen without a UUID has nothing to build an identity from, so it stays without one even
    // after the refresh below has included it.
    EXPECT_EQ(screens->identity(Screen{.number = 5}), std::nullopt);
    screens->refreshIdentities({screen(shared, 1, 9), screen(shared, 2, 7), screen(shared, 3, 8), Screen{.number = 5}});
    EXPECT_EQ(screens->identity(screen(shared, 3, 8)), shared + "-unit-3");
    EXPECT_EQ(screens->identity(Screen{.number = 5}), std::nullopt);
}

}  // namespace
}  // namespace veskadock
