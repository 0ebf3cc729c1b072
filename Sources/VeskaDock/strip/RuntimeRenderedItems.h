#pragma once

#include <optional>
#include <vector>

#include "VeskaDock/runtime/RuntimeService.h"
#include "VeskaDock/strip/DockRenderedItem.h"

namespace veskadock {

// The builder's sources read from the live runtime model, for a Dock on `screen`
// (screen space; none: no screen). The runtime model keeps no minimized-window records
// yet: `minimizedWindows` and the screen facts are the caller's to fill in.
RenderedItemSources renderedItemSources(RuntimeService& runtime, const std::optional<zavorovu::Rect>& screen);

// What the Dock shows on that screen now. Main thread.
std::vector<DockRenderedItem> renderedItems(RuntimeService& runtime, const zavorovu::DockConfig& dock,
                                            const std::optional<zavorovu::Rect>& screen, bool editing);

}  // namespace veskadock
