#pragma once

#include "ZavoRovu/fileops/FileEntrySnapshot.h"
#include "ZavoRovu/fileops/FolderDropOperation.h"
#include "ZavoRovu/fileops/VolumeIdentifier.h"
#include "ZavoRovu/foundation/Uuid.h"

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace zavorovu {

class FileTransferControl;

// Replaces an entry of a folder by a dropped item without deleting or overwriting it:
// the old entry moves aside to ".veskadock-replaced-<UUID>" in the same folder, the new
// item takes its name, and a journal in "FolderReplacements/" lets the next start put
// the old entry back after a crash, or report both versions when it cannot decide.
// After a successful replacement the old version and the records stay until the user
// acknowledges or restores them.
//
// The main record is written under "<UUID>.tmp" and published whole, so a crash never
// leaves a torn one; recovery removes such a temporary file unless it is locked.
//
// Fault points: FolderDropReplacementFaults.h.
class FolderDropReplacement {
public:
    // The main record "<UUID>.json".
    struct Entry {
        Uuid id;
        std::string parent;  // resolved and standard
        std::string name;
        FileEntryIdentity parentIdentity;
        FileEntrySnapshot old;
        std::optional<std::string> source;
        std::optional<FolderDropOperation> operation;

        std::string target() const;
        std::string backup() const;  // the hidden sibling that holds the old entry

        nlohmann::json toJson() const;
        // Strict; std::invalid_argument or a JSON error.
        static Entry fromJson(const nlohmann::json& json);

        friend bool operator==(const Entry&, const Entry&) = default;
    };

    // "<UUID>.done.json": the new item was placed.
    struct Completion {
        Uuid id;
        FileEntryIdentity identity;

        nlohmann::json toJson() const;
        static Completion fromJson(const nlohmann::json& json);

        friend bool operator==(const Completion&, const Completion&) = default;
    };

    // One replacement in progress: the main record stays locked while this lives,
    // which tells every recovery to leave it alone.
    class Ticket {
    public:
        Ticket(Entry entry, FileDescriptor handle, std::string path, std::string data)
            : entry(std::move(entry)), handle(std::move(handle)), path(std::move(path)), data(std::move(data)) {}

        Entry entry;
        FileDescriptor handle;
        std::string path;  // the main record
        std::string data;  // the data directory
    };

    // A replacement that was carried out: the new item is at the target, the old one at
    // the backup.
    struct Result {
        Uuid replacement;  // the record that describes the two items
        // Set when the record of the new item could not be completed (localized: what
        // to check, then the reason). Both items stay where they are, and recovery
        // reports the replacement as awaiting checking.
        std::optional<std::string> commitWarning;
        // Set when the new item's name may not be durable yet (localized), as the copy
        // or alias that placed it reported.
        std::optional<std::string> durabilityWarning;

        friend bool operator==(const Result&, const Result&) = default;
    };

    struct Retained {
        Entry entry;
        bool completed = false;
        std::string problem;  // empty when completed

        friend bool operator==(const Retained&, const Retained&) = default;
    };

    struct Recovery {
        int restored = 0;
        int active = 0;
        std::vector<Retained> retained;
        std::vector<std::string> problems;

        friend bool operator==(const Recovery&, const Recovery&) = default;
    };

    static constexpr const char* backupPrefix = ".veskadock-replaced-";
    // Records without a completion that may be pending when a replacement starts, and
    // that one recovery run works through.
    static constexpr std::size_t maximumPendingRecords = 256;
    static constexpr std::size_t maximumRecordBytes = 32768;
    static constexpr std::size_t maximumCompletionBytes = 4096;

    static std::string folder(const std::string& directory);  // "<directory>/FolderReplacements"

    // Replaces `target` (still `expected`, in a folder still `parent`) by `source`
    // (still `state`) brought in by `operation`. Any error means the target was not
    // replaced, unless its message names both places.
    static Result replace(const std::string& source, const FileEntrySnapshot& state, const std::string& target,
                          const FileEntrySnapshot& expected, const FileEntryIdentity& parent,
                          FolderDropOperation operation, FileTransferControl* control, const std::string& data,
                          const MoveContext& context);

    // The steps of replace.
    static std::unique_ptr<Ticket> begin(const std::string& target, const FileEntrySnapshot& expected,
                                         const FileEntryIdentity& parent, const std::string& data,
                                         const std::optional<std::string>& source,
                                         const std::optional<FolderDropOperation>& operation,
                                         const MoveContext& context);
    static void stage(Ticket& ticket, const MoveContext& context);
    static void complete(Ticket& ticket, const FileEntryIdentity& identity, const MoveContext& context);
    // Puts the old entry back onto its free name and removes the records.
    static void restoreIncomplete(Ticket& ticket, const MoveContext& context);
    // Removes a record pair, the completion first.
    static void removeRecord(const std::string& path, const MoveContext& context);

    // Reads the journal and settles or reports every record; never throws.
    static Recovery recover(const std::string& directory, const MoveContext& context);
    // Puts a kept old version back at its name, keeping the current item as the backup
    // of a new record, which the result names. With a commit warning the entry's own
    // records stay as well.
    static Result restore(const Entry& entry, const std::string& directory, FileTransferControl* control,
                          const MoveContext& context);
    // Removes the records of reviewed replacements; the kept old versions stay.
    static void acknowledge(const std::set<Uuid>& ids, const std::string& directory, const MoveContext& context);
};

}  // namespace zavorovu
