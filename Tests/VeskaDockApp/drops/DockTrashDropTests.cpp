#include "VeskaDock/drops/DockTrashDrop.h"

#include <gtest/gtest.h>

#include <set>

namespace veskadock {
namespace {

using Action = DockTrashDrop::Plan::Action;

// Files go to the Trash; volumes are ejected, each once, sorted; the root, or files
// together with a volume, are refused whole.
TEST(DockTrashDrop, ResolvesFilesToTheTrashAndVolumesToEject) {
    const std::set<std::string> volumes{"/media/usb", "/media/card"};
    const auto isVolume = [&](const std::string& path) { return volumes.contains(path); };
    struct Case {
        std::vector<std::string> paths;
        DockTrashDrop::Plan plan;
    } cases[] = {
        {{"/home/a.txt", "/home/b"}, {Action::trash, {"/home/a.txt", "/home/b"}}},
        {{"/media/usb", "/media/card/", "/media/usb"}, {Action::eject, {"/media/card", "/media/usb"}}},
        {{"/"}, {Action::forbidden, {}}},
        {{"/home/a.txt", "/"}, {Action::forbidden, {}}},
        {{"/home/a.txt", "/media/usb"}, {Action::forbidden, {}}},
        {{}, {Action::forbidden, {}}},
    };
    for (const Case& c : cases) {
        std::string named;
        for (const std::string& path : c.paths) named += path + " ";
        EXPECT_EQ(DockTrashDrop::resolve(c.paths, isVolume), c.plan) << named;
    }
    EXPECT_EQ(DockTrashDrop::resolve({"/media/usb"}, nullptr).action, Action::trash) << "no volumes known";
}

// A mount point of the table is a volume; the root, and folders inside a volume, are not.
TEST(DockTrashDrop, TellsTheTopsOfMountedVolumes) {
    const std::string table =
        "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
        "30 22 8:17 / /media/usb\\040key rw shared:2 - vfat /dev/sdb1 rw\n";
    EXPECT_TRUE(DockTrashDrop::isMountPoint("/media/usb key", table));
    EXPECT_TRUE(DockTrashDrop::isMountPoint("/media/usb key/", table));
    EXPECT_FALSE(DockTrashDrop::isMountPoint("/media/usb key/photos", table));
    EXPECT_FALSE(DockTrashDrop::isMountPoint("/", table));
    EXPECT_EQ(DockTrashDrop::mountPoints(table), (std::vector<std::string>{"/", "/media/usb key"}));
}

// What the hover over the Trash previews: an eject for a volume's top, a refusal for the
// root file system, the Trash for anything else.
TEST(DockTrashDrop, VolumeRootsAreEjectableButTheRootFileSystem) {
    const std::string table =
        "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
        "30 22 8:17 / /media/usb\\040key rw shared:2 - vfat /dev/sdb1 rw\n";
    struct Case {
        const char* path;
        std::optional<bool> root;
    };
    for (const Case& c : {Case{"/media/usb key", true}, Case{"/media/usb key/", true}, Case{"/", false},
                          Case{"//", false}, Case{"/media/usb key/photos", std::nullopt}, Case{"/home", std::nullopt}})
        EXPECT_EQ(DockTrashDrop::volumeRoot(c.path, table), c.root) << c.path;
    EXPECT_EQ(DockTrashDrop::volumeRoot("/", ""), false) << "the root, whatever the table says";
}

}  // namespace
}  // namespace veskadock
