/*
 * Brings the cells' face images up to date. For each cell it gathers what the face is drawn from,
 * builds a key from it, and lets StripVisuals::decide compare that with the key of the last face
 * to keep, clear or render. The result tells the caller whether any cell changed.
 */
#include "VeskaDock/strip/StripVisualPass.h"

#include "VeskaDock/artwork/ItemArtwork.h"
#include "VeskaDock/artwork/LiveIcons.h"
#include "VeskaDock/strip/StripVisuals.h"

namespace veskadock {

bool StripVisualPass::run(const std::vector<StripCellPtr>& cells, const StripVisualContext& context, bool clockOnly) {
    // A Dock that does not magnify never draws a face larger than at rest: rendering it
    // for the magnified size would only take memory (each face is kept).
    const double density = StripVisuals::renderDensity(
        context.windowScale, context.screenScale, context.style.magnification ? context.style.magnificationScale : 1);
    // Rendering and applying a face must use the same inset, so it is computed once for the pass.
    const double inset = StripVisuals::faceInset(context.style.iconSize);
    bool changed = false;
    for (const auto& cell : cells) {
        if (!cell || cell->closed) continue;
        const auto& item = cell->entry.item;
        if (!StripVisuals::kindHasFace(item.kind)) continue;
        const auto stamp = LiveIcons::stamp(item, context.now);
        // A clock-only pass goes on only with live icons whose stamp differs from the one in the
        // stored key. If a clock face was drawn for the current stamp, the cell is left before any
        // artwork is looked up.
        if (clockOnly) {
            if (!LiveIcons::kind(item)) continue;
            const std::optional<std::string> stored = cell->visualKey ? cell->visualKey->stamp : std::nullopt;
            if (stored == stamp) continue;
        }
        const FacePresentation presentation = context.presentation ? context.presentation(*cell) : FacePresentation{};
        const bool glowAttention = context.attentionStyle == "glow" && presentation.attention;

        FaceInputs face;
        face.item = item;
        face.style = context.style;
        face.size = QSizeF(cell->baseSize.w, cell->baseSize.h);
        face.vertical = context.vertical;
        face.dark = context.dark;
        face.ejecting = cell->dropEjecting;
        face.badge = presentation.badge;
        face.dimmed = presentation.dimmed;
        face.now = context.now;
        // An unknown screen scale counts as 2 for the artwork, while the density above receives it
        // as unknown.
        face.artwork = ItemArtwork::image(item, context.style, context.screenScale.value_or(2), cache_,
                                          CellPainter::trashFull(item, context.trashFull));
        std::tie(face.symbol, face.awaited) = ItemArtwork::standIn(item, face.artwork, cache_);
        if (const auto& window = cell->entry.minimizedWindow) {
            face.minimizedWindow = window->bounds;
            face.thumbnail = context.thumbnail ? context.thumbnail(*cell) : nullptr;
            face.thumbnailIcon = context.thumbnailIcon ? context.thumbnailIcon(*cell) : nullptr;
        }

        VisualKey key;
        key.item = item;
        key.style = context.style;
        key.size = cell->baseSize;
        key.density = density;
        key.dark = context.dark;
        key.layoutScale = context.layoutScale;
        key.artwork = face.artwork;
        key.symbol = face.symbol;
        key.awaited = face.awaited;
        key.badge = presentation.badge;
        key.dimmed = presentation.dimmed;
        key.stamp = stamp;
        key.ejecting = cell->dropEjecting;
        // Thumbnails enter the key by address, not by content: a new picture object changes the
        // key even if it looks the same.
        key.thumbnail = face.thumbnail.get();
        key.thumbnailIcon = face.thumbnailIcon.get();
        key.minimizedWindow = face.minimizedWindow;

        switch (StripVisuals::decide(key, cell->visualKey, cell->hasImage(), context.resizing, glowAttention)) {
            case StripVisuals::FaceDecision::keep: break;
            case StripVisuals::FaceDecision::clear:
                // Clearing a cell that has neither image nor key is not reported as a change. Both
                // go together, so no key is left describing a face that is gone.
                if (cell->hasImage() || cell->visualKey) {
                    cell->visualImage.reset();
                    cell->visualKey.reset();
                    changed = true;
                }
                break;
            case StripVisuals::FaceDecision::render:
                // Counts each rendering, even one that applyFace then reports as no change.
                ++renders_;
                // The key holds the artwork's identity, so the picture stays alive with the image.
                if (StripVisuals::applyFace(*cell, CellPainter::renderFace(face, density, inset), key, inset))
                    changed = true;
                break;
        }
    }
    return changed;
}

}  // namespace veskadock
