/*
 * Answers questions about an item kind from one constant table. Lookups by kind index it directly;
 * the lookup by text walks the kinds and compares their raw texts.
 */
#include "ZavoRovu/model/ItemKind.h"

#include "ZavoRovu/localization/Localization.h"

namespace zavorovu {

namespace {

struct KindInfo {
    std::string_view raw;
    std::string_view title;
    std::string_view symbol;
};

// Rows must follow the order of ItemKind, since the enumerator's value is the index: folder is 2
// and finds the third row. A row left out at the end would compile and give empty texts.
constexpr std::array<KindInfo, allItemKinds.size()> kindInfo{{
    {"app", "App", "app.fill"},
    {"file", "File", "doc.fill"},
    {"folder", "Folder", "folder.fill"},
    {"link", "Link", "link"},
    {"finder", "Finder", "face.smiling"},
    {"trash", "Trash", "trash"},
    {"spacer", "Spacer", "arrow.left.and.right"},
    {"divider", "Separator", "line.3.horizontal"},
    {"folderStack", "Folder Stack", "folder.fill"},
    {"runningApps", "Open on this display", "rectangle.3.group"},
    {"spaceApps", "Apps on This Desktop", "rectangle.3.group"},
    {"unknown", "不支持的组件", "questionmark.square.dashed"},
}};

// The index is not checked, so the kind must be a declared enumerator.
const KindInfo& info(ItemKind kind) { return kindInfo[static_cast<std::size_t>(kind)]; }

}  // namespace

std::string_view rawValue(ItemKind kind) { return info(kind).raw; }

std::optional<ItemKind> itemKindFromRawValue(std::string_view text) {
    for (ItemKind kind : allItemKinds) {
        if (info(kind).raw == text) return kind;
    }
    return std::nullopt;
}

std::string title(ItemKind kind) { return L(info(kind).title); }

std::string_view symbol(ItemKind kind) { return info(kind).symbol; }

}  // namespace zavorovu
