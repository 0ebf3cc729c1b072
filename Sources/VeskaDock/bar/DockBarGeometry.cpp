/*
 * Pure calculations place the plate, its controls and the icon strip, and bound how large the
 * panel may become. Two coordinate systems meet here: layout is plate-local with y growing down,
 * while panel frames and pointer positions are in screen space with y growing up. The layout pass
 * walks one cursor along the bar, and the panel bound builds on the magnification growth. The
 * pointer questions read the facts passed to them and share two tests, one for icons and one for
 * controls. Nothing is stored between calls.
 */
#include "VeskaDock/bar/DockBarGeometry.h"

#include <algorithm>
#include <cmath>

#include "ZavoRovu/rules/DockMagnification.h"

namespace veskadock::DockBarGeometry {

using zavorovu::Edge;
using zavorovu::Rect;

namespace {

// Half-open: the minimum edges belong to the rectangle and the maximum edges do not, so a point on
// the border of two adjoining frames lies in just one.
bool containsPoint(const Rect& r, zavorovu::Point p) {
    return p.x >= r.minX() && p.x < r.maxX() && p.y >= r.minY() && p.y < r.maxY();
}

bool containsLocal(const ViewRect& r, double x, double y) {
    return x >= r.x && x < r.right() && y >= r.y && y < r.bottom();
}

Rect unite(const Rect& a, const Rect& b) {
    const double x = std::min(a.minX(), b.minX()), y = std::min(a.minY(), b.minY());
    return {x, y, std::max(a.maxX(), b.maxX()) - x, std::max(a.maxY(), b.maxY()) - y};
}

}  // namespace

ViewRect plate(const ViewRect& l, double cross, bool vertical, Edge edge) {
    if (vertical) return {edge == Edge::right ? l.right() - cross : l.x, l.y, cross, l.h};
    return {l.x, edge == Edge::top ? l.y : l.bottom() - cross, l.w, cross};
}

ViewRect plateView(const ViewRect& p, const std::optional<ViewRect>& e, bool floating,
                   const std::optional<ViewRect>& previousFixed, bool vertical) {
    if (!e) return p;
    // The caller has to keep the first enlarged frame and pass it back; without it the plate
    // follows the current envelope.
    if (floating) return previousFixed.value_or(*e);
    return vertical ? ViewRect{p.x, e->y, p.w, e->h} : ViewRect{e->x, p.y, e->w, p.h};
}

double plateRadius(const ViewRect& p, bool notch) {
    const double shorter = std::max(std::min(p.w, p.h), 0.0);
    double value = notch ? 6 : 0.3 * shorter;
    if (!std::isfinite(value) || value < 0) value = 0;
    // The cap matters for a notch plate: one 8 points thin gets 4, not 6.
    return std::min(value, 0.5 * shorter);
}

Rect plateScreenFrame(const Rect& b, double cross, bool vertical, Edge edge) {
    if (vertical) return {edge == Edge::right ? b.maxX() - cross : b.minX(), b.minY(), cross, b.h};
    return {b.minX(), edge == Edge::top ? b.maxY() - cross : b.minY(), b.w, cross};
}

// The flip measures down from the plate's top: in a plate from y 0 to 100, a local y of 10 with
// height 20 becomes screen y 70.
Rect toScreen(const Rect& s, const ViewRect& l) { return {s.minX() + l.x, s.maxY() - (l.y + l.h), l.w, l.h}; }

// The extra 1 covers the half point the layout adds on each side. Thickness 80, icon 48 and
// padding 8 give (80 - 65) / 2 = 7.5; a thinner plate gives 0.
double stripCrossInset(const zavorovu::DockStyle& s) {
    return std::max(s.thickness - (s.iconSize + 2 * s.padding + 1), 0.0) / 2;
}

AlongLayout alongTheBar(const AlongInputs& in) {
    const auto& s = in.style;
    const double available = in.vertical ? in.plate.h : in.plate.w;
    double controls = 0;
    int hosts = 0;
    for (const auto& size : in.chrome)
        if (size) {
            controls += in.vertical ? size->h : size->w;
            ++hosts;
        }
    const double content = controls + in.poseLength + s.spacing * hosts;
    // With 400 available, padding 8 and content 324, 68 is free, so centring starts the cursor at
    // 4 + 34 = 38 and leaves 38 at the end. Content that does not fit leaves 0 free and runs past
    // the far end.
    const double free = std::max(available - s.padding - content, 0.0);
    const double alignment = in.fullWidth ? in.fullAlignment : 0.5;
    double cursor = (in.fullWidth ? in.poseOffset : 0) + s.padding / 2 + free * alignment;
    const double inset = stripCrossInset(s);

    AlongLayout layout;
    const auto place = [&](int role) {
        const auto& size = in.chrome[role];
        if (!size) return;
        if (in.vertical) {
            const double x = in.edge == Edge::right ? in.plate.w - s.padding - size->w : s.padding;
            layout.chrome[role] = ViewRect{x, cursor, size->w, size->h};
            cursor += size->h + s.spacing;
        } else {
            const double y = in.edge == Edge::bottom ? s.padding + 0.5 : in.plate.h - s.padding - 0.5 - size->h;
            layout.chrome[role] = ViewRect{cursor, y, size->w, size->h};
            cursor += size->w + s.spacing;
        }
    };
    // Each call advances the shared cursor, so the call order is the order on screen.
    place(int(ChromeRole::leadingGrip));
    place(int(ChromeRole::collapse));
    if (in.vertical) {
        const double x = in.edge == Edge::right ? in.plate.w - s.padding - (inset + 0.5) - in.poseCrossSize
                                                : s.padding + inset + 0.5;
        layout.strip = {x, cursor, in.poseCrossSize, in.poseLength};
    } else {
        // The resting icons' band; a magnified strip keeps its side that faces the edge.
        const double rest =
            in.edge == Edge::bottom ? s.padding + 0.5 + inset : in.plate.h - s.padding - 0.5 - inset - s.iconSize;
        // Icon size 48, pose 72 and rest 8.5 give y -15.5: the lower side stays at 56.5 and the
        // strip rises above the plate.
        const double y = in.edge == Edge::bottom ? rest + s.iconSize - in.poseCrossSize : rest;
        layout.strip = {cursor, y, in.poseLength, in.poseCrossSize};
    }
    cursor += in.poseLength + s.spacing;
    place(int(ChromeRole::overflow));
    place(int(ChromeRole::trailingGrip));
    return layout;
}

Growth growth(const zavorovu::DockStyle& s, bool fullWidth) {
    // A scale below 1 or NaN fails the comparison and means no growth.
    const double k = s.magnificationScale >= 1 ? std::min(s.magnificationScale, 4.0) : 1;
    Growth g;
    g.cross = std::max((k - 1) * s.iconSize, 0.0);
    g.along = fullWidth ? 0 : 2 * 1.9318516525781368 * g.cross;
    return g;
}

// Rounds outward so nothing is cut off: 10.2 to 20.1 becomes 10 to 21.
Rect integral(const Rect& r) {
    const double x = std::floor(r.minX()), y = std::floor(r.minY());
    return {x, y, std::ceil(r.maxX()) - x, std::ceil(r.maxY()) - y};
}

Rect maximumWindowFrame(const Rect& r, const std::optional<Rect>& resting, const Rect& bounds,
                        const zavorovu::DockStyle& style, bool fullWidth, bool vertical, Edge edge) {
    // A missing or empty resting frame must not feed the growth, so the current frame stands in.
    const Rect base = resting && resting->w > 0 && resting->h > 0 ? *resting : r;
    const Growth g = growth(style, fullWidth);
    const Rect grown = zavorovu::DockMagnification::frame(base, g.along, 0, g.cross, vertical, edge, bounds);
    const Rect all = unite(unite(grown, base), r);
    return integral({all.x - 2, all.y - 2, all.w + 4, all.h + 4});
}

bool overPresentedIcon(const StripFacts& s, zavorovu::Point p) {
    if (!s.presentedScreenFrame || !containsPoint(*s.presentedScreenFrame, p)) return false;
    // Icon rectangles are strip-local with y down, so y is measured from the frame's top.
    const double x = p.x - s.presentedScreenFrame->minX(), y = s.presentedScreenFrame->maxY() - p.y;
    return std::ranges::any_of(s.visibleIconRects, [&](const ViewRect& r) { return containsLocal(r, x, y); });
}

bool inChrome(const StripFacts& s, zavorovu::Point p) {
    return std::ranges::any_of(s.chromeFrames, [&](const Rect& r) { return containsPoint(r, p); });
}

bool containsHoverInput(const StripFacts& s, zavorovu::Point p, bool surfaceContains) {
    if (s.presentedPlateScreenFrame && containsPoint(*s.presentedPlateScreenFrame, p)) return true;
    return overPresentedIcon(s, p) || surfaceContains;
}

bool asksReachedCell(const StripFacts& s, zavorovu::Point p, bool closed) {
    return !closed && !overPresentedIcon(s, p) && !inChrome(s, p);
}

// A control lying over an icon wins, so its moves are not tracked.
bool tracksCompositedHover(const StripFacts& s, zavorovu::Point p, bool trackerEnabled) {
    return trackerEnabled && overPresentedIcon(s, p) && !inChrome(s, p);
}

}  // namespace veskadock::DockBarGeometry
