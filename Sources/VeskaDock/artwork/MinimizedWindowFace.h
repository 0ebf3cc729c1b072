#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QSize>

#include "Platform/Cancellable.h"
#include "VeskaDock/artwork/IconCache.h"
#include "ZavoRovu/rules/Rect.h"

namespace veskadock {

// The pictures of minimized windows, kept by a higher part and read by the faces of their
// tiles. Main thread.
class MinimizedWindowPictures {
public:
    virtual ~MinimizedWindowPictures() = default;
    // The window's picture; null while it has none.
    virtual Picture picture(std::uint32_t window) const = 0;
    // Calls `observer` after the pictures changed, until the handle is cancelled.
    virtual platform::Cancellable observePictures(std::function<void()> observer) = 0;
};

// A minimized window's tile: its picture shaped to the window's proportions inside the
// icon square, with a thin border, a soft shadow and the owning application's icon as a
// badge overhanging the lower right corner; without a picture, a schematic window.
namespace MinimizedWindowFace {

// Where the parts of a face go, in points, relative to the centre of the icon square.
struct Layout {
    double box = 0;  // the side of the square the face and badge share
    double width = 0;
    double height = 0;
    double radius = 0;
    double badgeSide = 0;
    double badgeOverhang = 0;  // how far the badge reaches past the box's corner, each way
    double shadowBlur = 0;
    double shadowOffset = 0;  // downward
};

// The proportions are clamped to 0.4…2.5: a picture of other proportions is cropped.
// `picture` is the picture's pixel size, when there is one; else the window's bounds
// (a zero height counting as one) give the proportions.
Layout layout(double iconSize, std::optional<QSize> picture, const zavorovu::Rect& bounds);

// The schematic window drawn while there is no picture.
struct Outline {
    double bar = 0;
    double dot = 0;
    double dotSpacing = 0;
    double leading = 0;
    double radius = 0;
};
Outline outline(double width, double height);

// The face centred in `cell`, the icon square of side `iconSize`.
void paint(QPainter& painter, const QRectF& cell, double iconSize, const QImage* picture, const QImage* appIcon,
           const zavorovu::Rect& bounds, bool dark);

}  // namespace MinimizedWindowFace
}  // namespace veskadock
