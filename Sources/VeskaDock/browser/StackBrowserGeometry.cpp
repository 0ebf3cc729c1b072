/*
 * Turns the item's text options and the number of entries into sizes, frames, visible ranges and
 * the index a key moves to. Every function works on its arguments alone and keeps no state. The
 * grid functions divide by `columns`, so they need a count of at least one, which columns()
 * guarantees.
 */
#include "VeskaDock/browser/StackBrowserGeometry.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>

namespace veskadock::StackBrowserGeometry {

namespace {

// A count of rows from a double that may be huge or no number: clamped while still a
// double, so the conversion never overflows.
long rowIndex(double value, double low, double high) {
    // std::clamp hands a NaN through, and converting that to an integer is undefined.
    if (std::isnan(value)) return static_cast<long>(low);
    return static_cast<long>(std::clamp(value, low, high));
}

}  // namespace

int columns(const std::optional<std::string>& option) {
    if (!option || option->empty()) return 4;
    std::string_view text = *option;
    // std::from_chars takes a minus but no plus. A lone "+" leaves an empty text, which fails to
    // parse and gives 4.
    if (text.front() == '+') text.remove_prefix(1);
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Too many digits still have a direction: "99999999999999999999" gives 8, and with a minus 3.
    if (error == std::errc::result_out_of_range) return text.front() == '-' ? 3 : 8;
    // The whole text must be the number: "5px" stops at "p" and gives 4.
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return 4;
    return static_cast<int>(std::clamp<long long>(value, 3, 8));
}

double iconSize(const std::optional<std::string>& option) {
    if (!option || option->empty()) return 40;
    std::string_view text = *option;
    if (text.front() == '+') text.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc::result_out_of_range) return text.front() == '-' ? 24 : 96;
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return 40;
    if (std::isnan(value)) return 24;
    return std::clamp(value, 24.0, 96.0);
}

Size size(const std::string& layout, int columns, double iconSize, std::size_t entries) {
    Size made;
    if (layout == "grid") {
        // Four columns of 40 need 280 and get the least width, 400, with a height of 4 * 86 = 344.
        // Eight of 96 need 1008 and get 760 by 480.
        made.width = std::clamp(columns * (iconSize + 30), 400.0, 760.0);
        made.fileAreaHeight = std::min(columns * (iconSize + 46), 480.0);
    } else if (layout == "list") {
        made = {430, 360};
    } else {
        made = {430, 340};
    }
    if (entries == 0) made.fileAreaHeight = 180;
    return made;
}

ViewRect gridFrame(std::size_t index, int columns, double iconSize, double width) {
    const double cellWidth = iconSize + 30, cellHeight = iconSize + 46;
    const double inner = width - 2 * padding;
    // The spare width is shared between the columns: 400 wide with four cells of 70 leaves 364 -
    // 280 = 84, so gaps of 28. One column has no gap to divide by.
    const double gap = columns > 1 ? std::max(0.0, (inner - columns * cellWidth) / (columns - 1)) : 0;
    const auto column = static_cast<double>(index % static_cast<std::size_t>(columns));
    const auto row = static_cast<double>(index / static_cast<std::size_t>(columns));
    return {column * (cellWidth + gap), row * cellHeight, cellWidth, cellHeight};
}

double gridContentHeight(std::size_t count, int columns, double iconSize) {
    // Rounds up: 9 entries in 4 columns make 3 rows, none make 0.
    const auto rows = (count + static_cast<std::size_t>(columns) - 1) / static_cast<std::size_t>(columns);
    return static_cast<double>(rows) * (iconSize + 46);
}

double listRowHeight(bool compact) { return compact ? 30 : 42; }

ViewRect listFrame(std::size_t index, double width, bool compact) {
    const double row = listRowHeight(compact);
    return {0, static_cast<double>(index) * row, width - 2 * padding, row};
}

namespace fan {

ViewRect frame(std::size_t index, double width) {
    // Runs from 0 to 1 over eight items: item 0 starts at x 8, item 7 at 62, item 8 at 8 again.
    const double phase = static_cast<double>(index % 8) / 7.0;
    return {left + swing * std::sin(phase * std::numbers::pi / 2), top + pitch * static_cast<double>(index),
            std::max(width - sideMargin, minimumWidth), itemHeight};
}

double contentHeight(std::size_t count) { return static_cast<double>(count) * pitch + bottom; }

std::vector<std::size_t> itemsIn(const ViewRect& rect, std::size_t count, double width) {
    const auto n = static_cast<double>(count);
    // Item i covers 8 + 44i to 60 + 44i. A rectangle from 100 to 200 gives the candidates 0 to 4,
    // and the test below drops item 0, which ends at 60.
    const long first = rowIndex(std::floor((rect.top() - 60) / pitch), 0, n);
    const long last = rowIndex(std::ceil((rect.bottom() - 8) / pitch), static_cast<double>(first), n);
    std::vector<std::size_t> found;
    for (long index = first; index < last; ++index) {
        const ViewRect item = frame(static_cast<std::size_t>(index), width);
        // Strict comparisons: frames that only share an edge with `rect` do not meet it.
        if (item.x < rect.right() && rect.x < item.right() && item.y < rect.bottom() && rect.y < item.bottom())
            found.push_back(static_cast<std::size_t>(index));
    }
    return found;
}

}  // namespace fan

std::optional<std::size_t> moved(std::optional<std::size_t> current, long step, std::size_t count) {
    if (count == 0) return std::nullopt;
    if (!current) return step >= 0 ? 0 : count - 1;
    // Signed, so a step up may pass zero before the clamp: from 2, a step of -5 gives -3, then 0.
    const long target = static_cast<long>(*current) + step;
    return static_cast<std::size_t>(std::clamp(target, 0L, static_cast<long>(count) - 1));
}

long pageStep(int across, double rowHeight, double visible) {
    const double rows = visible / std::max(rowHeight, 1.0);
    // Clamped as a real number first: no cast of an infinity or a NaN.
    const double whole = std::isfinite(rows) ? std::clamp(std::trunc(rows), 1.0, 1e6) : 1.0;
    return static_cast<long>(whole) * std::max(across, 1);
}

}  // namespace veskadock::StackBrowserGeometry
