#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ZavoRovu/diagnostics/DeferredWork.h"
#include "ZavoRovu/diagnostics/DiagnosticLedger.h"
#include "ZavoRovu/diagnostics/DiagnosticLedgerFile.h"

namespace zavorovu {

// The one owner of "Diagnostics/events.json": what happened to the Dock windows over the
// last day. An event that repeats the latest fields of its kind is dropped; the file is
// rewritten 0.5 s after the last new event, and at once by `flush`. Main thread only.
class DiagnosticTrail {
public:
    static constexpr double flushDelay = 0.5;
    using Fields = std::map<std::string, std::string>;

    struct Environment {
        DiagnosticLedgerFile file;
        // Seconds since 2001-01-01 00:00:00 UTC.
        std::function<double()> now;
        DeferredWork defer;
        // The version the "launch" event names.
        std::string version;
    };

    // Loads the file (an empty ledger for a missing, oversized or damaged one) and
    // records the launch.
    explicit DiagnosticTrail(Environment environment);
    ~DiagnosticTrail();
    DiagnosticTrail(const DiagnosticTrail&) = delete;
    DiagnosticTrail& operator=(const DiagnosticTrail&) = delete;

    void record(const std::string& kind, const Fields& fields);
    // Writes the ledger now; a failure leaves it in memory for the next flush.
    void flush();

    // The events of the last 24 hours, oldest first.
    std::vector<DiagnosticEvent> recentEvents() const;
    const DiagnosticLedger& ledger() const { return ledger_; }
    bool flushPending() const { return static_cast<bool>(cancelFlush_); }

private:
    void cancelPending();

    Environment environment_;
    DiagnosticLedger ledger_;
    std::map<std::string, Fields> last_;
    std::function<void()> cancelFlush_;
};

}  // namespace zavorovu
