#pragma once

#include <memory>
#include <optional>

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRectF>

class QPainter;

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

// A face as a cell keeps it: only the part that is not clear, with a clear border of two
// pixels so that resampling at its edge reads what the whole face would give, and where
// that part sits in the whole face. A face's margins (room for badges) are mostly clear,
// and one is kept for every cell.
class FaceImage {
public:
    explicit FaceImage(const QImage& whole);

    // The whole face's size, device pixels.
    QSize size() const { return size_; }
    int width() const { return size_.width(); }
    int height() const { return size_.height(); }
    double devicePixelRatio() const { return ratio_; }
    // The kept part (null for a face that is clear throughout) and its place in the whole.
    const QImage& pixels() const { return pixels_; }
    QRect content() const { return pixels_.isNull() ? QRect() : QRect(offset_, pixels_.size()); }
    // The whole face again, pixel for pixel as it was rendered.
    QImage whole() const;
    // Draws the face so that the whole of it fills `rect`.
    void draw(QPainter& painter, const QRectF& rect) const;

private:
    QImage pixels_;
    QPoint offset_;
    QSize size_;
    double ratio_ = 1;
    QImage::Format format_ = QImage::Format_ARGB32_Premultiplied;
    int dotsX_ = 0, dotsY_ = 0;
};

// Hands a rendered face to the cell; a null image leaves the cell as it was.
bool applyFace(StripCell& cell, QImage image, const VisualKey& key, double inset);
// The face image a cell holds, or null.
const FaceImage* faceImage(const StripCell& cell);
// The scrim that dims a face: black at the scrim's alpha wherever the face is opaque.
QImage scrim(const QImage& face);

}  // namespace veskadock::StripVisuals
