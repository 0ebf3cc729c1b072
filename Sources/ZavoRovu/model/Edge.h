#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace zavorovu {

// The screen edge a Dock sits on, or floating.
enum class Edge { bottom, top, left, right, floating };

inline constexpr std::array<Edge, 5> allEdges{Edge::bottom, Edge::top, Edge::left, Edge::right, Edge::floating};

constexpr std::string_view rawValue(Edge edge) {
    switch (edge) {
        case Edge::bottom: return "bottom";
        case Edge::top: return "top";
        case Edge::left: return "left";
        case Edge::right: return "right";
        case Edge::floating: return "floating";
    }
    return "bottom";
}

constexpr std::optional<Edge> edgeFromRawValue(std::string_view text) {
    for (Edge edge : allEdges) {
        if (rawValue(edge) == text) return edge;
    }
    return std::nullopt;
}

}  // namespace zavorovu
