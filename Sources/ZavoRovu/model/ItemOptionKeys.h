#pragma once

#include "ZavoRovu/model/DockItem.h"

#include <string_view>

// Every key of DockItem.options that the application reads or writes. The typed
// readers, with their defaults and bounds, are in ItemOptions.h.
namespace zavorovu::ItemOptionKeys {

// Running-application items.
inline constexpr std::string_view displayOnly = DockItem::displayOnlyOption;
inline constexpr std::string_view activeSpaceOnly = DockItem::activeSpaceOnlyOption;
inline constexpr std::string_view excludedApps = "excludedApps";
inline constexpr std::string_view excludedPaths = "excludedPaths";

// Items of single-display Docks while items are shared.
inline constexpr std::string_view sharedKey = "sharedKey";

// Items of a kind this version does not know.
inline constexpr std::string_view unsupportedKind = DockItem::unsupportedKindOption;

// Link items.
inline constexpr std::string_view favicon = "favicon";
inline constexpr std::string_view faviconTarget = "faviconTarget";

// Spacer and divider items.
inline constexpr std::string_view length = "length";

// Application items.
inline constexpr std::string_view dimMinimized = "dimMinimized";
inline constexpr std::string_view hideRunningIndicator = "hideRunningIndicator";
inline constexpr std::string_view frontClick = "frontClick";
inline constexpr std::string_view liveIcon = "liveIcon";

// Folder items.
inline constexpr std::string_view symbol = "symbol";
inline constexpr std::string_view folderTint = "folderTint";
inline constexpr std::string_view folderApp = "folderApp";

// Folder and folder-stack items.
inline constexpr std::string_view displayAs = "displayAs";
inline constexpr std::string_view layout = "layout";
inline constexpr std::string_view sort = "sort";
inline constexpr std::string_view reverse = "reverse";
inline constexpr std::string_view foldersFirst = "foldersFirst";
inline constexpr std::string_view hidden = "hidden";
inline constexpr std::string_view columns = "columns";
inline constexpr std::string_view iconSize = "iconSize";
inline constexpr std::string_view compact = "compact";
inline constexpr std::string_view showLabels = "showLabels";
inline constexpr std::string_view hideExtension = "hideExtension";

// Folder-stack items.
inline constexpr std::string_view contents = "contents";

// The symbol name that draws no symbol, leaving the folder icon.
inline constexpr std::string_view noSymbol = "arrow.down.circle.fill";

}  // namespace zavorovu::ItemOptionKeys
