#include "ZavoRovu/fileops/FolderMove.h"
#include "ZavoRovu/fileops/FolderMoveSupport.h"

#include "ZavoRovu/localization/Localization.h"
#include "ZavoRovu/model/ConfigError.h"

#include <fcntl.h>

#include <nlohmann/json.hpp>
#include <stdexcept>

namespace zavorovu {

namespace moves {

void refuse(const char* text) { throw ConfigError::invalid(L(text)); }

std::string joinPath(const std::string& parent, const std::string& name) {
    return (parent == "/" ? std::string() : parent) + "/" + name;
}

std::string parentOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string lastComponentOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

FileEntryIdentity directoryIdentity(FileSystem& fs, const std::string& path) {
    const FileEntryIdentity identity = FileEntryIdentity::read(path, fs);
    if (!identity.isDirectory()) refuse("恢复目录不是普通文件夹");
    return identity;
}

FileDescriptor openCheckedDirectory(FileSystem& fs, const std::string& path, const FileEntryIdentity& identity,
                                    const char* replacedText) {
    FileDescriptor folder = openFile(fs, AT_FDCWD, path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    const FileStatus status = fs.status(folder.get(), "", AT_EMPTY_PATH);
    if (status.device != identity.device || status.inode != identity.inode) refuse(replacedText);
    return folder;
}

std::string readSmallFile(FileSystem& fs, int folder, const std::string& name, std::size_t limit,
                          const char* invalidText) {
    FileDescriptor file = openFile(fs, folder, name, O_RDONLY | O_NOFOLLOW);
    FileStatus status;
    try {
        status = fs.status(file.get(), "", AT_EMPTY_PATH);
    } catch (const std::system_error&) {
        refuse(invalidText);
    }
    if (!status.isRegular() || status.size < 0 || static_cast<std::size_t>(status.size) > limit) refuse(invalidText);
    std::string bytes = readUpTo(fs, file.get(), limit + 1);
    if (bytes.size() > limit) refuse(invalidText);
    file.reset();
    return bytes;
}

void publishFile(const MoveContext& context, int folder, const std::string& finalName, std::string_view bytes,
                 std::string_view writtenPoint, std::string_view publishedPoint) {
    FileSystem& fs = context.fs();
    const std::string temporary = ".write-" + context.uuids->next().text();
    FileDescriptor handle = openFile(fs, folder, temporary, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
    try {
        writeAll(fs, handle.get(), bytes);
        fs.fsync(handle.get());
        context.reach(writtenPoint);
        fs.renameNoReplace(folder, temporary, folder, finalName);
    } catch (...) {
        handle.reset();
        try {
            fs.unlink(folder, temporary, 0);
        } catch (...) {
        }
        throw;
    }
    handle.reset();
    context.reach(publishedPoint);
    fs.fsync(folder);
}

bool sameEntry(const FileEntryIdentity& recorded, const FileEntryIdentity& current,
               const std::optional<std::string>& recordedVolume, const std::optional<std::string>& currentVolume) {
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

namespace {

const nlohmann::json& field(const nlohmann::json& json, const char* key) {
    if (!json.is_object()) throw std::invalid_argument("record is not an object");
    const auto found = json.find(key);
    if (found == json.end()) throw std::invalid_argument(std::string("missing key ") + key);
    return *found;
}

const std::string& textField(const nlohmann::json& json, const char* key) {
    const auto& value = field(json, key);
    if (!value.is_string()) throw std::invalid_argument(std::string("not a string: ") + key);
    return value.get_ref<const std::string&>();
}

std::optional<std::string> optionalText(const nlohmann::json& json, const char* key) {
    if (!json.contains(key)) return std::nullopt;
    return textField(json, key);
}

Uuid idField(const nlohmann::json& json) {
    const auto id = Uuid::parse(textField(json, "id"));
    if (!id) throw std::invalid_argument("bad id");
    return *id;
}

}  // namespace

std::string FolderMove::Entry::source() const { return moves::joinPath(sourceParent, sourceName); }
std::string FolderMove::Entry::target() const { return moves::joinPath(targetParent, targetName); }
std::string FolderMove::Entry::stageName() const { return stagingPrefix + id.text(); }
std::string FolderMove::Entry::stage() const { return moves::joinPath(sourceParent, stageName()); }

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
    if (removingStage) json["removingStage"] = true;
    return json;
}

FolderMove::Entry FolderMove::Entry::fromJson(const nlohmann::json& json) {
    Entry entry;
    entry.id = idField(json);
    entry.sourceParent = textField(json, "sourceParent");
    entry.targetParent = textField(json, "targetParent");
    entry.sourceName = textField(json, "sourceName");
    entry.targetName = textField(json, "targetName");
    entry.sourceDirectory = FileEntryIdentity::fromJson(field(json, "sourceDirectory"));
    entry.targetDirectory = FileEntryIdentity::fromJson(field(json, "targetDirectory"));
    entry.sourceIdentity = FileEntryIdentity::fromJson(field(json, "sourceIdentity"));
    entry.sourceVolumeID = optionalText(json, "sourceVolumeID");
    entry.targetVolumeID = optionalText(json, "targetVolumeID");
    if (json.contains("removingStage")) {
        const auto& value = field(json, "removingStage");
        if (!value.is_boolean()) throw std::invalid_argument("not a boolean: removingStage");
        entry.removingStage = value.get<bool>();
    }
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

FolderMove::CopyReceipt FolderMove::CopyReceipt::fromJson(const nlohmann::json& json) {
    CopyReceipt receipt;
    receipt.id = idField(json);
    receipt.destination = FileEntryIdentity::fromJson(field(json, "destination"));
    receipt.content = textField(json, "content");
    receipt.sourceState = textField(json, "sourceState");
    receipt.destinationVolumeID = optionalText(json, "destinationVolumeID");
    return receipt;
}

std::string FolderMove::Ticket::recoveryDirectory() const { return moves::parentOf(moves::parentOf(path)); }

std::string FolderMove::folder(const std::string& directory) { return moves::joinPath(directory, "PendingMoves"); }

std::string FolderMove::copies(const std::string& directory) {
    return moves::joinPath(directory, "PendingMoveCopies");
}

}  // namespace zavorovu
