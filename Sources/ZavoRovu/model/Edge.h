/*
 * Ties each Dock edge to its text in a compile-time table.
 */
#pragma once

#include "ZavoRovu/foundation/RawValues.h"

#include <array>
#include <optional>
#include <string_view>

namespace zavorovu {

// The screen edge a Dock sits on, or floating.
enum class Edge { bottom, top, left, right, floating };

template <>
struct RawValues<Edge> {
    // These texts are separate from the enumerator names, so renaming a case leaves its text
    // alone, while editing a text changes what rawValue gives.
    static constexpr std::array cases{
        std::pair{Edge::bottom, std::string_view("bottom")}, std::pair{Edge::top, std::string_view("top")},
        std::pair{Edge::left, std::string_view("left")}, std::pair{Edge::right, std::string_view("right")},
        std::pair{Edge::floating, std::string_view("floating")}};
};

inline constexpr std::array allEdges = allCases<Edge>();

}  // namespace zavorovu
