#pragma once

#include <string_view>

// Texts of the model that the store shows too, so both pass the same key.
namespace zavorovu::texts {

inline constexpr std::string_view dockRemoved = "这个 Dock 已移除，请选择其他 Dock。";

}  // namespace zavorovu::texts
