/*
 * Builds the folders, mounts and file tree that move tests work on, and checks the state that
 * recovery leaves. MoveFixture makes the tree at the source and keeps its digest in `original`,
 * `reset` writes the same tree again, and `expectSettled` measures both places against that
 * digest. Mounting depends on the rights of the process, so OtherVolume and BindMount do not fail
 * a test but put the reason in `why`, and their destructors undo only what their constructors
 * recorded.
 */
#include "ZavoRovu/fileops/MoveFixture.h"

#include "ZavoRovu/fileops/MoveRecoveryNotices.h"
#include "ZavoRovu/fileops/SystemContext.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace zavorovu::test {

// The longest matching prefix wins. With "/a" and "/a/b" listed, "/a/b/c" gets the id of "/a/b",
// but "/a/bc" gets that of "/a", because a prefix must end at a slash or at the end of the path.
std::optional<std::string> FakeVolumes::volumeID(const std::string& path) {
    std::optional<std::string> found;
    std::size_t longest = 0;
    for (const auto& [prefix, id] : byPrefix)
        if ((path == prefix || path.starts_with(prefix + "/")) && prefix.size() >= longest) {
            found = id;
            longest = prefix.size();
        }
    return found;
}

namespace {

dev_t deviceOf(const std::string& path) {
    struct stat record {};
    return ::stat(path.c_str(), &record) == 0 ? record.st_dev : 0;
}

}  // namespace

OtherVolume::OtherVolume(const std::string& sameVolumeAs, const std::string& sharedMemory) {
    // Reads errno when it is called, so it has to follow the failing call before anything else can
    // change errno.
    const auto cause = [](const std::string& what) { return what + " (" + ::strerrordesc_np(errno) + ")"; };
    const dev_t here = deviceOf(sameVolumeAs);
    const std::string point = sameVolumeAs + "/other-volume";
    std::string mounting;
    if (::mkdir(point.c_str(), 0755) != 0) {
        mounting = cause("cannot make the mount point " + point);
    } else if (::mount("none", point.c_str(), "tmpfs", 0, "size=64m") != 0) {
        mounting = cause("cannot mount a tmpfs on " + point);
    } else {
        // Set only once the mount has succeeded, so the destructor never unmounts a plain folder.
        mountPoint_ = point;
        path = point;
        return;
    }
    std::string sharing;
    std::string pattern = sharedMemory + "/moves-XXXXXX";
    // mkdtemp replaces the X characters in place, so `pattern` holds the real folder name
    // afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) {
        sharing = cause("cannot make a folder in " + sharedMemory);
    } else {
        // Recorded before the volume is compared, so the folder is removed at the end even when it
        // turns out to be on the same volume and `path` stays empty.
        shmFolder_ = pattern;
        if (deviceOf(shmFolder_) != here) {
            path = shmFolder_;
            return;
        }
        sharing = sharedMemory + " is on the same volume as " + sameVolumeAs;
    }
    why = "no second volume: " + mounting + "; " + sharing;
}

// MNT_DETACH takes the mount out of the tree even if something in it is still open. The error code
// overload of remove_all keeps file system errors from being thrown out of the destructor.
OtherVolume::~OtherVolume() {
    if (!mountPoint_.empty()) ::umount2(mountPoint_.c_str(), MNT_DETACH);
    if (!shmFolder_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(shmFolder_, ignored);
    }
}

BindMount::BindMount(const std::string& source, const std::string& point) {
    makeDirectoryAt(point);
    if (::mount(source.c_str(), point.c_str(), nullptr, MS_BIND, nullptr) == 0) {
        point_ = point;
        return;
    }
    why = std::string("bind mounts are not allowed here: ") + std::strerror(errno);
}

BindMount::~BindMount() {
    if (!point_.empty()) ::umount2(point_.c_str(), MNT_DETACH);
}

// The tree has differing modes, a file of 20003 bytes and a relative link. The link points inside
// the tree, so it still resolves after the whole item has moved.
void makeMoveTree(const std::string& path) {
    makeDirectoryAt(path);
    writeTextFile(path + "/a.txt", "alpha");
    makeDirectoryAt(path + "/sub", 0750);
    writeTextFile(path + "/sub/b.bin", std::string(20000, 'b') + "end", 0600);
    ASSERT_EQ(::symlink("../a.txt", (path + "/sub/link").c_str()), 0);
}

// The folder itself stays, so an identity read from it earlier still holds.
void emptyFolder(const std::string& folder) {
    std::error_code ignored;
    for (const auto& name : directoryNames(folder)) std::filesystem::remove_all(folder + "/" + name, ignored);
}

std::vector<std::string> namesStartingWith(const std::string& folder, const std::string& prefix) {
    std::vector<std::string> found;
    for (const auto& name : directoryNames(folder))
        if (name.starts_with(prefix)) found.push_back(name);
    return found;
}

MoveFixture::MoveFixture() {
    makeDirectoryAt(sourceFolder);
    makeDirectoryAt(targetFolder);
    makeDirectoryAt(data);
    makeMoveTree(source);
    // Must come after the tree is built, as this digest is the measure for every later check.
    original = FileContentDigest::read(source, nullptr, false, FileSystem::system());
}

void MoveFixture::reset(const std::string& otherTargetFolder) {
    emptyFolder(sourceFolder);
    emptyFolder(targetFolder);
    if (!otherTargetFolder.empty()) emptyFolder(otherTargetFolder);
    emptyFolder(data);
    // `original` is not read again: the new tree has the same content, and `expectSettled`
    // compares nothing else of it.
    makeMoveTree(source);
}

MoveContext MoveFixture::context(FaultPoints* points) {
    return MoveContext(FileSystem::system(), UuidGenerator::system(), volumes, points);
}

void expectSettled(const MoveFixture& f, const std::string& target, const FolderMove::Recovery& recovery) {
    // An item that is missing, differs or cannot be read through counts as not whole, so a
    // half-made tree gives false instead of ending the check with an exception.
    const auto whole = [&](const std::string& path) {
        if (!pathExists(path)) return false;
        try {
            return FileContentDigest::read(path, nullptr, false, FileSystem::system()).content == f.original.content;
        } catch (const std::exception&) {
            return false;
        }
    };
    const bool atSource = whole(f.source);
    const bool atTarget = whole(target);
    EXPECT_TRUE(atSource || atTarget) << "the item is lost";
    // A path that exists without being whole is something left half-made. If it exists and
    // `atSource` is false, the two sides differ and this reports it.
    EXPECT_EQ(pathExists(f.source), atSource) << "something else is at the source";
    EXPECT_EQ(pathExists(target), atTarget) << "something else is at the target";
    EXPECT_EQ(recovery.pending, std::vector<std::string>{});
    EXPECT_TRUE(recovery.pendingMoves.empty());
    if (atSource && atTarget) {
        // This has to be an ASSERT, because the lines below index the first element.
        ASSERT_EQ(recovery.retainedCopies.size(), 1u) << "two places without a notice";
        EXPECT_TRUE(recovery.retainedCopies[0].sourceVerified);
        EXPECT_TRUE(recovery.retainedCopies[0].destinationVerified);
        EXPECT_EQ(recovery.retainedCopies[0].destination, target);
    } else {
        EXPECT_TRUE(recovery.retainedCopies.empty());
    }
    // Taken from `target` and not from the fixture, since a test may move to a folder on another
    // volume.
    const std::string targetFolder = target.substr(0, target.rfind('/'));
    for (const auto& folder : {f.sourceFolder, targetFolder}) {
        EXPECT_EQ(namesStartingWith(folder, ".veskadock-"), std::vector<std::string>{}) << folder;
    }
    for (const auto& folder : {FolderMove::folder(f.data), FolderMove::copies(f.data), f.data + "/PendingCopies"}) {
        // A folder that was never made counts as empty.
        if (pathExists(folder)) {
            EXPECT_EQ(directoryNames(folder), std::vector<std::string>{}) << folder;
        }
    }
    const std::string notices = MoveRecoveryNotices::folder(f.data);
    if (pathExists(notices)) {
        EXPECT_EQ(namesStartingWith(notices, ".write-"), std::vector<std::string>{});
        // There must be one notice file for each copy that recovery reports, so none is missing
        // and none is left over.
        EXPECT_EQ(directoryNames(notices).size(), recovery.retainedCopies.size());
    }
}

}  // namespace zavorovu::test
