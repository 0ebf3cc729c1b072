#pragma once

#include <optional>
#include <vector>

#include "VeskaDock/runtime/RuntimeService.h"
#include "VeskaDock/strip/DockRenderedItem.h"

namespace veskadock {

// The builder's sources read from the live runtime model, for a Dock on `screen`
// (screen space; none: no screen). The runtime model keeps no minimized-window records
// yet: `minimizedWindows` and the screen facts are the caller's to fill in.
// `fileManager` is the desktop's file manager, as the runtime model was given it.
RenderedItemSources renderedItemSources(RuntimeService& runtime, const std::optional<zavorovu::Rect>& screen,
                                        const std::optional<std::string>& fileManager);

// What the Dock shows on that screen now. Main thread.
std::vector<DockRenderedItem> renderedItems(RuntimeService& runtime, const zavorovu::DockConfig& dock,
                                            const std::optional<zavorovu::Rect>& screen, bool editing,
                                            const std::optional<std::string>& fileManager);

}  // namespace veskadock
