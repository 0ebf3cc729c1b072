#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>

#include "ZavoRovu/model/Edge.h"
#include "ZavoRovu/rules/Rect.h"

namespace veskadock {

// A name label's bubble size from its texts, and where its tip points. The text layout
// itself is the caller's (fonts are a toolkit's); this keeps the rules, the memo of the
// last pair and a cache of 128 pairs, emptied when the fonts change. Main thread.
class DockNameMeasure {
public:
    struct Size {
        double w = 0;
        double h = 0;
        friend bool operator==(const Size&, const Size&) = default;
    };
    // The text layout of the label's fonts.
    struct Text {
        // The name's natural size on one line.
        std::function<Size(const std::string& name)> nameSize;
        // The detail's natural width on one line.
        std::function<double(const std::string& detail)> detailWidth;
        // The detail's height wrapped at a width, and the height of one of its lines (asked
        // only when a detail is measured, so that no font loads before a label shows;
        // none: 15).
        std::function<double(const std::string& detail, double width)> detailHeight;
        std::function<double()> detailLine;
    };

    static constexpr double maximumWidth = 280;
    static constexpr std::size_t cacheLimit = 128;
    static constexpr double tipDepth = 6;
    static constexpr int detailLines = 3;

    explicit DockNameMeasure(Text text) : text_(std::move(text)) {}

    // The bubble body's size, without the tip. `fonts` names the fonts the text layout
    // uses now: a different one empties the cache.
    Size measure(const std::string& name, const std::string& detail, std::size_t fonts = 0);
    // The texts as the label shows them: the name's lines joined by single spaces, blank
    // lines dropped; the detail trimmed (empty: the detail line is hidden).
    static std::string shownName(const std::string& name);
    static std::string shownDetail(const std::string& detail);
    // The detail's height at a width: between one and three lines.
    double detailHeight(const std::string& detail, double width) const;

    // The tip's centre along the bubble for an icon: under the icon's middle, kept clear
    // of the body's rounded ends, in whole points. Along y for a left or right Dock.
    static double tipPosition(const zavorovu::Rect& icon, const zavorovu::Rect& frame, zavorovu::Edge edge,
                              bool detail);
    // The body inside a label frame of that size: the tip's band is taken off the side
    // that faces the Dock; a floating Dock's label has no tip.
    static zavorovu::Rect body(Size size, std::optional<zavorovu::Edge> edge);

    // Measurements that missed the cache.
    std::size_t measurements() const { return measurements_; }
    std::size_t cached() const { return cache_.size(); }

private:
    struct Key {
        std::string name;
        std::string detail;
        friend bool operator==(const Key&, const Key&) = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const {
            return std::hash<std::string>()(key.name) * 31 ^ std::hash<std::string>()(key.detail);
        }
    };

    Text text_;
    std::optional<std::size_t> fonts_;
    std::optional<Key> last_;
    Size lastSize_;
    std::unordered_map<Key, Size, KeyHash> cache_;
    std::size_t measurements_ = 0;
};

}  // namespace veskadock
