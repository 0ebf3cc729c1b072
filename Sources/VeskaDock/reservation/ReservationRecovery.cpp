/*
 * Keeps a JSON record of windows whose frames have been changed, and uses a record left on disk to
 * put those windows back. write() turns the engine's map into entries and hands them through
 * encode() to the file store; restore() reads the file, runs decode() and acts on each entry that
 * still matches its window. Both use the same path, and a non-empty write() replaces the file, so
 * restore() has to come first or the frames left behind are lost.
 */
#include "VeskaDock/reservation/ReservationRecovery.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <system_error>

#include "ZavoRovu/rules/DockWorkArea.h"

namespace veskadock {

using nlohmann::json;
using zavorovu::Rect;

namespace {

// The order x, y, width, height is the file format: rectFrom() reads the numbers back by position.
json rect(const Rect& r) { return json::array({r.x, r.y, r.w, r.h}); }

std::optional<Rect> rectFrom(const json& value) {
    if (!value.is_array() || value.size() != 4) return std::nullopt;
    double parts[4];
    for (std::size_t index = 0; index < 4; ++index) {
        if (!value[index].is_number()) return std::nullopt;
        parts[index] = value[index].get<double>();
        if (!std::isfinite(parts[index])) return std::nullopt;
    }
    // Negative origins pass, so [-800, 25, 800, 600] is a valid frame, while [0, 25, 800, 0] gives
    // nothing.
    if (parts[2] <= 0 || parts[3] <= 0) return std::nullopt;
    return Rect{parts[0], parts[1], parts[2], parts[3]};
}

// Absent: not maximized; anything but two flags: a damaged entry.
std::optional<std::optional<platform::ReservableWindows::Maximized>> maximizedFrom(const json& window) {
    const auto found = window.find("maximized");
    // The outer optional says whether the entry is valid, the inner one whether there is a state.
    // This returns a filled outer with an empty inner, so decode() keeps the entry.
    if (found == window.end()) return std::optional<platform::ReservableWindows::Maximized>();
    if (!found->is_object()) return std::nullopt;
    const auto vertically = found->find("vertically");
    const auto horizontally = found->find("horizontally");
    if (vertically == found->end() || !vertically->is_boolean() || horizontally == found->end() ||
        !horizontally->is_boolean())
        return std::nullopt;
    return platform::ReservableWindows::Maximized{vertically->get<bool>(), horizontally->get<bool>()};
}

}  // namespace

std::string ReservationRecovery::encode(const std::vector<Entry>& entries) {
    json windows = json::array();
    for (const Entry& entry : entries) {
        // The start value is stored beside the pid because a system may give a pid out again.
        json window{{"id", entry.id},
                    {"pid", entry.owner.pid},
                    {"started", entry.owner.started},
                    {"original", rect(entry.original)},
                    {"adjusted", rect(entry.adjusted)}};
        if (entry.maximized)
            window["maximized"] = {{"vertically", entry.maximized->vertically},
                                   {"horizontally", entry.maximized->horizontally}};
        windows.push_back(std::move(window));
    }
    return json{{"windows", windows}}.dump(2) + "\n";
}

std::vector<ReservationRecovery::Entry> ReservationRecovery::decode(std::string_view bytes) {
    // With exceptions turned off, malformed text yields a discarded value, which the next line
    // tests.
    const json document = json::parse(bytes, nullptr, false);
    if (document.is_discarded() || !document.is_object()) return {};
    const auto windows = document.find("windows");
    if (windows == document.end() || !windows->is_array()) return {};
    std::vector<Entry> entries;
    for (const json& window : *windows) {
        // A bad entry drops only itself; the rest of the record is still used.
        if (!window.is_object()) continue;
        const auto id = window.find("id");
        const auto pid = window.find("pid");
        const auto started = window.find("started");
        if (id == window.end() || !id->is_string() || pid == window.end() || !pid->is_number_integer() ||
            started == window.end() || !started->is_number_unsigned())
            continue;
        // A missing key becomes a null value, which rectFrom() refuses because it is not an array.
        const auto original = rectFrom(window.value("original", json()));
        const auto adjusted = rectFrom(window.value("adjusted", json()));
        const auto maximized = maximizedFrom(window);
        if (!original || !adjusted || !maximized) continue;
        entries.push_back({id->get<std::string>(),
                           {pid->get<std::int32_t>(), started->get<std::uint64_t>()},
                           *original,
                           *adjusted,
                           *maximized});
    }
    return entries;
}

// The file store and the windows are held by reference and must outlive this object.
ReservationRecovery::ReservationRecovery(const zavorovu::StorageFiles& files, const std::string& directory,
                                         platform::ReservableWindows& windows)
    : files_(files), path_(directory + "/" + std::string(recordName)), windows_(windows) {}

void ReservationRecovery::write(const std::map<std::string, WindowReservation::Recorded>& recorded) {
    std::vector<Entry> entries;
    // A window without a readable owner is left out, since restore() could not match it.
    for (const auto& [id, frames] : recorded)
        if (const auto owner = windows_.owner(id))
            entries.push_back({id, *owner, frames.original, frames.adjusted, windows_.maximized(id)});
    try {
        if (entries.empty()) {
            // Only a record this object wrote is removed here, and the flag is reset so that
            // further empty calls leave the disk alone.
            if (std::exchange(written_, false)) files_.removeIgnoringErrors(path_);
            return;
        }
        files_.writeReplacing(path_, encode(entries));
        written_ = true;
    } catch (const std::system_error&) {
        // A full disk keeps the reservation working; only a crash would lose the frames.
    }
}

std::size_t ReservationRecovery::restore() {
    std::optional<std::string> bytes;
    try {
        bytes = files_.readAtMostIfPresent(path_, 1 << 20);
    } catch (const std::system_error&) {
        // The file stays in place after a failed read, so a later launch can try again.
        return 0;
    }
    if (!bytes) return 0;
    std::size_t restored = 0;
    for (const Entry& entry : decode(*bytes)) {
        // Another run of the process, or a window the user moved since: not ours to touch.
        if (windows_.owner(entry.id) != entry.owner) continue;
        const auto frame = windows_.frame(entry.id);
        if (!frame || !zavorovu::DockWorkArea::approximatelyEqual(*frame, entry.adjusted, tolerance)) continue;
        // One that stood maximized stands so again: the window manager gives it its frame.
        if (entry.maximized) {
            if (windows_.maximize(entry.id, *entry.maximized)) ++restored;
            continue;
        }
        // Both writes are tried even if the first is refused; joining the calls with && would skip
        // the position. The window counts only when both succeed.
        const bool sized = windows_.apply(entry.id, platform::ReservableWindows::Attribute::size, entry.original);
        const bool placed = windows_.apply(entry.id, platform::ReservableWindows::Attribute::position, entry.original);
        if (sized && placed) ++restored;
    }
    // Removal comes after the loop, so a crash midway keeps the record. It also happens when
    // entries were skipped or refused, so those get no second try.
    files_.removeIgnoringErrors(path_);
    return restored;
}

}  // namespace veskadock
