/*
 * Decides how a cell's click target behaves and whether a divider may start an icon-size drag.
 * wire replaces the cell's whole wiring from its item kind, the input and the editing flag;
 * beginResize changes nothing and returns a filled DockIconResize or none.
 */
#include "VeskaDock/strip/StripWiring.h"

namespace veskadock::StripWiring {

using zavorovu::ItemKind;

void wire(StripCell& cell, const DockStripInput& input, bool editing) {
    const ItemKind kind = cell.entry.item.kind;
    CellWiring w;
    // The new wiring starts from its defaults; this count alone is carried on from the old one.
    w.wirings = cell.wiring.wirings + 1;
    w.editing = editing;
    // The Dock's own style: a fitted style never turns a notch Dock into another.
    w.resizeMode = kind == ItemKind::divider && !editing && !input.dock.style.notch;
    if (w.resizeMode) {
        w.resizeCursorVertical = input.vertical;
        w.enabled = true;
        w.hidden = false;
    } else {
        w.enabled = primarySupports(kind, editing);
        w.hidden = !w.enabled;
    }
    w.identifier = cell.entry.id;
    w.longPress = kind != ItemKind::folder && kind != ItemKind::folderStack;
    cell.wiring = std::move(w);
    cell.needsCalibration = true;
}

std::optional<DockIconResize> beginResize(const DockStripInput& input, zavorovu::Point point,
                                          const ResizeFacts& facts) {
    if (!facts.acceptsIconPointer) return std::nullopt;
    // The placement noted for the input's display, if there is one, overrides this edge.
    zavorovu::Edge edge = input.dock.placement.edge;
    if (input.displayID)
        if (const auto found = input.dock.screenPlacements.find(*input.displayID);
            found != input.dock.screenPlacements.end())
            edge = found->second.edge;
    // Position lock refuses a drag only when this is set; a plain resize goes ahead on a locked
    // Dock.
    const std::optional<zavorovu::Rect> reposition = facts.shift ? input.screenFrame : std::nullopt;
    if (facts.resizeRunning || facts.arranging || facts.fileOperationsClosing || !facts.freshDock) return std::nullopt;
    // The test for a missing freshDock must stay above this dereference.
    const zavorovu::DockConfig& dock = *facts.freshDock;
    if (dock.style.notch || !facts.displayAllowed || (reposition && dock.behavior.positionLocked)) return std::nullopt;
    DockIconResize resize;
    resize.dock = dock.id;
    resize.start = point;
    resize.initialSize = dock.style.iconSize;
    resize.edge = edge;
    resize.vertical = input.vertical;
    resize.repositionBounds = reposition;
    resize.displayID = input.displayID;
    resize.size = dock.style.iconSize;
    return resize;
}

}  // namespace veskadock::StripWiring
