#include "VeskaDock/shell/FreedesktopTrash.h"

#include <cerrno>
#include <string_view>
#include <system_error>

#include "VeskaDock/drops/DockTrashDrop.h"
#include "ZavoRovu/fileops/DurableDirectories.h"
#include "ZavoRovu/foundation/DecimalText.h"
#include "ZavoRovu/foundation/FileUrl.h"

namespace veskadock {

namespace {

std::string lastComponent(std::string path) {
    while (path.size() > 1 && path.ends_with('/')) path.pop_back();
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The bytes of a file name on the file systems a home Trash lives on.
constexpr std::size_t nameMaximum = 255;
// What an info file's name adds to its entry's: ".trashinfo", and the temporary name it
// is first written under (".<name>.<UUID>.tmp").
constexpr std::size_t infoNameExtra =
    std::string_view(".trashinfo").size() + std::string_view("..00000000-0000-0000-0000-000000000000.tmp").size();
constexpr std::size_t entryNameMaximum = nameMaximum - infoNameExtra;
// An extension longer than this is taken for part of the name when a name is cut.
constexpr std::size_t keptExtensionMaximum = 16;

// The name of the entry for an item named `base` at the given attempt: the base, with
// ".N" from the second attempt on. A name too long for the info file keeps its start and
// its extension; the info's Path keeps the whole name.
std::string entryName(const std::string& base, std::int64_t attempt) {
    const std::string counter = attempt == 1 ? std::string() : "." + zavorovu::decimal::formatInteger(attempt);
    if (base.size() + counter.size() <= entryNameMaximum) return base + counter;
    std::string extension;
    const std::size_t dot = base.rfind('.');
    if (dot != std::string::npos && dot > 0 && base.size() - dot <= keptExtensionMaximum) extension = base.substr(dot);
    std::size_t kept = entryNameMaximum - counter.size() - extension.size();
    // Cut before a character, not inside one, where the name is UTF-8.
    for (int step = 0; step < 3 && kept > 0 && (static_cast<unsigned char>(base[kept]) & 0xC0) == 0x80; ++step) --kept;
    return base.substr(0, kept) + extension + counter;
}

int codeOf(const std::exception& error) {
    if (const auto* system = dynamic_cast<const std::system_error*>(&error)) return system->code().value();
    return EIO;
}

}  // namespace

FreedesktopTrash::FreedesktopTrash(zavorovu::StorageFiles files, std::string trashFolder,
                                   std::function<std::string()> deletionDate, VolumeTop volumeTop, unsigned uid)
    : files_(std::move(files)),
      folder_(std::move(trashFolder)),
      deletionDate_(std::move(deletionDate)),
      volumeTop_(std::move(volumeTop)),
      uid_(uid) {}

std::optional<std::string> FreedesktopTrash::mountPointOf(const std::string& path, std::string_view mountinfo) {
    std::optional<std::string> best;
    for (const std::string& point : DockTrashDrop::mountPoints(mountinfo)) {
        const bool holds = point == "/" || path == point || path.starts_with(point + "/");
        if (holds && (!best || point.size() > best->size())) best = point;
    }
    return best;
}

std::optional<std::string> FreedesktopTrash::mountTable(const zavorovu::StorageFiles& files) {
    try {
        return files.readAtMost("/proc/self/mountinfo", 4u << 20);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

FreedesktopTrash::VolumeTop FreedesktopTrash::systemVolumes(zavorovu::StorageFiles files, std::string homeTrash) {
    return [files = std::move(files),
            homeTrash = std::move(homeTrash)](const std::string& path) -> std::optional<std::string> {
        const auto item = files.statusIfAny(path);
        if (!item) return std::nullopt;
        // The home Trash may not exist yet: its nearest folder that does tells its volume.
        std::string home = homeTrash;
        auto trash = files.statusIfAny(home);
        while (!trash) {
            const std::size_t slash = home.rfind('/');
            if (slash == std::string::npos || home == "/") return std::nullopt;
            home = slash == 0 ? "/" : home.substr(0, slash);
            trash = files.statusIfAny(home);
        }
        if (trash->device == item->device) return std::nullopt;
        const auto table = mountTable(files);
        if (!table) return std::nullopt;
        return mountPointOf(path, *table);
    };
}

std::string FreedesktopTrash::homeTrash(const LaunchEnvironment& launch) {
    return launch.baseFolder("XDG_DATA_HOME", ".local/share") + "/Trash";
}

DirectUninstall::TrashResult FreedesktopTrash::moveToTrash(const std::string& path) const {
    using Outcome = DirectUninstall::TrashOutcome;
    try {
        // A NUL would end the path early: another file would go.
        if (path.find('\0') != std::string::npos) return {Outcome::failed, EINVAL};
        if (!files_.status(path)) return {Outcome::missing, 0};
        if (!path.starts_with('/')) return {Outcome::failed, EINVAL};
        std::string folder = folder_;
        std::string named = path;
        if (const auto top = volumeTop_ ? volumeTop_(path) : std::nullopt) {
            // The volume's own Trash, one folder per user, which only that user may own.
            folder = (*top == "/" ? std::string() : *top) + "/.Trash-" + zavorovu::decimal::formatInteger(uid_);
            if (const auto there = files_.statusIfAny(folder)) {
                if (!there->isDirectory() || there->isSymbolicLink() || there->owner != uid_)
                    return {Outcome::failed, EPERM};
            } else {
                zavorovu::makeDurableDirectories(files_.fileSystem(), folder, 0700);
            }
            named = path.substr(*top == "/" ? 1 : top->size() + 1);
        }
        const std::string filesFolder = folder + "/files";
        const std::string infoFolder = folder + "/info";
        files_.makeDirectories(filesFolder);
        files_.makeDirectories(infoFolder);
        const std::string base = lastComponent(path);
        const std::string info =
            "[Trash Info]\nPath=" + zavorovu::percentEncodedPath(named) + "\nDeletionDate=" + deletionDate_() + "\n";
        for (std::int64_t attempt = 1;; ++attempt) {
            const std::string name = entryName(base, attempt);
            const std::string infoPath = infoFolder + "/" + name + ".trashinfo";
            // The info file claims the name: whoever creates it first owns it.
            try {
                files_.writeNew(infoPath, info, 0600);
            } catch (const std::system_error& error) {
                if (error.code().value() == EEXIST) continue;
                throw;
            }
            try {
                files_.moveNoReplace(path, filesFolder + "/" + name);
                return {Outcome::moved, 0};
            } catch (const std::system_error& error) {
                files_.removeIgnoringErrors(infoPath);
                if (error.code().value() == EEXIST) continue;
                throw;
            }
        }
    } catch (const std::exception& error) {
        return {Outcome::failed, codeOf(error)};
    }
}

}  // namespace veskadock
