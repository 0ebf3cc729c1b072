#include "ZavoRovu/fileops/FolderDropAlias.h"

#include "ZavoRovu/fileops/DurableDirectories.h"
#include "ZavoRovu/fileops/FileOperationTexts.h"
#include "ZavoRovu/fileops/FilePaths.h"
#include "ZavoRovu/fileops/FileTransferControl.h"
#include "ZavoRovu/fileops/FolderDropAliasFaults.h"
#include "ZavoRovu/fileops/FolderDropOperation.h"
#include "ZavoRovu/fileops/FolderDropRecords.h"
#include "ZavoRovu/fileops/FolderMove.h"
#include "ZavoRovu/fileops/FolderMoveSupport.h"
#include "ZavoRovu/fileops/RecordFields.h"
#include "ZavoRovu/foundation/FailureText.h"
#include "ZavoRovu/localization/Localization.h"
#include "ZavoRovu/model/ConfigError.h"

#include <fcntl.h>

#include <nlohmann/json.hpp>

namespace zavorovu {

namespace {

constexpr const char* aliasName = "alias";

std::string stagingName(const Uuid& id) { return FolderDropAlias::stagingPrefix + id.text(); }

// The locked record that names one staging folder while it exists.
struct AliasRecord {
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

    static AliasRecord fromJson(const nlohmann::json& json) {
        const RecordFields fields(json, "alias record");
        const Uuid id = fields.uuid("id");
        const nlohmann::json& identity = fields.value("parentIdentity");
        return AliasRecord{id, fields.text("parent"), FileEntryIdentity::fromJson(identity)};
    }
};

FileDescriptor writeRecord(const AliasRecord& record, const std::string& directory, const MoveContext& context) {
    FileSystem& fs = context.fs();
    const std::string journal = FolderDropAlias::folder(directory);
    makeDurableDirectories(fs, journal, privateFolderMode);
    moves::directoryIdentity(fs, journal);
    return folderdrop::createLockedRecord(context, journal, record.id, recordText(record.toJson()),
                                          faults::alias::recordCreated, faults::alias::recordTemporaryWritten,
                                          faults::alias::recordPublished);
}

// Removes the link this engine made and then the staging folder; anything else found
// in it stays, and so does the folder. Returns whether the staging folder is gone.
bool removeStaging(FileSystem& fs, int parent, const std::string& name) {
    if (!existsAt(parent, name, fs)) return true;
    if (!fs.status(parent, name, AT_SYMLINK_NOFOLLOW).isDirectory()) return false;
    {
        FileDescriptor staging = openFile(fs, parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
        if (existsAt(staging.get(), aliasName, fs) &&
            fs.status(staging.get(), aliasName, AT_SYMLINK_NOFOLLOW).isSymbolicLink())
            fs.unlink(staging.get(), aliasName, 0);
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
    const std::string journal = FolderDropAlias::folder(directory);
    fs.unlink(AT_FDCWD, paths::join(journal, id.text() + ".json"), 0);
    synchronizeDirectory(journal, fs);
}

}  // namespace

std::string FolderDropAlias::folder(const std::string& directory) { return paths::join(directory, "PendingAliases"); }

FolderDropAlias::Result FolderDropAlias::make(const std::string& source, const FileEntrySnapshot& state,
                                              const std::string& target, FileTransferControl* control,
                                              const std::string& directory, const MoveContext& context) {
    FileSystem& fs = context.fs();
    if (control != nullptr) control->begin(source, std::nullopt);
    const std::string parentPath = paths::parent(target);
    const FileEntryIdentity parentIdentity = FileEntryIdentity::read(parentPath, fs);
    if (!parentIdentity.isDirectory()) throw FolderDropFailure::destinationChanged();

    const AliasRecord record{context.uuids->next(), parentPath, parentIdentity};
    FileDescriptor handle = writeRecord(record, directory, context);
    context.reach(faults::alias::recordWritten);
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
    // `keepRecord`: the alias's name may not be durable yet, and the record makes the
    // next start look again.
    const auto cleanUp = [&](bool keepRecord) {
        try {
            FileDescriptor parent = openFile(fs, AT_FDCWD, parentPath, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
            if (FileEntryIdentity::of(fs.status(parent.get(), "", AT_EMPTY_PATH)) == parentIdentity &&
                removeStaging(fs, parent.get(), stagingName(record.id))) {
                context.reach(faults::alias::stagingRemoved);
                if (!keepRecord) removeRecordFile(fs, directory, record.id);
            }
        } catch (...) {
            // The record stays; the next start sweeps the staging folder.
        }
    };
    Result result{target, std::nullopt};
    try {
        context.reach(faults::alias::stagingCreated);
        fs.makeSymbolicLink(source, AT_FDCWD, paths::join(staging, aliasName));
        context.reach(faults::alias::linkMade);
        if (control != nullptr) control->checkCancellation();
        if (FileEntrySnapshot::read(source, fs) != state) throw FolderDropFailure::sourceChanged();
        const FileEntryIdentity stagingIdentity = FileEntryIdentity::read(staging, fs);
        if (const int syncError =
                FolderMove::rename(paths::join(staging, aliasName), target, stagingIdentity, parentIdentity, context);
            syncError != 0)
            result.durabilityWarning = LF("替身已创建，但文件夹未能同步到磁盘，下次启动时会再核对：%@",
                                          failureText(posixError(syncError, "fsync")));
        context.reach(faults::alias::published);
    } catch (...) {
        cleanUp(false);
        throw;
    }
    cleanUp(result.durabilityWarning.has_value());
    return result;
}

FolderDropAlias::Sweep FolderDropAlias::sweep(const std::string& directory, const MoveContext& context) {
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
        result.problems.push_back(moves::problemLine("PendingAliases", failureText(error)));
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
            if (!bytes) throw ConfigError::invalid(L(texts::invalidAliasRecord));
            // Created but never written: its staging folder was never made.
            if (bytes->empty()) {
                fs.unlink(journalFd.get(), name, 0);
                fs.fsync(journalFd.get());
                ++result.removed;
                continue;
            }
            const AliasRecord record = AliasRecord::fromJson(nlohmann::json::parse(*bytes));
            if (record.id != *id || !validParent(record.parent))
                throw ConfigError::invalid(L(texts::invalidAliasRecord));

            FileDescriptor parent;
            try {
                parent = openFile(fs, AT_FDCWD, record.parent, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
            } catch (const std::system_error& error) {
                if (errorCodeOf(error) != ENOENT) throw;
            }
            // The staging name carries this record's UUID, so whatever folder now has
            // the recorded path, an entry under that name is the one the alias made.
            if (parent && !removeStaging(fs, parent.get(), stagingName(record.id)))
                throw ConfigError::invalid(L("替身暂存文件夹中有其他项目，已保留"));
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
