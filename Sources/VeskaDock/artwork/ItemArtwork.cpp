/*
 * Picks the picture of a Dock item by asking the cache in a fixed precedence: a custom icon first,
 * then the folder or stack picture, then the Trash, and last the application, file or file
 * manager. The preview and drag variants run the same resolver and differ in the scale they pass.
 * When it yields none, standIn offers the item's symbol and tells whether a drawing is still on
 * its way.
 */
#include "VeskaDock/artwork/ItemArtwork.h"

#include <algorithm>

#include "ZavoRovu/model/ItemKind.h"
#include "ZavoRovu/model/ItemOptionKeys.h"
#include "ZavoRovu/model/ItemOptions.h"

namespace veskadock::ItemArtwork {

namespace Keys = zavorovu::ItemOptionKeys;
using zavorovu::ItemKind;

int applicationPixels(const zavorovu::DockStyle& style, double backingScale) {
    // A Dock with magnification switched off still budgets for its scale, so that
    // switching it on needs no new pictures.
    const double factor = style.notch ? 1 : style.magnificationScale;
    // A backing scale below 1 counts as 1. Icon size 48 with magnification 1.5 on a 2x screen
    // needs 144 pixels, so 256 is chosen; needs above 512 still get 512.
    const double need = factor * std::max(backingScale, 1.0) * style.iconSize;
    for (int size : {32, 64, 128, 256, 512})
        if (size >= need) return size;
    return 512;
}

Picture image(const zavorovu::DockItem& item, const zavorovu::DockStyle& style, std::optional<double> backingScale,
              IconCache& cache, bool trashFull) {
    if (!item.icon.empty()) {
        // An unreadable custom icon does not fall back to the kind's own picture.
        if (item.kind == ItemKind::link) return cache.linkImage(item.icon);
        return cache.image(item.icon, true, 512);
    }
    if (item.kind == ItemKind::folder || item.kind == ItemKind::folderStack) {
        const auto displayAs = item.options.find(std::string(Keys::displayAs));
        const auto symbol = item.options.find(std::string(Keys::symbol));
        // A folder stack with no display option and the "no symbol" choice has no picture at all,
        // so this test must come before the stack and folder lookups.
        if (item.kind == ItemKind::folderStack && displayAs == item.options.end() && symbol != item.options.end() &&
            symbol->second == Keys::noSymbol)
            return nullptr;
        // A stack picture may be none, for instance before its listing has come back; the item
        // then shows its plain folder picture.
        if (StackRules::showsStack(item))
            if (auto stacked = cache.stack(item)) return stacked;
        if (item.target.empty()) return nullptr;
        return cache.folder(item.target, zavorovu::ItemOptions::folderTint(item.options));
    }
    // Without a scale the style is not consulted and the largest size is asked for.
    const int size = backingScale ? applicationPixels(style, *backingScale) : 512;
    if (item.kind == ItemKind::trash) return cache.trash(trashFull, size);
    switch (item.kind) {
        case ItemKind::app:
        case ItemKind::file:
            if (item.target.empty()) return nullptr;
            return cache.image(item.target, false, size);
        case ItemKind::finder: return cache.fileManager(size);
        default: return nullptr;
    }
}

Picture namePreviewImage(const zavorovu::DockItem& item, const zavorovu::DockStyle& style,
                         std::optional<double> screenScale, IconCache& cache, bool storeTrashFull) {
    return image(item, style, screenScale.value_or(2), cache, item.kind == ItemKind::trash && storeTrashFull);
}

Picture editDragImage(const zavorovu::DockItem& item, const zavorovu::DockStyle& style, IconCache& cache,
                      bool storeTrashFull) {
    return image(item, style, std::nullopt, cache, item.kind == ItemKind::trash && storeTrashFull);
}

std::string symbol(const zavorovu::DockItem& item) {
    // An empty symbol option counts as unset.
    if (auto own = item.options.find(std::string(Keys::symbol)); own != item.options.end() && !own->second.empty())
        return own->second;
    return std::string(zavorovu::symbol(item.kind));
}

Picture symbolImage(const zavorovu::DockItem& item, IconCache& cache) { return cache.symbol(symbol(item)); }

std::pair<Picture, bool> standIn(const zavorovu::DockItem& item, const Picture& artwork, IconCache& cache) {
    if (artwork) return {nullptr, false};
    Picture symbolPicture = symbolImage(item, cache);
    const std::optional<std::string> key =
        item.kind == ItemKind::trash ? std::optional<std::string>(IconCache::trashKey) : IconCache::artworkKey(item);
    // Waiting is reported while the symbol itself is undrawn, or while the cache is still drawing
    // the item's own picture, even if the symbol is ready.
    return {symbolPicture, !symbolPicture || (key && cache.awaits(*key))};
}

}  // namespace veskadock::ItemArtwork
