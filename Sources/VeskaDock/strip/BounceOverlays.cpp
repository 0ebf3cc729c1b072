/*
 * Draws hopping icons in overlay surfaces above the Dock while the cells they stand for are made
 * transparent. `refresh` starts the frame callback once some cell has a bounce span; each `tick`
 * has `draw` place, create and remove overlays, and the frames stop when none is active. An entry
 * in `overlays_` goes with a hidden cell, so removing one during drawing also restores the cell's
 * opacity. Hooks may be unset, and most are tested before use.
 */
#include "VeskaDock/strip/BounceOverlays.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "VeskaDock/strip/StripModel.h"
#include "ZavoRovu/model/AppConfig.h"

namespace veskadock {

BounceOverlays::BounceOverlays(StripModel& strip, Hooks hooks) : strip_(strip), hooks_(std::move(hooks)) {}

BounceOverlays::~BounceOverlays() { close(); }

// An icon of 40 hops 18 high, unless `maximumHeight` is less.
double BounceOverlays::height(double iconSize) { return std::min(0.45 * iconSize, maximumHeight); }

// A parabola over one period: zero at both ends and `height` in the middle. With a height of 20, a
// quarter of the period gives 20 * 4 * 0.25 * 0.75 = 15.
double BounceOverlays::lift(double height, double t) {
    const double phase = std::clamp(t / period, 0.0, 1.0);
    return height * 4 * phase * (1 - phase);
}

// A configuration without the preference counts as "bounce".
bool BounceOverlays::hopsAllowed(const zavorovu::AppConfig& config, bool systemReduceMotion) {
    if (const auto style = config.preferences.find("attentionStyle");
        style != config.preferences.end() && style->second != "bounce")
        return false;
    return !config.reduceMotion && !systemReduceMotion;
}

// The running application's own bundle path goes before the item's target, which serves for app
// items alone.
std::optional<std::string> BounceOverlays::bouncePath(const DockRenderedItem& entry) {
    if (entry.app)
        if (auto path = entry.app->bundlePath()) return path;
    if (entry.item.kind == zavorovu::ItemKind::app) return entry.item.target;
    return std::nullopt;
}

OverlaySurface* BounceOverlays::overlay(const std::string& entryID) const {
    const auto found = overlays_.find(entryID);
    return found == overlays_.end() ? nullptr : found->second.get();
}

void BounceOverlays::refresh() {
    // Frames already pending pick up new spans by themselves, so a second callback is not started.
    if (strip_.closed() || hooks_.backgroundTest || frames_.isPending()) return;
    if (overlays_.empty()) {
        if (!strip_.input() || !hooks_.anyBounce || !hooks_.anyBounce() || !hooks_.span) return;
        const auto& cells = strip_.cells();
        if (std::none_of(cells.begin(), cells.end(), [&](const StripCellPtr& cell) { return hooks_.span(*cell); }))
            return;
    }
    if (hooks_.startFrames) {
        // Lets a frame that arrives after this object is destroyed return before it touches
        // `this`.
        std::weak_ptr<int> alive = life_;
        frames_ = hooks_.startFrames([this, alive] {
            if (alive.expired()) return;
            if (strip_.closed()) return frames_.cancel();
            if (!tick()) frames_.cancel();
        });
    }
    // Draws at once instead of waiting for the first frame, and stops the frames if nothing hops.
    if (!tick()) frames_.cancel();
}

// Moves existing overlays along with the strip between frames; it does not start a bounce.
void BounceOverlays::follow() {
    if (overlays_.empty() || ticking_) return;
    tick();
}

bool BounceOverlays::tick() {
    // Hiding a cell repaints the strip, which may place its cells again.
    if (ticking_) return !overlays_.empty();
    ticking_ = true;
    bool changed = false;
    const bool active = draw(changed);
    // Cleared before the repaint, so that a `follow` it causes can draw with the new cell
    // positions. That pass ends the chain once it finds no opacity left to change.
    ticking_ = false;
    if (changed && hooks_.repaint) hooks_.repaint();
    return active;
}

bool BounceOverlays::draw(bool& changed) {
    const auto& geometry = strip_.poseGeometry();
    if (!geometry || !hooks_.hasWindow || !hooks_.hasWindow()) {
        // Nothing can be placed any more: an overlay left where it was would stand
        // frozen over the Dock while its cell stays hidden.
        changed = removeAll();
        return false;
    }
    const double now = hooks_.now ? hooks_.now() : 0;
    const double a = height(geometry->iconSize);
    const double scale = hooks_.backingScale ? hooks_.backingScale() : 1;
    // One level above the Dock, so that a hop is not covered by it.
    const int level = (hooks_.dockLevel ? hooks_.dockLevel() : 0) + 1;
    std::set<std::string> active;
    for (const auto& cell : strip_.cells()) {
        const auto span = hooks_.span ? hooks_.span(*cell) : std::nullopt;
        const ViewRect& presented = cell->presentedRect;
        if (!span || !(span->end > now) || !cell->hasImage() || presented.w <= 0 || presented.h <= 0) continue;
        std::optional<zavorovu::Rect> q;
        if (strip_.directPresentation && strip_.presentedScreenFrame) {
            const auto& s = *strip_.presentedScreenFrame;
            // Strip coordinates run downwards and screen coordinates upwards. In a strip frame
            // from 0 to 100, a cell at y 10 with height 40 has its bottom at 50 and lands at 100 -
            // 50 = 50.
            q = zavorovu::Rect{s.minX() + presented.x, s.maxY() - presented.bottom(), presented.w, presented.h};
        } else if (hooks_.stripToScreen) {
            q = hooks_.stripToScreen(presented);
        }
        if (!q) continue;
        active.insert(cell->entry.id);
        // Repeats the hop for as long as the span lasts; a span that starts later than now stays
        // at the start of its hop.
        const double t = std::fmod(std::max(now - span->start, 0.0), period);
        const double l = lift(a, t);
        // The hop leads away from the screen edge that the Dock sits on.
        switch (geometry->edge) {
            case ViewEdge::top: q->y -= l; break;
            case ViewEdge::leading: q->x += l; break;
            case ViewEdge::bottom: q->y += l; break;
            case ViewEdge::trailing: q->x -= l; break;
        }
        // The image reaches beyond the cell by `visualInset` on each side, scaled as the cell is.
        // With a base of 48 shown at 96 and an inset of 4, the frame grows by 8 per side to 112.
        if (cell->baseSize.w > 0 && cell->baseSize.h > 0) {
            const double dx = q->w / cell->baseSize.w * cell->visualInset;
            const double dy = q->h / cell->baseSize.h * cell->visualInset;
            *q = zavorovu::Rect{q->x - dx, q->y - dy, q->w + 2 * dx, q->h + 2 * dy};
        }
        auto& overlay = overlays_[cell->entry.id];
        if (!overlay) {
            if (!hooks_.makeOverlay) {
                // The lookup above has already inserted an empty entry; left in place, it would be
                // dereferenced by the loop below.
                overlays_.erase(cell->entry.id);
                active.erase(cell->entry.id);
                continue;
            }
            overlay = hooks_.makeOverlay(*q);
        }
        overlay->setImage(cell->visualImage, scale);
        overlay->setFrame(*q);
        if (!overlay->visible()) overlay->orderFront();
        if (overlay->level() != level) overlay->setLevel(level);
        overlay->orderAboveDock();
        // The call stands first because `||` would skip it once `changed` is true.
        changed = setHidden(*cell, true) || changed;
    }
    for (auto it = overlays_.begin(); it != overlays_.end();) {
        if (active.count(it->first)) {
            ++it;
            continue;
        }
        it->second->orderOut();
        // Copied, since erasing the entry destroys its key.
        const std::string id = it->first;
        it = overlays_.erase(it);
        for (const auto& cell : strip_.cells())
            if (cell->entry.id == id) changed = setHidden(*cell, false) || changed;
    }
    return !active.empty();
}

bool BounceOverlays::removeAll() {
    bool changed = false;
    // The ids are kept past the clearing, so that opacity is restored just for cells that had an
    // overlay.
    std::vector<std::string> ids;
    for (auto& [id, overlay] : overlays_) {
        overlay->orderOut();
        ids.push_back(id);
    }
    overlays_.clear();
    for (const auto& cell : strip_.cells())
        if (std::find(ids.begin(), ids.end(), cell->entry.id) != ids.end())
            changed = setHidden(*cell, false) || changed;
    return changed;
}

void BounceOverlays::close() {
    frames_.cancel();
    for (auto& [id, overlay] : overlays_) overlay->orderOut();
    overlays_.clear();
}

bool BounceOverlays::setHidden(StripCell& cell, bool hidden) {
    // The dragged cell's opacity is left alone.
    if (strip_.dragEntryID == cell.entry.id) return false;
    const double value = hidden ? 0 : 1;
    bool changed = false;
    auto write = [&](double& field) {
        if (field == value) return;
        field = value;
        changed = true;
    };
    write(cell.hostAlpha);
    write(cell.visual.opacity);
    write(cell.overflowArtwork.opacity);
    return changed;
}

}  // namespace veskadock
