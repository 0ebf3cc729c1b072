/*
 * Paints one Dock cell from a FaceInputs value and settles the name under which its item appears.
 * paintFace picks a single kind of content and lays the badge over it; paintCell adds the
 * attention hop and ring for a live cell, while renderFace paints the same face into an image of
 * its own. The pictures come in already resolved, so nothing here loads or waits, and no state is
 * kept between calls.
 */
#include "VeskaDock/artwork/CellPainter.h"

#include <cmath>
#include <string>

#include <QDate>
#include <QLocale>
#include <QPainterPath>

#include "Platform/IconProvider.h"
#include "Platform/ImagePainting.h"
#include "VeskaDock/artwork/BadgeView.h"
#include "VeskaDock/artwork/ItemArtwork.h"
#include "VeskaDock/artwork/LiveIcons.h"
#include "VeskaDock/artwork/MinimizedWindowFace.h"
#include "VeskaDock/artwork/SymbolPictures.h"
#include "ZavoRovu/model/ItemOptionKeys.h"

namespace veskadock::CellPainter {
namespace {

using zavorovu::ItemKind;

// A suffix counts as an extension when it is a short word of letters and digits with a
// letter in it; "1.2 Notes" or "v1.2" carry no extension.
bool isExtension(const std::string& suffix) {
    if (suffix.empty() || suffix.size() > 10) return false;
    bool letter = false;
    // The bytes are read as unsigned because isalnum and isalpha are undefined for negative
    // values, which UTF-8 bytes can be in a plain char.
    for (unsigned char c : suffix) {
        if (!std::isalnum(c)) return false;
        letter = letter || std::isalpha(c);
    }
    return letter;
}

QColor foreground(bool dark) { return dark ? QColor(255, 255, 255, 230) : QColor(0, 0, 0, 217); }

// The share of the icon's side a symbol takes.
constexpr double symbolScale = 0.62;

void paintPicture(QPainter& painter, const QRectF& box, const QImage& image, bool dark);

// The stand-in for an item without a picture: its symbol, as the theme or we draw it.
void paintSymbol(QPainter& painter, const QRectF& box, const FaceInputs& face) {
    if (face.symbol)
        paintPicture(painter, box, *face.symbol, face.dark);
    else
        paintPicture(painter, box, SymbolPictures::drawn(ItemArtwork::symbol(face.item), IconCache::symbolSide),
                     face.dark);
}

void paintEject(QPainter& painter, const QRectF& box, double iconSize, bool dark) {
    // The mark spans from 0.45 of this side above the centre to 0.4 below it, with a gap of 0.15
    // between triangle and bar. For a 48 point icon the side is 29.76, so the bar is about 26.8
    // wide and 4.5 high.
    const double side = iconSize * 0.62;
    const QPointF c = box.center();
    QPainterPath triangle;
    triangle.moveTo(c.x(), c.y() - side * 0.45);
    triangle.lineTo(c.x() + side * 0.45, c.y() + side * 0.1);
    triangle.lineTo(c.x() - side * 0.45, c.y() + side * 0.1);
    triangle.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(foreground(dark));
    painter.drawPath(triangle);
    painter.drawRect(QRectF(c.x() - side * 0.45, c.y() + side * 0.25, side * 0.9, side * 0.15));
}

// A symbolic picture is drawn in the plate's text colour, at the size of a symbol.
void paintPicture(QPainter& painter, const QRectF& box, const QImage& image, bool dark) {
    if (image.isNull()) return;
    const bool symbolic = platform::isSymbolic(image);
    // The picture keeps its proportions and is centred: 128 × 64 pixels in a 48 point box become
    // 48 × 24. A symbolic one is fitted to 29.76 points instead.
    const QSizeF fitted = QSizeF(image.size()).scaled(box.size() * (symbolic ? symbolScale : 1.0), Qt::KeepAspectRatio);
    const QRectF target(box.center().x() - fitted.width() / 2, box.center().y() - fitted.height() / 2, fitted.width(),
                        fitted.height());
    if (symbolic)
        painter.drawImage(target, platform::tintedSymbolic(image, foreground(dark)));
    else
        painter.drawImage(target, image);
}

QString weekdayName(std::chrono::system_clock::time_point now) {
    // QLocale counts Monday as 1 and Sunday as 7, so the weekday in the wall time has to follow
    // that numbering.
    const auto time = LiveIcons::wallTime(now);
    return QLocale().dayName(time.weekday, QLocale::LongFormat);
}

}  // namespace

std::string displayName(const zavorovu::DockItem& item) {
    const auto hide = item.options.find(std::string(zavorovu::ItemOptionKeys::hideExtension));
    // Without the option set to exactly "true" the name is returned whole, slashes included.
    if (hide == item.options.end() || hide->second != "true") return item.name;
    std::string last = item.name;
    while (last.size() > 1 && last.back() == '/') last.pop_back();
    if (const auto slash = last.find_last_of('/'); slash != std::string::npos) last = last.substr(slash + 1);
    const auto dot = last.find_last_of('.');
    // A leading dot starts a hidden file's name, not an extension, so ".profile" stays whole. Only
    // the last suffix goes: "notes.tar.gz" becomes "notes.tar".
    if (dot == std::string::npos || dot == 0 || !isExtension(last.substr(dot + 1))) return last;
    return last.substr(0, dot);
}

std::string presentedName(const zavorovu::DockItem& item, const std::string& fileManagerName) {
    // A name the user has changed matches neither default and is kept, passing through displayName
    // like that of any other item.
    if (item.kind == ItemKind::finder && !fileManagerName.empty() &&
        (item.name == zavorovu::title(item.kind) || item.name == "Finder"))
        return fileManagerName;
    return displayName(item);
}

bool trashFull(const zavorovu::DockItem& item, bool storeTrashFull) {
    return item.kind == ItemKind::trash && storeTrashFull;
}

double badgeEdgeAllowance(const zavorovu::DockStyle& style) {
    // The padding less half a point, plus half of the thickness the icon row leaves over. With
    // icon 48, padding 6 and thickness 70, the row takes 61, so the result is 5.5 + 4.5 = 10.
    // Padding 0 can give -0.5, which BadgeGeometry::make raises to 0.
    return style.padding - 0.5 + std::max(0.0, style.thickness - (style.iconSize + 2 * style.padding + 1)) / 2;
}

void paintFace(QPainter& painter, const QRectF& box, const FaceInputs& face) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (face.dimmed) painter.setOpacity(dimmedOpacity);
    const auto& item = face.item;
    const double iconSize = face.style.iconSize;
    // The first match wins, so the order carries meaning: ejecting hides any picture, a minimized
    // window ignores its item's kind, and live faces go before artwork. The symbol comes last and
    // is held back while a picture is awaited, so that it does not flash up first.
    if (face.ejecting) {
        paintEject(painter, box, iconSize, face.dark);
    } else if (face.minimizedWindow) {
        MinimizedWindowFace::paint(painter, box, iconSize, face.thumbnail.get(), face.thumbnailIcon.get(),
                                   *face.minimizedWindow, face.dark);
    } else if (item.kind == ItemKind::spacer) {
        // A spacer is empty room.
    } else if (item.kind == ItemKind::divider) {
        drawDivider(painter, box, face.vertical, iconSize, face.dark);
    } else if (const auto live = LiveIcons::kind(item)) {
        // The optional says whether the face is live at all; its value then chooses the calendar
        // (true) or the clock (false).
        if (*live)
            LiveIcons::drawCalendar(painter, box, LiveIcons::wallTime(face.now), weekdayName(face.now));
        else
            LiveIcons::drawClock(painter, box, LiveIcons::wallTime(face.now));
    } else if (face.artwork) {
        paintPicture(painter, box, *face.artwork, face.dark);
    } else if (!face.awaited) {
        paintSymbol(painter, box, face);
    }
    // Dimming ends here, so the badge of a dimmed app is painted at full strength.
    painter.setOpacity(1);
    if (face.badge && item.kind == ItemKind::app)
        drawBadge(painter, box, QString::fromStdString(*face.badge), iconSize, badgeEdgeAllowance(face.style),
                  face.style.magnificationScale);
    painter.restore();
}

void paintCell(QPainter& painter, const QRectF& box, const FaceInputs& face, const AttentionEffect& attention,
               double now) {
    // The hop moves only where the content is drawn, never its frame.
    paintFace(painter, box.translated(attention.offset(now)), face);
    // The ring gets the box without the hop's offset and stays in place while the face moves.
    attention.paintRing(painter, box, now);
}

QImage renderFace(const FaceInputs& face, double density, double inset) {
    const QSizeF points(face.size.width() + 2 * inset, face.size.height() + 2 * inset);
    // Written as negated comparisons so that a NaN size or density is refused too; converting it
    // to int below would be undefined.
    if (!(points.width() > 0 && points.height() > 0) || !(density > 0) || !std::isfinite(density)) return {};
    // Rounded up so that a partial last pixel still has room: 49 points at density 1.5 need 73.5
    // pixels and get 74.
    QImage image(int(std::ceil(points.width() * density)), int(std::ceil(points.height() * density)),
                 QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return {};
    // A new QImage holds uninitialised memory, and the face leaves much of it unpainted.
    image.fill(Qt::transparent);
    // Points as the painter's unit: 72 per inch, so that font points are points too.
    image.setDotsPerMeterX(int(std::lround(72 / 0.0254)));
    image.setDotsPerMeterY(int(std::lround(72 / 0.0254)));
    // From here the painter works in points, which is why the box below is given without the
    // density.
    image.setDevicePixelRatio(density);
    platform::paintKept(image, [&](QPainter& painter) {
        paintFace(painter, QRectF(inset, inset, face.size.width(), face.size.height()), face);
    });
    return image;
}

}  // namespace veskadock::CellPainter
