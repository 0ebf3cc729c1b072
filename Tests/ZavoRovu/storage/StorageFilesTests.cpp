/*
 * Checks how the storage layer's file operations treat paths that are links, missing or of the
 * wrong kind, against the real file system. Each test lays out entries below the fixture's
 * temporary directory, calls files() and compares the result or the errno carried by a
 * std::system_error. Failures are therefore told apart by cause, not just noticed.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>

#include "ZavoRovu/storage/StorageTestSupport.h"

using namespace zavorovu;
using namespace zavorovu::test;

namespace {

class StorageFilesTest : public StorageTest {};

TEST_F(StorageFilesTest, MakingFoldersTakesLinksToFoldersAndRefusesAnythingElse) {
    struct Case {
        // Also the name of the case's own folder, so it must be unique and hold no slash.
        const char* name;
        std::function<void(const std::string& root)> arrange;
        const char* wanted;          // below the case's root
        std::optional<int> failure;  // the errno, or none when the folder is usable
    };
    const std::vector<Case> cases = {
        {"a link to a folder as the last level",
         [](const std::string& root) {
             makeDirectoryAt(root + "/real");
             std::filesystem::create_symlink(root + "/real", root + "/link");
         },
         "link", std::nullopt},
        {"a link to a folder on the way",
         [](const std::string& root) {
             makeDirectoryAt(root + "/real");
             std::filesystem::create_symlink(root + "/real", root + "/link");
         },
         "link/a/b", std::nullopt},
        {"a link to a file as the last level",
         [](const std::string& root) {
             writeTextFile(root + "/file", "x");
             std::filesystem::create_symlink(root + "/file", root + "/link");
         },
         "link", ENOTDIR},
        {"a link to a file on the way",
         [](const std::string& root) {
             writeTextFile(root + "/file", "x");
             std::filesystem::create_symlink(root + "/file", root + "/link");
         },
         "link/a", ENOTDIR},
        {"a file as the last level", [](const std::string& root) { writeTextFile(root + "/link", "x"); }, "link",
         ENOTDIR},
        {"a dangling link as the last level",
         [](const std::string& root) { std::filesystem::create_symlink(root + "/gone", root + "/link"); }, "link",
         ENOENT},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const std::string root = directory / test.name;
        makeDirectoryAt(root);
        test.arrange(root);
        const std::string wanted = root + "/" + test.wanted;
        // Both outcomes are pinned: returning normally fails the check when an errno was expected,
        // and an exception fails it when failure is empty, since an empty optional equals no
        // errno.
        try {
            files().makeDirectories(wanted);
            EXPECT_FALSE(test.failure);
            EXPECT_TRUE(std::filesystem::is_directory(wanted));
        } catch (const std::system_error& error) {
            EXPECT_EQ(std::optional<int>(error.code().value()), test.failure);
        }
        // Where a case made this file, it must survive the refusal with its content, neither
        // replaced by a folder nor emptied.
        if (std::filesystem::exists(root + "/file")) {
            EXPECT_EQ(readTextFile(root + "/file"), "x");
        }
        // A dangling link must not lead to its target being created.
        EXPECT_FALSE(std::filesystem::exists(root + "/gone"));
    }
}

// A missing file or folder reads as nothing; what is there reads as before, and reading
// what cannot be read still fails.
TEST_F(StorageFilesTest, ReadersOfWhatMayBeMissingAnswerNothingOnlyForTheMissing) {
    writeTextFile(directory / "file", "abc");
    makeDirectoryAt(directory / "folder");
    writeTextFile(directory / "folder/inside", "x");
    // Gives the errno of the failure, or 0 when the call returns, so a call that wrongly succeeds
    // shows up as 0 against EISDIR or ENOTDIR.
    const auto errorOf = [](const std::function<void()>& call) {
        try {
            call();
        } catch (const std::system_error& error) {
            return error.code().value();
        }
        return 0;
    };
    EXPECT_EQ(files().readIfPresent(directory / "file"), "abc");
    EXPECT_EQ(files().readAtMostIfPresent(directory / "file", 3), "abc");
    // The limit is inclusive and never shortens: three bytes pass a limit of 3, while a limit of 2
    // gives nothing instead of "ab".
    EXPECT_EQ(files().readAtMostIfPresent(directory / "file", 2), std::nullopt);
    EXPECT_EQ(files().namesIfPresent(directory / "folder"), std::vector<std::string>{"inside"});
    // The second path lacks its parent as well, which counts as missing just the same.
    for (const char* missing : {"none", "none/inside"}) {
        SCOPED_TRACE(missing);
        EXPECT_EQ(files().readIfPresent(directory / missing), std::nullopt);
        EXPECT_EQ(files().readAtMostIfPresent(directory / missing, 3), std::nullopt);
        EXPECT_EQ(files().namesIfPresent(directory / missing), std::nullopt);
        EXPECT_EQ(files().status(directory / missing), std::nullopt);
        EXPECT_EQ(files().permissions(directory / missing), 0666u);
    }
    EXPECT_EQ(errorOf([&] { files().readIfPresent(directory / "folder"); }), EISDIR);
    EXPECT_EQ(errorOf([&] { files().readAtMostIfPresent(directory / "folder", 3); }), EISDIR);
    EXPECT_EQ(errorOf([&] { files().namesIfPresent(directory / "file"); }), ENOTDIR);
    // A file in the middle of the path is an error, unlike the absent parent in "none/inside"
    // above.
    EXPECT_EQ(errorOf([&] { files().namesIfPresent(directory / "file/inside"); }), ENOTDIR);
}

TEST_F(StorageFilesTest, NewFoldersTakeEveryBitTheUmaskLeaves) {
    // The umask belongs to the whole process, so it is put back on both ways out, and before the
    // assertions, which may leave the test early. Otherwise later tests would create files under
    // 027.
    const mode_t previous = ::umask(027);
    try {
        files().makeDirectories(data + "/a/b");
    } catch (...) {
        ::umask(previous);
        throw;
    }
    ::umask(previous);
    // The fixture only names data, so this call creates it too, and all three levels must show
    // 0777 without 027, which is 0750.
    for (const std::string& folder : {data, data + "/a", data + "/a/b"}) {
        struct stat status {};
        ASSERT_EQ(::stat(folder.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0750u) << folder;
    }
}

}  // namespace
