#include "ZavoRovu/model/ItemOptions.h"

#include "ZavoRovu/model/AppPreferences.h"
#include "ZavoRovu/model/ItemOptionKeys.h"

#include <algorithm>
#include <cmath>

namespace zavorovu::ItemOptions {

using namespace SettingValue;

bool activeSpaceOnly(const Settings& options) { return isOnWhenTrue(options, ItemOptionKeys::activeSpaceOnly); }

bool favicon(const Settings& options) { return isOnUnlessFalse(options, ItemOptionKeys::favicon); }

std::optional<std::string> faviconTarget(const Settings& options) {
    const auto* value = find(options, ItemOptionKeys::faviconTarget);
    if (!value) return std::nullopt;
    return *value;
}

bool dimMinimized(const Settings& options) { return isOnWhenTrue(options, ItemOptionKeys::dimMinimized); }

bool hideRunningIndicator(const Settings& options) {
    return isOnWhenTrue(options, ItemOptionKeys::hideRunningIndicator);
}

std::string frontClick(const Settings& options, std::string_view dockFrontClick) {
    if (auto own = nonEmptyText(options, ItemOptionKeys::frontClick)) return std::move(*own);
    return std::string(dockFrontClick);
}

bool liveIcon(const Settings& options) { return isOnUnlessFalse(options, ItemOptionKeys::liveIcon); }

std::optional<std::string> symbol(const Settings& options) {
    auto value = nonEmptyText(options, ItemOptionKeys::symbol);
    if (value && *value == ItemOptionKeys::noSymbol) return std::nullopt;
    return value;
}

std::optional<std::string> folderTint(const Settings& options) {
    return nonEmptyText(options, ItemOptionKeys::folderTint);
}

std::optional<std::string> folderApp(const Settings& options, const Settings& preferences) {
    if (auto own = nonEmptyText(options, ItemOptionKeys::folderApp)) return own;
    return AppPreferences::folderApp(preferences);
}

bool reverse(const Settings& options) { return isOnWhenTrue(options, ItemOptionKeys::reverse); }

bool foldersFirst(const Settings& options) { return isOnWhenTrue(options, ItemOptionKeys::foldersFirst); }

bool hidden(const Settings& options) { return isOnWhenTrue(options, ItemOptionKeys::hidden); }

int columns(const Settings& options) {
    const auto value = wholeNumber(options, ItemOptionKeys::columns);
    if (!value) return columnsDefault;
    return static_cast<int>(std::clamp<std::int64_t>(*value, columnsMinimum, columnsMaximum));
}

double iconSize(const Settings& options) {
    const auto value = number(options, ItemOptionKeys::iconSize);
    if (!value) return iconSizeDefault;
    if (std::isnan(*value)) return iconSizeMinimum;
    return std::clamp(*value, iconSizeMinimum, iconSizeMaximum);
}

bool compact(const Settings& options) { return isOnWhenTrue(options, ItemOptionKeys::compact); }

bool showLabels(const Settings& options) { return isOnUnlessFalse(options, ItemOptionKeys::showLabels); }

bool hideExtension(const Settings& options) { return isOnWhenTrue(options, ItemOptionKeys::hideExtension); }

bool contents(const Settings& options) { return isOnWhenTrue(options, ItemOptionKeys::contents); }

std::vector<std::string> excludedApps(const Settings& options) {
    const auto* value = find(options, ItemOptionKeys::excludedApps);
    return value ? commaOrLineList(*value) : std::vector<std::string>{};
}

std::vector<std::string> excludedPaths(const Settings& options) {
    const auto* value = find(options, ItemOptionKeys::excludedPaths);
    return value ? lineList(*value) : std::vector<std::string>{};
}

}  // namespace zavorovu::ItemOptions
