#include "ZavoRovu/fileops/FolderDropReplacement.h"

#include "ZavoRovu/fileops/DurableDirectories.h"
#include "ZavoRovu/fileops/FileTransferControl.h"
#include "ZavoRovu/fileops/FolderDropPlan.h"
#include "ZavoRovu/fileops/FolderDropRecords.h"
#include "ZavoRovu/fileops/FolderDropReplacementRecovery.h"
#include "ZavoRovu/fileops/FolderDropReplacementFaults.h"
#include "ZavoRovu/fileops/FolderMove.h"
#include "ZavoRovu/fileops/FolderMoveSupport.h"
#include "ZavoRovu/localization/Localization.h"
#include "ZavoRovu/model/ConfigError.h"

#include <fcntl.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <unordered_set>
#include <variant>

namespace zavorovu {

namespace {

using moves::joinPath;
using moves::lastComponentOf;
using moves::parentOf;

constexpr std::string_view recordSuffix = ".json";
constexpr std::string_view completionSuffix = ".done.json";
constexpr std::string_view completionTemporarySuffix = ".done.json.tmp";

[[noreturn]] void refuse(const char* text) { throw ConfigError::invalid(L(text)); }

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

// "<UUID>.json" -> "<UUID>"; any other name is returned whole.
std::string stemOf(const std::string& name) {
    return moves::endsWith(name, recordSuffix) ? name.substr(0, name.size() - recordSuffix.size()) : name;
}

std::string completionPathOf(const std::string& recordPath) {
    return joinPath(parentOf(recordPath), stemOf(lastComponentOf(recordPath)) + std::string(completionSuffix));
}

// A record still under its temporary name is no replacement yet: nothing was moved
// for it, and it never counts.
bool isRecordName(const std::string& name) {
    return name.find(".done.") == std::string::npos && !folderdrop::isTemporaryRecord(name);
}

// Main records that have no completion beside them. A completed replacement is
// finished work awaiting review, so it never holds up a new one or a recovery run.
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

// The journal folder; "恢复目录不可用" unless it is a real directory.
FileEntryIdentity journalIdentity(FileSystem& fs, const std::string& journal) {
    const FileEntryIdentity identity = FileEntryIdentity::read(journal, fs);
    if (!identity.isDirectory()) refuse("恢复目录不可用");
    return identity;
}

void checkCancelled(FileTransferControl* control) {
    if (control != nullptr && control->isCancelled()) throw CancellationError();
}

FolderDropReplacement::Entry decodeEntry(const std::string& bytes) {
    return FolderDropReplacement::Entry::fromJson(nlohmann::json::parse(bytes));
}

// Undoes a replacement that did not finish; throws `first` when the old entry is back,
// else the message that names both places.
[[noreturn]] void undo(FolderDropReplacement::Ticket& ticket, std::exception_ptr first, const MoveContext& context) {
    try {
        FolderDropReplacement::restoreIncomplete(ticket, context);
    } catch (const std::exception& reason) {
        throw ConfigError::invalid(LF("替换尚未完成，文件保留待核对。旧版本：%@；目标：%@。%@", ticket.entry.backup(),
                                      ticket.entry.target(), failureDescription(reason)));
    }
    std::rethrow_exception(first);
}

// The completion of a replacement whose new item is `placed` and whose backup holds
// `moved`. When only the record could not be written and both items are in place,
// the warning that says so; any other failure is thrown, for the caller to undo.
std::optional<std::string> completeOrWarn(FolderDropReplacement::Ticket& ticket, const FileEntryIdentity& placed,
                                          const FileEntryIdentity& moved, const MoveContext& context) {
    try {
        FolderDropReplacement::complete(ticket, placed, context);
        return std::nullopt;
    } catch (const std::exception& error) {
        const std::string problem = failureDescription(error);
        bool inPlace = false;
        try {
            inPlace = FileEntryIdentity::read(ticket.entry.target(), context.fs()) == placed &&
                      FileEntryIdentity::read(ticket.entry.backup(), context.fs()) == moved;
        } catch (...) {
        }
        if (inPlace) return L("文件已放入，旧版本和恢复记录仍需核对。") + problem;
        throw;
    }
}

}  // namespace

// MARK: records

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

// MARK: steps

std::unique_ptr<FolderDropReplacement::Ticket> FolderDropReplacement::begin(
    const std::string& target, const FileEntrySnapshot& expected, const FileEntryIdentity& parent,
    const std::string& data, const std::optional<std::string>& source,
    const std::optional<FolderDropOperation>& operation, const MoveContext& context) {
    FileSystem& fs = context.fs();
    requireLocalPath(target);
    const std::string name = lastComponentOf(target);
    if (!validName(name)) throw FolderDropFailure::destinationChanged();
    const std::string parentPath = folderdrop::resolvedPath(parentOf(target));
    if (FileEntryIdentity::read(parentPath, fs) != parent) throw FolderDropFailure::destinationChanged();
    if (FileEntrySnapshot::optional(joinPath(parentPath, name), fs) != expected)
        throw FolderDropFailure::destinationChanged();

    const std::string journal = folder(data);
    makeDurableDirectories(fs, journal);
    journalIdentity(fs, journal);
    {
        FileDescriptor journalFd = openFile(fs, AT_FDCWD, journal, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
        if (unfinishedRecords(fs.listDirectory(journalFd.get())).size() >= maximumPendingRecords)
            refuse("有较多旧版本待核对，请先查看文件恢复详情");
    }

    Entry entry;
    entry.id = context.uuids->next();
    entry.parent = parentPath;
    entry.name = name;
    entry.parentIdentity = parent;
    entry.old = expected;
    entry.source = source;
    entry.operation = operation;

    const std::string path = joinPath(journal, entry.id.text() + std::string(recordSuffix));
    FileDescriptor handle =
        folderdrop::createLockedRecord(context, journal, entry.id, entry.toJson().dump(),
                                       faults::replacement::recordCreated, faults::replacement::recordTemporaryWritten,
                                       faults::replacement::recordPublished);
    context.reach(faults::replacement::begun);
    return std::make_unique<Ticket>(std::move(entry), std::move(handle), path, data);
}

void FolderDropReplacement::stage(Ticket& ticket, const MoveContext& context) {
    FileSystem& fs = context.fs();
    const Entry& entry = ticket.entry;
    if (FileEntryIdentity::read(entry.parent, fs) != entry.parentIdentity) throw FolderDropFailure::destinationChanged();
    if (FileEntrySnapshot::optional(entry.target(), fs) != entry.old) throw FolderDropFailure::destinationChanged();
    FolderMove::moveResult(entry.target(), entry.backup(), entry.old.identity, nullptr, ticket.data, context);
    context.reach(faults::replacement::staged);
}

void FolderDropReplacement::complete(Ticket& ticket, const FileEntryIdentity& identity, const MoveContext& context) {
    FileSystem& fs = context.fs();
    const Entry& entry = ticket.entry;
    if (FileEntryIdentity::read(entry.target(), fs) != identity) throw FolderDropFailure::destinationChanged();
    if (FileEntryIdentity::read(entry.backup(), fs) != entry.old.identity) throw FolderDropFailure::destinationChanged();

    const std::string journal = parentOf(ticket.path);
    const std::string stem = stemOf(lastComponentOf(ticket.path));
    const std::string temporary = stem + std::string(completionTemporarySuffix);
    FileDescriptor journalFd = openFile(fs, AT_FDCWD, journal, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    // A temporary file left by a crash is ours; it never holds a completion that counts.
    if (existsAt(journalFd.get(), temporary, fs)) fs.unlink(journalFd.get(), temporary, 0);
    {
        FileDescriptor file =
            openFile(fs, journalFd.get(), temporary, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
        writeAll(fs, file.get(), Completion{entry.id, identity}.toJson().dump());
        fs.fsync(file.get());
        file.close();
    }
    context.reach(faults::replacement::completionWritten);
    fs.renameReplacing(journalFd.get(), temporary, journalFd.get(), stem + std::string(completionSuffix));
    context.reach(faults::replacement::completionPublished);
    fs.fsync(journalFd.get());
    context.reach(faults::replacement::completed);
}

void FolderDropReplacement::removeRecord(const std::string& path, const MoveContext& context) {
    FileSystem& fs = context.fs();
    const std::string journal = parentOf(path);
    const std::string completion = completionPathOf(path);
    if (exists(completion, fs)) fs.unlink(AT_FDCWD, completion, 0);
    const std::string temporary = completion + ".tmp";
    if (exists(temporary, fs)) fs.unlink(AT_FDCWD, temporary, 0);
    context.reach(faults::replacement::completionRemoved);
    fs.unlink(AT_FDCWD, path, 0);
    context.reach(faults::replacement::recordRemoved);
    synchronizeDirectory(journal, fs);
}

void FolderDropReplacement::restoreIncomplete(Ticket& ticket, const MoveContext& context) {
    FileSystem& fs = context.fs();
    const Entry& entry = ticket.entry;
    if (FileEntryIdentity::read(entry.parent, fs) != entry.parentIdentity) throw FolderDropFailure::destinationChanged();
    const auto backup = FileEntrySnapshot::optional(entry.backup(), fs);
    if (backup) {
        if (backup->identity != entry.old.identity) throw FolderDropFailure::destinationChanged();
        if (exists(entry.target(), fs)) throw FolderDropFailure::destinationChanged();
        FolderMove::moveResult(entry.backup(), entry.target(), entry.old.identity, nullptr, ticket.data, context);
        context.reach(faults::replacement::restoreMoved);
        // Both names live in the one folder: the old entry is durably back before the
        // record that would find it goes.
        synchronizeDirectory(parentOf(entry.backup()), fs);
        if (parentOf(entry.target()) != parentOf(entry.backup())) synchronizeDirectory(parentOf(entry.target()), fs);
        context.reach(faults::replacement::restoreSynced);
    }
    if (FileEntryIdentity::read(entry.target(), fs) != entry.old.identity || exists(entry.backup(), fs))
        throw FolderDropFailure::destinationChanged();
    removeRecord(ticket.path, context);
}

FolderDropReplacement::Result FolderDropReplacement::replace(const std::string& source,
                                                             const FileEntrySnapshot& state, const std::string& target,
                                                             const FileEntrySnapshot& expected,
                                                             const FileEntryIdentity& parent,
                                                             FolderDropOperation operation,
                                                             FileTransferControl* control, const std::string& data,
                                                             const MoveContext& context) {
    FileSystem& fs = context.fs();
    checkCancelled(control);
    if (source == target) throw FolderDropFailure::sourceChanged();
    if (FileEntrySnapshot::read(source, fs) != state) throw FolderDropFailure::sourceChanged();
    const std::unique_ptr<Ticket> ticket = begin(target, expected, parent, data, source, operation, context);

    Result result{ticket->entry.id, std::nullopt, std::nullopt};
    try {
        checkCancelled(control);
        stage(*ticket, context);
        checkCancelled(control);
        if (FileEntryIdentity::read(ticket->entry.parent, fs) != parent) throw FolderDropFailure::destinationChanged();
        result.durabilityWarning =
            FolderDropPlan::transfer(source, state, target, operation, control, data, context).durabilityWarning;
        context.reach(faults::replacement::transferred);
        const FileEntryIdentity placed = FileEntryIdentity::read(target, fs);
        result.commitWarning = completeOrWarn(*ticket, placed, ticket->entry.old.identity, context);
    } catch (...) {
        undo(*ticket, std::current_exception(), context);
    }
    return result;
}

// MARK: recovery

namespace replacementRecovery {

RecordAction decideRecord(const RecordObservation& seen) {
    if (!seen.folderIsRecorded) return RecordAction::folderChanged;
    const bool oldAtBackup = seen.backup == seen.old;
    if (seen.completion) {
        if (seen.completion->id != seen.id) return RecordAction::retainForeignCompletion;
        if (oldAtBackup && seen.target == seen.completion->identity) return RecordAction::retainCompleted;
        return RecordAction::retainChanged;
    }
    if (!seen.backup && seen.target == seen.old) return RecordAction::removeRecord;
    if (oldAtBackup && !seen.target) return RecordAction::putOldBack;
    return RecordAction::retainUnsettled;
}

}  // namespace replacementRecovery

namespace {

using replacementRecovery::RecordAction;
using replacementRecovery::RecordObservation;

// What one accepted record is decided by, read without changing anything.
RecordObservation observeRecord(const FolderDropReplacement::Entry& entry, const std::string& completionPath,
                                FileSystem& fs) {
    RecordObservation seen;
    seen.id = entry.id;
    seen.old = entry.old.identity;
    seen.folderIsRecorded = FileEntryIdentity::read(entry.parent, fs) == entry.parentIdentity;
    if (!seen.folderIsRecorded) return seen;
    const auto identityAt = [&](const std::string& path) -> std::optional<FileEntryIdentity> {
        if (const auto snapshot = FileEntrySnapshot::optional(path, fs)) return snapshot->identity;
        return std::nullopt;
    };
    seen.backup = identityAt(entry.backup());
    seen.target = identityAt(entry.target());
    if (const auto state = FileEntrySnapshot::optional(completionPath, fs)) {
        if (!state->identity.isRegularFile() ||
            state->size > static_cast<std::int64_t>(FolderDropReplacement::maximumCompletionBytes))
            refuse("替换完成记录无效");
        FileDescriptor file = openFile(fs, AT_FDCWD, completionPath, O_RDONLY | O_NOFOLLOW);
        seen.completion = FolderDropReplacement::Completion::fromJson(
            nlohmann::json::parse(readUpTo(fs, file.get(), FolderDropReplacement::maximumCompletionBytes + 1)));
    }
    return seen;
}

// The records of one recovery run, one turn each.
class RecordPass {
public:
    // What a turn leaves for the report: nothing (settled, or busy), a kept
    // replacement, or a problem line.
    using Report = std::variant<std::monostate, FolderDropReplacement::Retained, std::string>;

    RecordPass(const std::string& directory, int journal, const MoveContext& context,
               FolderDropReplacement::Recovery& recovery)
        : directory_(directory),
          journalPath_(FolderDropReplacement::folder(directory)),
          journal_(journal),
          context_(context),
          fs_(context.fs()),
          recovery_(recovery) {}

    // A failure before the record is accepted is a problem line; after, the record is
    // kept with the failure as its problem.
    Report settle(const std::string& name) {
        std::optional<FolderDropReplacement::Entry> accepted;
        try {
            return settle(name, accepted);
        } catch (const std::exception& error) {
            if (accepted) return FolderDropReplacement::Retained{*accepted, false, failureDescription(error)};
            return moves::problemLine(name, failureDescription(error));
        }
    }

private:
    Report settle(const std::string& name, std::optional<FolderDropReplacement::Entry>& accepted) {
        auto opened = folderdrop::openUnlessBusy(fs_, journal_, name);
        if (!opened) {
            ++recovery_.active;
            return {};
        }
        FileDescriptor handle = std::move(*opened);
        const auto bytes = folderdrop::readRecord(fs_, handle.get(), FolderDropReplacement::maximumRecordBytes);
        if (!bytes) refuse("替换恢复记录无效");
        const std::string path = joinPath(journalPath_, name);
        if (bytes->empty() && moves::recordId(name, recordSuffix)) {
            // Created but never written: the old entry cannot have left its name,
            // since nothing is moved before the record is on disk.
            FolderDropReplacement::removeRecord(path, context_);
            ++recovery_.restored;
            return {};
        }
        const FolderDropReplacement::Entry entry = decodeEntry(*bytes);
        if (!validName(entry.name) || !validParent(entry.parent) ||
            name != entry.id.text() + std::string(recordSuffix))
            throw FolderDropFailure::destinationChanged();
        accepted = entry;

        const auto kept = [&](const char* text) { return FolderDropReplacement::Retained{entry, false, L(text)}; };
        switch (replacementRecovery::decideRecord(observeRecord(entry, completionPathOf(path), fs_))) {
            case RecordAction::folderChanged:
                throw FolderDropFailure::destinationChanged();
            case RecordAction::removeRecord:
                FolderDropReplacement::removeRecord(path, context_);
                ++recovery_.restored;
                return {};
            case RecordAction::putOldBack: {
                FolderDropReplacement::Ticket ticket(entry, std::move(handle), path, directory_);
                FolderDropReplacement::restoreIncomplete(ticket, context_);
                ++recovery_.restored;
                return {};
            }
            case RecordAction::retainUnsettled:
                return kept("替换结果待核对；没有删除或覆盖任何保留文件");
            case RecordAction::retainCompleted:
                return FolderDropReplacement::Retained{entry, true, std::string()};
            case RecordAction::retainForeignCompletion:
                return kept("替换完成记录不匹配");
            case RecordAction::retainChanged:
                return kept("旧版本或目标已改变，请核对两处位置");
        }
        return {};
    }

    const std::string& directory_;
    const std::string journalPath_;
    int journal_;
    const MoveContext& context_;
    FileSystem& fs_;
    FolderDropReplacement::Recovery& recovery_;
};

// Unfinished records first: settling one may put an item back that a completed record
// is judged by. Indices into `records`.
std::vector<std::size_t> settlingOrder(const std::vector<std::string>& records,
                                       const std::vector<std::string>& unfinished) {
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < records.size(); ++i)
        if (std::find(unfinished.begin(), unfinished.end(), records[i]) != unfinished.end()) order.push_back(i);
    for (std::size_t i = 0; i < records.size(); ++i)
        if (std::find(unfinished.begin(), unfinished.end(), records[i]) == unfinished.end()) order.push_back(i);
    return order;
}

}  // namespace

FolderDropReplacement::Recovery FolderDropReplacement::recover(const std::string& directory,
                                                               const MoveContext& context) {
    FileSystem& fs = context.fs();
    Recovery recovery;
    const std::string journal = folder(directory);
    FileDescriptor journalFd;
    std::vector<std::string> names;
    try {
        if (!FileEntrySnapshot::optional(journal, fs)) return recovery;
        if (!FileEntryIdentity::read(journal, fs).isDirectory()) {
            recovery.problems.push_back(L("恢复目录不可用"));
            return recovery;
        }
        journalFd = openFile(fs, AT_FDCWD, journal, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
        names = fs.listDirectory(journalFd.get());
    } catch (const std::exception& error) {
        recovery.problems.push_back(failureDescription(error));
        return recovery;
    }
    const std::vector<std::string> unfinished = unfinishedRecords(names);
    if (unfinished.size() > maximumPendingRecords) {
        recovery.problems.push_back(L("替换记录过多，请查看保留的文件位置"));
        return recovery;
    }
    const std::vector<std::string> records = allRecords(names);
    const std::vector<std::size_t> order = settlingOrder(records, unfinished);

    // Records a crash left under their temporary name: the old entry never left its
    // name for them. One still locked is being written and is left alone.
    for (const auto& name : names) {
        if (!folderdrop::isTemporaryRecord(name)) continue;
        try {
            if (folderdrop::removeUnpublishedRecord(fs, journalFd.get(), name)) ++recovery.restored;
        } catch (const std::exception& error) {
            recovery.problems.push_back(moves::problemLine(name, failureDescription(error)));
        }
    }

    // The report keeps the order in which records were listed.
    RecordPass pass(directory, journalFd.get(), context, recovery);
    std::vector<std::pair<std::size_t, Retained>> retained;
    std::vector<std::pair<std::size_t, std::string>> problems;
    for (const std::size_t index : order) {
        auto report = pass.settle(records[index]);
        if (auto* kept = std::get_if<Retained>(&report)) retained.emplace_back(index, std::move(*kept));
        if (auto* line = std::get_if<std::string>(&report)) problems.emplace_back(index, std::move(*line));
    }
    const auto byIndex = [](const auto& a, const auto& b) { return a.first < b.first; };
    std::stable_sort(retained.begin(), retained.end(), byIndex);
    std::stable_sort(problems.begin(), problems.end(), byIndex);
    for (auto& [index, value] : retained) recovery.retained.push_back(std::move(value));
    for (auto& [index, value] : problems) recovery.problems.push_back(std::move(value));
    return recovery;
}

FolderDropReplacement::Result FolderDropReplacement::restore(const Entry& entry, const std::string& directory,
                                                             FileTransferControl* control, const MoveContext& context) {
    FileSystem& fs = context.fs();
    if (FileEntryIdentity::read(entry.parent, fs) != entry.parentIdentity) throw FolderDropFailure::destinationChanged();
    if (FileEntryIdentity::read(entry.backup(), fs) != entry.old.identity) throw FolderDropFailure::destinationChanged();
    const FileEntrySnapshot kept = FileEntrySnapshot::read(entry.backup(), fs);
    const FileEntrySnapshot current = FileEntrySnapshot::read(entry.target(), fs);
    checkCancelled(control);
    if (entry.backup() == entry.target()) throw FolderDropFailure::sourceChanged();
    if (FileEntrySnapshot::read(entry.backup(), fs) != kept) throw FolderDropFailure::sourceChanged();

    std::unique_ptr<Ticket> ticket = begin(entry.target(), current, entry.parentIdentity, directory, entry.backup(),
                                           FolderDropOperation::move, context);
    Result result{ticket->entry.id, std::nullopt, std::nullopt};
    try {
        checkCancelled(control);
        stage(*ticket, context);
        checkCancelled(control);
        if (FileEntryIdentity::read(entry.parent, fs) != entry.parentIdentity)
            throw FolderDropFailure::destinationChanged();
        if (FileEntrySnapshot::read(entry.backup(), fs) != kept) throw FolderDropFailure::sourceChanged();
        FolderMove::moveResult(entry.backup(), entry.target(), kept.identity, control, directory, context);
        context.reach(faults::replacement::restoreSwapped);
        const FileEntryIdentity placed = FileEntryIdentity::read(entry.target(), fs);
        result.commitWarning = completeOrWarn(*ticket, placed, current.identity, context);
    } catch (...) {
        undo(*ticket, std::current_exception(), context);
    }
    // The swap is made but not recorded as complete: the entry's own records stay, so
    // that recovery reports both.
    if (result.commitWarning) return result;
    ticket.reset();
    if (exists(entry.backup(), fs) || FileEntryIdentity::read(entry.target(), fs) != entry.old.identity)
        throw FolderDropFailure::destinationChanged();
    removeRecord(joinPath(folder(directory), entry.id.text() + std::string(recordSuffix)), context);
    return result;
}

void FolderDropReplacement::acknowledge(const std::set<Uuid>& ids, const std::string& directory,
                                        const MoveContext& context) {
    if (ids.empty()) return;
    FileSystem& fs = context.fs();
    const std::string journal = folder(directory);
    journalIdentity(fs, journal);
    FileDescriptor journalFd = openFile(fs, AT_FDCWD, journal, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    for (const auto& id : ids) {
        const std::string path = joinPath(journal, id.text() + std::string(recordSuffix));
        auto handle = folderdrop::openUnlessBusy(fs, journalFd.get(), lastComponentOf(path));
        if (!handle) refuse("替换仍在进行，请完成后再核对");
        const auto bytes = folderdrop::readRecord(fs, handle->get(), maximumRecordBytes);
        if (!bytes) refuse("替换记录无效，已保留");
        if (decodeEntry(*bytes).id != id) refuse("替换记录不匹配，已保留");
        removeRecord(path, context);
        handle->reset();
    }
}

}  // namespace zavorovu
