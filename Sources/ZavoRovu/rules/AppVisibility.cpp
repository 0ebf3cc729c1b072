/*
 * Supplies two sets for filtering running applications: the entries of a written exclusion list
 * and the processes that have windows on a screen. Being sets, they hold a repeated entry or
 * process once.
 */
#include "ZavoRovu/rules/AppVisibility.h"

#include <algorithm>

#include "ZavoRovu/foundation/UnicodeText.h"

namespace zavorovu::AppVisibility {

std::set<std::string> excluded(std::string_view text) {
    std::set<std::string> result;
    std::size_t start = 0;
    // A start equal to the size still gets a round, and end + 1 then ends the loop. The text "a,"
    // gives "a" and an empty entry, which is dropped.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find_first_of(",\n", start), text.size());
        std::string entry = unicode::trimmingWhitespaceAndNewlines(text.substr(start, end - start));
        if (!entry.empty()) result.insert(std::move(entry));
        start = end + 1;
    }
    return result;
}

std::set<std::int32_t> pids(const std::vector<WindowPresence>& windows, const std::optional<Rect>& screen) {
    std::set<std::int32_t> result;
    for (const WindowPresence& window : windows) {
        if (screen) {
            const Rect& w = window.frame;
            const Rect& s = *screen;
            // The strict comparison leaves out windows that only touch the screen: spans 0 to 100
            // and 100 to 200 do not overlap.
            const bool acrossX = std::max(w.x, s.x) < std::min(w.maxX(), s.maxX());
            const bool acrossY = std::max(w.y, s.y) < std::min(w.maxY(), s.maxY());
            if (!acrossX || !acrossY) continue;
        }
        result.insert(window.pid);
    }
    return result;
}

}  // namespace zavorovu::AppVisibility
