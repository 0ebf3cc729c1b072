/*
 * Turns move journals and copy receipts into JSON and back, derives the paths a move uses from its
 * record, and supplies the checked file access shared by the move's steps. A folder's identity is
 * taken first and then compared with the descriptor that is opened, so later calls work on that
 * descriptor instead of trusting the path again. Records go out through toJson and publishFile,
 * and come back through readSmallFile and fromJson. The staging name and the receipt folder are
 * computed from the ID and the journal's path, so neither is stored in the record.
 */
#include "ZavoRovu/fileops/FolderMove.h"
#include "ZavoRovu/fileops/FolderMoveSupport.h"

#include "ZavoRovu/fileops/FilePaths.h"
#include "ZavoRovu/fileops/RecordFields.h"

#include "ZavoRovu/fileops/FileOperationTexts.h"
#include "ZavoRovu/localization/Localization.h"
#include "ZavoRovu/model/ConfigError.h"

#include <fcntl.h>

#include <nlohmann/json.hpp>
#include <stdexcept>

namespace zavorovu {

namespace moves {

FileEntryIdentity directoryIdentity(FileSystem& fs, const std::string& path) {
    const FileEntryIdentity identity = FileEntryIdentity::read(path, fs);
    if (!identity.isDirectory()) refuse("恢复目录不是普通文件夹");
    return identity;
}

// Callers pass an identity read earlier; a folder swapped in under the same path since then has
// another device or inode and is refused with the caller's text.
FileDescriptor openCheckedDirectory(FileSystem& fs, const std::string& path, const FileEntryIdentity& identity,
                                    const char* replacedText) {
    // O_NOFOLLOW rejects a symbolic link only as the last component; links earlier in the path are
    // still followed.
    FileDescriptor folder = openFile(fs, AT_FDCWD, path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    // The empty path with AT_EMPTY_PATH queries the open descriptor itself, so the folder compared
    // is the very one returned.
    const FileStatus status = fs.status(folder.get(), "", AT_EMPTY_PATH);
    if (status.device != identity.device || status.inode != identity.inode) refuse(replacedText);
    return folder;
}

// The name is resolved against the folder's descriptor, so replacing the folder's path meanwhile
// does not redirect the read. When no bytes come back within the limit, the caller's text is the
// refusal.
std::string readSmallFile(FileSystem& fs, int folder, const std::string& name, std::size_t limit,
                          const char* invalidText) {
    FileDescriptor file = openFile(fs, folder, name, O_RDONLY | O_NOFOLLOW);
    auto bytes = readRecordBytes(fs, file.get(), limit);
    if (!bytes) refuse(invalidText);
    file.reset();
    return std::move(*bytes);
}

void publishFile(const MoveContext& context, int folder, const std::string& finalName, std::string_view bytes,
                 std::string_view writtenPoint, std::string_view publishedPoint) {
    // A fresh UUID for each call keeps temporary names from colliding, for instance with one left
    // by an interrupted write.
    writeRecord(context, folder,
                {.temporary = ".write-" + context.uuids->next().text(),
                 .name = finalName,
                 .writtenPoint = writtenPoint,
                 .publishedPoint = publishedPoint},
                bytes);
}

bool sameEntry(const FileEntryIdentity& recorded, const FileEntryIdentity& current,
               const std::optional<std::string>& recordedVolume, const std::optional<std::string>& currentVolume) {
    // Device numbers can change when a disk is plugged in again, so equal volume IDs replace that
    // comparison: inode 7 recorded on device 40 still matches inode 7 on device 52 if birth time
    // and type agree. The birth time tells a reused inode number apart. If either ID is absent or
    // they differ, the whole identity must be equal.
    if (recordedVolume && currentVolume && *recordedVolume == *currentVolume)
        return recorded.inode == current.inode && recorded.birthSeconds == current.birthSeconds &&
               recorded.birthNanoseconds == current.birthNanoseconds && recorded.type == current.type;
    return recorded == current;
}

bool isDigestText(const std::string& text) {
    if (text.size() != 64) return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
    return true;
}

std::string problemLine(const std::string& name, const std::string& message) { return name + "：" + message; }

}  // namespace moves

std::string FolderMove::Entry::source() const { return paths::join(sourceParent, sourceName); }
std::string FolderMove::Entry::target() const { return paths::join(targetParent, targetName); }
std::string FolderMove::Entry::stageName() const { return stagingPrefix + id.text(); }
// Sharing the source's parent makes staging a rename within one folder, which needs no copying.
std::string FolderMove::Entry::stage() const { return paths::join(sourceParent, stageName()); }

nlohmann::json FolderMove::Entry::toJson() const {
    nlohmann::json json = nlohmann::json::object();
    json["id"] = id.text();
    json["sourceParent"] = sourceParent;
    json["targetParent"] = targetParent;
    json["sourceName"] = sourceName;
    json["targetName"] = targetName;
    json["sourceDirectory"] = sourceDirectory.toJson();
    json["targetDirectory"] = targetDirectory.toJson();
    json["sourceIdentity"] = sourceIdentity.toJson();
    if (sourceVolumeID) json["sourceVolumeID"] = *sourceVolumeID;
    if (targetVolumeID) json["targetVolumeID"] = *targetVolumeID;
    // Written only when true; fromJson reads a missing key as false, so an ordinary journal
    // carries no such field.
    if (removingStage) json["removingStage"] = true;
    return json;
}

FolderMove::Entry FolderMove::Entry::fromJson(const nlohmann::json& json) {
    const RecordFields fields(json);
    Entry entry;
    entry.id = fields.uuid("id");
    entry.sourceParent = fields.text("sourceParent");
    entry.targetParent = fields.text("targetParent");
    entry.sourceName = fields.text("sourceName");
    entry.targetName = fields.text("targetName");
    entry.sourceDirectory = FileEntryIdentity::fromJson(fields.value("sourceDirectory"));
    entry.targetDirectory = FileEntryIdentity::fromJson(fields.value("targetDirectory"));
    entry.sourceIdentity = FileEntryIdentity::fromJson(fields.value("sourceIdentity"));
    entry.sourceVolumeID = fields.optionalText("sourceVolumeID");
    entry.targetVolumeID = fields.optionalText("targetVolumeID");
    entry.removingStage = fields.optionalBoolean("removingStage").value_or(false);
    return entry;
}

nlohmann::json FolderMove::CopyReceipt::toJson() const {
    nlohmann::json json = nlohmann::json::object();
    json["id"] = id.text();
    json["destination"] = destination.toJson();
    json["content"] = content;
    json["sourceState"] = sourceState;
    if (destinationVolumeID) json["destinationVolumeID"] = *destinationVolumeID;
    return json;
}

// Checks only the fields' form; copyReceipt afterwards compares the ID with the ticket's and
// requires 64 characters in both digests.
FolderMove::CopyReceipt FolderMove::CopyReceipt::fromJson(const nlohmann::json& json) {
    const RecordFields fields(json);
    CopyReceipt receipt;
    receipt.id = fields.uuid("id");
    receipt.destination = FileEntryIdentity::fromJson(fields.value("destination"));
    receipt.content = fields.text("content");
    receipt.sourceState = fields.text("sourceState");
    receipt.destinationVolumeID = fields.optionalText("destinationVolumeID");
    return receipt;
}

// Two steps up from the journal: "/r/PendingMoves/x.json" gives "/r", from which copies() reaches
// the receipts in "/r/PendingMoveCopies".
std::string FolderMove::Ticket::recoveryDirectory() const { return paths::parent(paths::parent(path)); }

std::string FolderMove::folder(const std::string& directory) { return paths::join(directory, "PendingMoves"); }

std::string FolderMove::copies(const std::string& directory) { return paths::join(directory, "PendingMoveCopies"); }

}  // namespace zavorovu
