#pragma once

#include <chrono>
#include <optional>
#include <string>

#include <QImage>
#include <QPainter>
#include <QRectF>

#include "VeskaDock/artwork/AttentionEffect.h"
#include "VeskaDock/artwork/IconCache.h"
#include "ZavoRovu/model/DockItem.h"
#include "ZavoRovu/model/DockStyle.h"
#include "ZavoRovu/rules/Rect.h"

namespace veskadock {

// Everything one face shows. Time enters only through `now`, which only live calendar
// and clock faces read; attention effects are never part of a face.
struct FaceInputs {
    zavorovu::DockItem item{};
    zavorovu::DockStyle style{};
    QSizeF size{48, 48};  // the unscaled cell, points
    bool vertical = false;
    bool dark = false;
    bool ejecting = false;
    Picture artwork{};  // the resolved picture; none: the item's symbol
    Picture symbol{};   // that symbol's picture from the cache; none: our own drawing of it
    bool awaited = false;  // no picture yet, one is being drawn: the cell stays empty
    // A minimized window's tile: the window's bounds, its picture (none: the outline) and
    // its application's icon.
    std::optional<zavorovu::Rect> minimizedWindow{};
    Picture thumbnail{};
    Picture thumbnailIcon{};
    std::optional<std::string> badge{};
    bool dimmed = false;
    std::chrono::system_clock::time_point now{};
};

namespace CellPainter {

inline constexpr double dimmedOpacity = 0.4;

// The name shown for an item: with "hideExtension" its last path component without a
// real extension ("Calendar.app" shows Calendar, "v1.2 Notes" keeps its name).
std::string displayName(const zavorovu::DockItem& item);
// The name an item goes by where it is named (its label, the overflow grid, a screen
// reader): a file-manager item that keeps its default name takes the desktop's file
// manager's; empty `fileManagerName`: the item's own.
std::string presentedName(const zavorovu::DockItem& item, const std::string& fileManagerName);
// Whether the Trash picture of `item` is the full one: every road that draws an item's
// picture (its face, its name preview, its edit drag) asks this.
bool trashFull(const zavorovu::DockItem& item, bool storeTrashFull);
// Room by which the badge may move outward past the icon's corner.
double badgeEdgeAllowance(const zavorovu::DockStyle& style);

// The face, dimmed and badged, in `box` (the unscaled cell).
void paintFace(QPainter& painter, const QRectF& box, const FaceInputs& face);
// The hosted cell at `now`: the face moved by the attention hop, with the ring over it.
void paintCell(QPainter& painter, const QRectF& box, const FaceInputs& face, const AttentionEffect& attention,
               double now);
// The flat face image the strip moves during magnification: `inset` points of room on
// every side, `density` pixels per point. A null image when the size is empty.
QImage renderFace(const FaceInputs& face, double density, double inset);

}  // namespace CellPainter
}  // namespace veskadock
