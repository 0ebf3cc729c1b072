#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "ZavoRovu/foundation/Uuid.h"
#include "ZavoRovu/model/DockItem.h"

namespace zavorovu {

// The system Dock's pinned tiles as Dock items: the Finder, the pinned applications, a
// divider, the pinned files, folders and links, and the Trash last. The tiles come as
// the system Dock keeps them in its preferences (arrays of string-keyed dictionaries);
// a value of another shape counts as an empty list.
namespace NativeDockSnapshot {

inline constexpr std::size_t tileLimit = 256;
inline constexpr std::size_t itemLimit = 256;
inline constexpr const char* finderPath = "/System/Library/CoreServices/Finder.app";

// A path with "." and ".." resolved and repeated or trailing slashes dropped, as a file
// URL's path standardizes; only the text is looked at.
std::string standardizedPath(std::string_view path);

std::vector<DockItem> items(const nlohmann::json& apps, const nlohmann::json& others, UuidGenerator& uuids);

}  // namespace NativeDockSnapshot

}  // namespace zavorovu
