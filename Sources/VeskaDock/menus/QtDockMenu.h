#pragma once

#include <functional>
#include <string>
#include <vector>

#include "VeskaDock/menus/ApplicationWindowSections.h"
#include "VeskaDock/menus/DockMenu.h"

class QMenu;

namespace veskadock {

// Dock menu rows drawn by a Qt menu (the stack browser's, for one): "✓" rows checked, the
// rows marked for "◆" with the diamond before their title, disabled rows, headings and
// submenus; hidden rows and the Alt alternates, which a Qt menu cannot swap in, are left
// out. A chosen row runs its action. Main thread.
void addDockMenuItems(QMenu& menu, const std::vector<DockMenuItem>& items);
// The menu's own actions and submenus replaced by the rows: a submenu that is open shows
// them at once.
void fillQMenu(QMenu& menu, const DockMenu& source);

// A browser's new-window rows added to a Qt menu: its profile submenu reads the profiles at
// once and shows them when they come. What it gives back abandons the read; call it once
// the menu is gone.
std::function<void()> addBrowserProfileRows(QMenu& menu, const BrowserProfileRequest& request,
                                            const BrowserProfileListing::Read& read,
                                            const applicationWindowSections::OpenBrowserWindow& open);

}  // namespace veskadock
