#pragma once

#include "ZavoRovu/fileops/FolderMove.h"

#include <functional>
#include <map>
#include <set>

namespace zavorovu {

// Keeps what examining the two places of a kept copy found, by stamps of everything
// the examination read (identities, sizes and times of every entry, the volume), so
// that a notice is digested again only when one of its places changed. With an uptime
// clock and a budget, examination stops once the budget is spent; the copies not
// examined then come without a check time and are examined by a later read.
// Owned by the caller (one per data directory), used on one thread at a time.
class MoveNoticeExaminer {
public:
    using Uptime = std::function<double()>;

    MoveNoticeExaminer() = default;  // no budget
    MoveNoticeExaminer(Uptime uptime, double budgetSeconds)
        : uptime_(std::move(uptime)), budgetSeconds_(budgetSeconds) {}

    // Side 0 is the source, 1 the destination.
    struct Cached {
        std::string stamp;
        bool verified = false;
        FolderMove::Date checkedAt;
    };

private:
    friend class MoveRecoveryNotices;
    Uptime uptime_;
    double budgetSeconds_ = 0;
    std::map<std::pair<Uuid, int>, Cached> cache_;
};

// Durable notices of copies that rolled-back cross-volume moves left at their targets,
// in "RecoveredMoveNotices/<ID>.json" of the data directory: written once, examined on
// reading, removed only when acknowledged. Fault points: MoveRecoveryNoticesFaults.h.
class MoveRecoveryNotices {
public:
    struct Snapshot {
        std::vector<FolderMove::RecoveredCopy> copies;
        std::vector<FolderMove::PendingMove> pendingMoves;
        std::vector<std::string> problems;
        int active = 0;
        friend bool operator==(const Snapshot&, const Snapshot&) = default;
    };

    static constexpr std::size_t maximumNoticeBytes = 32768;
    static constexpr std::size_t maximumNotices = 256;

    static std::string folder(const std::string& directory);  // "<directory>/RecoveredMoveNotices"

    // Writes the notice of one rolled-back move, or confirms that the same one exists.
    static void prepare(const FolderMove::Entry& entry, const FolderMove::CopyReceipt& copy,
                        const std::string& directory, const MoveContext& context = {});
    // Never throws. Without an examiner every notice is examined now.
    static Snapshot read(const std::string& directory, FolderMove::Date now, MoveNoticeExaminer* examiner = nullptr,
                         const MoveContext& context = {});
    // Removes the notices of the given moves (the user has checked both places) and
    // returns how many were removed; refuses one whose item is still staged.
    static int acknowledge(const std::set<Uuid>& ids, const std::string& directory, const MoveContext& context = {});

private:
    // The examination of kept copies within one read.
    class Examination;
};

}  // namespace zavorovu
