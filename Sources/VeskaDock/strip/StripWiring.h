#pragma once

#include <optional>
#include <string>

#include "VeskaDock/store/DockIconResize.h"
#include "VeskaDock/strip/DockStripInput.h"
#include "VeskaDock/strip/StripCell.h"

// How a rebuilt cell's click target is wired: shown or not, which gestures it takes,
// and the icon-size drag a divider starts. The gestures themselves (press tracking,
// the direct icon drag, the context menu) belong to the click target and reach the
// strip through its hooks.
namespace veskadock::StripWiring {

// Wires a new or changed cell for its entry under `input`.
void wire(StripCell& cell, const DockStripInput& input, bool editing);

// What an icon-size drag on a divider needs to know when it starts.
struct ResizeFacts {
    bool acceptsIconPointer = false;  // the panel takes pointer hover over icons now
    bool resizeRunning = false;
    bool arranging = false;  // an edit session (explicit or quiet) of this Dock exists
    bool fileOperationsClosing = false;
    std::optional<zavorovu::DockConfig> freshDock;  // the Dock as the store has it now
    bool displayAllowed = true;
    bool shift = false;
};

// The drag to start from `point` (screen space), or none when it is refused: another
// drag runs, the Dock is arranged or gone, file work is closing, the Dock may not show,
// it is a notch Dock, or Shift asks to move a Dock whose position is locked.
std::optional<DockIconResize> beginResize(const DockStripInput& input, zavorovu::Point point, const ResizeFacts& facts);

}  // namespace veskadock::StripWiring
