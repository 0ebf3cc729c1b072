/*
 * Sorts the names in the replacement journal into main records and completions, and converts both
 * kinds to and from JSON. A completion belongs to a main record purely by the shared stem, so the
 * listings decide from names alone, without opening a file, whether a replacement is finished.
 */
#include "ZavoRovu/fileops/FolderDropReplacementRecords.h"

#include "ZavoRovu/fileops/FileOperationTexts.h"
#include "ZavoRovu/fileops/FilePaths.h"
#include "ZavoRovu/fileops/FolderDropRecords.h"
#include "ZavoRovu/fileops/FolderMoveSupport.h"
#include "ZavoRovu/fileops/RecordFields.h"

#include <nlohmann/json.hpp>
#include <unordered_set>

namespace zavorovu {

namespace {

// A record still under its temporary name is no replacement yet: nothing was moved
// for it, and it never counts.
bool isRecordName(const std::string& name) {
    // ".done." rules out a completion and its temporary file alike. Any other name passes, so a
    // stray "notes.txt" is listed, and counts as unfinished, instead of being dropped silently.
    return name.find(".done.") == std::string::npos && !folderdrop::isTemporaryRecord(name);
}

}  // namespace

namespace replacements {

std::string stemOf(const std::string& name) {
    return endsWith(name, recordSuffix) ? name.substr(0, name.size() - recordSuffix.size()) : name;
}

std::string completionPathOf(const std::string& recordPath) {
    return paths::join(paths::parent(recordPath),
                       stemOf(paths::lastComponent(recordPath)) + std::string(completionSuffix));
}

// Takes two passes because a listing may give a completion after its record. From "A.json",
// "A.done.json" and "B.json" the first pass collects "A" and the second keeps only "B.json". The
// completion suffix is cut off here directly, as stemOf would turn "A.done.json" into "A.done".
std::vector<std::string> unfinishedRecords(const std::vector<std::string>& names) {
    std::unordered_set<std::string> completed;
    for (const auto& name : names)
        if (endsWith(name, completionSuffix)) completed.insert(name.substr(0, name.size() - completionSuffix.size()));
    std::vector<std::string> records;
    for (const auto& name : names)
        if (isRecordName(name) && !completed.contains(stemOf(name))) records.push_back(name);
    return records;
}

std::vector<std::string> allRecords(const std::vector<std::string>& names) {
    std::vector<std::string> records;
    for (const auto& name : names)
        if (isRecordName(name)) records.push_back(name);
    return records;
}

FileEntryIdentity journalIdentity(FileSystem& fs, const std::string& journal) {
    const FileEntryIdentity identity = FileEntryIdentity::read(journal, fs);
    if (!identity.isDirectory()) refuse("恢复目录不可用");
    return identity;
}

FolderDropReplacement::Entry decodeEntry(const std::string& bytes) {
    return FolderDropReplacement::Entry::fromJson(nlohmann::json::parse(bytes));
}

}  // namespace replacements

// Both paths are derived from the recorded fields and not stored, so changing backupPrefix would
// make existing records point at names that hold nothing. The id in the backup's name keeps
// several old versions of one entry apart.
std::string FolderDropReplacement::Entry::target() const { return paths::join(parent, name); }
std::string FolderDropReplacement::Entry::backup() const { return paths::join(parent, backupPrefix + id.text()); }

nlohmann::json FolderDropReplacement::Entry::toJson() const {
    nlohmann::json json = nlohmann::json::object();
    json["id"] = id.text();
    json["parent"] = parent;
    json["name"] = name;
    json["parentIdentity"] = parentIdentity.toJson();
    json["old"] = old.toJson();
    // An unset optional is left out of the object, and fromJson reads these two fields as
    // nullable, so it comes back unset.
    if (source) json["source"] = *source;
    if (operation) json["operation"] = std::string(rawValue(*operation));
    return json;
}

FolderDropReplacement::Entry FolderDropReplacement::Entry::fromJson(const nlohmann::json& json) {
    const RecordFields fields(json, "replacement record");
    Entry entry;
    entry.id = fields.uuid("id");
    entry.parent = fields.text("parent");
    entry.name = fields.text("name");
    entry.parentIdentity = FileEntryIdentity::fromJson(fields.value("parentIdentity"));
    entry.old = FileEntrySnapshot::fromJson(fields.value("old"));
    entry.source = fields.nullableText("source");
    if (const auto operation = fields.nullableText("operation")) {
        entry.operation = folderDropOperation(*operation);
        // An absent operation is accepted, but an unrecognised one is refused, so that it does not
        // pass for a record without an operation.
        if (!entry.operation) fields.refuse("unknown operation");
    }
    return entry;
}

nlohmann::json FolderDropReplacement::Completion::toJson() const {
    nlohmann::json json = nlohmann::json::object();
    json["id"] = id.text();
    json["identity"] = identity.toJson();
    return json;
}

FolderDropReplacement::Completion FolderDropReplacement::Completion::fromJson(const nlohmann::json& json) {
    const RecordFields fields(json, "completion record");
    const Uuid id = fields.uuid("id");
    return Completion{id, FileEntryIdentity::fromJson(fields.value("identity"))};
}

std::string FolderDropReplacement::folder(const std::string& directory) {
    return paths::join(directory, "FolderReplacements");
}

}  // namespace zavorovu
