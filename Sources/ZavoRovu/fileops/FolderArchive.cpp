#include "ZavoRovu/fileops/FolderArchive.h"

#include "ZavoRovu/fileops/DurableDirectories.h"
#include "ZavoRovu/fileops/FileEntryIdentity.h"
#include "ZavoRovu/fileops/FileOperationTexts.h"
#include "ZavoRovu/fileops/FilePaths.h"
#include "ZavoRovu/fileops/FolderArchiveFaults.h"
#include "ZavoRovu/fileops/FolderDropRecords.h"
#include "ZavoRovu/fileops/FolderMoveSupport.h"
#include "ZavoRovu/fileops/RecordFields.h"
#include "ZavoRovu/foundation/DecimalText.h"
#include "ZavoRovu/foundation/FailureText.h"
#include "ZavoRovu/localization/Localization.h"
#include "ZavoRovu/model/ConfigError.h"

#include <fcntl.h>

#include <nlohmann/json.hpp>

namespace zavorovu {

namespace {

constexpr std::string_view invalidArchiveRecord = "压缩暂存记录无效";

std::string stagingName(const Uuid& id) { return FolderArchive::stagingPrefix + id.text(); }

// The locked record that names one staging folder while it exists.
struct ArchiveRecord {
    Uuid id;
    std::string parent;
    FileEntryIdentity parentIdentity;

    nlohmann::json toJson() const {
        nlohmann::json json = nlohmann::json::object();
        json["id"] = id.text();
        json["parent"] = parent;
        json["parentIdentity"] = parentIdentity.toJson();
        return json;
    }

    static ArchiveRecord fromJson(const nlohmann::json& json) {
        const RecordFields fields(json, "archive record");
        const Uuid id = fields.uuid("id");
        const nlohmann::json& identity = fields.value("parentIdentity");
        return ArchiveRecord{id, fields.text("parent"), FileEntryIdentity::fromJson(identity)};
    }
};

FileDescriptor writeRecord(const ArchiveRecord& record, const std::string& directory, const MoveContext& context) {
    FileSystem& fs = context.fs();
    const std::string journal = FolderArchive::folder(directory);
    makeDurableDirectories(fs, journal, privateFolderMode);
    moves::directoryIdentity(fs, journal);
    return folderdrop::createLockedRecord(context, journal, record.id, recordText(record.toJson()),
                                          faults::archive::recordCreated, faults::archive::recordTemporaryWritten,
                                          faults::archive::recordPublished);
}

// Removes the partial archive this engine wrote and then the staging folder; anything
// else found in it stays, and so does the folder. Returns whether the folder is gone.
bool removeStaging(FileSystem& fs, int parent, const std::string& name) {
    if (!existsAt(parent, name, fs)) return true;
    if (!fs.status(parent, name, AT_SYMLINK_NOFOLLOW).isDirectory()) return false;
    {
        FileDescriptor staging = openFile(fs, parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
        if (existsAt(staging.get(), FolderArchive::archiveName, fs) &&
            fs.status(staging.get(), FolderArchive::archiveName, AT_SYMLINK_NOFOLLOW).isRegular())
            fs.unlink(staging.get(), FolderArchive::archiveName, 0);
    }
    try {
        fs.unlink(parent, name, AT_REMOVEDIR);
    } catch (const std::system_error& error) {
        if (errorCodeOf(error) == ENOTEMPTY || errorCodeOf(error) == EEXIST) return false;
        throw;
    }
    fs.fsync(parent);
    return true;
}

void removeRecordFile(FileSystem& fs, const std::string& directory, const Uuid& id) {
    const std::string journal = FolderArchive::folder(directory);
    fs.unlink(AT_FDCWD, paths::join(journal, id.text() + ".json"), 0);
    synchronizeDirectory(journal, fs);
}

std::string candidate(const std::string& base, std::int64_t number) {
    return number < 2 ? base + ".zip" : base + " " + decimal::formatInteger(number) + ".zip";
}

// The parent, opened, while it is still the folder the record names.
FileDescriptor openParent(FileSystem& fs, const std::string& path, const FileEntryIdentity& identity) {
    FileDescriptor parent = openFile(fs, AT_FDCWD, path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    if (FileEntryIdentity::of(fs.status(parent.get(), "", AT_EMPTY_PATH)) != identity)
        refuse(texts::targetFolderChanged);
    return parent;
}

}  // namespace

std::string FolderArchive::folder(const std::string& directory) { return paths::join(directory, "PendingArchives"); }

std::string FolderArchive::baseName(const std::vector<std::string>& items, const std::string& several) {
    if (items.size() != 1) return several;
    const std::string name = paths::lastComponent(items.front());
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

std::string FolderArchive::freeName(const std::string& parent, const std::string& base, FileSystem& fs) {
    for (std::int64_t number = 1;; ++number)
        if (!exists(paths::join(parent, candidate(base, number)), fs)) return candidate(base, number);
}

std::string FolderArchive::make(const std::vector<std::string>& items, const std::string& base, const Writer& write,
                                const std::string& directory, const MoveContext& context) {
    FileSystem& fs = context.fs();
    if (items.empty()) throw posixError(EINVAL, "archive");
    const std::string parentPath = paths::parent(items.front());
    const FileEntryIdentity parentIdentity = FileEntryIdentity::read(parentPath, fs);
    if (!parentIdentity.isDirectory()) throw posixError(ENOTDIR, "archive");

    const ArchiveRecord record{context.uuids->next(), parentPath, parentIdentity};
    FileDescriptor handle = writeRecord(record, directory, context);
    const std::string staging = paths::join(parentPath, stagingName(record.id));
    try {
        fs.makeDirectory(AT_FDCWD, staging, 0700);
    } catch (...) {
        handle.reset();
        try {
            removeRecordFile(fs, directory, record.id);
        } catch (...) {}
        throw;
    }
    const auto cleanUp = [&] {
        try {
            FileDescriptor parent = openParent(fs, parentPath, parentIdentity);
            if (removeStaging(fs, parent.get(), stagingName(record.id))) {
                context.reach(faults::archive::stagingRemoved);
                removeRecordFile(fs, directory, record.id);
            }
        } catch (...) {
            // The record stays; the next start sweeps the staging folder.
        }
    };
    std::string published;
    try {
        context.reach(faults::archive::stagingCreated);
        write(items, paths::join(staging, archiveName));
        context.reach(faults::archive::written);
        FileDescriptor parent = openParent(fs, parentPath, parentIdentity);
        const std::string from = paths::join(stagingName(record.id), archiveName);
        // A name taken between the look and the rename is skipped, never replaced.
        for (std::int64_t number = 1; published.empty(); ++number) {
            const std::string name = candidate(base, number);
            if (existsAt(parent.get(), name, fs)) continue;
            try {
                fs.renameNoReplace(parent.get(), from, parent.get(), name);
                published = paths::join(parentPath, name);
            } catch (const std::system_error& error) {
                if (errorCodeOf(error) != EEXIST) throw;
            }
        }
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
    FileSystem& fs = context.fs();
    Sweep result;
    const std::string journal = folder(directory);
    std::vector<std::string> names;
    FileDescriptor journalFd;
    try {
        if (!exists(journal, fs)) return result;
        journalFd = openFile(fs, AT_FDCWD, journal, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
        names = fs.listDirectory(journalFd.get());
    } catch (const std::exception& error) {
        result.problems.push_back(moves::problemLine("PendingArchives", failureText(error)));
        return result;
    }
    for (const auto& name : names) {
        try {
            // A record a crash left under its temporary name: no staging folder was made
            // for it. One still locked is being written and is left alone.
            if (folderdrop::isTemporaryRecord(name)) {
                if (folderdrop::removeUnpublishedRecord(fs, journalFd.get(), name)) ++result.removed;
                continue;
            }
            const auto id = recordId(name, ".json");
            if (!id) continue;  // not one of ours; left alone
            const auto handle = folderdrop::openUnlessBusy(fs, journalFd.get(), name);
            if (!handle) {
                ++result.active;
                continue;
            }
            const auto bytes = readRecordBytes(fs, handle->get(), maximumRecordBytes);
            if (!bytes) throw ConfigError::invalid(L(invalidArchiveRecord));
            if (bytes->empty()) {
                fs.unlink(journalFd.get(), name, 0);
                fs.fsync(journalFd.get());
                ++result.removed;
                continue;
            }
            const ArchiveRecord record = ArchiveRecord::fromJson(nlohmann::json::parse(*bytes));
            if (record.id != *id || !validParent(record.parent)) throw ConfigError::invalid(L(invalidArchiveRecord));

            FileDescriptor parent;
            try {
                parent = openFile(fs, AT_FDCWD, record.parent, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
            } catch (const std::system_error& error) {
                if (errorCodeOf(error) != ENOENT) throw;
            }
            // The staging name carries this record's UUID: an entry under it in whatever
            // folder now has the recorded path is the one the archive made.
            if (parent && !removeStaging(fs, parent.get(), stagingName(record.id)))
                throw ConfigError::invalid(L("压缩暂存文件夹中有其他项目，已保留"));
            fs.unlink(journalFd.get(), name, 0);
            fs.fsync(journalFd.get());
            ++result.removed;
        } catch (const std::exception& error) {
            result.problems.push_back(moves::problemLine(name, failureText(error)));
        }
    }
    return result;
}

}  // namespace zavorovu
