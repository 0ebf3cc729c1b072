/*
 * Draws a scaled map of the displays and turns a click on a tile into a chosen display. setInputs
 * stores the data and schedules a repaint; painting and hit testing both ask tiles() for the
 * geometry, so a click lands on what is drawn. Desktop pictures come from a cache that answers at
 * once: a miss queues a read and returns null, the tile shows a gradient meanwhile, and
 * imagesChanged later repaints the map. The scale, the cells and the icon size of the miniature
 * Docks are worked out by DisplayMapRules, while the pixel positions are computed here.
 */
#include "VeskaDock/settings/DisplayArrangement.h"

#include <QImageReader>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "Platform/Coordinates.h"
#include "Platform/DesktopPictures.h"
#include "Platform/SerialQueue.h"
#include "VeskaDock/settings/DisplayMapRules.h"
#include "ZavoRovu/localization/Localization.h"

#include <algorithm>

namespace veskadock {

using zavorovu::Rect;

namespace {

QRectF toQt(const Rect& rect) { return {rect.x, rect.y, rect.w, rect.h}; }

// Runs as the work of the queue, so it takes what it needs as arguments and leaves the cache's
// members alone. An unknown source or a failed decode ends in a null image, which the cache drops.
QImage readPicture(platform::DesktopPictures& pictures, const std::string& name, const Rect& serverFrame) {
    const auto source = pictures.source(name);
    if (!source) return {};
    if (source->kind == platform::DesktopPictureSource::Kind::rootPicture)
        return pictures.rootPicture(serverFrame, WallpaperCache::maximumPixels);
    QImageReader reader(QString::fromStdString(source->path));
    reader.setAutoTransform(true);
    // The size is asked for before decoding, so that the reader can scale while it reads: 3840 x
    // 2160 comes out as 640 x 360. Smaller pictures are not enlarged, and a format that cannot
    // tell its size is read in full.
    const QSize size = reader.size();
    if (size.isValid() && std::max(size.width(), size.height()) > WallpaperCache::maximumPixels)
        reader.setScaledSize(
            size.scaled(WallpaperCache::maximumPixels, WallpaperCache::maximumPixels, Qt::KeepAspectRatio));
    return reader.read();
}

}  // namespace

WallpaperCache::WallpaperCache(platform::DesktopPictures* pictures, platform::SerialQueue* queue, QObject* parent)
    : QObject(parent), pictures_(pictures), queue_(queue) {}

// The returned pointer leads into a std::map node, so adding the pictures of other displays does
// not move it. It is called while painting and therefore never waits for a read.
const QImage* WallpaperCache::image(const DisplayInfo& display, const Rect& primaryFrame) {
    // A picture held already is returned before the services are looked at. The check after it
    // also stops a second request while the first is under way, since each repaint asks again.
    if (const auto found = images_.find(display.id); found != images_.end()) return &found->second;
    if (!pictures_ || !queue_ || requested_.contains(display.id)) return nullptr;
    // Before anything can fail: each display is tried once per run.
    requested_.insert(display.id);
    // The frame is converted here, with the primary frame of this first request, and copied into
    // the work. A later rearrangement does not read the picture again.
    const Rect server = platform::CoordinateFlip::forPrimaryFrame(primaryFrame).windowServerRect(display.frame);
    queue_->async(
        this, [pictures = pictures_, name = display.name, server] { return readPicture(*pictures, name, server); },
        [this, id = display.id](QImage image) {
            // A failed read stores nothing and announces nothing. As the display stays in
            // requested_, its tile keeps the gradient until the program ends.
            if (image.isNull()) return;
            images_[id] = std::move(image);
            emit imagesChanged();
        });
    return nullptr;
}

DisplayArrangement::DisplayArrangement(WallpaperCache& wallpapers, ItemPicture itemPicture,
                                       std::vector<QImage> runningSamples, int height, QWidget* parent)
    : QWidget(parent),
      wallpapers_(wallpapers),
      itemPicture_(std::move(itemPicture)),
      samples_(std::move(runningSamples)) {
    setObjectName(QStringLiteral("displayArrangement"));
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A finished picture of one display repaints the whole map. With this widget as receiver, the
    // connection ends when the widget goes; the cache itself is held by reference and must outlive
    // it.
    connect(&wallpapers_, &WallpaperCache::imagesChanged, this, qOverload<>(&QWidget::update));
}

// Replaces all inputs at once. The hand cursor appears exactly when a select callback is present,
// the same condition under which mousePressEvent reacts.
void DisplayArrangement::setInputs(Inputs inputs) {
    inputs_ = std::move(inputs);
    setCursor(inputs_.select ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

// Computed anew from the current size on each call, so no stored geometry can go stale after a
// resize.
std::map<std::string, Rect> DisplayArrangement::tiles() const {
    return DisplayMapRules::layout(inputs_.displays, {double(width()), double(height())});
}

void DisplayArrangement::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const auto laid = tiles();
    for (const DisplayInfo& display : inputs_.displays) {
        const auto found = laid.find(display.id);
        // The layout clamps very small tiles to zero, and those are neither framed nor painted.
        if (found == laid.end() || found->second.w <= 0 || found->second.h <= 0) continue;
        paintTile(painter, display, found->second);
    }
}

void DisplayArrangement::paintTile(QPainter& painter, const DisplayInfo& display, const Rect& tile) {
    const QRectF area = toQt(tile);
    // The dark frame around the picture.
    QPainterPath frame;
    frame.addRoundedRect(area.adjusted(-3, -3, 3, 3), 7, 7);
    painter.fillPath(frame, QColor::fromRgbF(0.11f, 0.11f, 0.11f));
    QPainterPath clip;
    clip.addRoundedRect(area, 5, 5);
    // From here to the matching restore, everything is cut to the rounded tile: the picture, the
    // miniature and the name.
    painter.save();
    painter.setClipPath(clip);
    // The primary display's frame is needed to flip coordinates for the picture. If no display is
    // marked primary, the display's own frame stands in.
    Rect primaryFrame = display.frame;
    for (const DisplayInfo& other : inputs_.displays)
        if (other.primary) primaryFrame = other.frame;
    if (const QImage* picture = wallpapers_.image(display, primaryFrame)) {
        // Fills the tile, keeping its proportions; the overflow is clipped.
        const QSizeF scaled = QSizeF(picture->size()).scaled(area.size(), Qt::KeepAspectRatioByExpanding);
        // Centred, so both sides lose the same amount: a 640 x 400 picture over a 160 x 90 tile is
        // drawn at 160 x 100, with 5 cut off above and below.
        painter.drawImage(QRectF(area.center() - QPointF(scaled.width() / 2, scaled.height() / 2), scaled), *picture);
    } else {
        QLinearGradient gradient(area.topLeft(), area.bottomRight());
        gradient.setColorAt(0, QColor::fromRgbF(0.8f, 0.85f, 0.91f));
        gradient.setColorAt(0.5, QColor::fromRgbF(0.91f, 0.86f, 0.8f));
        gradient.setColorAt(1, QColor::fromRgbF(0.85f, 0.8f, 0.89f));
        painter.fillRect(area, gradient);
    }

    // The miniature Dock on its edge.
    if (const zavorovu::DockConfig* dock = inputs_.dockFor ? inputs_.dockFor(display) : nullptr) {
        const zavorovu::Edge edge = dock->placement.edge;
        const bool vertical = edge == zavorovu::Edge::left || edge == zavorovu::Edge::right;
        const double icon =
            DisplayMapRules::iconSize(edge, dock->style.iconSize, {display.frame.w, display.frame.h}, {tile.w, tile.h});
        const double spacing = icon / 6;
        // The pictures are gathered before anything is placed, because an item with a null picture
        // takes no room and the plate's length depends on what is left.
        std::vector<std::pair<bool, QImage>> shown;  // divider?, picture
        for (const DisplayMapRules::Cell& cell : DisplayMapRules::cells(dock, samples_.size())) {
            if (cell.kind == DisplayMapRules::Cell::Kind::divider) {
                shown.emplace_back(true, QImage());
                continue;
            }
            QImage picture = cell.kind == DisplayMapRules::Cell::Kind::runningSample
                                 ? samples_[cell.index]
                                 : (itemPicture_ ? itemPicture_(dock->items[cell.index]) : QImage());
            if (!picture.isNull()) shown.emplace_back(false, std::move(picture));
        }
        QFont small = painter.font();
        small.setPointSizeF(8);
        const QString empty = QString::fromStdString(zavorovu::L("Empty"));
        // Length along the edge, with a gap before each cell but the first. With icons of 12 the
        // gap is 2 and a divider 1, so icon, icon, divider, icon gives 12 + 14 + 3 + 14 = 43.
        double along = 0;
        for (std::size_t index = 0; index < shown.size(); ++index)
            along += (shown[index].first ? std::min(spacing, 1.0) : icon) + (index ? spacing : 0);
        // With no cell to draw, the plate is made long enough for the word, with 6 to spare at
        // each end.
        if (shown.empty()) along = QFontMetricsF(small).horizontalAdvance(empty) + 12;
        const double pad = icon * 0.25;
        const QSizeF body =
            vertical ? QSizeF(icon + 2 * pad, along + 2 * pad) : QSizeF(along + 2 * pad, icon + 2 * pad);
        // The plate keeps a third of an icon away from its screen edge and is centred along it.
        const double outer = icon / 3;
        QPointF origin;
        switch (edge) {
            case zavorovu::Edge::left: origin = {area.left() + outer, area.center().y() - body.height() / 2}; break;
            case zavorovu::Edge::right:
                origin = {area.right() - outer - body.width(), area.center().y() - body.height() / 2};
                break;
            case zavorovu::Edge::top: origin = {area.center().x() - body.width() / 2, area.top() + outer}; break;
            default: origin = {area.center().x() - body.width() / 2, area.bottom() - outer - body.height()}; break;
        }
        const bool hidden = inputs_.hidden && inputs_.hidden(*dock);
        // The inner save confines the fading, as well as the small font and the pens, to the
        // miniature. The mark for a hidden Dock is painted after the restore and so stays at full
        // strength.
        painter.save();
        if (hidden) painter.setOpacity(0.35);
        QPainterPath plate;
        plate.addRoundedRect(QRectF(origin, body), 5, 5);
        painter.fillPath(plate, QColor(255, 255, 255, 158));
        painter.setPen(QPen(QColor(255, 255, 255, 179), 0.5));
        painter.drawPath(plate);
        if (shown.empty()) {
            painter.setFont(small);
            painter.setPen(QColor(0, 0, 0, 140));
            painter.drawText(QRectF(origin, body), Qt::AlignCenter, empty);
        }
        // Steps through the cells with the same lengths and gaps as the sum above; if one changes,
        // the other must too, or the icons no longer fill the plate evenly.
        double at = pad;
        for (const auto& [divider, picture] : shown) {
            const double length = divider ? std::min(spacing, 1.0) : icon;
            const QRectF cell = vertical ? QRectF(origin.x() + pad, origin.y() + at, icon, length)
                                         : QRectF(origin.x() + at, origin.y() + pad, length, icon);
            if (divider)
                painter.fillRect(cell, QColor(0, 0, 0, 56));
            else
                painter.drawImage(cell, picture);
            at += length + spacing;
        }
        painter.restore();
        if (hidden) paintHiddenMark(painter, QRectF(origin, body), area);
    }

    // The name in the top leading corner.
    if (inputs_.showsNames) {
        const bool selected = inputs_.selected && *inputs_.selected == display.id;
        QFont font = painter.font();
        font.setPointSizeF(10);
        font.setWeight(selected ? QFont::DemiBold : QFont::Medium);
        painter.setFont(font);
        const QFontMetricsF metrics(font);
        const QString full = display.primary ? QString::fromStdString(zavorovu::LF("%@ · Main", display.name))
                                             : QString::fromStdString(display.name);
        // 10 for the margins of 5 on either side and 12 for the padding inside the capsule: a tile
        // 100 wide leaves 78 for the text. On a very narrow tile the room is held at zero.
        const double room = area.width() - 10 - 12;
        const QString label = metrics.elidedText(full, Qt::ElideRight, std::max(room, 0.0));
        const QRectF badge(area.left() + 5, area.top() + 5,
                           std::min(metrics.horizontalAdvance(label) + 12, area.width() - 10), metrics.height() + 4);
        QPainterPath capsule;
        capsule.addRoundedRect(badge, badge.height() / 2, badge.height() / 2);
        painter.fillPath(capsule, selected ? palette().color(QPalette::Highlight) : QColor(255, 255, 255, 179));
        painter.setPen(selected ? QColor(Qt::white) : QColor(0, 0, 0, 191));
        painter.drawText(badge, Qt::AlignCenter, label);
    }
    painter.restore();

    // Painted after the clip is lifted, as the ring lies outside the tile. Its pen of 3, centred
    // 5.5 out, covers 4 to 7 and leaves a gap of 1 to the dark frame, which ends at 3.
    if (inputs_.selected && *inputs_.selected == display.id) {
        QPainterPath ring;
        ring.addRoundedRect(area.adjusted(-5.5, -5.5, 5.5, 5.5), 9, 9);
        painter.setPen(QPen(palette().color(QPalette::Highlight), 3));
        painter.drawPath(ring);
    }
}

// A hidden Dock's faded miniature carries the word on a capsule of its own, beside the
// miniature's middle and kept inside the tile.
void DisplayArrangement::paintHiddenMark(QPainter& painter, const QRectF& miniature, const QRectF& area) {
    // The font and pen set here stay on the painter; paintTile chooses its own size, weight and
    // pen before it draws the name.
    QFont font = painter.font();
    font.setPointSizeF(9);
    font.setWeight(QFont::DemiBold);
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    const QString word = QString::fromStdString(zavorovu::L(texts::dockHidden));
    const QSizeF size(metrics.horizontalAdvance(word) + 12, metrics.height() + 4);
    QRectF mark(miniature.center() - QPointF(size.width() / 2, size.height() / 2), size);
    // std::clamp needs its upper bound not to be below the lower one, hence the inner max. In a
    // tile from 24 to 64 a mark 50 wide would get an upper bound of 12; it is raised to 26, so the
    // mark starts there and is cut off at the right.
    mark.moveLeft(std::clamp(mark.left(), area.left() + 2, std::max(area.left() + 2, area.right() - 2 - size.width())));
    mark.moveTop(std::clamp(mark.top(), area.top() + 2, std::max(area.top() + 2, area.bottom() - 2 - size.height())));
    QPainterPath capsule;
    capsule.addRoundedRect(mark, mark.height() / 2, mark.height() / 2);
    painter.fillPath(capsule, QColor(0, 0, 0, 166));
    painter.setPen(Qt::white);
    painter.drawText(mark, Qt::AlignCenter, word);
}

void DisplayArrangement::mousePressEvent(QMouseEvent* event) {
    if (!inputs_.select) return;
    const QPointF at = event->position();
    const auto laid = tiles();
    // Later tiles lie above earlier ones.
    for (auto display = inputs_.displays.rbegin(); display != inputs_.displays.rend(); ++display) {
        const auto found = laid.find(display->id);
        // The hit area is widened by 3 to take in the dark frame. A click between tiles matches
        // nothing and changes nothing.
        if (found == laid.end() || !toQt(found->second).adjusted(-3, -3, 3, 3).contains(at)) continue;
        inputs_.select(*display);
        // One click chooses at most one display. Leaving at once also means that the iterators are
        // not used after the callback, which may have replaced the inputs.
        return;
    }
}

}  // namespace veskadock
