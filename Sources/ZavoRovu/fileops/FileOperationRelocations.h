#pragma once

#include "ZavoRovu/fileops/FolderDropPlan.h"
#include "ZavoRovu/fileops/FolderMove.h"
#include "ZavoRovu/operations/FileReferenceRelocation.h"

#include <optional>
#include <string>

namespace zavorovu {

// The stored paths that must follow an item the engine moved, for the store's
// `relocateFileReferences`.

// A carried-out drop item: a relocation when the item was moved (onto a free name, a
// duplicate name or a replaced one, warnings or not); none for copies, aliases and
// untouched items.
std::optional<FileReferenceRelocation> relocationAfter(const FolderDropPlan::Item& item,
                                                       const FolderDropPlan::Result& result);
// A move of one item (a paste after a cut, a rename) from `source`.
FileReferenceRelocation relocationAfterMove(const std::string& source, const FolderMove::Result& result);

}  // namespace zavorovu
