/*
 * Gives the drag-hover service its view of the coordinator: whether the left button is down, which
 * panel content lies under a screen point, and the content for a key. Entries are looked up again
 * on each call through a weak handle, so a closed Dock or a destroyed coordinator yields null.
 */
#include "Platform/Platform.h"
#include "Platform/PointerInput.h"
#include "VeskaDock/docks/DockCoordinator.h"
#include "VeskaDock/docks/PanelGeometry.h"

namespace veskadock {

std::unique_ptr<DockDragHover> DockCoordinator::makeDragHover() {
    Weak weak = self_;
    platform::PointerInput* pointer = &environment_.platform.pointerInput();
    return std::make_unique<DockDragHover>(DockDragHover::Environment{
        environment_.scheduler,
        [pointer] { return (pointer->pressedButtons() & platform::mouseButtonBit(platform::leftMouseButton)) != 0; },
        [weak](const std::string& key, zavorovu::Point point) -> DockPanelContent* {
            auto self = weak.lock();
            if (!self || (*self)->halted()) return nullptr;
            Entry* current = (*self)->entry(key);
            if (!current) return nullptr;
            const PanelState& state = *current->state;
            DockPanel& panel = *current->panel;
            // The point must fall in the Dock's own part of the panel, since the window can be
            // larger than the bar.
            if (!state.panelVisible() || !state.revealed() || panel.window().ignoresMouseEvents()) return nullptr;
            if (!panelGeometry::contains(panel.dockContentFrame(), point)) return nullptr;
            return panel.content();
        },
        [weak](const std::string& key) -> DockPanelContent* {
            auto self = weak.lock();
            Entry* current = self ? (*self)->entry(key) : nullptr;
            return current ? current->panel->content() : nullptr;
        }});
}

}  // namespace veskadock
