#pragma once

#include <string_view>

// The refusal of an image that cannot be an icon, shown by the store and the settings alike.
namespace veskadock::texts {

inline constexpr std::string_view invalidIconImage = "图标需为有效图片，小于 10MB 和 1600 万像素";

}  // namespace veskadock::texts
