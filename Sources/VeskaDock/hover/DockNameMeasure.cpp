/*
 * Turns a label's two texts into a bubble size, and a frame and icon into a tip position and body
 * rectangle. Sizing first cleans the texts, then asks the caller's layout functions for natural
 * sizes, adds fixed padding and caps the width; a detail is wrapped at the width that results.
 * Results are remembered under the raw texts for one set of fonts at a time. The tip and body
 * rules are static and read none of that state.
 */
#include "VeskaDock/hover/DockNameMeasure.h"

#include <algorithm>
#include <cmath>

namespace veskadock {

using zavorovu::Edge;

namespace {

// Line feed, vertical tab, form feed, carriage return, next line, line and paragraph
// separators, as UTF-8; the length of the one at `i`, or 0.
std::size_t lineBreakAt(const std::string& s, std::size_t i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c == '\n' || c == '\v' || c == '\f' || c == '\r') return 1;
    // The length tests come first, so a sequence cut off at the end of the string counts as
    // ordinary text and nothing past the end is read.
    if (c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x85) return 2;
    if (c == 0xE2 && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x80) {
        const auto d = static_cast<unsigned char>(s[i + 2]);
        if (d == 0xA8 || d == 0xA9) return 3;
    }
    return 0;
}

bool isSpace(unsigned char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::string DockNameMeasure::shownName(const std::string& name) {
    std::string shown, piece;
    const auto flush = [&] {
        // An empty piece adds nothing, so a CR LF pair, seen here as two breaks, still gives one
        // space: "A\r\nB" becomes "A B".
        if (piece.empty()) return;
        if (!shown.empty()) shown += ' ';
        shown += piece;
        piece.clear();
    };
    for (std::size_t i = 0; i < name.size();) {
        if (const std::size_t n = lineBreakAt(name, i)) {
            flush();
            i += n;
        } else {
            piece += name[i++];
        }
    }
    flush();
    return shown;
}

std::string DockNameMeasure::shownDetail(const std::string& detail) {
    std::size_t begin = 0, end = detail.size();
    while (begin < end) {
        if (const std::size_t n = lineBreakAt(detail, begin))
            begin += n;
        else if (isSpace(static_cast<unsigned char>(detail[begin])))
            ++begin;
        else
            break;
    }
    while (end > begin) {
        const auto c = static_cast<unsigned char>(detail[end - 1]);
        if (isSpace(c) || c == '\n' || c == '\v' || c == '\f' || c == '\r') {
            --end;
            continue;
        }
        // A multi-byte break at the end.
        bool trimmed = false;
        // The break is found from its far end, so the length reported at `end - n` must be exactly
        // `n`. The `begin + n` test keeps the unsigned subtraction from wrapping.
        for (std::size_t n : {2, 3})
            if (end >= begin + n && lineBreakAt(detail, end - n) == n) {
                end -= n;
                trimmed = true;
                break;
            }
        if (!trimmed) break;
    }
    return detail.substr(begin, end - begin);
}

double DockNameMeasure::detailHeight(const std::string& detail, double width) const {
    const double line = std::ceil(text_.detailLine ? text_.detailLine() : 15.0);
    // Without a layout function the detail counts as one line. A line of 14.4 rounds up to 15, so
    // the result lies between 15 and 45.
    const double height = text_.detailHeight ? std::ceil(text_.detailHeight(detail, std::max(width, 1.0))) : line;
    return std::clamp(height, line, detailLines * line);
}

DockNameMeasure::Size DockNameMeasure::measure(const std::string& name, const std::string& detail, std::size_t fonts) {
    // `fonts_` starts out empty, so the first call passes through here too. The last pair has to
    // go with the cache, or the next test would return a size from the old fonts.
    if (fonts_ != fonts) {
        cache_.clear();
        last_.reset();
        fonts_ = fonts;
    }
    // Compared before a key is built, so asking again for the same pair copies no strings.
    if (last_ && last_->name == name && last_->detail == detail) return lastSize_;
    Key key{name, detail};
    if (const auto found = cache_.find(key); found != cache_.end()) {
        last_ = std::move(key);
        lastSize_ = found->second;
        return lastSize_;
    }
    ++measurements_;
    const std::string shown = shownName(name), second = shownDetail(detail);
    const Size natural = text_.nameSize ? text_.nameSize(shown) : Size{};
    Size size;
    if (second.empty()) {
        size.h = std::ceil(natural.h) + 8;
        // The width stays at least 12 above the height. A 5 by 17 name gives height 25 and width
        // 37, not 33; a 100 by 17 name gives 128 by 25.
        size.w = std::min(std::max(size.h + 12, std::ceil(natural.w) + 28), maximumWidth);
    } else {
        const double dw = text_.detailWidth ? text_.detailWidth(second) : 0;
        size.w = std::min(std::max(std::ceil(std::max(natural.w, dw)) + 28, 40.0), maximumWidth);
        // The width must be settled first, because the detail wraps inside it less the 28 of side
        // padding: at the 280 cap it wraps at 252.
        size.h = std::ceil(natural.h) + 3 + detailHeight(second, size.w - 28) + 14;
    }
    // A full cache is emptied whole rather than one entry at a time; `last_` holds its own copy
    // and is replaced just below.
    if (cache_.size() >= cacheLimit) cache_.clear();
    cache_.emplace(key, size);
    last_ = std::move(key);
    lastSize_ = size;
    return size;
}

double DockNameMeasure::tipPosition(const zavorovu::Rect& icon, const zavorovu::Rect& frame, Edge edge, bool detail) {
    const bool alongY = edge == Edge::left || edge == Edge::right;
    const double length = alongY ? frame.h : frame.w;
    const double m = alongY ? icon.midY() - frame.minY() : icon.midX() - frame.minX();
    const double cross = alongY ? frame.w : frame.h;
    // Beside a vertical Dock the radius is half the length, so without a detail both limits below
    // meet at the middle and the tip stays centred.
    double radius = alongY ? length / 2 : std::min(length, cross - tipDepth) / 2;
    if (detail) radius = std::min(std::min(length, cross - tipDepth) / 2, 12.0);
    // Taking half the length as a bound keeps `low` from exceeding `high`, which `std::clamp`
    // requires. A 128 by 31 frame below has radius 12.5 and limits 14.5 and 113.5, so an icon
    // centred at 5 puts the tip at 15.
    const double low = std::min(radius + 2, length / 2), high = std::max(length / 2, length - radius - 2);
    return std::round(std::clamp(m, low, high));
}

zavorovu::Rect DockNameMeasure::body(Size size, std::optional<Edge> edge) {
    const double w = size.w, h = size.h, d = tipDepth;
    if (!edge) return {0, 0, w, h};
    // y grows upward: a bottom Dock's label has its tip below the body.
    switch (*edge) {
        // `size` includes the tip here, unlike the result of `measure`: 128 by 31 leaves a body of
        // 128 by 25, raised by 6.
        case Edge::bottom: return {0, d, w, h - d};
        case Edge::top: return {0, 0, w, h - d};
        case Edge::left: return {d, 0, w - d, h};
        case Edge::right: return {0, 0, w - d, h};
        case Edge::floating: return {0, 0, w, h};
    }
    return {0, 0, w, h};
}

}  // namespace veskadock
