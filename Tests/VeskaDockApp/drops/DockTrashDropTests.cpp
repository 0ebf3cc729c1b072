#include "VeskaDock/drops/DockTrashDrop.h"

#include <gtest/gtest.h>

#include <set>

namespace veskadock {
namespace {

using Action = DockTrashDrop::Plan::Action;

// Files go to the Trash; volumes are ejected, each once, sorted; the root, a volume that
// must stay, or files together with a volume, are refused whole.
TEST(DockTrashDrop, ResolvesFilesToTheTrashAndVolumesToEject) {
    const std::set<std::string> volumes{"/media/usb", "/media/card"}, kept{"/home", "/boot/efi"};
    const auto volumeRoot = [&](const std::string& path) -> std::optional<bool> {
        if (volumes.contains(path)) return true;
        if (kept.contains(path)) return false;
        return std::nullopt;
    };
    struct Case {
        std::vector<std::string> paths;
        DockTrashDrop::Plan plan;
    } cases[] = {
        {{"/home/a.txt", "/home/b"}, {Action::trash, {"/home/a.txt", "/home/b"}}},
        {{"/media/usb", "/media/card/", "/media/usb"}, {Action::eject, {"/media/card", "/media/usb"}}},
        {{"/"}, {Action::forbidden, {}}},
        {{"/home/a.txt", "/"}, {Action::forbidden, {}}},
        {{"/home/a.txt", "/media/usb"}, {Action::forbidden, {}}},
        {{"/home"}, {Action::forbidden, {}}},
        {{"/media/usb", "/boot/efi/"}, {Action::forbidden, {}}},
        {{"/home/a.txt", "/boot/efi"}, {Action::forbidden, {}}},
        {{}, {Action::forbidden, {}}},
    };
    for (const Case& c : cases) {
        std::string named;
        for (const std::string& path : c.paths) named += path + " ";
        EXPECT_EQ(DockTrashDrop::resolve(c.paths, volumeRoot), c.plan) << named;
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

}  // namespace
}  // namespace veskadock
