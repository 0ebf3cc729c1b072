/*
 * Turns a symbol name into a square picture in premultiplied ARGB32. The lookup walks a fixed
 * table of icon-theme names in order and takes the first that renders; failing that, the symbol is
 * drawn from paths scaled to the requested side. Drawings, and theme icons found to be symbolic,
 * leave with the symbolic mark.
 */
#include "VeskaDock/artwork/SymbolPictures.h"

#include <QPainter>
#include <QPainterPath>

#include "Platform/IconProvider.h"
#include "Platform/ImagePainting.h"

namespace veskadock::SymbolPictures {

namespace {

// The order of `names` is the order of trial, so a preferred icon must stand before its
// substitutes.
struct Counterpart {
    std::string_view symbol;
    std::vector<std::string> names;
};

// Every symbol the configuration and the application use.
const std::vector<Counterpart>& counterparts() {
    // Built on the first call and shared afterwards; the language makes that first construction
    // safe across threads.
    static const std::vector<Counterpart> table{
        {"arrow.down.circle.fill", {"folder-download", "folder-download-symbolic", "go-down"}},
        {"folder.fill", {"folder", "folder-symbolic"}},
        {"doc.fill", {"text-x-generic", "text-x-generic-symbolic"}},
        {"app.fill", {"application-x-executable", "application-x-executable-symbolic"}},
        {"link", {"emblem-symbolic-link", "insert-link-symbolic"}},
        {"face.smiling", {"system-file-manager", "folder-symbolic"}},
        {"trash", {"user-trash", "user-trash-symbolic"}},
        {"rectangle.3.group", {"preferences-system-windows", "view-grid-symbolic"}},
        {"questionmark.square.dashed", {"dialog-question", "dialog-question-symbolic"}},
    };
    return table;
}

QPainterPath rounded(const QRectF& box, double radius) {
    QPainterPath path;
    path.addRoundedRect(box, radius, radius);
    return path;
}

}  // namespace

// Matches the whole name: "folder.fill" is found, plain "folder" is not and gives an empty list.
std::vector<std::string> themeNames(std::string_view symbol) {
    for (const Counterpart& each : counterparts())
        if (each.symbol == symbol) return each.names;
    return {};
}

QImage picture(const platform::IconProvider& icons, std::string_view symbol, int pixels) {
    // A symbol outside the table has no names, so the loop is passed over and the drawing is used.
    for (const std::string& name : themeNames(symbol)) {
        QImage image = icons.renderThemed(name, pixels);
        if (image.isNull()) continue;
        // Decided before the conversion and marked again after it, so the mark need not survive
        // the change of format. The name's suffix also counts when the rendered image carries no
        // mark.
        const bool symbolic = platform::isSymbolic(image) || name.ends_with("-symbolic");
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (symbolic) platform::markSymbolic(image);
        return image;
    }
    return drawn(symbol, pixels);
}

QImage drawn(std::string_view symbol, int pixels) {
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QImage canvas = platform::paintingView(image);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing);
    // Shapes are given as fractions of the side: at 100 pixels the disc is inset by 4 and measures
    // 92 across.
    const double s = pixels;
    const QColor ink(0, 0, 0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    if (symbol.starts_with("arrow.down.circle")) {
        // A disc with a downward arrow cut out of it.
        QPainterPath disc;
        disc.addEllipse(QRectF(s * 0.04, s * 0.04, s * 0.92, s * 0.92));
        QPainterPath arrow;
        arrow.addRect(QRectF(s * 0.44, s * 0.22, s * 0.12, s * 0.36));
        QPainterPath head;
        head.moveTo(s * 0.27, s * 0.50);
        head.lineTo(s * 0.73, s * 0.50);
        head.lineTo(s * 0.50, s * 0.76);
        head.closeSubpath();
        // The shaft ends at 0.58, inside the head that begins at 0.50; united, they cut a single
        // hole.
        painter.drawPath(disc.subtracted(arrow.united(head)));
    } else if (symbol.starts_with("folder") || symbol == "face.smiling") {
        QPainterPath folder = rounded(QRectF(s * 0.06, s * 0.28, s * 0.88, s * 0.58), s * 0.06);
        folder.addPath(rounded(QRectF(s * 0.06, s * 0.18, s * 0.38, s * 0.2), s * 0.05));
        painter.drawPath(folder.simplified());
    } else if (symbol.starts_with("doc")) {
        QPainterPath page;
        page.moveTo(s * 0.2, s * 0.06);
        page.lineTo(s * 0.6, s * 0.06);
        page.lineTo(s * 0.8, s * 0.26);
        page.lineTo(s * 0.8, s * 0.94);
        page.lineTo(s * 0.2, s * 0.94);
        page.closeSubpath();
        painter.drawPath(page);
    } else if (symbol == "trash") {
        // The lid ends at 0.24 and the can starts at 0.28, which leaves a clear gap between them.
        painter.drawPath(rounded(QRectF(s * 0.22, s * 0.28, s * 0.56, s * 0.66), s * 0.06));
        painter.drawRect(QRectF(s * 0.14, s * 0.16, s * 0.72, s * 0.08));
        painter.drawRect(QRectF(s * 0.4, s * 0.08, s * 0.2, s * 0.08));
    } else {
        // No drawing of its own: the rounded outline of a symbol.
        painter.setBrush(Qt::NoBrush);
        // The line thins with the picture but not below one pixel: 2 at 28 pixels, 1 at 10.
        painter.setPen(QPen(ink, std::max(1.0, s / 14)));
        painter.drawPath(rounded(QRectF(s * 0.1, s * 0.1, s * 0.8, s * 0.8), s * 0.2));
    }
    painter.end();
    platform::markSymbolic(image);
    return image;
}

}  // namespace veskadock::SymbolPictures
