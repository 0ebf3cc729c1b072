#pragma once

#include <memory>
#include <optional>

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRectF>

#include "VeskaDock/strip/StripCell.h"
#include "VeskaDock/view/ViewGeometry.h"
#include "ZavoRovu/model/DockItem.h"
#include "ZavoRovu/model/DockStyle.h"

namespace veskadock::StripVisuals {

// ---- Running dots ----------------------------------------------------------------------
inline constexpr double dotDiameter = 4;
bool kindShowsDot(zavorovu::ItemKind kind);
// How far the dot sits from the icon's edge-side border.
double indicatorOffset(const zavorovu::DockStyle& style);
// The dot's centre for the presented icon rectangle `icon` (strip coordinates, y down).
QPointF dotCentre(const QRectF& icon, ViewEdge edge, double offset);
QColor dotColor(bool dark);
// Whether a cell's dot shows: dots on, the item not opting out, a kind with a dot and an
// application presented for it.
bool dotShown(const zavorovu::DockItem& item, bool indicatorsOn, bool presented);

// ---- Face images -----------------------------------------------------------------------
bool kindHasFace(zavorovu::ItemKind kind);
// Faces are rendered at the largest magnified density so that they stay sharp.
double renderDensity(double windowScale, std::optional<double> screenScale, double magnificationScale);
double faceInset(double iconSize);

// What a visual pass does with one cell.
enum class FaceDecision {
    render,  // draw a new face
    keep,    // the stored face stands (unchanged, or scaled during an icon-size drag)
    clear,   // show the hosted view, which draws what a face cannot hold
};
// `glowAttention`: the glow style and an attention request, which a flat face cannot
// keep current.
FaceDecision decide(const VisualKey& key, const std::optional<VisualKey>& stored, bool hasImage, bool resizing,
                    bool glowAttention);

// Hands a rendered face to the cell; a null image leaves the cell as it was.
bool applyFace(StripCell& cell, QImage image, const VisualKey& key, double inset);
// The face image a cell holds, or null.
const QImage* faceImage(const StripCell& cell);
// The scrim that dims a face: black at the scrim's alpha wherever the face is opaque.
QImage scrim(const QImage& face);

}  // namespace veskadock::StripVisuals
