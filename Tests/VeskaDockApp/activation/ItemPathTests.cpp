/*
 * Checks how an item's path is expanded against a home folder and looked up on disk, first on
 * plain strings and then in a real temporary folder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "VeskaDock/activation/ItemPath.h"
#include "ZavoRovu/fileops/FileSystem.h"

namespace veskadock {
namespace {

TEST(ItemPathTest, TheHomeFolderStandsForTildeOnlyAtTheStart) {
    // The tilde counts only as the whole path or right before a slash, so "~other/x" is not read
    // as another user's home.
    const struct {
        const char* path;
        const char* expanded;
    } cases[] = {
        {"~", "/home/u"},
        {"~/Notes.txt", "/home/u/Notes.txt"},
        {"~other/x", "~other/x"},
        {"/srv/~/x", "/srv/~/x"},
        {"", ""},
        {"relative", "relative"},
    };
    for (const auto& c : cases) EXPECT_EQ(expandedItemPath(c.path, "/home/u"), c.expanded) << c.path;
}

TEST(ItemPathTest, AnEntryExistsAsItselfAndLinksCountDanglingOrNot) {
    const std::filesystem::path home = std::filesystem::path(testing::TempDir()) / "item-path-home";
    // A link left over from an earlier run would make create_symlink throw, so the folder is
    // emptied first.
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home);
    std::ofstream(home / "file.txt") << "x";
    // "gone" is never created. The link counts because the entry itself is looked up, not its
    // target.
    std::filesystem::create_symlink(home / "gone", home / "dangling");
    zavorovu::FileSystem& files = zavorovu::FileSystem::system();
    EXPECT_TRUE(itemPathExists("~/file.txt", home.string(), files));
    EXPECT_TRUE(itemPathExists("~/dangling", home.string(), files));
    EXPECT_TRUE(itemPathExists("~", home.string(), files));
    EXPECT_FALSE(itemPathExists("~/missing", home.string(), files));
    EXPECT_FALSE(itemPathExists("", home.string(), files));
    EXPECT_FALSE(itemPathExists("~/file.txt/below", home.string(), files)) << "ENOTDIR is none, not a throw";
    std::filesystem::remove_all(home);
}

}  // namespace
}  // namespace veskadock
