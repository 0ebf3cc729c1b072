#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace zavorovu {

// One diagnostic event. `date` is seconds since 2001-01-01 00:00:00 UTC, the
// reference date of the file format.
struct DiagnosticEvent {
    double date = 0;
    std::string kind;
    std::map<std::string, std::string> details;

    friend bool operator==(const DiagnosticEvent&, const DiagnosticEvent&) = default;
};

// The bounded, rolling list of diagnostic events kept in "Diagnostics/events.json".
struct DiagnosticLedger {
    static constexpr double retainedSeconds = 86'400;
    static constexpr double toleratedFutureSeconds = 60;
    static constexpr std::size_t maximumEvents = 1000;
    static constexpr std::size_t maximumFileBytes = 999'999;

    std::vector<DiagnosticEvent> events;

    // Drops events outside [now - 24 h, now + 60 s], appends `event` whatever its
    // date, then keeps the 1000 most recently appended. An event whose date is not a
    // finite number is not kept: it could not be stored.
    void append(DiagnosticEvent event, double now);

    friend bool operator==(const DiagnosticLedger&, const DiagnosticLedger&) = default;
};

void to_json(nlohmann::json& json, const DiagnosticEvent& event);
void to_json(nlohmann::json& json, const DiagnosticLedger& ledger);

// Strict decoding: every key present with its JSON type, or std::nullopt.
std::optional<DiagnosticEvent> decodeDiagnosticEvent(const nlohmann::json& json);
std::optional<DiagnosticLedger> decodeDiagnosticLedger(const nlohmann::json& json);

// The file's bytes: compact UTF-8 JSON.
std::string encodeDiagnosticLedgerFile(const DiagnosticLedger& ledger);
// An empty ledger for anything that is too large or does not decode.
DiagnosticLedger decodeDiagnosticLedgerFile(std::string_view bytes);

}  // namespace zavorovu
