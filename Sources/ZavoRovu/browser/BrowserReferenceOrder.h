#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zavorovu {

// Where dropped references go among the rows on screen.
struct BrowserReferenceInsertion {
    enum class Kind { before, after, end };
    Kind kind = Kind::end;
    std::string path;  // the row before or after which they go; empty for the end

    static BrowserReferenceInsertion before(std::string path) { return {Kind::before, std::move(path)}; }
    static BrowserReferenceInsertion after(std::string path) { return {Kind::after, std::move(path)}; }
    static BrowserReferenceInsertion end() { return {Kind::end, {}}; }

    friend bool operator==(const BrowserReferenceInsertion&, const BrowserReferenceInsertion&) = default;
};

// The new reference list of a stack after a drop among the rows on screen: the dropped
// paths land where they were dropped, the visible references take the order on screen,
// and references hidden by a search or a filter keep their places. Paths are equal when
// canonically equivalent; empty and repeated paths are dropped from every list.
class BrowserReferenceOrder {
public:
    static constexpr std::size_t draggedLimit = 128;

    // `local`: the paths were dragged within this browser (a reorder); otherwise they
    // come from elsewhere and only those not yet referenced are added. Throws ConfigError
    // when the screen, the drag or the anchor no longer match the stored list.
    static std::vector<std::string> applying(const std::vector<std::string>& references,
                                             const std::vector<std::string>& visible,
                                             const std::vector<std::string>& dragged,
                                             const BrowserReferenceInsertion& at, bool local);
};

namespace BrowserReferenceTexts {
inline constexpr std::string_view listChanged = "文件列表已改变，请重新拖动";
inline constexpr std::string_view draggedGone = "拖动的项目已不在当前列表";
inline constexpr std::string_view anchorGone = "放置位置已改变";
}  // namespace BrowserReferenceTexts

}  // namespace zavorovu
