#pragma once

#include <optional>
#include <vector>

#include "VeskaDock/runtime/RuntimeService.h"
#include "VeskaDock/strip/DockRenderedItem.h"

namespace veskadock {

// The builder's sources read from the live runtime model, for a Dock on `screen`
// (screen space; none: no screen). The minimized windows need the screen facts:
// `addMinimizedWindows` fills them in. `fileManager` is the desktop's file manager, as the
// runtime model was given it.
RenderedItemSources renderedItemSources(RuntimeService& runtime, const std::optional<zavorovu::Rect>& screen,
                                        const std::optional<std::string>& fileManager);

// The runtime model's minimized windows, for a Dock on the display `screenIdentity` among
// `topology` (screen space, the primary display first).
void addMinimizedWindows(RenderedItemSources& sources, RuntimeService& runtime, std::string screenIdentity,
                         std::vector<RenderedItemSources::ScreenRecord> topology, bool backgroundTest);

// What the Dock shows on that screen now. Main thread.
std::vector<DockRenderedItem> renderedItems(RuntimeService& runtime, const zavorovu::DockConfig& dock,
                                            const std::optional<zavorovu::Rect>& screen, bool editing,
                                            const std::optional<std::string>& fileManager);

}  // namespace veskadock
