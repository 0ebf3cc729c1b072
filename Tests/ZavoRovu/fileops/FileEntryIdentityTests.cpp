/*
 * Tests how a file system entry is recognised again: by an identity that survives a rename, and by
 * a snapshot that also notices a changed mode or a replacement. Entries are made with plain system
 * calls in a temporary folder, read, altered and read again, and both types are sent through JSON.
 * Other tests cover the checks of names and parents, and the helpers that must tell a missing
 * entry from one that cannot be looked at.
 */
#include "ZavoRovu/fileops/FileEntryIdentity.h"
#include "ZavoRovu/fileops/FileEntrySnapshot.h"

#include "ZavoRovu/fileops/TemporaryDirectory.h"
#include "ZavoRovu/model/ConfigError.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

namespace zavorovu {
namespace {

using test::TemporaryDirectory;

TEST(FileEntryIdentity, ALinkToAFolderIsTheLinkItselfAndARenameKeepsTheIdentity) {
    TemporaryDirectory dir;
    test::makeDirectoryAt(dir / "folder");
    ASSERT_EQ(::symlink("folder", (dir / "link").c_str()), 0);
    const auto link = FileEntryIdentity::read(dir / "link", FileSystem::system());
    const auto folder = FileEntryIdentity::read(dir / "folder", FileSystem::system());
    // These are the file type bits of st_mode in decimal: 40960 is octal 0120000, a symbolic link,
    // and 16384 is octal 0040000, a folder. A followed link would have given the folder's type.
    EXPECT_EQ(link.type, 40960);
    EXPECT_EQ(folder.type, 16384);
    EXPECT_NE(link.inode, folder.inode);
    ASSERT_EQ(::rename((dir / "folder").c_str(), (dir / "moved").c_str()), 0);
    EXPECT_EQ(FileEntryIdentity::read(dir / "moved", FileSystem::system()), folder);
    // The first folder still exists as "moved" and holds its inode, so a new folder under the old
    // name must be a different entry.
    test::makeDirectoryAt(dir / "folder");
    EXPECT_NE(FileEntryIdentity::read(dir / "folder", FileSystem::system()), folder);
}

TEST(FileEntryIdentity, RecordsBirthTimeWhenTheFileSystemKeepsIt) {
    TemporaryDirectory dir;
    test::writeTextFile(dir / "f", "x");
    const auto identity = FileEntryIdentity::read(dir / "f", FileSystem::system());
    const auto status = FileSystem::system().status(AT_FDCWD, dir / "f", AT_SYMLINK_NOFOLLOW);
    // Not every file system reports a birth time, so the expectation comes from what status
    // returns here.
    EXPECT_EQ(identity.hasBirthTime(), status.birth.has_value());
    // Clearing the value by hand covers the other case on any file system.
    FileStatus without = status;
    without.birth.reset();
    EXPECT_FALSE(FileEntryIdentity::of(without).hasBirthTime());
}

TEST(FileEntryIdentity, RefusesPathsThatAreNotLocalBeforeAnyCall) {
    // The explicit length 8 keeps the zero byte inside the last path; a string built from the bare
    // literal would end at "/tmp/a".
    for (const std::string& path :
         std::vector<std::string>{std::string("relative/x"), std::string(""), std::string("/tmp/a\0b", 8)}) {
        try {
            FileEntryIdentity::read(path, FileSystem::system());
            ADD_FAILURE() << "accepted " << path;
        } catch (const ConfigError& error) {
            EXPECT_EQ(error.message(), "一次最多处理 128 个本机文件");
        }
    }
}

TEST(FileEntryIdentity, JsonRoundTripsAndRefusesMissingOrOutOfRangeFields) {
    // The first number is the largest unsigned 64-bit value and the third is negative, so the
    // round trip would show either one being squeezed into a type that cannot hold it.
    FileEntryIdentity identity{18446744073709551615ull, 42, -5, 7, 32768};
    const auto json = identity.toJson();
    EXPECT_EQ(FileEntryIdentity::fromJson(nlohmann::json::parse(json.dump())), identity);
    // One field is broken at a time: 65536 is one more than 16 bits can hold, -1 is below zero,
    // and a string or a fraction must be refused, not converted.
    for (const auto& [key, value] : std::vector<std::pair<std::string, nlohmann::json>>{
             {"type", 65536}, {"type", -1}, {"inode", -1}, {"birthSeconds", "1"}, {"device", 1.5}}) {
        auto broken = json;
        broken[key] = value;
        EXPECT_THROW(FileEntryIdentity::fromJson(broken), std::invalid_argument) << key << "=" << value;
    }
    auto missing = json;
    missing.erase("birthNanoseconds");
    EXPECT_THROW(FileEntryIdentity::fromJson(missing), std::invalid_argument);
}

TEST(FileEntryIdentity, NamesAndParents) {
    // A name is a single component, so a slash, a zero byte, the empty name and the two dot names
    // are refused, while "..." is ordinary.
    for (const std::string& bad : std::vector<std::string>{"", ".", "..", "a/b", std::string("a\0b", 3)})
        EXPECT_FALSE(validName(bad)) << bad;
    for (const std::string& good : std::vector<std::string>{"...", ".hidden", "a b", "caf\xC3\xA9"})
        EXPECT_TRUE(validName(good)) << good;
    // A parent must be absolute and already in plain form: dot components, doubled slashes and a
    // trailing slash are refused, not tidied up. The root "/" is still accepted.
    for (const std::string& bad :
         std::vector<std::string>{"relative", "/a/./b", "/a/../b", "/a/", "/a//b", "", std::string("/a\0", 3)})
        EXPECT_FALSE(validParent(bad)) << bad;
    for (const std::string& good : std::vector<std::string>{"/", "/a", "/a/b c/...", "/.hidden"})
        EXPECT_TRUE(validParent(good)) << good;
}

TEST(FileEntryIdentity, ExistsCountsADanglingLinkAndNeverReadsAFailureAsAbsence) {
    TemporaryDirectory dir;
    ASSERT_EQ(::symlink("missing", (dir / "dangling").c_str()), 0);
    test::writeTextFile(dir / "file", "x");
    // The link's target is missing, so this holds only if the entry itself is looked at.
    EXPECT_TRUE(exists(dir / "dangling", FileSystem::system()));
    EXPECT_FALSE(exists(dir / "none", FileSystem::system()));
    // A parent that is a file: ENOTDIR, not absence.
    EXPECT_THROW(exists(dir / "file/child", FileSystem::system()), std::system_error);
    EXPECT_THROW(synchronizeDirectory(dir / "dangling", FileSystem::system()), std::system_error);
    // An exception here would fail the test, so the bare call is the check.
    synchronizeDirectory(dir.path(), FileSystem::system());
}

TEST(FileEntrySnapshot, ChangesWithContentModeOrReplacementButNotOnAReread) {
    TemporaryDirectory dir;
    const std::string path = dir / "f";
    test::writeTextFile(path, "abc");
    const auto before = FileEntrySnapshot::read(path, FileSystem::system());
    EXPECT_EQ(FileEntrySnapshot::read(path, FileSystem::system()), before);
    EXPECT_EQ(before.size, 3);

    ::chmod(path.c_str(), 0600);
    EXPECT_NE(FileEntrySnapshot::read(path, FileSystem::system()), before);

    const auto mode = FileEntrySnapshot::read(path, FileSystem::system());
    // The replacement has the same size 3 and mode 0600 as the file it replaces, so neither of
    // these can give it away.
    test::writeTextFile(dir / "g", "xyz", 0600);
    ASSERT_EQ(::rename((dir / "g").c_str(), path.c_str()), 0);
    EXPECT_NE(FileEntrySnapshot::read(path, FileSystem::system()), mode);

    EXPECT_EQ(FileEntrySnapshot::fromJson(nlohmann::json::parse(before.toJson().dump())), before);
}

TEST(FileEntrySnapshot, OptionalIsAbsentOnlyForAMissingEntry) {
    TemporaryDirectory dir;
    ASSERT_EQ(::symlink("missing", (dir / "dangling").c_str()), 0);
    test::writeTextFile(dir / "file", "x");
    const auto link = FileEntrySnapshot::optional(dir / "dangling", FileSystem::system());
    ASSERT_TRUE(link);
    EXPECT_TRUE(link->identity.isSymbolicLink());
    // A link's size is the length of its target text, and "missing" has 7 letters.
    EXPECT_EQ(link->size, 7);
    EXPECT_FALSE(FileEntrySnapshot::optional(dir / "none", FileSystem::system()));
    try {
        // The parent is a regular file, so the error must be passed on and not become an empty
        // result.
        FileEntrySnapshot::optional(dir / "file/child", FileSystem::system());
        ADD_FAILURE();
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code().value(), ENOTDIR);
    }
    // For the same missing entry read throws where optional returns nothing.
    EXPECT_THROW(FileEntrySnapshot::read(dir / "none", FileSystem::system()), std::system_error);
}

}  // namespace
}  // namespace zavorovu
