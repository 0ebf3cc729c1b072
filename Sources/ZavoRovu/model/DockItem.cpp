/*
 * Builds Dock items and interprets their target and options. The constructor fills in the kind
 * first, because the default scope it then applies depends on it.
 */
#include "ZavoRovu/model/DockItem.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace zavorovu {

DockItem::DockItem(ItemKind kind, std::optional<std::string> name, std::string target, ItemsMode itemsMode,
                   UuidGenerator& uuids)
    : id(uuids.next()), kind(kind), name(name ? std::move(*name) : title(kind)), target(std::move(target)) {
    applyDefaultRunningAppsScope(itemsMode, false, sharedModeListsAllDisplays);
}

std::optional<std::string> DockItem::finderFolder() const {
    if (kind != ItemKind::finder || target.empty()) return std::nullopt;
    // Lower-case mapping through ICU so that any letter case of ".app" names a bundle.
    std::string lowered;
    icu::UnicodeString::fromUTF8(target).toLower(icu::Locale::getRoot()).toUTF8String(lowered);
    constexpr std::string_view bundleSuffix = ".app";
    // The size test comes first because a shorter target would make the subtraction wrap and
    // substr throw. "/Tools/Some.APP" yields no folder, "/Tools" is returned in its original case.
    if (lowered.size() >= bundleSuffix.size() &&
        std::string_view(lowered).substr(lowered.size() - bundleSuffix.size()) == bundleSuffix) {
        return std::nullopt;
    }
    return target;
}

void DockItem::applyDefaultRunningAppsScope(ItemsMode mode, bool onlySpace, bool sharedListsAllDisplays) {
    if (kind != ItemKind::runningApps) return;
    // The presence of either key counts, whatever its value, so an explicit "false" is kept too.
    if (options.contains(std::string(displayOnlyOption)) || options.contains(std::string(activeSpaceOnlyOption)))
        return;
    if (onlySpace) return;
    // Through the constructor, shared mode stores "false" and any other mode "true".
    options[std::string(displayOnlyOption)] = (mode == ItemsMode::shared && sharedListsAllDisplays) ? "false" : "true";
}

}  // namespace zavorovu
