#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "Platform/Accessibility.h"

namespace veskadock {

// The system Dock's tile list as its Accessibility tree shows it. Every call asks the
// system Dock process with short time-outs; any thread, off the main one.
namespace SystemDockTileList {

// Time-outs: the Dock's application element, its top-level children and the first
// tile, every other tile.
inline constexpr double applicationTimeout = 0.04;
inline constexpr double childTimeout = 0.02;
inline constexpr double tileTimeout = 0.01;
// Top-level children looked at for the list.
inline constexpr std::size_t searchedChildren = 12;

// The attribute as `T`; none on any error or for a value of another type.
template <class T>
std::optional<T> attribute(platform::Accessibility& accessibility, const platform::ax::Element& element,
                           std::string_view name, double timeout) {
    const auto result = accessibility.attribute(element, name, timeout);
    if (!result.ok()) return std::nullopt;
    if (const T* value = platform::ax::as<T>(result.value())) return *value;
    return std::nullopt;
}

// The first of the process's first 12 children whose role is a list.
std::optional<platform::ax::Element> list(platform::Accessibility& accessibility, std::int32_t pid);

// The first tile's frame in window-server space; none unless both sides are positive.
std::optional<zavorovu::Rect> firstAppFrame(platform::Accessibility& accessibility, std::int32_t pid);

}  // namespace SystemDockTileList

}  // namespace veskadock
