/*
 * Draws the parts of the switcher's panel: the glass, the header with its mini map and search
 * field, the strip or the map of windows, and the footer. A Painting joins one painter to a model,
 * a state, the artwork and the kept layers, and its methods write the places of what they drew
 * into the hits they are given. The glass, the strip's cards and the map's blurred pictures go
 * through the kept layers, each under a key made of what shapes its look; on a miss, a painter on
 * the layer's own image draws it. The rest is drawn anew at every paint. The model supplies the
 * eased values and is only read here.
 */
#include "VeskaDock/switcher/SwitcherPainting.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <tuple>

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QRadialGradient>
#include <QRegion>
#include <QWidget>

#include "Platform/Appearance.h"
#include "Platform/Displays.h"
#include "VeskaDock/switcher/SwitcherArtwork.h"
#include "VeskaDock/switcher/SwitcherBlur.h"
#include "VeskaDock/switcher/SwitcherLayout.h"
#include "VeskaDock/switcher/SwitcherWallpapers.h"
#include "ZavoRovu/localization/Localization.h"

namespace veskadock::switcherpaint {

Painting::Painting(QPainter& painter, const SwitcherViewModel& model, const SwitcherState& state,
                   SwitcherArtwork* artwork, SwitcherLayers& layers)
    : p(painter), model(model), state(state), artwork(artwork), layers(layers), palette{model.dark} {}

// The same state and stores on another painter, for drawing a part into an image.
Painting Painting::on(QPainter& other) const { return Painting(other, model, state, artwork, layers); }

// Returns the cap's width so that the caller can go on beside it. It leaves its own font and pen
// set, so callers set theirs again before drawing text.
double Painting::keyCap(double x, double centreY, const std::string& key) {
    p.setFont(font(11, QFont::DemiBold));
    const QFontMetricsF metrics(p.font());
    // 6 pt on either side of the name, and at least as wide as high: a letter 8 pt wide gets a
    // square of 20, a name 40 pt wide a cap of 52.
    const double width = std::max(20.0, metrics.horizontalAdvance(text(key)) + 12);
    const QRectF cap(x, centreY - 10, width, 20);
    p.setPen(QPen(palette.controlBorder(), 0.5));
    p.setBrush(palette.controlFill());
    p.drawRoundedRect(cap, 6, 6);
    p.setPen(palette.primaryText());
    p.drawText(cap, Qt::AlignCenter, text(key));
    return width;
}

// Draws a chip from `x` on and returns the width it took. A chip with `after` reads text, keys,
// `after`; one without reads keys, text. The header reserves its room with chipWidth, so a gap
// changed here has to change there as well.
double Painting::drawChip(double x, double centreY, const layout::Chip& chip, double size, const QColor& colour) {
    const double start = x;
    const auto words = [&](const std::string& value) {
        p.setFont(font(size, QFont::Medium));
        p.setPen(colour);
        const QFontMetricsF metrics(p.font());
        const double width = metrics.horizontalAdvance(text(value));
        p.drawText(QRectF(x, centreY - 10, width + 1, 20), Qt::AlignVCenter | Qt::AlignLeft, text(value));
        x += width;
    };
    if (chip.after) words(chip.text);
    if (chip.after) x += 6;
    for (std::size_t index = 0; index < chip.keys.size(); ++index) {
        // A cap leaves 3 pt behind it; one is taken back so that the dash has 2 pt on both sides.
        // With two caps of 20 and a dash `d` wide, the second cap starts at 20 + 3 - 1 + d + 2 =
        // 24 + d.
        if (chip.range && index > 0) {
            x -= 1;
            words("\u2013");
            x += 2;
        }
        x += keyCap(x, centreY, chip.keys[index]) + 3;
    }
    if (!chip.keys.empty()) x += 3;
    words(chip.after ? *chip.after : chip.text);
    return x - start;
}

void Painting::glass(const QRectF& panel, bool compositing) {
    KeyWriter key;
    // The panel's place is not in the key, as the layers add what they need of it. The accent is
    // missing as well because drawGlass doesn't use it.
    key << "glass" << panel.width() << panel.height() << std::to_string(compositing) << std::to_string(model.dark);
    // The shadow's rings reach 42 pt out and 30 pt lower.
    const QRectF area = compositing ? panel.adjusted(-44, -14, 44, 74) : panel.adjusted(-1, -1, 1, 1);
    layers.draw(p, key.key, area, 1, [&](QPainter& layer) { on(layer).drawGlass(panel, compositing); });
    // The accent line while the strip shows another display, over the kept glass: it
    // fades by itself.
    const double accent = model.accentLine.value_or(switcherAccentLine(state) ? 1 : 0);
    // Without an eased value in the model the state decides outright, with 1 or 0.
    if (accent > 0) {
        // The line fades out at its ends: on a panel 800 wide it is 728 long and has its full
        // colour from 20 % to 80 % of that.
        QLinearGradient line(panel.left() + 36, 0, panel.right() - 36, 0);
        line.setColorAt(0, Qt::transparent);
        line.setColorAt(0.2, SwitcherPalette::accent());
        line.setColorAt(0.8, SwitcherPalette::accent());
        line.setColorAt(1, Qt::transparent);
        p.save();
        p.setOpacity(p.opacity() * std::min(accent, 1.0));
        p.setPen(Qt::NoPen);
        p.setBrush(line);
        p.drawRoundedRect(QRectF(panel.left() + 36, panel.top(), panel.width() - 72, 2), 1, 1);
        p.restore();
    }
}

// Without a compositor the panel is the whole window, so it gets square corners, no shadow and an
// opaque tint. The order runs from back to front: shadow, outer hairline, tint, inner border and
// the lit rim.
void Painting::drawGlass(const QRectF& panel, bool compositing) {
    QPainterPath shape;
    shape.addRoundedRect(panel, compositing ? 28 : 0, compositing ? 28 : 0);
    const double radius = compositing ? 28 : 0;
    // The shape drawn `by` inside its edge, for a line stroked within it.
    const auto inside = [&](double by) {
        QPainterPath path;
        // The radius shrinks with the inset, which keeps the inner line parallel to the edge round
        // the corners; the floor of 0 serves the square shape.
        path.addRoundedRect(panel.adjusted(by, by, -by, -by), std::max(radius - by, 0.0), std::max(radius - by, 0.0));
        return path;
    };
    if (compositing) {
        switcherDropShadow(p, panel, model.dark);
        // The outer hairline along the edge, under the glass.
        p.setPen(QPen(black(0.4), 0.5));
        p.setBrush(Qt::NoBrush);
        p.drawPath(shape);
    }
    QColor tint = palette.panelTint();
    if (!compositing) tint.setAlphaF(1);
    p.fillPath(shape, tint);
    // Half a point where a point has two pixels or more, else a whole one.
    const double ratio = p.device() ? p.device()->devicePixelRatioF() : 1;
    const double border = ratio >= 2 ? 0.5 : 1;
    p.setPen(QPen(palette.innerBorder(), border));
    p.setBrush(Qt::NoBrush);
    // Inset by half its width, so that the whole stroke lies within the panel: a border of 0.5 is
    // drawn 0.25 inside.
    p.drawPath(inside(border / 2));
    QLinearGradient rim(panel.topLeft(), panel.bottomLeft());
    rim.setColorAt(0, palette.topHighlight());
    // The highlight is gone after 5 % of the height, 30 pt down on a panel 600 high, so only the
    // upper edge looks lit.
    rim.setColorAt(0.05, Qt::transparent);
    p.setPen(QPen(QBrush(rim), 1));
    p.drawPath(inside(0.5));
}

void Painting::miniMap(const QRectF& area) {
    std::vector<zavorovu::Rect> desks;
    for (const SwitcherDisplay& display : state.displays) desks.push_back(display.desk);
    const auto bounds = SwitcherState::bounds(desks);
    // Ends before the division below when there are no displays or they span no area.
    if (!bounds || !(bounds->w > 0) || !(bounds->h > 0)) return;
    // One scale for both axes keeps the displays' proportions. Two displays of 1920 by 1080 side
    // by side span 3840 by 1080, so the scale is min(60 / 3840, 42 / 1080) = 0.015625, and each
    // takes 30 by 16.9 pt before its gap.
    const double scale = std::min(60 / bounds->w, 42 / bounds->h);
    // The tiles from the frame's top-left corner.
    const double top = area.top();
    for (const SwitcherDisplay& display : state.displays) {
        const bool isHere = display.id == state.here;
        // How much of the accented look shows: it eases between displays.
        const double accented = switcherMiniMapWeight(model, display.id);
        const bool target = state.sendPick && !isHere;
        // The 2 pt taken off, with the 1 pt added to the position below, leave 2 pt between
        // neighbours. The floor of 2 keeps a very small display visible.
        const double w = std::max(scale * display.desk.w - 2, 2.0);
        const double h = std::max(scale * display.desk.h - 2, 2.0);
        const QRectF tile(area.left() + scale * (display.desk.x - bounds->x) + 1,
                          top + scale * (display.desk.y - bounds->y) + 1, w, h);
        const QRectF inside = tile.adjusted(0.6, 0.6, -0.6, -0.6);
        if (accented > 0) {
            // The accent's glow, a few soft rings around the tile.
            p.setPen(Qt::NoPen);
            for (int ring = 3; ring >= 1; --ring) {
                // The three rings lie over one another, each with a third of the strength, so the
                // glow is strongest next to the tile and fades outwards.
                p.setBrush(withAlpha(SwitcherPalette::accent(), 0.35 * accented / 3));
                p.drawRoundedRect(tile.adjusted(-ring, -ring, ring, ring), 3 + ring, 3 + ring);
            }
        }
        // The order of the cases matters: a display that can be sent to gets the accent whatever
        // the mode, then comes the one the switcher is on, and only the others depend on the mode.
        const QColor restBorder = target                              ? SwitcherPalette::accent()
                                  : isHere                            ? palette.primaryText()
                                  : state.mode == SwitcherMode::strip ? palette.faintText()
                                                                      : palette.secondaryText();
        QPen border(blend(restBorder, SwitcherPalette::accent(), accented), 1.2);
        // Qt counts dashes in pen widths, so dividing by the width of 1.2 gives dashes of 2.5 pt
        // and gaps of 2 pt.
        if (target) border.setDashPattern({2.5 / 1.2, 2 / 1.2});
        p.setPen(border);
        const QColor restFill = isHere ? withAlpha(palette.primaryText(), 0.14) : QColor(Qt::transparent);
        p.setBrush(blend(restFill, SwitcherPalette::accent(), accented));
        p.drawRoundedRect(inside, 3, 3);
        // A single display needs no number, and in a tile of 11 pt or less it would not fit.
        if (state.displays.size() >= 2 && h > 11) {
            p.setFont(font(8.5, QFont::Bold));
            const QColor restNumber = target   ? palette.accentInk()
                                      : isHere ? palette.primaryText()
                                               : palette.faintText();
            p.setPen(blend(restNumber, Qt::white, accented));
            p.drawText(tile, Qt::AlignCenter, QString::number(display.number));
        }
    }
}

// Lays the row out from both ends: mini map and title or field from the left, hint chips up to the
// right edge. It records the places of the field and the chips.
void Painting::header(const QRectF& area, SwitcherPanelHits& hits) {
    // The map's frame is as large as its tiles, centred on the header's row like the
    // rest of it; the title follows it 14 pt later.
    const SwitcherSize map = miniMapSize(state);
    miniMap(QRectF(area.left(), area.center().y() - map.height / 2, map.width, map.height));
    double x = area.left() + map.width + 14;
    const std::vector<SwitcherHint> hints = state.hints();
    double chips = 0;
    // Every chip brings a gap of 16 pt, one more than lies between them. The row starts 16 pt
    // later to make up for it: chips of 50 and 60 sum to 142, and with the right edge at 1000 they
    // start at 874 and 940 and end at 1000. The spare gap separates the field from the first chip.
    for (const SwitcherHint& hint : hints) chips += chipWidth(layout::chip(hint), 12) + 16;
    if (state.mode == SwitcherMode::search) {
        // As wide as the header leaves it beside 16 pt and the chips, 320 to 520 pt.
        const double wide = std::clamp(area.right() - chips - x, 320.0, 520.0);
        const QRectF field(x, area.center().y() - 17, wide, 34);
        hits.search = field;
        p.setPen(QPen(withAlpha(SwitcherPalette::accent(), 0.35), 3));
        p.setBrush(Qt::NoBrush);
        // The ring is 3 pt wide and drawn 1.5 pt outside, so that its inner edge meets the
        // field's.
        p.drawRoundedRect(field.adjusted(-1.5, -1.5, 1.5, 1.5), 11.5, 11.5);
        p.setPen(QPen(palette.controlBorder(), 0.5));
        p.setBrush(palette.controlFill());
        p.drawRoundedRect(field, 10, 10);
        // The magnifying glass, then the text 9 pt later.
        const QPointF lens(field.left() + 12 + 5, field.center().y() - 1.5);
        p.setPen(QPen(palette.secondaryText(), 1.6, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(lens, 4.5, 4.5);
        p.drawLine(lens + QPointF(3.3, 3.3), lens + QPointF(6.5, 6.5));
        p.setFont(font(14, QFont::Medium));
        const QRectF typing = field.adjusted(12 + 12 + 9, 0, -12, 0);
        // What the input method composes stands at the caret, underlined, with its own caret.
        const std::size_t at = std::min(model.caret, state.query.size());
        // Offsets count the bytes of the string, and they are clamped because `substr` throws for
        // a start past the end. With the query "mail", the caret at 2, "xy" being composed and its
        // caret at 1, "maxyil" is shown with the caret after 3.
        const std::string shown = state.query.substr(0, at) + model.preedit + state.query.substr(at);
        const bool empty = shown.empty();
        const std::size_t caret = at + std::min(model.preeditCaret, model.preedit.size());
        const QFontMetricsF metrics(p.font());
        const double before = metrics.horizontalAdvance(text(shown.substr(0, caret)));
        // A text longer than the field slides left so that the caret stays in it.
        const double slid = std::max(0.0, before - typing.width() + 2);
        p.save();
        // Keeps text that has slid left from running under the magnifying glass.
        p.setClipRect(typing.adjusted(0, 0, 2, 0));
        p.setPen(empty ? palette.secondaryText() : palette.primaryText());
        // Starts `slid` further left and is wider by the same amount, so the right edge stays on
        // the field's while the text moves.
        p.drawText(QRectF(typing.left() - slid, typing.top(), typing.width() + slid, typing.height()),
                   Qt::AlignVCenter | Qt::AlignLeft,
                   empty ? text(zavorovu::L("Search windows on every display")) : text(shown));
        if (!model.preedit.empty()) {
            // The underline starts after the part of the query before the caret and moves with the
            // same slide as the text.
            const double from = typing.left() - slid + metrics.horizontalAdvance(text(state.query.substr(0, at)));
            const double to = from + metrics.horizontalAdvance(text(model.preedit));
            const double under = field.center().y() + metrics.ascent() / 2 + 3;
            p.setPen(QPen(palette.primaryText(), 1));
            p.drawLine(QPointF(from, under), QPointF(to, under));
        }
        // With 300 pt of text before the caret and 250 pt of room, `slid` is 52 and the caret
        // stands 248.75 pt in, just inside the right end.
        const double caretX = typing.left() + before - slid + 0.75;
        p.setPen(QPen(SwitcherPalette::accent(), 1.5));
        p.drawLine(QPointF(caretX, field.center().y() - 9), QPointF(caretX, field.center().y() + 9));
        p.restore();
        x = field.right();
    } else {
        p.setFont(font(15, QFont::DemiBold));
        p.setPen(palette.primaryText());
        const QString name = text(layout::title(state));
        const double nameWidth = QFontMetricsF(p.font()).horizontalAdvance(name);
        // The extra point keeps the last letter from being cut when the measured width is a
        // fraction.
        p.drawText(QRectF(x, area.top(), nameWidth + 1, 22), Qt::AlignVCenter | Qt::AlignLeft, name);
        // Shown only while the strip lists the windows of a display other than the one the
        // switcher is on.
        if (state.mode == SwitcherMode::strip && state.view != state.here) {
            p.setFont(font(11, QFont::DemiBold));
            const QString badge = text(zavorovu::L("Other display"));
            // The display symbol, 5 pt, the words; 8 pt on either side.
            const double words = QFontMetricsF(p.font()).horizontalAdvance(badge);
            const QRectF capsule(x + nameWidth + 8, area.top() + 1, 8 + otherDisplaySymbol + 5 + words + 8, 20);
            p.setPen(Qt::NoPen);
            p.setBrush(withAlpha(SwitcherPalette::accent(), 0.16));
            p.drawRoundedRect(capsule, 10, 10);
            displaySymbol(p, QRectF(capsule.left() + 8, capsule.center().y() - 4.5, otherDisplaySymbol, 9),
                          palette.accentInk());
            p.setPen(palette.accentInk());
            p.drawText(QRectF(capsule.left() + 8 + otherDisplaySymbol + 5, capsule.top(), words + 1, 20),
                       Qt::AlignVCenter | Qt::AlignLeft, badge);
        }
        p.setFont(font(12, QFont::Normal));
        p.setPen(palette.secondaryText());
        p.drawText(QRectF(x, area.top() + 24, area.right() - x, 18), Qt::AlignVCenter | Qt::AlignLeft,
                   text(layout::subtitle(state)));
    }
    // The hint chips, at the header's end.
    double at = area.right() - chips + 16;
    // Set outright and not multiplied with what the painter had, so the header has to be drawn at
    // full opacity, as paintPanel does.
    p.setOpacity(state.sendPick ? 0.9 : 1);
    for (const SwitcherHint& hint : hints) {
        const layout::Chip chip = layout::chip(hint);
        const double width = drawChip(at, area.center().y(), chip, 12, palette.secondaryText());
        hits.hints.emplace_back(switcherChipLabel(chip), QRectF(at, area.center().y() - 10, width, 20));
        at += width + 16;
    }
    p.setOpacity(1);
}

// Draws a window's capture or icon card in `box`, with its shadow, ring and hairline. `chosen` is
// how far the selection has come and may leave 0 to 1 while it springs, so shadow, ring and
// hairline use a clamped copy. `captured` is how far the capture has faded in.
void Painting::picture(const QRectF& box, const SwitcherWindow& window, bool selected, double chosen, double radius,
                       double ring, double captured, std::optional<QSizeF> restBox) {
    const bool capture = model.thumbnails.contains(window.id);
    QPainterPath clip;
    clip.addRoundedRect(box, radius, radius);
    // The shadow under the picture: radius 10 and 8 pt lower at rest, 14 and 12 pt when
    // selected; the two cross-fade while the selection springs.
    const double raised = std::clamp(chosen, 0.0, 1.0);
    const double strength = model.dark ? 0.45 : 0.22;
    const QSizeF restSize = restBox.value_or(box.size());
    // The two strengths add up to the same total at every step: on dark glass with a quarter of
    // the selection done, 0.3375 for the resting shadow and 0.1125 for the raised one.
    drawBoxShadow(p, box, restSize, radius, 10, 8, strength * (1 - raised));
    drawBoxShadow(p, box, restSize, radius, 14, 12, strength * raised);
    p.save();
    // Rounds the corners of the fill, the icon card and the capture. The shadow comes before it
    // and the ring after the restore, because both reach outside the box.
    p.setClipPath(clip);
    p.fillRect(box, model.dark ? rgb(28, 31, 40) : (capture ? rgb(222, 225, 232) : rgb(236, 238, 243)));
    const double opacity = p.opacity();
    // While a capture fades in, the icon card it replaces fades out under it.
    if (!capture || captured < 1) {
        // The two shares complement each other: with the capture at 0.3 the icon card is drawn at
        // 0.7. Without a capture the icon card has its full strength.
        p.setOpacity(opacity * (capture ? 1 - captured : 1));
        iconCard(box, window, selected);
        p.setOpacity(opacity);
    }
    if (capture && captured > 0) {
        const QImage& image = model.thumbnails.at(window.id);
        const SwitcherSize fitted = layout::fit(
            {static_cast<double>(image.width()), static_cast<double>(image.height())}, {box.width(), box.height()});
        // Centred, so a capture of another shape than the box leaves equal strips of the fill on
        // two opposite sides.
        const QRectF target(box.center().x() - fitted.width / 2, box.center().y() - fitted.height / 2, fitted.width,
                            fitted.height);
        p.setOpacity(opacity * std::min(captured, 1.0));
        // Scaled to its device pixels first: a box filter is both finer and quicker than
        // sampling the picture on the way.
        const QTransform& transform = p.worldTransform();
        const double ratio = p.device() ? p.device()->devicePixelRatioF() : 1;
        const QSize pixels = (transform.mapRect(target).size() * ratio).toSize();
        // Only where the capture is shrunk and the painter is at most translated, since the
        // prepared picture is made for exactly these device pixels. A capture that is enlarged, or
        // drawn under a scale, is sampled smoothly below.
        if (transform.type() <= QTransform::TxTranslate && !pixels.isEmpty() &&
            (pixels.width() < image.width() || pixels.height() < image.height())) {
            p.drawImage(target.topLeft(), shownCapture(image, pixels, window.dimmed(), ratio));
        } else {
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(target, window.dimmed() ? dimmed(image) : image);
        }
        p.setOpacity(opacity);
    }
    p.restore();
    const double shown = std::clamp(chosen, 0.0, 1.0);
    if (shown > 0) {
        p.setPen(QPen(withAlpha(SwitcherPalette::accent(), shown), ring));
        p.setBrush(Qt::NoBrush);
        // Half the ring's width outside the box, so that its inner edge meets the picture: a ring
        // of 3.5 is drawn 1.75 out, with the corner radius grown by as much.
        p.drawRoundedRect(box.adjusted(-ring / 2, -ring / 2, ring / 2, ring / 2), radius + ring / 2, radius + ring / 2);
    }
    const QColor rest = model.dark ? white(0.12) : black(0.14);
    const QColor lit = model.dark ? white(0.92) : white(1);
    p.setPen(QPen(blend(rest, lit, shown), 1));
    p.setBrush(Qt::NoBrush);
    // Drawn last, so the hairline lies over the inner edge of the ring. Its colour follows the
    // selection too, from faint to nearly white.
    p.drawRoundedRect(box.adjusted(-0.5, -0.5, 0.5, 0.5), radius + 0.5, radius + 0.5);
}

void Painting::iconCard(const QRectF& box, const SwitcherWindow& window, bool selected) {
    if (!artwork) return;
    // The smaller of 31 % of the width and half the height, between 22 and 64 pt: a box of 100 by
    // 62.5 gives 31, one of 240 by 150 would give 74.4 and is held at 64.
    const double iconSize = std::clamp(std::min(box.width() * 0.31, box.height() * 0.5), 22.0, 64.0);
    // A dimmed window goes without the glow in its application's colour.
    if (!window.dimmed()) {
        const QColor tint = artwork->tint(window.pid, model.dark);
        QRadialGradient glow(QPointF(box.left() + box.width() * 0.5, box.top() + box.height() * 0.42),
                             std::max(box.width(), box.height()) * 0.62);
        glow.setColorAt(0, withAlpha(tint, model.dark ? 0.26 : 0.22));
        glow.setColorAt(1, withAlpha(tint, 0));
        p.fillRect(box, glow);
    }
    // The icon in the middle, toned down for a dimmed window (less so when selected),
    // over its soft shadow.
    const QImage& original = artwork->icon(window.pid);
    const QImage icon = !window.dimmed() ? original
                        : selected       ? toned(original, 0.7, 0.88)
                                         : toned(original, 0.45, 0.7);
    const QRectF place(box.center().x() - iconSize / 2, box.center().y() - iconSize / 2, iconSize, iconSize);
    // Cast by the icon as it came, so the shadow stays the same whether or not the window is
    // dimmed.
    drawSilhouetteShadow(p, original, place, 7, 6, 0.3);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(place, icon);
}

// Marks the first match of the query behind a line of text. It has to run before the text is
// drawn, and the caller sets its pen again afterwards, because this leaves none.
void Painting::highlight(const QRectF& line, const QString& shown, const QFontMetricsF& metrics) {
    if (state.mode != SwitcherMode::search) return;
    // Looks in the text as shown, after shortening, so a match that fell into the cut-out middle
    // isn't marked. The pair holds start and length: for a match of 4 characters at 3, the mark
    // begins after the width of the first 3.
    const auto match = layout::firstMatch(shown, state.query);
    if (!match) return;
    const double from = metrics.horizontalAdvance(shown.left(match->first));
    const double width = metrics.horizontalAdvance(shown.mid(match->first, match->second));
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(SwitcherPalette::accent(), 0.32));
    p.drawRoundedRect(QRectF(line.left() + from, line.top(), width, std::min(line.height(), metrics.height())), 3, 3);
}

// The icon and one or two lines of text under a strip card. `displayNumber` is set for search
// results and puts a small badge before the application's name.
void Painting::meta(const QRectF& area, const SwitcherWindow& window, std::optional<int> displayNumber) {
    if (artwork) {
        // The application's icon over its small shadow; only its colour dims.
        const QImage& original = artwork->icon(window.pid);
        const QRectF place(area.left() + 2, area.top() + 1, 26, 26);
        drawSilhouetteShadow(p, original, place, 1.5, 2, 0.3);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(place, window.dimmed() ? toned(original, 0.45, 1) : original);
    }
    const double x = area.left() + 2 + 26 + 9;
    const double width = area.right() - 2 - x;
    p.setFont(font(13, QFont::DemiBold));
    p.setPen(palette.primaryText());
    const QFontMetricsF titleMetrics(p.font());
    // An untitled window goes by its application's name, so the first line is not left blank.
    const QString title = text(window.title.empty() ? window.appName : window.title);
    const bool second = layout::secondLine(window, displayNumber);
    const QString shownTitle = layout::elideMiddle(title, titleMetrics, width);
    highlight(QRectF(x, area.top(), width, 18), shownTitle, titleMetrics);
    p.setPen(palette.primaryText());
    p.drawText(QRectF(x, area.top(), width, 18), Qt::AlignLeft | Qt::AlignTop, shownTitle);
    if (!second) return;
    double at = x;
    if (displayNumber) {
        const QRectF badge(at, area.top() + 21, 15, 15);
        p.setPen(QPen(palette.controlBorder(), 0.5));
        p.setBrush(palette.controlFill());
        p.drawRoundedRect(badge, 4, 4);
        p.setFont(font(9.5, QFont::Bold));
        p.setPen(palette.primaryText());
        p.drawText(badge, Qt::AlignCenter, QString::number(*displayNumber));
        // The badge's 15 pt and a gap of 6; without a badge the name starts at the title's left
        // edge.
        at += 21;
    }
    p.setFont(font(11.5, QFont::Normal));
    const QFontMetricsF metrics(p.font());
    const QString suffix = text(layout::stateSuffix(window));
    const double suffixWidth = metrics.horizontalAdvance(suffix);
    // Only the application's name is shortened: the suffix's width is taken off its room first, so
    // that the window's state stays readable beside a long name.
    const QString app = layout::elideMiddle(text(window.appName), metrics, area.right() - at - suffixWidth);
    highlight(QRectF(at, area.top() + 20, area.right() - at, 17), app, metrics);
    p.setPen(palette.secondaryText());
    p.drawText(QRectF(at, area.top() + 20, area.right() - at, 17), Qt::AlignLeft | Qt::AlignVCenter, app);
    p.setPen(palette.faintText());
    p.drawText(QRectF(at + metrics.horizontalAdvance(app), area.top() + 20, suffixWidth + 1, 17),
               Qt::AlignLeft | Qt::AlignVCenter, suffix);
}

// Works out how the card looks at this moment, puts that into a key and shows the card through the
// kept layers. Opacity and the shrinking of a closing card stay outside the key, as they are
// applied around the picture.
void Painting::card(const QRectF& frame, const SwitcherWindow& window, int index, const layout::Strip& strip) {
    const bool selected = index == state.selection;
    const bool closing = model.closing.contains(window.id);
    std::optional<int> number;
    // Search results come from several displays, so there each card tells its display's number.
    if (state.mode == SwitcherMode::search) {
        const auto items = state.items();
        if (const SwitcherDisplay* display = state.display(items[static_cast<std::size_t>(index)].display))
            number = display->number;
    }
    // The selection springs in on this card or out of it.
    const double chosen = selected                              ? model.selectionShare
                          : model.selectionLeaving == window.id ? 1 - model.selectionShare
                                                                : 0;
    const auto fading = model.captureFades.find(window.id);
    // A window with no fade under way counts as fully faded in.
    const double captured = fading == model.captureFades.end() ? 1 : fading->second;
    const auto thumbnail = model.thumbnails.find(window.id);
    KeyWriter key;
    // Whatever drawCard and the methods it calls read has to be in here, or a kept card would
    // outlive the change. The images enter by their cache keys, so a new capture or icon makes a
    // new picture.
    key << "card" << std::to_string(window.id) << std::to_string(window.pid) << window.title << window.appName
        << layout::stateSuffix(window) << std::to_string(window.dimmed()) << frame.width() << frame.height()
        << strip.geometry.cardWidth << strip.geometry.thumbHeight << std::to_string(selected) << chosen << captured
        << std::to_string(model.dark) << std::to_string(number.value_or(0)) << SwitcherPalette::accent()
        << std::to_string(thumbnail == model.thumbnails.end() ? 0 : thumbnail->second.cacheKey())
        << std::to_string(artwork ? artwork->icon(window.pid).cacheKey() : 0);
    // The query shapes only the marks behind the text, which are drawn in search mode alone;
    // elsewhere it would split the pictures for nothing.
    if (state.mode == SwitcherMode::search) key << state.query;
    // On dark glass the whole card is toned down here. On light glass drawCard fades only its
    // text.
    const double opacity = model.dark && !selected ? 0.72 : 1;
    const double share = closing ? std::clamp(model.closingShare, 0.0, 1.0) : 0;
    // A card that has finished closing leaves its place empty until the state drops the window.
    if (share >= 1) return;
    // A closing card shrinks to 85 % about its centre as it fades.
    p.save();
    if (share > 0) {
        // Halfway through, the card is at 1 - 0.15 * 0.5 = 92.5 % of its size and half its
        // opacity.
        const double scale = 1 - 0.15 * share;
        p.translate(frame.center());
        p.scale(scale, scale);
        p.translate(-frame.center());
    }
    // The grown selection, the ring and the shadow's blur reach past the frame.
    const double sides = 0.02 * strip.geometry.cardWidth + cardShadowReach;
    // 8 pt less than at the sides, because both shadows fall at least 8 pt downwards.
    const double above = 0.02 * strip.geometry.thumbHeight + cardShadowReach - 8;
    layers.draw(p, key.key, frame.adjusted(-sides, -above, sides, 26), opacity * (1 - share),
                [&](QPainter& layer) { on(layer).drawCard(frame, window, selected, chosen, captured, number, strip); });
    p.restore();
}

// The card itself, as it goes into the kept picture. Only the picture grows with the selection;
// the text below is placed from `frame` and stays still.
void Painting::drawCard(const QRectF& frame, const SwitcherWindow& window, bool selected, double chosen,
                        double captured, std::optional<int> number, const layout::Strip& strip) {
    p.save();
    QRectF box(frame.left(), frame.top(), strip.geometry.cardWidth, strip.geometry.thumbHeight);
    // Grown by 4 % about its centre when selected.
    const double grown = 1 + 0.04 * chosen;
    // Uses the unclamped share, so an overshooting spring shows in the size. Fully selected, a box
    // of 240 by 150 becomes 249.6 by 156.
    if (grown != 1) {
        const QPointF centre = box.center();
        box = QRectF(centre.x() - box.width() * grown / 2, centre.y() - box.height() * grown / 2, box.width() * grown,
                     box.height() * grown);
    }
    // The size at rest goes along for the shadow, since `box` itself changes with every step of
    // the spring.
    picture(box, window, selected, chosen, 12, 3.5, captured,
            QSizeF(strip.geometry.cardWidth, strip.geometry.thumbHeight));
    if (!selected && !model.dark) p.setOpacity(p.opacity() * 0.66);
    meta(QRectF(frame.left(), frame.top() + strip.geometry.thumbHeight + layout::cardTextGap, frame.width(),
                layout::cardTextHeight),
         window, number);
    p.restore();
}

// Stands in for the strip when it has no items: the title ends at the centre, and the second line
// follows below only if the layout has one.
void Painting::empty(const QRectF& area) {
    p.setFont(font(15, QFont::DemiBold));
    p.setPen(palette.primaryText());
    p.drawText(QRectF(area.left(), area.center().y() - 22, area.width(), 22), Qt::AlignCenter,
               text(layout::emptyTitle(state)));
    if (const auto detail = layout::emptyDetail(state)) {
        p.setFont(font(13, QFont::Normal));
        p.setPen(palette.secondaryText());
        p.drawText(QRectF(area.left(), area.center().y() + 4, area.width(), 20), Qt::AlignCenter, text(*detail));
    }
}

// Lays the cards out in rows centred in `area`, beginning with `firstRow`, and records the place
// of each card it draws. With no items it leaves the hits alone.
void Painting::stripBody(const QRectF& area, int firstRow, SwitcherPanelHits& hits) {
    const auto items = state.items();
    if (items.empty()) {
        empty(area);
        return;
    }
    const layout::Strip strip = layout::strip(state);
    const double left = area.center().x() - strip.contentWidth / 2;
    // With rows 200 high and a first row of 2, everything moves up by 400, so a card at 400 lands
    // on the area's top edge.
    const double shift = strip.rowHeight * firstRow;
    const int count = static_cast<int>(items.size());
    // A scrolling strip runs this three times, for the middle and for both faded bands. The cards
    // are recorded by index, so the repeats write the same frames again.
    const auto cards = [&](Painting& on) {
        for (int index = 0; index < count; ++index) {
            const SwitcherItem& item = items[static_cast<std::size_t>(index)];
            if (!item.window) continue;
            const zavorovu::Rect local = layout::card(strip, index, count);
            const QRectF frame(left + local.x, area.top() + local.y - shift, local.w, local.h);
            // Rows scrolled out of view are neither drawn nor recorded as hits.
            if (frame.bottom() < area.top() || frame.top() > area.bottom()) continue;
            on.card(frame, *item.window, index, strip);
            hits.cards[index] = frame;
        }
    };
    p.save();
    if (!strip.scrolls) {
        // All rows show: the cards' shadows fall on the glass around them.
        p.setClipRect(area.adjusted(-cardShadowReach, -cardShadowReach, cardShadowReach, cardShadowReach));
        cards(*this);
        p.restore();
        return;
    }
    // A scrolling strip cuts its rows off at its edges, and they fade out over the top
    // 4 % and the bottom 8 % of its height.
    const QRectF view = area.adjusted(-8, 0, 8, 0);
    const double top = area.height() * 0.04;
    const double bottom = area.height() * 0.08;
    // The middle part alone: with 500 pt of height, 20 at the top and 40 at the bottom are left to
    // the bands, and 440 are drawn straight away.
    p.setClipRect(QRectF(view.left(), view.top() + top, view.width(), view.height() - top - bottom));
    cards(*this);
    p.restore();
    fadedBand(QRectF(view.left(), view.top(), view.width(), top), true, cards);
    fadedBand(QRectF(view.left(), view.bottom() - bottom, view.width(), bottom), false, cards);
}

// Draws `draw` into an image of the band alone and then thins it out by a gradient. Fading in
// place would need to take away from the glass already painted below.
void Painting::fadedBand(const QRectF& band, bool clearAtTop, const std::function<void(Painting&)>& draw) {
    const QTransform transform = p.worldTransform();
    const double ratio = p.device() ? p.device()->devicePixelRatioF() : 1;
    const QRectF placed = transform.mapRect(band);
    // Starting on a whole device pixel, the cards keep the same fraction of a pixel in the image
    // as in the middle part, and the two meet without a seam.
    const QPointF origin(std::floor(placed.x() * ratio) / ratio, std::floor(placed.y() * ratio) / ratio);
    const QSize pixels(static_cast<int>(std::ceil((placed.right() - origin.x()) * ratio)),
                       static_cast<int>(std::ceil((placed.bottom() - origin.y()) * ratio)));
    if (pixels.isEmpty()) return;
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    {
        QPainter layer(&image);
        layer.setRenderHints(p.renderHints());
        layer.setWorldTransform(transform * QTransform::fromTranslate(-origin.x(), -origin.y()));
        layer.setClipRect(band);
        // The cards are drawn at the image's full opacity; the opacity of the outer painter falls
        // on the finished band once, when it is copied.
        Painting banded = on(layer);
        draw(banded);
        QLinearGradient fade(0, band.top(), 0, band.bottom());
        fade.setColorAt(0, clearAtTop ? QColor(Qt::transparent) : QColor(Qt::black));
        fade.setColorAt(1, clearAtTop ? QColor(Qt::black) : QColor(Qt::transparent));
        // Keeps what is drawn in proportion to the gradient's alpha; its colour doesn't matter.
        // This has to follow the cards, as it acts on what is already in the image.
        layer.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        layer.fillRect(band, fade);
    }
    p.save();
    // `origin` has the painter's translation in it already, so the transform is cleared for the
    // copy.
    p.setWorldTransform(QTransform());
    p.drawImage(origin, image);
    p.restore();
}

// Draws all displays' tiles first and the window cards in a second loop, so the cards lie on top.
// Tiles are recorded by display and cards by item index.
void Painting::mapBody(const QRectF& area, SwitcherPanelHits& hits) {
    const auto geometry = SwitcherMapGeometry::layout(state.displays, state.maxInnerWidth, state.maxBodyHeight);
    const QPointF origin(area.center().x() - geometry.width / 2, area.top());
    const auto items = state.items();
    for (const SwitcherMapTile& tile : geometry.tiles) {
        const SwitcherDisplay* display = state.display(tile.display);
        if (!display) continue;
        // Active: the selection is on this display; it eases in and out.
        const double active = switcherTileWeight(model, display->id);
        const QRectF frame(origin.x() + tile.frame.x, origin.y() + tile.frame.y, tile.frame.w, tile.frame.h);
        hits.tiles[display->id] = frame;
        QPainterPath clip;
        clip.addRoundedRect(frame, 12, 12);
        // The tile's shadow, radius 14 and 12 pt lower, under the tile's own fade.
        drawBoxShadow(p, frame, frame.size(), 12, 14, 12, (0.8 + 0.2 * active) * (model.dark ? 0.5 : 0.25));
        p.save();
        // Multiplied with the painter's opacity, so the body's cross-fade still counts. A tile
        // whose selection is half eased in stands at 0.8 + 0.2 * 0.5 = 0.9.
        p.setOpacity(p.opacity() * (0.8 + 0.2 * active));
        p.setClipPath(clip);
        QLinearGradient fill(frame.topLeft(), frame.bottomRight());
        fill.setColorAt(0, model.dark ? QColor::fromRgbF(0.06f, 0.09f, 0.21f) : QColor::fromRgbF(0.84f, 0.87f, 0.95f));
        fill.setColorAt(1, model.dark ? QColor::fromRgbF(0.12f, 0.20f, 0.45f) : QColor::fromRgbF(0.93f, 0.91f, 0.98f));
        p.fillRect(frame, fill);
        // Without a picture the gradient painted above shows through the veil instead.
        if (const QImage* picture = model.wallpapers ? model.wallpapers->image(display->id) : nullptr;
            picture && !picture->isNull()) {
            // The desktop picture filling the tile, blurred; kept while the picture and
            // the tile's size stay.
            KeyWriter key;
            // The cache key changes with the image, so a new desktop picture or another tile size
            // gets blurred anew, and nothing else does. The veil and the text are drawn outside,
            // so they need no place in the key.
            key << "tile" << display->id << std::to_string(picture->cacheKey()) << frame.width() << frame.height();
            layers.draw(p, key.key, frame, 1, [&](QPainter& layer) {
                const double ratio = layer.device() ? layer.device()->devicePixelRatioF() : 1;
                const QSize pixels(std::max(1, static_cast<int>(std::ceil(frame.width() * ratio))),
                                   std::max(1, static_cast<int>(std::ceil(frame.height() * ratio))));
                // Blurred at device pixels, with the radius scaled alike, so the softness looks
                // the same at every pixel ratio.
                QImage blurred = switcherBlurredFill(*picture, pixels, 9 * ratio);
                blurred.setDevicePixelRatio(ratio);
                layer.drawImage(frame.topLeft(), blurred);
            });
        }
        // A veil over the picture, so that the header and the cards stand out from it.
        p.fillRect(frame, model.dark ? rgb(6, 8, 18, 0.56) : rgb(247, 248, 251, 0.78));
        // The header: number, name, and "This display" or the window count.
        const QRectF badge(frame.left() + 10, frame.top() + 5, 16, 16);
        p.setPen(QPen(palette.controlBorder(), 0.5));
        p.setBrush(palette.controlFill());
        p.drawRoundedRect(badge, 5, 5);
        p.setFont(font(10, QFont::Bold));
        p.setPen(palette.primaryText());
        p.drawText(badge, Qt::AlignCenter, QString::number(display->number));
        p.setFont(font(11.5, QFont::DemiBold));
        p.drawText(QRectF(badge.right() + 7, frame.top(), frame.width() / 2, 26), Qt::AlignVCenter | Qt::AlignLeft,
                   text(display->name));
        const std::string count = display->id == state.here ? zavorovu::L("This display")
                                  : display->windows.size() == 1
                                      ? zavorovu::L("1 window")
                                      : zavorovu::LF("%@ windows", {std::to_string(display->windows.size())});
        p.setFont(font(11, QFont::Medium));
        p.setPen(palette.secondaryText());
        p.drawText(QRectF(frame.left(), frame.top(), frame.width() - 10, 26), Qt::AlignVCenter | Qt::AlignRight,
                   text(count));
        if (display->id == state.here) {
            const double width = QFontMetricsF(p.font()).horizontalAdvance(text(count));
            p.setPen(Qt::NoPen);
            p.setBrush(rgb(48, 209, 88));
            // The dot is 6 pt wide and ends 6 pt before the words, which is why it starts 12 pt to
            // the left of them.
            p.drawEllipse(QRectF(frame.right() - 10 - width - 12, frame.top() + 10, 6, 6));
        }
        if (display->windows.empty()) {
            p.setFont(font(11.5, QFont::Normal));
            p.drawText(frame, Qt::AlignCenter, text(zavorovu::L("No windows")));
        }
        p.restore();
        // Drawn after the restore, so the border is neither clipped nor faded with the tile. It
        // grows from 1 to 1.5 pt as the tile becomes active, and half of that as inset keeps it
        // inside the frame.
        const double line = 1 + 0.5 * active;
        p.setPen(
            QPen(blend(model.dark ? white(0.12) : black(0.14), model.dark ? white(0.7) : black(0.18), active), line));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(frame.adjusted(line / 2, line / 2, -line / 2, -line / 2), 12, 12);
    }
    for (const layout::MapCard& card : layout::mapCards(state, geometry)) {
        const SwitcherItem& item = items[static_cast<std::size_t>(card.index)];
        const bool isSelected = card.index == state.selection;
        const QRectF frame(origin.x() + card.frame.x, origin.y() + card.frame.y, card.frame.w, card.frame.h);
        // The picture takes the upper part at a shape of 640 by 400, so a card 160 wide has a
        // picture 100 high; the icon and title go below it.
        const QRectF box(frame.left(), frame.top(), frame.width(), frame.width() * 400 / 640);
        hits.cards[card.index] = frame;
        // An item without a window stands for the windows of a display that have no card of their
        // own, with their number in `more`.
        if (!item.window) {
            p.setPen(Qt::NoPen);
            p.setBrush(model.dark ? white(0.13) : black(0.06));
            p.drawRoundedRect(box, 8, 8);
            p.setPen(QPen(model.dark ? white(0.22) : black(0.14), 1));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 7.5, 7.5);
            if (isSelected) {
                // The accent ring outside the cell, and over it the hairline at its edge.
                p.setPen(QPen(SwitcherPalette::accent(), 3));
                p.drawRoundedRect(box.adjusted(-1.5, -1.5, 1.5, 1.5), 9.5, 9.5);
                p.setPen(QPen(model.dark ? white(0.92) : white(1), 1));
                p.drawRoundedRect(box.adjusted(-0.5, -0.5, 0.5, 0.5), 8.5, 8.5);
            }
            const SwitcherDisplay* display = state.display(item.display);
            p.setFont(font(12, QFont::DemiBold));
            p.setPen(palette.primaryText());
            p.drawText(QRectF(box.left(), box.center().y() - 16, box.width(), 16), Qt::AlignCenter,
                       text(zavorovu::LF("+%@ more", {std::to_string(item.more)})));
            p.setFont(font(10.5, QFont::Medium));
            p.setPen(palette.secondaryText());
            p.drawText(QRectF(box.left(), box.center().y() + 2, box.width(), 14), Qt::AlignCenter,
                       text(zavorovu::LF("Open %@", {display ? display->shortName : std::string()})));
            continue;
        }
        p.save();
        if (model.dark && !isSelected) p.setOpacity(p.opacity() * 0.8);
        const auto fading = model.captureFades.find(item.window->id);
        // The map has no spring: a card is fully selected or not at all. It draws its pictures
        // directly too, without the kept layers.
        picture(box, *item.window, isSelected, isSelected ? 1 : 0, 8, 3,
                fading == model.captureFades.end() ? 1 : fading->second);
        // The icon and title under the picture, a little faded on light glass unless selected.
        if (!isSelected && !model.dark) p.setOpacity(p.opacity() * 0.86);
        if (artwork) {
            const QImage& icon = artwork->icon(item.window->pid);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(QRectF(frame.left(), box.bottom() + 7, 16, 16),
                        item.window->dimmed() ? toned(icon, 0.45, 1) : icon);
        }
        // A window in a special state ends its row with that state's symbol.
        const double symbol = item.window->state ? 11 + 6 : 0;
        // The symbol takes 11 pt and a gap of 6, and the title below gets that much less room, so
        // the two don't run into each other.
        if (item.window->state)
            stateSymbol(p, QRectF(frame.right() - 11, box.bottom() + 9.5, 11, 11), *item.window->state,
                        palette.secondaryText());
        p.setFont(font(11, QFont::Medium));
        p.setPen(palette.primaryText());
        const QFontMetricsF metrics(p.font());
        p.drawText(QRectF(frame.left() + 22, box.bottom() + 5, frame.width() - 22 - symbol, 20),
                   Qt::AlignVCenter | Qt::AlignLeft,
                   layout::elideMiddle(text(item.window->title), metrics, frame.width() - 22 - symbol));
        p.restore();
    }
}

// Draws the question and one button for each display that can be sent to. The footer calls it only
// for an entry that has a sentence.
void Painting::sendPicker(const QRectF& place, const FooterEntry& entry, SwitcherPanelHits& hits) {
    p.setFont(font(footerTextSize, QFont::Medium));
    const QString sentence = text(*entry.sentence);
    // A longer sentence is held to 300 pt, which leaves room for the buttons after it.
    const double width = std::min(300.0, QFontMetricsF(p.font()).horizontalAdvance(sentence));
    const QRectF said(place.left(), place.center().y() - 10, width, 20);
    p.setPen(palette.secondaryText());
    p.drawText(said.adjusted(0, 0, 1, 0), Qt::AlignVCenter | Qt::AlignLeft, sentence);
    hits.footerKeys.emplace_back(*entry.sentence, said);
    double x = said.right();
    for (const SwitcherSendTarget& target : entry.targets) {
        x += pickerSpacing;
        const QRectF button(x, place.center().y() - pickerButtonHeight / 2, pickerButtonWidth(target),
                            pickerButtonHeight);
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(SwitcherPalette::accent(), 0.14));
        p.drawRoundedRect(button, 8, 8);
        p.setPen(QPen(withAlpha(SwitcherPalette::accent(), 0.5), 0.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(button.adjusted(0.25, 0.25, -0.25, -0.25), 7.75, 7.75);
        // The cap's width decides where the name starts: with a cap of 20 it is 5 + 20 + 6 = 31 pt
        // into the button.
        const double cap = keyCap(button.left() + 5, button.center().y(), std::to_string(target.number));
        p.setFont(font(12, QFont::DemiBold));
        p.setPen(palette.accentInk());
        p.drawText(QRectF(button.left() + 5 + cap + 6, button.top(),
                          button.right() - 10 - (button.left() + 5 + cap + 6) + 1, button.height()),
                   Qt::AlignVCenter | Qt::AlignLeft, text(target.name));
        // Recorded by the display's id, so that a press on the button can be matched to its
        // display.
        hits.targets[target.id] = button;
        x = button.right();
    }
}

// Draws the dividing line and the entries in centred lines below it. The panel's height is worked
// out from the same state, note and trigger key, so both have to be given the same values for the
// entries to fit.
void Painting::footer(const QRectF& area, SwitcherPanelHits& hits) {
    p.fillRect(QRectF(area.left(), area.top() + 14, area.width(), 1), model.dark ? white(0.1) : black(0.08));
    const std::vector<FooterEntry> entries = footerEntries(state, model.contentsNote, model.triggerKey);
    std::vector<SwitcherSize> sizes;
    for (const FooterEntry& entry : entries) sizes.push_back(entry.size);
    // 14 pt above the line, the line itself and 12 pt below it, so the entries start 27 pt under
    // the footer's top.
    const QRectF flow = area.adjusted(4, 14 + 1 + 12, -4, 0);
    double y = flow.top();
    // Each line holds indices into `entries`, in step with `sizes`, which is filled in the same
    // order.
    for (const layout::FlowLine& line : layout::arrange(sizes, flow.width())) {
        double x = flow.center().x() - line.width / 2;
        for (const int index : line.items) {
            const FooterEntry& entry = entries[static_cast<std::size_t>(index)];
            // Centred on the line's height, so an entry 20 high in a line of 28 sits 4 pt lower.
            const QRectF place(x, y + (line.height - entry.size.height) / 2, entry.size.width, entry.size.height);
            if (entry.note) {
                p.fillRect(QRectF(place.left(), place.top(), 1, 18), model.dark ? white(0.1) : black(0.08));
                p.setFont(font(footerTextSize, QFont::Medium));
                const QFontMetricsF metrics(p.font());
                const QString first = text(noteText());
                p.setPen(palette.faintText());
                p.drawText(QRectF(place.left() + 14, place.top(), metrics.horizontalAdvance(first) + 1, 18),
                           Qt::AlignVCenter | Qt::AlignLeft, first);
                p.setPen(palette.accentInk());
                // The action follows the first part directly, in the accent's colour, but the
                // whole entry is recorded as one place.
                p.drawText(QRectF(place.left() + 14 + metrics.horizontalAdvance(first), place.top(), place.width(), 18),
                           Qt::AlignVCenter | Qt::AlignLeft, text(noteAction()));
                hits.contentsNote = place;
            } else if (entry.sentence) {
                sendPicker(place, entry, hits);
            } else {
                drawChip(x, place.center().y(), entry.chip, footerTextSize,
                         entry.chip.accent ? palette.accentInk() : palette.secondaryText());
                hits.footerKeys.emplace_back(switcherChipLabel(entry.chip), place);
            }
            // Moves on by the size the entry was measured with, not by what was drawn, so the line
            // keeps the width it was centred by.
            x += entry.size.width + layout::flowSpacing;
        }
        y += line.height + layout::flowLineSpacing;
    }
}
}  // namespace veskadock::switcherpaint
