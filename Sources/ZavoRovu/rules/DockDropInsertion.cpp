/*
 * Finds the slots where dropped items may go by locating the trash, then the first configured file
 * before it, then the nearest separator on the side asked for. For finder, application, divider,
 * file, trash the slots are 1 to 2 for applications and 3 to 4 for files.
 */
#include "ZavoRovu/rules/DockDropInsertion.h"

namespace zavorovu {

std::optional<DockDropInsertion::Range> DockDropInsertion::allowedSlots(const std::vector<Entry>& entries,
                                                                        bool applications) {
    const int count = static_cast<int>(entries.size());
    int trash = count;
    for (int i = 0; i < count; ++i)
        if (entries[i].kind == ItemKind::trash) {
            trash = i;
            break;
        }
    // Without a configured file the file part is empty and begins at the trash.
    int files = trash;
    for (int i = 0; i < trash; ++i) {
        const ItemKind k = entries[i].kind;
        if (!entries[i].dynamic &&
            (k == ItemKind::file || k == ItemKind::folder || k == ItemKind::folderStack || k == ItemKind::link)) {
            files = i;
            break;
        }
    }
    const auto separates = [&](int i) { return entries[i].dynamic || entries[i].kind == ItemKind::divider; };
    Range range;
    if (applications) {
        range.lower = count > 0 && entries[0].kind == ItemKind::finder ? 1 : 0;
        range.upper = files;
        for (int i = 0; i < files; ++i)
            if (separates(i)) {
                range.upper = i;
                break;
            }
    } else {
        range.lower = files;
        for (int i = files - 1; i >= 0; --i)
            if (separates(i)) {
                range.lower = i + 1;
                break;
            }
        range.upper = trash;
    }
    // Reached when the leading finder is itself dynamic: lower is then 1 and upper 0.
    if (range.lower > range.upper) return std::nullopt;
    return range;
}

}  // namespace zavorovu
