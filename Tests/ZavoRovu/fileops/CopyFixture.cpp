/*
 * Builds the source tree that copies are compared with, and clears away what a run leaves behind.
 * The constructor writes the entries first, then sets attributes, times and the read-only mode,
 * and reads the digest last, so that it describes the finished tree. Clearing spares the source
 * and the sentinel, so one fixture can serve several runs.
 */
#include "ZavoRovu/fileops/CopyFixture.h"

#include "ZavoRovu/fileops/FolderCopyJournal.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>

namespace zavorovu::test {

namespace {

// Shifts put the low byte first whatever the host's byte order, as the ACL format requires: 0x1234
// becomes 34 12.
void append16(std::string& bytes, std::uint16_t value) {
    bytes.push_back(static_cast<char>(value & 0xFF));
    bytes.push_back(static_cast<char>(value >> 8));
}

void append32(std::string& bytes, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

}  // namespace

std::string accessAclGrantingUser(unsigned user) {
    // Version 2, then (tag, permissions, id) entries in the kernel's order.
    std::string bytes;
    append32(bytes, 2);
    // Each entry takes 8 bytes, so the five after the 4-byte version make 44. Permissions add read
    // 4 and write 2; entries that name no user or group carry the id 0xFFFFFFFF.
    const auto entry = [&](std::uint16_t tag, std::uint16_t permissions, std::uint32_t id) {
        append16(bytes, tag);
        append16(bytes, permissions);
        append32(bytes, id);
    };
    entry(0x01, 6, 0xFFFFFFFF);  // owner rw
    entry(0x02, 4, user);        // named user r
    entry(0x04, 4, 0xFFFFFFFF);  // group r
    entry(0x10, 4, 0xFFFFFFFF);  // mask r
    entry(0x20, 0, 0xFFFFFFFF);  // other none
    return bytes;
}

CopyFixture::CopyFixture() {
    makeDirectoryAt(root / "source");
    makeDirectoryAt(source);
    writeTextFile(source + "/a.txt", "alpha\n");
    writeTextFile(source + "/run.sh", "#!/bin/sh\n", 0750);
    makeDirectoryAt(source + "/sub");
    writeTextFile(source + "/sub/b.bin", std::string(70000, 'b'), 0600);
    writeTextFile(source + "/sub/.hidden", "");
    makeDirectoryAt(source + "/locked");
    writeTextFile(source + "/locked/inside", "in");
    EXPECT_EQ(::symlink("../a.txt", (source + "/sub/link").c_str()), 0);
    EXPECT_EQ(::symlink("nowhere", (source + "/dangling").c_str()), 0);
    EXPECT_EQ(::setxattr((source + "/a.txt").c_str(), "user.colour", "red", 3, 0), 0);
    // An attribute with an empty value still exists, and differs from one that is absent.
    EXPECT_EQ(::setxattr((source + "/sub").c_str(), "user.note", "", 0, 0), 0);
    const std::string acl = accessAclGrantingUser(12345);
    // This also rewrites the file's mode: owner 6, mask 4 in the group bits and other 0 give 0640.
    EXPECT_EQ(::setxattr((source + "/a.txt").c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0), 0);
    // Set after the folder's entries are made, since files created under a default ACL would
    // inherit it.
    EXPECT_EQ(::setxattr((source + "/sub").c_str(), "system.posix_acl_default", acl.data(), acl.size(), 0), 0);
    // Access time comes first, then modification time with half a second on it, so a copy that
    // keeps whole seconds only would differ.
    const struct timeval times[2] = {{1500000000, 0}, {1600000000, 500000}};
    EXPECT_EQ(::utimes((source + "/sub/b.bin").c_str(), times), 0);
    // Must follow the writing of `inside`, which an ordinary user could not create in a folder
    // without write permission.
    EXPECT_EQ(::chmod((source + "/locked").c_str(), 0555), 0);
    sourceDigest = FileContentDigest::read(source, nullptr, false, FileSystem::system());
    makeDirectoryAt(destination);
    writeTextFile(sentinel, "sentinel");
}

void CopyFixture::resetTargets() {
    std::error_code ignored;
    for (const auto& name : directoryNames(destination)) {
        if (name == "sentinel.txt") continue;
        const std::string path = destination + "/" + name;
        // A read-only folder such as a copied `locked` would refuse the removal of its contents.
        // Permission is added before the increment that steps into the folder. Links are left out
        // because the change would follow them to their targets.
        for (auto it = std::filesystem::recursive_directory_iterator(path, ignored);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ignored))
            if (!it->is_symlink(ignored) && it->is_directory(ignored))
                std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                             std::filesystem::perm_options::add, ignored);
        std::filesystem::permissions(path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                     ignored);
        std::filesystem::remove_all(path, ignored);
    }
    std::filesystem::remove_all(data, ignored);
}

std::vector<std::string> CopyFixture::stagingItems() const {
    std::vector<std::string> found;
    // A search backwards from position 0 can match only at the start, so this tests for the
    // prefix.
    for (const auto& name : directoryNames(destination))
        if (name.rfind(FolderCopyJournal::stagingPrefix(), 0) == 0) found.push_back(name);
    return found;
}

std::vector<std::string> CopyFixture::records() const { return directoryNames(FolderCopyJournal::folder(data)); }

}  // namespace zavorovu::test
