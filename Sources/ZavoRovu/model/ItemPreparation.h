#pragma once

#include "ZavoRovu/model/DockItem.h"

#include <set>
#include <string>
#include <string_view>

// Edits of single items around their icons and file references. A link's icon counts as
// a fetched site icon exactly while the option "faviconTarget" names the address it was
// fetched for; any other icon is the user's own and no automatic fetch replaces it.
namespace zavorovu {

// Sets the user's own icon.
void setCustomIcon(DockItem& item, std::string iconPath);

// Replaces the target; a site icon fetched for the old address is dropped, the user's
// own icon stays. The same target again changes nothing.
void changeLinkTarget(DockItem& item, std::string target);

// Drops a site icon that no longer belongs to the item's address (or to a non-link).
void reconcileFaviconTarget(DockItem& item);

// Whether the item takes a site icon fetched for `target`.
bool acceptsFavicon(const DockItem& item, std::string_view target);

// Whether a site icon fetched for `requested` (the item as it was when the fetch was
// asked for) may still be applied to `item`; a fetch the user asked for overrides the
// item's refusal of site icons as long as nothing else changed.
bool acceptsFaviconRequest(const DockItem& item, const DockItem& requested, bool manual);

// Removes the given paths from the item's files, keeping the order of the rest, and
// empties a folder stack's folder when it is among them.
void removeBrowserReferences(DockItem& item, const std::set<std::string>& paths);

}  // namespace zavorovu
