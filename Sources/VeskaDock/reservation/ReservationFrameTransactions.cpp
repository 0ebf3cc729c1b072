/*
 * Moves a window to a wished frame by writing size and position separately and polling until the
 * window shows the result. A write starts a pending entry with a repeating timer; each poll waits,
 * writes the next attribute, or ends the entry as reached, failed or taken over by someone else.
 * Besides pending entries it remembers owned frames, failed targets and cancelled moves that may
 * still land, so that callers can tell its own effects from a user's.
 */
#include "VeskaDock/reservation/ReservationFrameTransactions.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace veskadock {

namespace {

// Applies to each coordinate separately, and a difference of exactly 1 still counts as equal.
constexpr double tolerance = 1;
// Clocks sum their steps with rounding; a poll due exactly at a limit counts.
constexpr double epsilon = 1e-9;

bool near(double a, double b) { return std::abs(a - b) <= tolerance; }
bool sizeNear(const zavorovu::Rect& a, const zavorovu::Rect& b) { return near(a.w, b.w) && near(a.h, b.h); }
bool positionNear(const zavorovu::Rect& a, const zavorovu::Rect& b) { return near(a.x, b.x) && near(a.y, b.y); }
bool frameNear(const zavorovu::Rect& a, const zavorovu::Rect& b) { return sizeNear(a, b) && positionNear(a, b); }

// The ends may come in either order: a move from 100 to 40 accepts 39 to 101.
bool between(double value, double from, double to) {
    return value >= std::min(from, to) - tolerance && value <= std::max(from, to) + tolerance;
}

// Still on its way from where it was to where it is wished: nobody else moved it. The
// size may be anything up to the larger of the two, as a window that clamps it answers.
bool inRange(const zavorovu::Rect& frame, const zavorovu::Rect& original, const zavorovu::Rect& desired) {
    // For a resize from 800 to 600 wide, any width above 0 and up to 801 passes, so a window that
    // stops at 650 is not mistaken for one resized by the user.
    return between(frame.x, original.x, desired.x) && between(frame.y, original.y, desired.y) && frame.w > 0 &&
           frame.h > 0 && frame.w <= std::max(original.w, desired.w) + tolerance &&
           frame.h <= std::max(original.h, desired.h) + tolerance;
}

}  // namespace

ReservationFrameTransactions::ReservationFrameTransactions(platform::Scheduler& scheduler, Timing timing,
                                                           Suspended suspended, Read read, Apply apply, Changed changed)
    : scheduler_(scheduler),
      timing_(timing),
      suspended_(std::move(suspended)),
      read_(std::move(read)),
      apply_(std::move(apply)),
      changed_(std::move(changed)) {}

// Returns the current frame without writing when a menu suspends the window, the same target is
// already pending, that target failed from this very place, or the window is there already.
// Nothing comes back when the window cannot be read or refuses the first write.
std::optional<zavorovu::Rect> ReservationFrameTransactions::write(const std::string& id,
                                                                  const zavorovu::Rect& desired) {
    const auto frame = read_(id);
    if (!frame) {
        forget(id);
        return std::nullopt;
    }
    if (suspended_(id)) return frame;
    // Starting over here would reset the write counts and the timeout, and repeated requests could
    // keep a stubborn window busy without end.
    if (const auto entry = pending_.find(id); entry != pending_.end() && entry->second.desired == desired) return frame;
    // A refused target is tried again only once the window has moved by more than the tolerance or
    // another target is wished.
    if (const auto failed = failures_.find(id);
        failed != failures_.end() && failed->second.desired == desired && frameNear(failed->second.frame, *frame))
        return frame;
    if (frameNear(*frame, desired)) return frame;

    // A new target replaces the old one entirely, including its timer and what was remembered of
    // its failure.
    pending_.erase(id);
    polls_.erase(id);
    failures_.erase(id);
    unsettled_.erase(id);
    const double now = scheduler_.uptime();
    Pending entry{desired, *frame, now, *frame, now, 0, 0, false};
    // Size goes first unless it is right already; the poll sends the other attribute if it is
    // needed.
    const Attribute first = sizeNear(*frame, desired) ? Attribute::position : Attribute::size;
    if (!applyAndCount(id, entry, first)) {
        failures_[id] = {desired, *frame};
        return std::nullopt;
    }
    pending_[id] = entry;
    polls_[id] = scheduler_.every(timing_.pollInterval, "frame-transaction.poll", [this, id] { poll(id); });
    // The window may not have answered yet, so this can still be the old frame. It is owned all
    // the same, and the polls follow the rest.
    const zavorovu::Rect after = read_(id).value_or(*frame);
    owned_[id] = after;
    return after;
}

bool ReservationFrameTransactions::applyAndCount(const std::string& id, Pending& entry, Attribute attribute) {
    (attribute == Attribute::size ? entry.sizeWrites : entry.positionWrites) += 1;
    // The quiet interval counts from the write: the window has not answered it yet.
    entry.lastChange = scheduler_.uptime();
    return apply_(id, attribute, entry.desired);
}

// The order of the checks matters: a vanished window and an open menu are dealt with before the
// frame is judged, and a frame outside the path before any further write.
void ReservationFrameTransactions::poll(const std::string& id) {
    const auto found = pending_.find(id);
    if (found == pending_.end()) return;
    Pending& entry = found->second;
    const auto frame = read_(id);
    if (!frame) {
        forget(id);
        return;
    }
    if (suspended_(id)) {
        entry.paused = true;
        return;
    }
    entry.paused = false;
    // Someone else moved or resized the window, so the claim to it is dropped along with the
    // write.
    if (!inRange(*frame, entry.original, entry.desired)) {
        forget(id);
        return;
    }
    const double now = scheduler_.uptime();
    // Any movement, even within the tolerance, restarts the quiet interval.
    if (*frame != entry.last) {
        entry.last = *frame;
        entry.lastChange = now;
    }
    const bool quiet = now - entry.lastChange >= timing_.quietInterval - epsilon;
    const bool timedOut = now - entry.started >= timing_.timeout - epsilon;
    // Reaching the target is not enough: the window must hold it for the quiet interval, so one
    // that springs back is still corrected. The timeout ends the wait for one that keeps trembling
    // within the tolerance.
    if (frameNear(*frame, entry.desired)) {
        if (quiet) {
            owned_[id] = *frame;
            end(id);
        } else if (timedOut) {
            owned_[id] = *frame;
            end(id);
        }
        return;
    }
    if (timedOut) {
        failures_[id] = {entry.desired, *frame};
        // Where it stopped is still the transactions' doing.
        owned_[id] = *frame;
        end(id);
        return;
    }
    // At most one of the two is true here, since a frame with both right has returned above.
    const bool sizeRight = sizeNear(*frame, entry.desired);
    const bool positionRight = positionNear(*frame, entry.desired);
    std::optional<Attribute> next;
    // The first attribute reached: the other follows at once.
    if (sizeRight && entry.positionWrites == 0) next = Attribute::position;
    if (positionRight && entry.sizeWrites == 0) next = Attribute::size;
    // Settled wrong: the wrong one again, the size first.
    if (!next && quiet) next = sizeRight ? Attribute::position : Attribute::size;
    if (!next) return;
    // Each attribute is written at most twice, so a window that fights back gets four writes at
    // the most.
    if (entry.sizeWrites >= 2 && entry.positionWrites >= 2) {
        failures_[id] = {entry.desired, *frame};
        // Where it stopped is still the transactions' doing.
        owned_[id] = *frame;
        end(id);
        return;
    }
    // The wished attribute has used up its two writes, so the other takes the turn. With size
    // written twice and position once, a wrong size leads to a second position write, after which
    // the window may accept its size.
    if ((*next == Attribute::size ? entry.sizeWrites : entry.positionWrites) >= 2)
        next = *next == Attribute::size ? Attribute::position : Attribute::size;
    if (!applyAndCount(id, entry, *next)) {
        failures_[id] = {entry.desired, *frame};
        // Where it stopped is still the transactions' doing.
        owned_[id] = *frame;
        end(id);
    }
}

// The entry is erased before the notice goes out, so a write made from the callback starts afresh.
// References into the entry are dead after this call.
void ReservationFrameTransactions::end(const std::string& id) {
    pending_.erase(id);
    // Its own timer may be the caller: the queue keeps the running callback alive.
    polls_.erase(id);
    if (changed_) changed_(id);
}

// Gives up all claim to the window's frame, and sends a notice only if a write was in flight.
void ReservationFrameTransactions::forget(const std::string& id) {
    const bool wasPending = pending_.contains(id);
    owned_.erase(id);
    failures_.erase(id);
    if (wasPending) {
        end(id);
    } else {
        polls_.erase(id);
    }
}

std::optional<zavorovu::Rect> ReservationFrameTransactions::pendingTarget(const std::string& id) const {
    const auto found = pending_.find(id);
    if (found == pending_.end()) return std::nullopt;
    return found->second.desired;
}

// While a write is pending, its path alone decides. Otherwise the frame must match the target of a
// cancelled move that may still land, or the last owned frame.
bool ReservationFrameTransactions::owns(const std::string& id, const zavorovu::Rect& frame) const {
    if (const auto found = pending_.find(id); found != pending_.end())
        return inRange(frame, found->second.original, found->second.desired);
    if (mayStillMove(id) && frameNear(unsettled_.at(id).desired, frame)) return true;
    const auto owned = owned_.find(id);
    return owned != owned_.end() && frameNear(owned->second, frame);
}

// Entries past the timeout are not erased here, only ignored.
bool ReservationFrameTransactions::mayStillMove(const std::string& id) const {
    const auto found = unsettled_.find(id);
    return found != unsettled_.end() && scheduler_.uptime() - found->second.started < timing_.timeout;
}

// A cancelled write may already have reached the window, which can still arrive at the target
// later. Remembering the target keeps that late arrival from looking like the user's move.
void ReservationFrameTransactions::unsettle(const std::string& id, const Pending& entry) {
    if (!frameNear(entry.last, entry.desired)) unsettled_[id] = {entry.desired, entry.started};
}

bool ReservationFrameTransactions::isPaused(const std::string& id) const {
    const auto found = pending_.find(id);
    return found != pending_.end() && found->second.paused;
}

// Sends no change notice, unlike the other ways a write ends. Forgetting also clears the owned
// frame and the failure, so the same target may be tried at once.
void ReservationFrameTransactions::cancel(const std::string& id, bool forgetOwned) {
    if (const auto found = pending_.find(id); found != pending_.end() && !forgetOwned) unsettle(id, found->second);
    pending_.erase(id);
    polls_.erase(id);
    if (forgetOwned) {
        owned_.erase(id);
        failures_.erase(id);
        unsettled_.erase(id);
    }
}

void ReservationFrameTransactions::pause(const std::set<std::string>& ids) {
    for (const std::string& id : ids) {
        const auto found = pending_.find(id);
        if (found == pending_.end()) continue;
        found->second.paused = true;
        // Without its timer the entry stays put until it is resumed, cancelled or replaced.
        polls_.erase(id);
    }
}

// The paused write is not continued: it is dropped, and the notice lets the caller choose a target
// from the present state. Each id is reported, even one that had no write pending.
void ReservationFrameTransactions::resume(const std::set<std::string>& ids) {
    for (const std::string& id : ids) {
        if (pending_.contains(id)) {
            // Ownership must be checked before the entry is erased, because the entry holds the
            // path that the frame is compared with.
            if (const auto frame = read_(id); frame && owns(id, *frame)) owned_[id] = *frame;
            pending_.erase(id);
            polls_.erase(id);
        }
        if (changed_) changed_(id);
    }
}

void ReservationFrameTransactions::cancelAll(bool forgetOwned) {
    for (auto entry = pending_.begin(); entry != pending_.end();) {
        // Paused entries survive an ordinary cancel, since the menu's closing will end them
        // through resume.
        if (entry->second.paused && !forgetOwned) {
            ++entry;
            continue;
        }
        if (!forgetOwned) unsettle(entry->first, entry->second);
        // The timer goes first, as its key is read from the entry about to be erased.
        polls_.erase(entry->first);
        entry = pending_.erase(entry);
    }
    if (forgetOwned) {
        owned_.clear();
        failures_.clear();
        unsettled_.clear();
    }
}

}  // namespace veskadock
