#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "VeskaDock/menus/DockMenu.h"
#include "VeskaDock/windows/BrowserProfileListing.h"

namespace veskadock {

// The new-window section of an application's menu, as rows that the bubble menus and the
// menus drawn by Qt both show.
namespace applicationWindowSections {

// A new window of a Chromium-family browser: in a profile (none: the preferred one), private
// or not.
using OpenBrowserWindow = std::function<void(const std::optional<ChromiumProfile>& profile, bool privateWindow)>;

// "New Window", "New Private Window" and "New Window with Profile" with one row per profile
// of `result`, or one disabled row that says why there is none (reading, unreadable, none).
std::vector<DockMenuItem> browserProfileItems(const std::optional<BrowserProfileReadResult>& result,
                                              const OpenBrowserWindow& open);

// Whether an application with this desktop-file id has new-window commands the menus can
// drive: a Chromium-family browser, or an application driven through its menu bar (which
// never runs on this desktop, so only the browsers get rows here).
bool offersNewWindow(const std::optional<std::string>& bundleID);

}  // namespace applicationWindowSections

}  // namespace veskadock
