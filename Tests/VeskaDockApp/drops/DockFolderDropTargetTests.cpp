/*
 * Checks how a drop onto a Dock item finds its folder: which folder a path names, which single
 * folder an item stands for, and whether the dropped files share a file system with it. Both forms
 * of url take the home folder as an argument, so the expected results do not depend on the account
 * running the tests. sameVolume is asked about real files, so its test builds a temporary tree and
 * uses /proc as the other file system.
 */
#include "VeskaDock/drops/DockFolderDropTarget.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <QTemporaryDir>

#include "ZavoRovu/fileops/FileSystem.h"

namespace veskadock {
namespace {

using zavorovu::DockItem;
using zavorovu::ItemKind;

// Fields not set here keep a DockItem's defaults. Leaving out the files gives an empty list, as
// the application bundle stack does.
DockItem item(ItemKind kind, std::string target, std::vector<std::string> files = {}) {
    DockItem made;
    made.kind = kind;
    made.target = std::move(target);
    made.files = std::move(files);
    return made;
}

TEST(DockFolderDropTarget, FolderOfAPath) {
    struct Case {
        const char* name;
        std::string path;
        std::optional<std::string> folder;
    };
    // The NUL case passes its length, 8, because a string built from the literal alone would stop
    // at the NUL and become "/srv/a", which does name a folder. Bundles are told by the whole
    // extension: "/opt/Tool.App/" is refused despite its slash and capitals, while
    // "/srv/backup.happ" stays a folder.
    const std::vector<Case> cases = {
        {"an absolute folder", "/srv/shared", "/srv/shared"},
        {"a tilde names the home folder", "~/Documents", "/home/mira/Documents"},
        {"the tilde alone", "~", "/home/mira"},
        {"dots and a trailing slash taken out", "/srv/./shared/../inbox/", "/srv/inbox"},
        {"a relative path", "Documents", std::nullopt},
        {"another user's tilde", "~lena/Documents", std::nullopt},
        {"an application bundle", "/opt/Tool.app", std::nullopt},
        {"a bundle in another letter case", "~/Apps/Tool.APP", std::nullopt},
        {"a bundle with a trailing slash", "/opt/Tool.App/", std::nullopt},
        {"an extension that only ends so", "/srv/backup.happ", "/srv/backup.happ"},
        {"a NUL inside", std::string("/srv/a\0b", 8), std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(DockFolderDropTarget::url(c.path, "/home/mira"), c.folder) << c.name;
    EXPECT_EQ(DockFolderDropTarget::url("~/Documents", ""), std::nullopt) << "no home folder to expand against";
}

TEST(DockFolderDropTarget, FolderOfAnItem) {
    struct Case {
        const char* name;
        DockItem item;
        std::optional<std::string> folder;
    };
    // A folder item answers from its target alone, so an empty target gives nothing even with
    // "/elsewhere" among its files. A stack pools target and files, ignores empty and repeated
    // paths, and needs exactly one left: "/srv/a" with {"", "/srv/a"} leaves one, "/srv/a" with
    // {"/srv/b"} leaves two.
    const std::vector<Case> cases = {
        {"a folder item's target", item(ItemKind::folder, "~/Inbox", {"/elsewhere"}), "/home/mira/Inbox"},
        {"a folder item without a target", item(ItemKind::folder, "", {"/elsewhere"}), std::nullopt},
        {"a stack naming one path twice and an empty one", item(ItemKind::folderStack, "/srv/a", {"", "/srv/a"}),
         "/srv/a"},
        {"a stack of its files alone", item(ItemKind::folderStack, "", {"/srv/b"}), "/srv/b"},
        {"a stack of two paths", item(ItemKind::folderStack, "/srv/a", {"/srv/b"}), std::nullopt},
        {"a stack of nothing", item(ItemKind::folderStack, "", {""}), std::nullopt},
        {"a stack of an application bundle", item(ItemKind::folderStack, "/opt/Tool.app"), std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(DockFolderDropTarget::url(c.item, "/home/mira"), c.folder) << c.name;
}

TEST(DockFolderDropTarget, SameVolumeFollowsTheFolderButNotTheSources) {
    namespace fs = std::filesystem;
    QTemporaryDir dir;
    const std::string root = dir.path().toStdString();
    fs::create_directories(root + "/Folder");
    std::ofstream(root + "/a.txt") << "a";
    // A link to another file system lies, as itself, on this one.
    fs::create_symlink("/proc/self/status", root + "/status-link");
    // Unlike a source, the destination is followed through its link, since files dropped there
    // land in the link's target.
    fs::create_directory_symlink("/proc/self", root + "/proc-folder");
    zavorovu::FileSystem& files = zavorovu::FileSystem::system();
    struct Case {
        const char* name;
        std::vector<std::string> sources;
        std::string folder;
        bool same;
    };
    // One source that is gone or lies elsewhere makes the answer false for the whole list, even
    // after a.txt has matched.
    const std::vector<Case> cases = {
        {"no sources", {}, root + "/Folder", false},
        {"a file beside the folder", {root + "/a.txt"}, root + "/Folder", true},
        {"a link whose target lies elsewhere", {root + "/a.txt", root + "/status-link"}, root + "/Folder", true},
        {"a file on another file system", {root + "/a.txt", "/proc/self/status"}, root + "/Folder", false},
        {"a source that is gone", {root + "/gone.txt"}, root + "/Folder", false},
        {"a folder gone", {root + "/a.txt"}, root + "/Gone", false},
        {"a folder through a link to another file system", {root + "/a.txt"}, root + "/proc-folder", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DockFolderDropTarget::sameVolume(files, c.sources, c.folder), c.same) << c.name;
}

}  // namespace
}  // namespace veskadock
