#pragma once

#include "ZavoRovu/model/SettingValue.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Typed readers of DockItem.options. Each applies its own default and bounds at the
// moment it reads and never changes the stored text. The stack options that choose
// among fixed words ("displayAs", "layout", "sort") and the spacer length are read by
// the stack and sizing rules themselves.
namespace zavorovu::ItemOptions {

using SettingValue::Settings;

inline constexpr int columnsDefault = 4;
inline constexpr int columnsMinimum = 3;
inline constexpr int columnsMaximum = 8;
inline constexpr double iconSizeDefault = 40;
inline constexpr double iconSizeMinimum = 24;
inline constexpr double iconSizeMaximum = 96;

bool activeSpaceOnly(const Settings& options);
// Whether the link takes downloaded site icons: off only for "false".
bool favicon(const Settings& options);
// The target a fetched site icon was downloaded for, while the icon is one.
std::optional<std::string> faviconTarget(const Settings& options);

bool dimMinimized(const Settings& options);
bool hideRunningIndicator(const Settings& options);
// The item's own front-click action when it stores a non-empty one, else the Dock's.
std::string frontClick(const Settings& options, std::string_view dockFrontClick);
bool liveIcon(const Settings& options);

// The symbol drawn as a folder's icon; none for the folder icon itself (absent, empty,
// or the symbol that draws none).
std::optional<std::string> symbol(const Settings& options);
std::optional<std::string> folderTint(const Settings& options);
// The application that opens this folder: the item's own, else the preference of the
// same name, else none (the system's default). Empty texts count as absent.
std::optional<std::string> folderApp(const Settings& options, const Settings& preferences);

bool reverse(const Settings& options);
bool foldersFirst(const Settings& options);
bool hidden(const Settings& options);
// A whole number (optionally signed), clamped to 3...8; 4 when absent or unreadable.
int columns(const Settings& options);
// Points, clamped to 24...96; 40 when absent or unreadable. Not-a-number reads as the
// lower bound.
double iconSize(const Settings& options);
bool compact(const Settings& options);
bool showLabels(const Settings& options);
bool hideExtension(const Settings& options);
bool contents(const Settings& options);

// Bundle identifiers this running-applications item never shows, split like the
// preference of the same name.
std::vector<std::string> excludedApps(const Settings& options);
// Application paths this item never shows, one per line.
std::vector<std::string> excludedPaths(const Settings& options);

}  // namespace zavorovu::ItemOptions
