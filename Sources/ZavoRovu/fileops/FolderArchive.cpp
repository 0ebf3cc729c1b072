/*
 * Writes an archive into a staging folder beside the first item, then renames it to a free name in
 * the same parent folder. The order in make is what lets a crash be cleaned up: the record is
 * written before the staging folder exists, and it is removed after that folder is gone. The
 * parent's identity is read once at the start, and the parent is opened and compared with it again
 * before the rename and before the clean-up. Sweeping what an interrupted run left is handed to
 * the shared folderdrop code.
 */
#include "ZavoRovu/fileops/FolderArchive.h"

#include "ZavoRovu/fileops/DurableDirectories.h"
#include "ZavoRovu/fileops/FileEntryIdentity.h"
#include "ZavoRovu/fileops/FileOperationTexts.h"
#include "ZavoRovu/fileops/FilePaths.h"
#include "ZavoRovu/fileops/FolderArchiveFaults.h"
#include "ZavoRovu/fileops/FolderDropStaging.h"
#include "ZavoRovu/fileops/FolderMoveSupport.h"
#include "ZavoRovu/foundation/DecimalText.h"
#include "ZavoRovu/foundation/FailureText.h"
#include "ZavoRovu/localization/Localization.h"
#include "ZavoRovu/model/ConfigError.h"

#include <fcntl.h>

namespace zavorovu {

namespace {

constexpr std::string_view invalidArchiveRecord = "压缩暂存记录无效";

// A folder that turns up under the archive's name does not count as the engine's own file.
bool isOurArchive(const FileStatus& status) { return status.isRegular(); }

// make and sweep pass this same description, so a record written by one is looked for under the
// same folder, prefix and size limit by the other.
constexpr folderdrop::StagingKind staging{
    .journal = "PendingArchives",
    .prefix = FolderArchive::stagingPrefix,
    .inner = FolderArchive::archiveName,
    .innerIsOurs = isOurArchive,
    .recordLabel = "archive record",
    .maximumRecordBytes = FolderArchive::maximumRecordBytes,
    .invalidRecord = invalidArchiveRecord,
    .otherItemsKept = "压缩暂存文件夹中有其他项目，已保留",
    .createdPoint = faults::archive::recordCreated,
    .writtenPoint = faults::archive::recordTemporaryWritten,
    .publishedPoint = faults::archive::recordPublished,
};

// Number 1 gives the bare name: base "Photos" runs "Photos.zip", "Photos 2.zip", and no "Photos
// 1.zip" is tried.
std::string candidate(const std::string& base, std::int64_t number) {
    return number < 2 ? base + ".zip" : base + " " + decimal::formatInteger(number) + ".zip";
}

// The parent, opened, while it is still the folder the record names.
FileDescriptor openParent(FileSystem& fs, const std::string& path, const FileEntryIdentity& identity) {
    FileDescriptor parent = openFile(fs, AT_FDCWD, path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    // The check is made on the open descriptor, so a folder swapped in at this path afterwards
    // does not affect calls that go through it.
    if (FileEntryIdentity::of(fs.status(parent.get(), "", AT_EMPTY_PATH)) != identity)
        refuse(texts::targetFolderChanged);
    return parent;
}

}  // namespace

std::string FolderArchive::folder(const std::string& directory) {
    return folderdrop::journalFolder(staging, directory);
}

std::string FolderArchive::baseName(const std::vector<std::string>& items, const std::string& several) {
    if (items.size() != 1) return several;
    const std::string name = paths::lastComponent(items.front());
    // Only the last extension goes: "a.tar.gz" gives "a.tar". A leading dot is part of the name,
    // so ".profile" stays whole.
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

std::string FolderArchive::freeName(const std::string& parent, const std::string& base, FileSystem& fs) {
    // Only a look: nothing is reserved, so the name can be taken afterwards. make therefore runs
    // its own search.
    for (std::int64_t number = 1;; ++number)
        if (!exists(paths::join(parent, candidate(base, number)), fs)) return candidate(base, number);
}

std::string FolderArchive::make(const std::vector<std::string>& items, const std::string& base, const Writer& write,
                                const std::string& directory, const MoveContext& context) {
    FileSystem& fs = context.fs();
    // Must come before front(), which is undefined on an empty vector.
    if (items.empty()) throw posixError(EINVAL, "archive");
    const std::string parentPath = paths::parent(items.front());
    const FileEntryIdentity parentIdentity = FileEntryIdentity::read(parentPath, fs);
    if (!parentIdentity.isDirectory()) throw posixError(ENOTDIR, "archive");

    const folderdrop::StagingRecord record{context.uuids->next(), parentPath, parentIdentity};
    FileDescriptor handle = folderdrop::writeStagingRecord(staging, record, directory, context);
    const std::string stagingFolder = folderdrop::stagingName(staging, record.id);
    const std::string stagingPath = paths::join(parentPath, stagingFolder);
    try {
        fs.makeDirectory(AT_FDCWD, stagingPath, 0700);
    } catch (...) {
        // The folder was not created by this call, so only the record is removed and whatever has
        // that name is left alone. A failure to remove the record is swallowed, so that the caller
        // gets the original error.
        handle.reset();
        try {
            folderdrop::removeStagingRecord(staging, fs, directory, record.id);
        } catch (...) {}
        throw;
    }
    // Lets no exception out: it runs while another error is being handled, and also after the
    // archive is published, when a failed clean-up must not hide the success.
    const auto cleanUp = [&] {
        try {
            FileDescriptor parent = openParent(fs, parentPath, parentIdentity);
            if (folderdrop::removeStaging(staging, fs, parent.get(), record.id)) {
                context.reach(faults::archive::stagingRemoved);
                folderdrop::removeStagingRecord(staging, fs, directory, record.id);
            }
        } catch (...) {
            // The record stays; the next start sweeps the staging folder.
        }
    };
    std::string published;
    try {
        context.reach(faults::archive::stagingCreated);
        write(items, paths::join(stagingPath, archiveName));
        context.reach(faults::archive::written);
        FileDescriptor parent = openParent(fs, parentPath, parentIdentity);
        // Relative to the parent's descriptor, so both ends of the rename lie in the folder that
        // was just checked.
        const std::string from = paths::join(stagingFolder, archiveName);
        // A name taken between the look and the rename is skipped, never replaced.
        for (std::int64_t number = 1; published.empty(); ++number) {
            const std::string name = candidate(base, number);
            if (existsAt(parent.get(), name, fs)) continue;
            try {
                fs.renameNoReplace(parent.get(), from, parent.get(), name);
                published = paths::join(parentPath, name);
            } catch (const std::system_error& error) {
                // Example: "Photos.zip" exists, and "Photos 2.zip" appears between the look and
                // the rename. The rename fails with EEXIST, published stays empty and the loop
                // goes on to "Photos 3.zip".
                if (errorCodeOf(error) != EEXIST) throw;
            }
        }
        // Puts the new name on disk before the path is returned and before the record is dropped.
        fs.fsync(parent.get());
        context.reach(faults::archive::published);
    } catch (...) {
        cleanUp();
        throw;
    }
    cleanUp();
    return published;
}

FolderArchive::Sweep FolderArchive::sweep(const std::string& directory, const MoveContext& context) {
    folderdrop::StagingSweep swept = folderdrop::sweepStaging(staging, directory, context);
    return Sweep{swept.removed, swept.active, std::move(swept.problems)};
}

}  // namespace zavorovu
