#include "ZavoRovu/model/ItemPreparation.h"

#include "ZavoRovu/model/ItemOptionKeys.h"
#include "ZavoRovu/model/ItemOptions.h"
#include "ZavoRovu/model/SettingValue.h"

#include <algorithm>

namespace zavorovu {

namespace {

const std::string* option(const DockItem& item, std::string_view key) { return SettingValue::find(item.options, key); }

void dropFetchedIcon(DockItem& item) {
    item.icon.clear();
    item.options.erase(std::string(ItemOptionKeys::faviconTarget));
}

}  // namespace

void setCustomIcon(DockItem& item, std::string iconPath) {
    item.icon = std::move(iconPath);
    item.options.erase(std::string(ItemOptionKeys::faviconTarget));
}

void changeLinkTarget(DockItem& item, std::string target) {
    if (target == item.target) return;
    item.target = std::move(target);
    if (option(item, ItemOptionKeys::faviconTarget)) dropFetchedIcon(item);
}

void reconcileFaviconTarget(DockItem& item) {
    const auto* fetchedFor = option(item, ItemOptionKeys::faviconTarget);
    if (!fetchedFor) return;
    if (item.kind == ItemKind::link && item.target == *fetchedFor) return;
    dropFetchedIcon(item);
}

bool acceptsFavicon(const DockItem& item, std::string_view target) {
    if (item.kind != ItemKind::link || item.target != target) return false;
    if (!ItemOptions::favicon(item.options)) return false;
    return item.icon.empty() || option(item, ItemOptionKeys::faviconTarget) != nullptr;
}

bool acceptsFaviconRequest(const DockItem& item, const DockItem& requested, bool manual) {
    if (item.id != requested.id || item.kind != ItemKind::link) return false;
    if (item.target != requested.target || item.icon != requested.icon) return false;
    const auto* now = option(item, ItemOptionKeys::favicon);
    const auto* then = option(requested, ItemOptionKeys::favicon);
    if ((now == nullptr) != (then == nullptr) || (now && *now != *then)) return false;
    return manual || acceptsFavicon(item, requested.target);
}

void removeBrowserReferences(DockItem& item, const std::set<std::string>& paths) {
    std::erase_if(item.files, [&](const std::string& file) { return paths.contains(file); });
    if (item.kind == ItemKind::folderStack && paths.contains(item.target)) item.target.clear();
}

}  // namespace zavorovu
