#pragma once

#include <string_view>

// Texts the file engine shows from more than one place, so every place passes the same key.
namespace zavorovu::texts {

inline constexpr std::string_view nameTaken = "目标已有同名文件，未覆盖：%@";
inline constexpr std::string_view targetFolderChanged = "目标目录身份已改变，未清理任何文件";
inline constexpr std::string_view invalidAliasRecord = "替身暂存记录无效";

}  // namespace zavorovu::texts

namespace zavorovu {

// Refuses the operation with the localized `text`: a ConfigError, as every refusal is.
[[noreturn]] void refuse(std::string_view text);

}  // namespace zavorovu
