/*
 * Records events in memory and saves them after a quiet spell. Each accepted event cancels the
 * pending save and schedules a new one, so a burst ends in a single write. The destructor cancels
 * the pending save without writing, so events still waiting need a flush first.
 */
#include "ZavoRovu/diagnostics/DiagnosticTrail.h"

#include <exception>
#include <utility>

namespace zavorovu {

DiagnosticTrail::DiagnosticTrail(Environment environment)
    : environment_(std::move(environment)), ledger_(environment_.file.load()) {
    record("launch", {{"version", environment_.version}});
}

DiagnosticTrail::~DiagnosticTrail() { cancelPending(); }

void DiagnosticTrail::cancelPending() {
    // The member is emptied before the call, so flushPending is already false while the
    // cancellation runs.
    if (cancelFlush_) std::exchange(cancelFlush_, nullptr)();
}

void DiagnosticTrail::record(const std::string& kind, const Fields& fields) {
    const auto found = last_.find(kind);
    // Compared per kind, so a repeat is dropped even when other kinds came between. The map starts
    // empty in each run, so "launch" is recorded every time.
    if (found != last_.end() && found->second == fields) return;
    last_[kind] = fields;
    const double now = environment_.now();
    ledger_.append(DiagnosticEvent{now, kind, fields}, now);
    cancelPending();
    // The work captures this, which is why the destructor must cancel it.
    cancelFlush_ = environment_.defer(flushDelay, [this] {
        // Cleared first so that flush does not cancel the work that is running.
        cancelFlush_ = nullptr;
        flush();
    });
}

void DiagnosticTrail::flush() {
    cancelPending();
    try {
        environment_.file.save(ledger_);
    } catch (const std::exception&) {
        // Diagnosis only: the events stay in memory for the next flush.
    }
}

std::vector<DiagnosticEvent> DiagnosticTrail::recentEvents() const {
    // Filtered again here because events age between appends.
    const double earliest = environment_.now() - DiagnosticLedger::retainedSeconds;
    std::vector<DiagnosticEvent> recent;
    for (const DiagnosticEvent& event : ledger_.events)
        if (event.date >= earliest) recent.push_back(event);
    return recent;
}

}  // namespace zavorovu
