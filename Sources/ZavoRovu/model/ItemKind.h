#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace zavorovu {

// What a Dock item is. The order of the cases is the order of `allItemKinds`.
enum class ItemKind {
    app,
    file,
    folder,
    link,
    finder,
    trash,
    spacer,
    divider,
    folderStack,
    runningApps,
    spaceApps,
    // A stored kind this version does not recognise; never chosen by a user.
    unknown,
};

inline constexpr std::array<ItemKind, 12> allItemKinds{
    ItemKind::app,         ItemKind::file,        ItemKind::folder,    ItemKind::link,
    ItemKind::finder,      ItemKind::trash,       ItemKind::spacer,    ItemKind::divider,
    ItemKind::folderStack, ItemKind::runningApps, ItemKind::spaceApps, ItemKind::unknown,
};

// The JSON text of the kind.
std::string_view rawValue(ItemKind kind);

// The kind whose JSON text is exactly `text` (case-sensitive).
std::optional<ItemKind> itemKindFromRawValue(std::string_view text);

// The localized display title.
std::string title(ItemKind kind);

// The name of the system symbol image drawn for the kind.
std::string_view symbol(ItemKind kind);

}  // namespace zavorovu
