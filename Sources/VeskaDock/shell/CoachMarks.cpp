#include "VeskaDock/shell/CoachMarks.h"

#include <algorithm>

#include "VeskaDock/docks/PanelGeometry.h"
#include "ZavoRovu/localization/Localization.h"

namespace veskadock::CoachMark {

using zavorovu::Edge;
using zavorovu::L;
using zavorovu::Point;
using zavorovu::Rect;

Point origin(const Anchor& anchor, Size size) {
    const Rect& a = anchor.frame;
    switch (anchor.edge) {
        case Edge::right: return {a.minX() - size.w + 12, a.midY() - size.h / 2};
        case Edge::left: return {a.maxX() - 12, a.midY() - size.h / 2};
        case Edge::bottom:
        case Edge::top:
        case Edge::floating: break;
    }
    return {a.midX() - size.w / 2, a.maxY() - 12};
}

Point clamped(Point point, Size size, const Rect& usable) {
    // The far edge first, then the near one: a card that does not fit keeps its left
    // and top edges (and so its text start and buttons row) on the screen.
    const double x = std::max(std::min(point.x, usable.maxX() - size.w), usable.minX());
    const double y = std::min(std::max(point.y, usable.minY()), usable.maxY() - size.h);
    return {x, y};
}

std::optional<std::size_t> screenIndex(const Rect& anchor, const std::vector<Rect>& frames) {
    const Point centre{anchor.midX(), anchor.midY()};
    for (std::size_t index = 0; index < frames.size(); ++index)
        if (panelGeometry::contains(frames[index], centre)) return index;
    for (std::size_t index = 0; index < frames.size(); ++index)
        if (panelGeometry::intersects(frames[index], anchor)) return index;
    return std::nullopt;
}

Rect anchorFrame(const Rect& panelFrame, const std::optional<Rect>& viewport, const std::optional<Rect>& slideFrame) {
    Rect frame = viewport ? panelGeometry::offset(*viewport, panelFrame.x, panelFrame.y) : panelFrame;
    if (slideFrame)
        frame = panelGeometry::intersects(frame, panelFrame) ? panelGeometry::intersection(frame, panelFrame) : Rect{};
    if (!panelGeometry::intersects(frame, panelFrame)) frame = panelFrame;
    return frame;
}

Texts texts(Kind kind, bool displayAboveOrBelow) {
    Texts out;
    if (kind == Kind::welcome) {
        out.title = L("This Dock belongs to this display");
        // Only what a user can do here: the Docks have no menus yet, and this desktop has
        // no menu bar to keep settings in.
        out.tips = {{"arrow.down.to.line", L("Drag an app or folder onto the Dock to keep it.")}};
        out.dismiss = L("Got It");
        return out;
    }
    out.title = L("A window switcher for each display");
    // Both of the switcher's triggers are Alt+Tab here; the card is offered only where the
    // window manager's own Alt+Tab can be taken over.
    out.tips = {{"command", L("Hold Alt and press Tab to see only the windows on the display you’re using.")}};
    if (displayAboveOrBelow)
        out.tips.push_back(
            {"arrow.up.arrow.down", L("Press ↑ or ↓ to look at another display, and B to bring a window here.")});
    else
        out.tips.push_back({"rectangle.3.group", L("Press A to see all your displays, and B to bring a window here.")});
    out.detail = L("Replaces the window manager’s own Alt+Tab switcher, which it gets back when you quit.");
    out.dismiss = L("Not Now");
    out.primary = L("Use Alt+Tab");
    return out;
}

}  // namespace veskadock::CoachMark
