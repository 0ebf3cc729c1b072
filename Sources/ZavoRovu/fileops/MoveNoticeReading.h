#pragma once

#include <optional>
#include <variant>

// What reading the notices of kept copies (MoveRecoveryNotices::read) decides for one
// notice it has read, from the move's journal and the staging name. The decision is
// pure and names what it needs next; read looks, and carries it out.
namespace zavorovu::noticeReading {

enum class Journal {
    absent,      // the move's journal is gone
    idle,        // there, and its shared lock taken: no move runs
    busy,        // locked by the running move
    unreadable,  // it could not be opened or locked
};

enum class Staging { absent, present, unreadable };

struct NoticeObservation {
    Journal journal = Journal::absent;
    std::optional<Staging> staging;  // absent until looked at

    friend bool operator==(const NoticeObservation&, const NoticeObservation&) = default;
};

enum class NoticeLook { staging };

enum class NoticeAction {
    countActive,        // the move still runs: not examined
    reportUncheckable,  // a pending move: the places cannot be checked yet
    reportStaged,       // a pending move: the item is still under its staging name
    examine,            // both places are examined for the kept copy
};

// The next thing to look at, or what to do.
using NoticeStep = std::variant<NoticeLook, NoticeAction>;

NoticeStep decideNotice(const NoticeObservation& seen);

}  // namespace zavorovu::noticeReading
