/*
 * Keeps the event list bounded by age and count, and turns it into JSON text and back. Encoding
 * goes from the ledger to its events through the two to_json overloads, which the JSON library
 * finds by argument type. Decoding goes the other way and is all or nothing: one malformed event
 * rejects the whole list, and the file-level decoder turns that into an empty ledger.
 */
#include "ZavoRovu/diagnostics/DiagnosticLedger.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

namespace zavorovu {

void DiagnosticLedger::append(DiagnosticEvent event, double now) {
    // A date that is not a number cannot be written: the file would read back as an
    // empty ledger and every other event would be lost with it.
    if (!std::isfinite(event.date)) return;
    const double earliest = now - retainedSeconds;
    const double latest = now + toleratedFutureSeconds;
    // The window is applied before the new event is added, so that event is first held to it at
    // the next append. With now = 100000, dates from 13600 to 100060 stay.
    std::erase_if(events, [&](const DiagnosticEvent& old) { return old.date < earliest || old.date > latest; });
    events.push_back(std::move(event));
    // A list of 1001 loses its first event; a longer one, such as a decoded file may give, loses
    // its whole excess at once.
    if (events.size() > maximumEvents) {
        events.erase(events.begin(), events.begin() + static_cast<std::ptrdiff_t>(events.size() - maximumEvents));
    }
}

void to_json(nlohmann::json& json, const DiagnosticEvent& event) {
    nlohmann::json details = nlohmann::json::object();
    for (const auto& [key, value] : event.details) details[key] = value;
    // Each inner list is a pair that starts with a string, so the braces build an object and not
    // an array.
    json = nlohmann::json{{"date", event.date}, {"kind", event.kind}, {"details", std::move(details)}};
}

void to_json(nlohmann::json& json, const DiagnosticLedger& ledger) {
    nlohmann::json events = nlohmann::json::array();
    for (const DiagnosticEvent& event : ledger.events) events.push_back(event);
    json = nlohmann::json{{"events", std::move(events)}};
}

std::optional<DiagnosticEvent> decodeDiagnosticEvent(const nlohmann::json& json) {
    if (!json.is_object()) return std::nullopt;
    const auto date = json.find("date");
    const auto kind = json.find("kind");
    const auto details = json.find("details");
    if (date == json.end() || kind == json.end() || details == json.end()) return std::nullopt;
    if (!date->is_number() || !kind->is_string() || !details->is_object()) return std::nullopt;
    DiagnosticEvent event;
    // is_number admits integers too, so a date written as 5 reads as 5.0.
    event.date = date->get<double>();
    event.kind = kind->get<std::string>();
    for (const auto& [key, value] : details->items()) {
        if (!value.is_string()) return std::nullopt;
        event.details.emplace(key, value.get<std::string>());
    }
    return event;
}

std::optional<DiagnosticLedger> decodeDiagnosticLedger(const nlohmann::json& json) {
    if (!json.is_object()) return std::nullopt;
    const auto events = json.find("events");
    if (events == json.end() || !events->is_array()) return std::nullopt;
    DiagnosticLedger ledger;
    ledger.events.reserve(events->size());
    for (const nlohmann::json& item : *events) {
        auto event = decodeDiagnosticEvent(item);
        if (!event) return std::nullopt;
        ledger.events.push_back(std::move(*event));
    }
    return ledger;
}

std::string encodeDiagnosticLedgerFile(const DiagnosticLedger& ledger) {
    // Invalid UTF-8 in a detail must not stop the trail from being written.
    return nlohmann::json(ledger).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

DiagnosticLedger decodeDiagnosticLedgerFile(std::string_view bytes) {
    // Checked before parsing, so an oversized input costs no parse.
    if (bytes.size() > DiagnosticLedger::maximumFileBytes) return {};
    // The false argument turns exceptions off: a syntax error comes back as a discarded value.
    nlohmann::json json = nlohmann::json::parse(bytes, nullptr, false);
    if (json.is_discarded()) return {};
    return decodeDiagnosticLedger(json).value_or(DiagnosticLedger{});
}

}  // namespace zavorovu
