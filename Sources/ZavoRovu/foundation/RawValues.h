#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

namespace zavorovu {

// The texts an enumeration is written as, where files, URLs or automations name its cases.
// Specialised once per enumeration, in the order the model lists the cases:
//   template <> struct RawValues<Edge> {
//       static constexpr std::array cases{std::pair{Edge::bottom, std::string_view("bottom")}, ...};
//   };
template <typename Enumeration>
struct RawValues;

template <typename Enumeration>
concept HasRawValues = requires {
    RawValues<Enumeration>::cases;
};

template <HasRawValues Enumeration>
constexpr std::string_view rawValue(Enumeration value) {
    for (const auto& [known, text] : RawValues<Enumeration>::cases) {
        if (known == value) return text;
    }
    return RawValues<Enumeration>::cases.front().second;
}

// The case written exactly as `text` (case-sensitive); none for any other text.
template <HasRawValues Enumeration>
constexpr std::optional<Enumeration> fromRawValue(std::string_view text) {
    for (const auto& [known, caseText] : RawValues<Enumeration>::cases) {
        if (caseText == text) return known;
    }
    return std::nullopt;
}

// All cases, in order.
template <HasRawValues Enumeration>
constexpr auto allCases() {
    std::array<Enumeration, RawValues<Enumeration>::cases.size()> values{};
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = RawValues<Enumeration>::cases[i].first;
    return values;
}

// The texts of all cases, in order.
template <HasRawValues Enumeration>
constexpr auto rawValueTexts() {
    std::array<std::string_view, RawValues<Enumeration>::cases.size()> texts{};
    for (std::size_t i = 0; i < texts.size(); ++i) texts[i] = RawValues<Enumeration>::cases[i].second;
    return texts;
}

}  // namespace zavorovu
