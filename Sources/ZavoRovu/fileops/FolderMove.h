#pragma once

#include "ZavoRovu/fileops/FileEntryIdentity.h"
#include "ZavoRovu/fileops/VolumeIdentifier.h"
#include "ZavoRovu/foundation/Uuid.h"

#include <nlohmann/json_fwd.hpp>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zavorovu {

class FileTransferControl;
class MoveNoticeExaminer;

// Moves one file or folder so that a crash at any moment leaves the user's item at its
// old path, at its new path, or under a hidden staging name beside its old path, with
// a locked journal in "PendingMoves/" that tells the next start which. Nothing is ever
// overwritten and the user's only copy is never deleted. Across volumes the staged item
// is copied, verified, and deleted only once a synced receipt proves the copy.
//
// Fault points: FolderMoveFaults.h, CrossVolumeMoveFaults.h and MoveRecoveryFaults.h.
class FolderMove {
public:
    using Date = std::chrono::system_clock::time_point;

    // The journal record of one move.
    struct Entry {
        Uuid id;
        std::string sourceParent;  // resolved folder of the item
        std::string targetParent;  // resolved destination folder
        std::string sourceName;
        std::string targetName;
        FileEntryIdentity sourceDirectory;
        FileEntryIdentity targetDirectory;
        FileEntryIdentity sourceIdentity;
        // The volumes of the two folders when the move began, where they have an
        // identifier; recovery then recognises a re-plugged disk by it instead of by
        // its device number.
        std::optional<std::string> sourceVolumeID;
        std::optional<std::string> targetVolumeID;
        // Written into the journal once the copy is proven and the staged item is about
        // to be deleted: recovery then finishes the deletion instead of putting back
        // what is left of the item.
        bool removingStage = false;

        std::string source() const;
        std::string target() const;
        std::string stageName() const;  // ".veskadock-move-<ID>"
        std::string stage() const;      // beside the item, never in the target folder

        nlohmann::json toJson() const;
        // Strict; std::invalid_argument or a JSON error for anything else.
        static Entry fromJson(const nlohmann::json& json);

        friend bool operator==(const Entry&, const Entry&) = default;
    };

    // The proof that a cross-volume copy at the target is complete and equal to the
    // staged item.
    struct CopyReceipt {
        Uuid id;
        FileEntryIdentity destination;
        std::string content;
        std::string sourceState;
        std::optional<std::string> destinationVolumeID;

        nlohmann::json toJson() const;
        static CopyReceipt fromJson(const nlohmann::json& json);

        friend bool operator==(const CopyReceipt&, const CopyReceipt&) = default;
    };

    // A copy that a rolled-back cross-volume move left at its target.
    struct RecoveredCopy {
        Uuid id;
        std::string source;
        std::string destination;
        // When the two places were examined; absent when that was deferred (see
        // MoveNoticeExaminer), and then neither side counts as verified yet.
        std::optional<Date> checkedAt;
        bool sourceVerified = false;
        bool destinationVerified = false;

        friend bool operator==(const RecoveredCopy&, const RecoveredCopy&) = default;
    };

    // A move kept for the user's attention.
    struct PendingMove {
        Uuid id;
        std::string source;
        std::string destination;
        std::string staging;
        std::string problem;  // "<id>.json：<message>"

        friend bool operator==(const PendingMove&, const PendingMove&) = default;
    };

    // One running move; holds the journal's descriptor and its lock.
    class Ticket {
    public:
        Ticket(Entry entry, FileDescriptor handle, std::string path)
            : entry(std::move(entry)), handle(std::move(handle)), path(std::move(path)) {}

        Entry entry;
        FileDescriptor handle;
        std::string path;  // the journal file
        bool publishedCopy = false;
        std::optional<FileEntryIdentity> copiedIdentity;
        // What copyForMove proved by reading both sides whole, for completeCopiedMove
        // in the same run: the stamps of the staged item and of the copy then (see
        // FileContentDigest::Reading); unchanged stamps keep that proof.
        struct Proof {
            std::string source;
            std::string copy;
        };
        std::optional<Proof> proven;
        // Set when the folders could not be synced after the publishing rename: the
        // journal then stays for the next start to confirm.
        bool unsynced = false;
        // Recovery works with the folders' current device numbers once it has matched
        // them by volume; notices keep the entry as it was journaled.
        std::optional<Entry> journaledEntry;

        // The folder that holds "PendingMoves/".
        std::string recoveryDirectory() const;
    };

    struct Result {
        std::string url;
        FileEntryIdentity identity;
        friend bool operator==(const Result&, const Result&) = default;
    };

    struct Recovery {
        int restored = 0;
        int finished = 0;
        int active = 0;
        std::vector<std::string> pending;
        std::vector<RecoveredCopy> retainedCopies;
        std::vector<PendingMove> pendingMoves;
        friend bool operator==(const Recovery&, const Recovery&) = default;
    };

    static constexpr std::size_t maximumRecordBytes = 16384;
    static constexpr std::size_t maximumRecords = 128;
    static constexpr const char* stagingPrefix = ".veskadock-move-";

    static std::string folder(const std::string& directory);  // "<directory>/PendingMoves"
    static std::string copies(const std::string& directory);  // "<directory>/PendingMoveCopies"

    // Moves `source` to the full path `target`. `expected` is the identity the caller
    // took when the user chose the item.
    static Result moveResult(const std::string& source, const std::string& target, const FileEntryIdentity& expected,
                             FileTransferControl* control, const std::string& recoveryDirectory,
                             const MoveContext& context);
    static std::string move(const std::string& source, const std::string& target, const FileEntryIdentity& expected,
                            FileTransferControl* control, const std::string& recoveryDirectory,
                            const MoveContext& context);

    // The steps.
    static std::unique_ptr<Ticket> begin(const std::string& source, const std::string& target,
                                         const FileEntryIdentity& expected, const std::string& directory,
                                         const MoveContext& context);
    static void stage(Ticket& ticket, const MoveContext& context);
    static std::string publish(Ticket& ticket, FileTransferControl* control, const MoveContext& context);
    static void finish(Ticket& ticket, const MoveContext& context);
    // Renames a staged item back. Returns the reason when a copy kept at the target
    // could not be recorded as a notice: the item is put back all the same, and the
    // journal and receipt must then stay so that the next start records the copy.
    static std::optional<std::string> restore(Ticket& ticket, const MoveContext& context);

    // A rename between two folders whose identities are checked on the very
    // descriptors it uses; never replaces, and syncs both folders afterwards. Returns
    // the errno of a sync that failed after the rename happened (0 when both folders
    // were synced); a refused or failed rename throws.
    static int rename(const std::string& from, const std::string& to, const FileEntryIdentity& sourceParent,
                      const FileEntryIdentity& targetParent, const MoveContext& context);

    // The cross-volume path of publish.
    static std::string copyForMove(Ticket& ticket, FileTransferControl* control, const MoveContext& context);
    static std::string completeCopiedMove(Ticket& ticket, FileTransferControl* control, const MoveContext& context);
    static std::optional<CopyReceipt> copyReceipt(const Ticket& ticket, const MoveContext& context);

    // Start-up recovery; never throws. `now` stamps the examination of kept copies;
    // with an examiner, that examination is cached and may be deferred.
    static Recovery recover(const std::string& directory, Date now, MoveNoticeExaminer* examiner,
                            const MoveContext& context);

private:
    static Recovery recoverPendingMoves(const std::string& directory, const MoveContext& context);
};

}  // namespace zavorovu
