#pragma once

#include <map>
#include <string>

#include "ZavoRovu/model/DockItem.h"

namespace zavorovu {

// Which running applications a dynamic item may list.
enum class RunningAppsScope {
    all,          // every running application
    display,      // those with a window on the item's display
    activeSpace,  // those with a window on the current Space
};

// The scope of an item of the given kind; onlySpace is the Dock's activeSpaceOnly and
// options the item's options, whose values count only as the exact texts "true" and
// "false".
RunningAppsScope resolveRunningAppsScope(ItemKind kind, bool onlySpace,
                                         const std::map<std::string, std::string>& options);

}  // namespace zavorovu
