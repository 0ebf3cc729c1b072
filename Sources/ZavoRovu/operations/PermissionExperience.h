#pragma once

#include <map>
#include <string>
#include <string_view>

// Whether the permission introduction still has to be shown.
namespace zavorovu::PermissionExperience {

// The preference that records the introduction, and its value once it was shown.
inline constexpr std::string_view preferenceKey = "permissionIntroduction";
inline constexpr std::string_view introductionVersion = "1";

bool needsIntroduction(const std::map<std::string, std::string>& preferences);

}  // namespace zavorovu::PermissionExperience
