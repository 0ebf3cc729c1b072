#include "ZavoRovu/fileops/FolderDropReplacementRecords.h"

#include "ZavoRovu/fileops/FolderDropRecords.h"
#include "ZavoRovu/fileops/FolderMoveSupport.h"

#include <nlohmann/json.hpp>
#include <unordered_set>

namespace zavorovu {

using moves::joinPath;
using moves::lastComponentOf;
using moves::parentOf;

namespace {

std::string requiredText(const nlohmann::json& json, const char* key) {
    const auto found = json.find(key);
    if (found == json.end() || !found->is_string()) throw std::invalid_argument(std::string("missing text: ") + key);
    return found->get<std::string>();
}

Uuid requiredUuid(const nlohmann::json& json, const char* key) {
    const auto id = Uuid::parse(requiredText(json, key));
    if (!id) throw std::invalid_argument(std::string("not a UUID: ") + key);
    return *id;
}

const nlohmann::json& requiredValue(const nlohmann::json& json, const char* key) {
    const auto found = json.find(key);
    if (found == json.end()) throw std::invalid_argument(std::string("missing key: ") + key);
    return *found;
}

// A record still under its temporary name is no replacement yet: nothing was moved
// for it, and it never counts.
bool isRecordName(const std::string& name) {
    return name.find(".done.") == std::string::npos && !folderdrop::isTemporaryRecord(name);
}

}  // namespace

namespace replacements {

std::string stemOf(const std::string& name) {
    return moves::endsWith(name, recordSuffix) ? name.substr(0, name.size() - recordSuffix.size()) : name;
}

std::string completionPathOf(const std::string& recordPath) {
    return joinPath(parentOf(recordPath), stemOf(lastComponentOf(recordPath)) + std::string(completionSuffix));
}

std::vector<std::string> unfinishedRecords(const std::vector<std::string>& names) {
    std::unordered_set<std::string> completed;
    for (const auto& name : names)
        if (moves::endsWith(name, completionSuffix))
            completed.insert(name.substr(0, name.size() - completionSuffix.size()));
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
    if (!identity.isDirectory()) moves::refuse("恢复目录不可用");
    return identity;
}

FolderDropReplacement::Entry decodeEntry(const std::string& bytes) {
    return FolderDropReplacement::Entry::fromJson(nlohmann::json::parse(bytes));
}

}  // namespace replacements

std::string FolderDropReplacement::Entry::target() const { return joinPath(parent, name); }
std::string FolderDropReplacement::Entry::backup() const { return joinPath(parent, backupPrefix + id.text()); }

nlohmann::json FolderDropReplacement::Entry::toJson() const {
    nlohmann::json json = nlohmann::json::object();
    json["id"] = id.text();
    json["parent"] = parent;
    json["name"] = name;
    json["parentIdentity"] = parentIdentity.toJson();
    json["old"] = old.toJson();
    if (source) json["source"] = *source;
    if (operation) json["operation"] = std::string(rawValue(*operation));
    return json;
}

FolderDropReplacement::Entry FolderDropReplacement::Entry::fromJson(const nlohmann::json& json) {
    if (!json.is_object()) throw std::invalid_argument("replacement record is not an object");
    Entry entry;
    entry.id = requiredUuid(json, "id");
    entry.parent = requiredText(json, "parent");
    entry.name = requiredText(json, "name");
    entry.parentIdentity = FileEntryIdentity::fromJson(requiredValue(json, "parentIdentity"));
    entry.old = FileEntrySnapshot::fromJson(requiredValue(json, "old"));
    if (const auto source = json.find("source"); source != json.end() && !source->is_null()) {
        if (!source->is_string()) throw std::invalid_argument("source is not text");
        entry.source = source->get<std::string>();
    }
    if (const auto operation = json.find("operation"); operation != json.end() && !operation->is_null()) {
        if (!operation->is_string()) throw std::invalid_argument("operation is not text");
        entry.operation = folderDropOperation(operation->get<std::string>());
        if (!entry.operation) throw std::invalid_argument("unknown operation");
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
    if (!json.is_object()) throw std::invalid_argument("completion record is not an object");
    return Completion{requiredUuid(json, "id"), FileEntryIdentity::fromJson(requiredValue(json, "identity"))};
}

std::string FolderDropReplacement::folder(const std::string& directory) {
    return joinPath(directory, "FolderReplacements");
}

}  // namespace zavorovu
