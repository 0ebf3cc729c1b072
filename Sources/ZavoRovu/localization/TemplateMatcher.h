#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavorovu {

// The source side of a translation template: literal pieces with "{}" holes between
// them. It matches exactly what the anchored expression "^piece(.+?)piece...$" with
// dot-all matching gives, including that expression's quirks (a CR LF pair is one
// character for a hole, and "$" also matches before one line terminator at the very
// end), but in time linear in the text times the template's length: a regular
// expression backtracks through every split of a long text that almost matches.
class TemplateMatcher final {
public:
    // Nothing when `key` has no "{}" or is not valid UTF-8.
    static std::optional<TemplateMatcher> make(std::string_view key);

    std::size_t holeCount() const { return pieces_.size() - 1; }

    // One value per hole, as views into `text`, for the leftmost match in which each
    // hole is as short as it can be, in order; nothing when `text` does not match or
    // is not valid UTF-8.
    std::optional<std::vector<std::string_view>> match(std::string_view text) const;

private:
    explicit TemplateMatcher(std::vector<std::string> pieces) : pieces_(std::move(pieces)) {}

    std::vector<std::string> pieces_;
};

}  // namespace zavorovu
