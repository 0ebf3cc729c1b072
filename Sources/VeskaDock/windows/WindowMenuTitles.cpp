/*
 * Builds the rows of a window menu by pairing window-server records with Accessibility windows and
 * choosing a title and a mark for each pair. Titles from the window server first pass through
 * readableTitle, which works on Unicode scalars so that it can judge blank and invisible
 * characters outside ASCII. Pairing is greedy in the order of the input, and an Accessibility
 * window taken by one row is not given to another.
 */
#include "VeskaDock/windows/WindowMenuTitles.h"

#include <cmath>
#include <set>

#include <unicode/uchar.h>

#include "ZavoRovu/foundation/UnicodeText.h"

namespace veskadock {

namespace {

bool isLineBreak(char32_t scalar) {
    return scalar == 0x0A || scalar == 0x0D || scalar == 0x0C || scalar == 0x0B || scalar == 0x85 || scalar == 0x2028 ||
           scalar == 0x2029;
}

// Wider than trimmable by the format characters. A title made of nothing but zero-width spaces is
// not trimmed away, yet has nothing visible and so yields none.
bool invisible(char32_t scalar) {
    const auto category = u_charType(static_cast<UChar32>(scalar));
    return u_isUWhiteSpace(static_cast<UChar32>(scalar)) || category == U_CONTROL_CHAR || category == U_FORMAT_CHAR;
}

bool trimmable(char32_t scalar) {
    return u_isUWhiteSpace(static_cast<UChar32>(scalar)) || u_charType(static_cast<UChar32>(scalar)) == U_CONTROL_CHAR;
}

}  // namespace

// Each scalar is kept with its original bytes, so the text between the trimmed ends is copied
// unchanged apart from line breaks. Every break scalar becomes a space of its own: CR LF between
// two words leaves two spaces.
std::optional<std::string> readableTitle(const std::string& title) {
    std::vector<std::pair<char32_t, std::string>> scalars;
    for (std::size_t offset = 0; offset < title.size();) {
        const std::size_t start = offset;
        // Moves offset past the scalar; the loop relies on that to advance and to cut out the
        // bytes.
        const char32_t scalar = zavorovu::unicode::decodeScalar(title, offset);
        scalars.emplace_back(scalar, isLineBreak(scalar) ? std::string(" ") : title.substr(start, offset - start));
        if (isLineBreak(scalar)) scalars.back().first = U' ';
    }
    std::size_t begin = 0, end = scalars.size();
    while (begin < end && trimmable(scalars[begin].first)) ++begin;
    while (end > begin && trimmable(scalars[end - 1].first)) --end;
    std::string kept;
    bool visible = false;
    for (std::size_t index = begin; index < end; ++index) {
        kept += scalars[index].second;
        if (!invisible(scalars[index].first)) visible = true;
    }
    if (!visible) return std::nullopt;
    return kept;
}

namespace windowMenuTitles {

// Absent and empty natives differ: without a list, each window with a readable title gets an
// unmarked row, while an empty list matches nothing and gives no rows.
std::vector<Entry> entries(const std::vector<WindowInfo>& windows, std::int32_t pid,
                           const std::optional<std::vector<Native>>& natives) {
    std::vector<Entry> found;
    std::set<std::uint32_t> seen;
    std::set<std::size_t> used;
    const auto close = [](const zavorovu::Rect& a, const zavorovu::Rect& b) {
        return std::abs(a.x - b.x) <= 2 && std::abs(a.y - b.y) <= 2 && std::abs(a.w - b.w) <= 2 &&
               std::abs(a.h - b.h) <= 2;
    };
    for (const auto& window : windows) {
        // The first record of a repeated window id wins. The process is tested first, so ids of
        // other processes never enter the set.
        if (window.pid != pid || !seen.insert(window.id).second) continue;
        const auto ownTitle = readableTitle(window.nativeTitle.value_or(""));
        if (!natives) {
            if (ownTitle) found.push_back({window, *ownTitle, std::nullopt});
            continue;
        }
        std::optional<std::size_t> match;
        // All numbers are tried before any frame, so an exact match is not lost to a window that
        // merely lies in the same place.
        for (std::size_t index = 0; index < natives->size() && !match; ++index)
            if ((*natives)[index].number == window.id) match = index;
        // Only Accessibility windows without a number are compared by frame; one with a different
        // number is known to be another window. An x of 100 matches 102 but not 102.5. Two windows
        // with equal frames take their partners in list order.
        for (std::size_t index = 0; index < natives->size() && !match; ++index) {
            const Native& native = (*natives)[index];
            if (!native.number && !used.count(index) && close(native.frame, window.bounds)) match = index;
        }
        if (!match || !used.insert(*match).second) continue;
        const Native& native = (*natives)[*match];
        // The Accessibility title goes first and the window server's stands in for it; a window
        // with neither gets no row.
        const auto title = native.title ? native.title : ownTitle;
        if (!title) continue;
        // A window that is both minimized and main is marked as minimized.
        const std::optional<Mark> mark = native.minimized ? std::optional(Mark::minimized)
                                         : native.main    ? std::optional(Mark::main)
                                                          : std::nullopt;
        found.push_back({window, *title, mark});
    }
    return found;
}

}  // namespace windowMenuTitles

}  // namespace veskadock
