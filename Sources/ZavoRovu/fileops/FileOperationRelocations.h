#pragma once

#include "ZavoRovu/fileops/FolderDropPlan.h"
#include "ZavoRovu/fileops/FolderDropReplacement.h"
#include "ZavoRovu/fileops/FolderMove.h"
#include "ZavoRovu/operations/FileReferenceRelocation.h"

#include <optional>
#include <string>

namespace zavorovu {

// The stored paths that must follow an item the engine moved, for the store's
// `relocateFileReferences`.

// A carried-out drop item: a relocation when the item was moved (onto a free name, a
// duplicate name or a replaced one); none for copies, aliases and untouched items.
std::optional<FileReferenceRelocation> relocationAfter(const FolderDropPlan::Item& item,
                                                       const FolderDropPlan::Result& result);
// A replacement whose journal could not be completed: the item is in place all the same.
std::optional<FileReferenceRelocation> relocationAfter(const FolderDropPlan::Item& item,
                                                       const FolderDropReplacement::CommitWarning& warning);
// A move of one item (a paste after a cut, a rename) from `source`.
FileReferenceRelocation relocationAfterMove(const std::string& source, const FolderMove::Result& result);

}  // namespace zavorovu
