/*
 * Merges badge samples into a stored history and reports which applications gained something new.
 * Each call first forgets inactive paths, then compares the cleaned text of each remaining path
 * with the stored one before replacing it. A path that was forgotten starts afresh when it
 * returns.
 */
#include "ZavoRovu/rules/BadgeTracker.h"

#include <charconv>
#include <optional>

#include "ZavoRovu/foundation/UnicodeText.h"

namespace zavorovu {

namespace {

// The whole text has to be a number that fits: "12" gives 12, while "9+" gives none.
std::optional<long long> integer(const std::string& text) {
    long long value = 0;
    const char* end = text.data() + text.size();
    const auto [last, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || last != end || text.empty()) return std::nullopt;
    return value;
}

}  // namespace

std::set<std::string> BadgeTracker::apply(const std::map<std::string, std::string>& values, bool complete,
                                          const std::set<std::string>& activePaths) {
    std::erase_if(badges, [&](const auto& entry) { return !activePaths.contains(entry.first); });
    std::erase_if(observed, [&](const std::string& path) { return !activePaths.contains(path); });
    std::set<std::string> risen;
    for (const std::string& path : activePaths) {
        const auto found = values.find(path);
        if (found == values.end() && !complete) continue;
        // In a complete sample a missing path reads as empty text, which clears its badge.
        const std::string text = unicode::characterPrefix(
            unicode::trimmingWhitespaceAndNewlines(found == values.end() ? "" : found->second), maximumLength);
        const auto stored = badges.find(path);
        const std::string before = stored == badges.end() ? std::string() : stored->second;
        const bool nothing = text.empty() || text == "0";
        if (observed.contains(path) && text != before && !nothing) {
            const auto now = integer(text);
            const auto then = integer(before);
            // Two numbers must grow, so 3 to 5 rises and 5 to 3 does not. If either side is no
            // number, as from no badge to 2, the change itself counts.
            if (!(now && then && *now <= *then)) risen.insert(path);
        }
        // Recorded only after the test above, or a first sample would count as a rise.
        observed.insert(path);
        if (nothing)
            badges.erase(path);
        else
            badges[path] = text;
    }
    return risen;
}

}  // namespace zavorovu
