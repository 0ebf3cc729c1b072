#pragma once

#include "ZavoRovu/model/DockItem.h"

#include <cstddef>

// The check and normalisation of an item composed or edited by the user.
namespace zavorovu::ComponentSetup {

// Names are cut to this many user-perceived characters.
inline constexpr std::size_t maximumNameCharacters = 120;

// The prepared copy of `item`: the name trimmed and cut (the kind's title when nothing
// is left); a folder stack must name a folder or files; a link's address must be an
// http or https address with a host and without user information, and is stored in its
// normalised form ("https://" is put in front when no scheme is given). A link still
// named with the kind's title is named after its host. Throws ConfigError.
DockItem prepared(const DockItem& item);

}  // namespace zavorovu::ComponentSetup
