#pragma once

#include <optional>
#include <string_view>

namespace zavorovu {

// Whether the Docks bound to one display each keep their own item list or show one
// common list kept in step.
enum class ItemsMode { shared, separate };

constexpr std::string_view rawValue(ItemsMode mode) { return mode == ItemsMode::shared ? "shared" : "separate"; }

constexpr std::optional<ItemsMode> itemsModeFromRawValue(std::string_view text) {
    if (text == "shared") return ItemsMode::shared;
    if (text == "separate") return ItemsMode::separate;
    return std::nullopt;
}

}  // namespace zavorovu
