/*
 * Derives, from the result of a drop or a move, the old path, the new path and whether a directory
 * moved.
 */
#include "ZavoRovu/fileops/FileOperationRelocations.h"

namespace zavorovu {

std::optional<FileReferenceRelocation> relocationAfter(const FolderDropPlan::Item& item,
                                                       const FolderDropPlan::Result& result) {
    // An item that ended at its own source path has no stored path to update.
    if (!result.moved || !result.destination || *result.destination == item.source) return std::nullopt;
    return FileReferenceRelocation{item.source, *result.destination, item.directory()};
}

FileReferenceRelocation relocationAfterMove(const std::string& source, const FolderMove::Result& result) {
    return FileReferenceRelocation{source, result.url, result.identity.isDirectory()};
}

}  // namespace zavorovu
