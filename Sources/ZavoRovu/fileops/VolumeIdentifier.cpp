/*
 * Finds an identifier for the volume that holds a path, trying the links in /dev/disk/by-uuid
 * first and the statfs file-system id second. system() hands out one shared object without state
 * of its own, so each call reads the system afresh.
 */
#include "ZavoRovu/fileops/VolumeIdentifier.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>

#include <cstdint>
#include <cstring>

namespace zavorovu {

namespace {

class SystemVolumeIdentifier final : public VolumeIdentifier {
public:
    std::optional<std::string> volumeID(const std::string& path) override {
        struct stat folder {};
        if (::lstat(path.c_str(), &folder) != 0) return std::nullopt;
        if (auto uuid = blockDeviceUuid(folder.st_dev)) return uuid;
        struct statfs info {};
        if (::statfs(path.c_str(), &info) != 0) return std::nullopt;
        std::uint64_t fsid = 0;
        static_assert(sizeof info.f_fsid == 2 * sizeof(std::uint32_t));
        std::uint32_t halves[2];
        std::memcpy(halves, &info.f_fsid, sizeof halves);
        // The half that comes first in memory becomes the upper 32 bits: halves 1 and 2 give
        // "fsid:0000000100000002".
        fsid = (static_cast<std::uint64_t>(halves[0]) << 32) | halves[1];
        // Zero is taken as no id; otherwise volumes without one would share an identifier.
        if (fsid == 0) return std::nullopt;
        static constexpr char digits[] = "0123456789abcdef";
        std::string text = "fsid:";
        // Sixteen digits, highest first, with leading zeros kept so that the text has a fixed
        // width.
        for (int shift = 60; shift >= 0; shift -= 4) text += digits[(fsid >> shift) & 0xF];
        return text;
    }

private:
    static std::optional<std::string> blockDeviceUuid(dev_t device) {
        DIR* folder = ::opendir("/dev/disk/by-uuid");
        if (folder == nullptr) return std::nullopt;
        std::optional<std::string> found;
        while (const dirent* item = ::readdir(folder)) {
            const std::string name = item->d_name;
            if (name == "." || name == "..") continue;
            struct stat target {};
            // stat follows the link to the device node, whose st_rdev is the number that files on
            // that volume carry as st_dev. A link that cannot be resolved is skipped.
            if (::stat(("/dev/disk/by-uuid/" + name).c_str(), &target) != 0) continue;
            if (S_ISBLK(target.st_mode) && target.st_rdev == device) {
                found = name;
                break;
            }
        }
        ::closedir(folder);
        return found;
    }
};

}  // namespace

VolumeIdentifier& VolumeIdentifier::system() {
    static SystemVolumeIdentifier identifier;
    return identifier;
}

}  // namespace zavorovu
