#pragma once

#include "ZavoRovu/fileops/VolumeIdentifier.h"
#include "ZavoRovu/foundation/Uuid.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zavorovu {

// The records of running copies in "PendingCopies/" of the data directory. A record
// names the hidden staging item that a copy fills beside its target; it is held under
// an exclusive flock while the copy runs, so start-up recovery tells an interrupted
// copy from a running one and removes what the interrupted one left.
class FolderCopyJournal {
public:
    struct Entry {
        Uuid id;
        std::string parent;  // the target folder, resolved
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        // The target folder's volume where it has an identifier: recovery then knows a
        // disk plugged in again, with a new device number, by it.
        std::optional<std::string> volumeID;
        // The target folder's birth time where the file system keeps it.
        std::optional<FileTime> parentBirth;

        std::string stagingName() const;  // ".veskadock-copy-<ID>"
        std::string stagingPath() const;

        nlohmann::json toJson() const;
        static Entry fromJson(const nlohmann::json& json);  // std::invalid_argument

        friend bool operator==(const Entry&, const Entry&) = default;
    };

    // One live record, locked while this object lives.
    class Ticket {
    public:
        Ticket(Entry entry, FileDescriptor handle) : entry_(std::move(entry)), handle_(std::move(handle)) {}
        const Entry& entry() const { return entry_; }
        std::string stagingPath() const { return entry_.stagingPath(); }

    private:
        Entry entry_;
        FileDescriptor handle_;
    };

    struct Recovery {
        int cleaned = 0;                   // staging items found and removed
        int alreadyFinished = 0;           // records whose staging item was already gone
        int active = 0;                    // records locked by a running copy, left alone
        std::vector<std::string> pending;  // "<record>：<problem>" for the user's report

        friend bool operator==(const Recovery&, const Recovery&) = default;
    };

    static constexpr std::size_t maximumRecordBytes = 16384;
    static constexpr std::size_t maximumRecords = 128;

    static std::string folder(const std::string& directory);
    static std::string stagingPrefix() { return ".veskadock-copy-"; }

    // Writes the record under a temporary name, syncs it, publishes it without
    // replacing anything and syncs the folder; the staging item may be created only
    // after this returns.
    static std::unique_ptr<Ticket> begin(const std::string& parent, const std::string& directory,
                                         const MoveContext& context);
    // Removes the record once its staging item is gone.
    static void finish(Ticket& ticket, const std::string& directory, const FileEngineContext& context);
    // Never throws. Records are settled in byte order of their names, at most 128 per
    // start; the rest are reported. Fault points: FolderCopyJournalFaults.h.
    static Recovery recover(const std::string& directory, const MoveContext& context);
};

}  // namespace zavorovu
