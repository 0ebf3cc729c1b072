/*
 * Measures and paints the pieces of the switcher: colours, text, chips, footer, header, symbols
 * and shadows. The width functions feed footerEntries and headerWidth, and footerHeight wraps the
 * entries' sizes into lines. Scaled captures and blurred shadows are costly, so they are kept in
 * static maps keyed by their pixel size and by what else shapes them, until a map is full or one
 * of the forget functions empties it. The maps have no lock, so all painting has to stay on one
 * thread, and a reference to a kept picture is good just until its map is cleared.
 */
#include "VeskaDock/switcher/SwitcherDrawing.h"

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
#include "VeskaDock/switcher/SwitcherPanelView.h"
#include "VeskaDock/switcher/SwitcherWallpapers.h"
#include "ZavoRovu/localization/Localization.h"

namespace veskadock::switcherpaint {

QColor white(double alpha) { return QColor::fromRgbF(1, 1, 1, static_cast<float>(alpha)); }

QColor black(double alpha) { return QColor::fromRgbF(0, 0, 0, static_cast<float>(alpha)); }

QColor rgb(int r, int g, int b, double alpha) {
    QColor colour(r, g, b);
    colour.setAlphaF(static_cast<float>(alpha));
    return colour;
}

QColor withAlpha(QColor colour, double alpha) {
    colour.setAlphaF(static_cast<float>(alpha));
    return colour;
}

// The result is opaque whatever the alphas of the two colours, and t is not clamped.
QColor mix(const QColor& a, const QColor& b, double t) {
    return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * t),
                            static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * t),
                            static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * t), 1);
}

// Weighs each colour by its alpha, so a transparent one does not tint the result. Halfway from
// opaque white to fully transparent black, the alpha is 0.5 and each channel is (1 * 1 * 0.5 + 0)
// / 0.5 = 1: still white, not grey.
QColor blend(const QColor& a, const QColor& b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    if (t <= 0) return a;
    if (t >= 1) return b;
    const double alpha = a.alphaF() * (1 - t) + b.alphaF() * t;
    // Both colours are fully transparent here, and the division below would be by zero.
    if (alpha <= 0) return QColor(Qt::transparent);
    const auto at = [&](double x, double y) {
        return static_cast<float>((x * a.alphaF() * (1 - t) + y * b.alphaF() * t) / alpha);
    };
    return QColor::fromRgbF(at(a.redF(), b.redF()), at(a.greenF(), b.greenF()), at(a.blueF(), b.blueF()),
                            static_cast<float>(alpha));
}

// Rounded to whole pixels and kept at 1 or more, because Qt does not accept a pixel size of zero
// or less.
QFont font(double size, QFont::Weight weight) {
    QFont made = QGuiApplication::font();
    made.setPixelSize(std::max(1, static_cast<int>(std::lround(size))));
    made.setWeight(weight);
    return made;
}

QString text(const std::string& value) { return QString::fromStdString(value); }

QRectF rect(const zavorovu::Rect& r) { return {r.x, r.y, r.w, r.h}; }

QImage dimmed(const QImage& image) { return toned(image, 0.45, 0.62); }

// Pulls each channel toward the pixel's grey and then scales it down; alpha is kept. With dimmed's
// 0.45 and 0.62, pure red has a grey of 76.245, so red becomes (76.245 + 178.755 * 0.45) * 0.62 =
// 97 and the other two become 25, both cut to whole numbers.
QImage toned(const QImage& image, double saturation, double level) {
    // This format is not premultiplied, so the channels can be changed without regard to alpha.
    QImage made = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < made.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(made.scanLine(y));
        for (int x = 0; x < made.width(); ++x) {
            const QRgb pixel = line[x];
            const double grey = 0.299 * qRed(pixel) + 0.587 * qGreen(pixel) + 0.114 * qBlue(pixel);
            const auto channel = [&](int value) {
                return std::clamp(static_cast<int>((grey + (value - grey) * saturation) * level), 0, 255);
            };
            line[x] = qRgba(channel(qRed(pixel)), channel(qGreen(pixel)), channel(qBlue(pixel)), qAlpha(pixel));
        }
    }
    return made;
}

namespace {

// Captures scaled to their cards, by the capture's key: a capture replaced by a newer one
// leaves its entry behind, so they go when the switcher closes.
std::map<std::tuple<qint64, int, int, bool, long>, QImage>& shownCaptures() {
    static std::map<std::tuple<qint64, int, int, bool, long>, QImage> kept;
    return kept;
}

// Keyed by width and height in device pixels, then corner and blur in sixteenths of a pixel, so
// sizes that differ by mere rounding noise share a picture.
std::map<std::tuple<int, int, long, long>, QImage>& boxShadows() {
    static std::map<std::tuple<int, int, long, long>, QImage> kept;
    return kept;
}

// The picture's cache key comes first here, because the shadow follows the picture's own outline.
std::map<std::tuple<qint64, int, int, long>, QImage>& silhouetteShadows() {
    static std::map<std::tuple<qint64, int, int, long>, QImage> kept;
    return kept;
}

}  // namespace

// Ends the life of the references that boxShadow has handed out, so it must not be called while
// one is in use.
void forgetShadows() {
    boxShadows().clear();
    silhouetteShadows().clear();
}

void forgetShownCaptures() { shownCaptures().clear(); }

// Returns the capture at its card's size, dimmed if asked. The reference holds until the map is
// cleared, which a later call can do as well. The ratio goes into the key in 64ths, so 1.25 is
// stored as 80.
const QImage& shownCapture(const QImage& image, QSize pixels, bool dim, double ratio) {
    auto& kept = shownCaptures();
    const auto key = std::make_tuple(image.cacheKey(), pixels.width(), pixels.height(), dim, std::lround(ratio * 64));
    if (const auto found = kept.find(key); found != kept.end()) return found->second;
    // One for each window's card, in the strip and in the map; old captures go with the rest.
    if (kept.size() >= 96) kept.clear();
    // Scaled first: dimming is a per-pixel mix, cheaper on the fewer pixels.
    QImage made = image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (dim) made = dimmed(made);
    // The size is in device pixels, so the ratio has to be set for the picture to be painted at
    // the right size: 400 pixels at a ratio of 2 cover 200 points.
    made.setDevicePixelRatio(ratio);
    return kept.emplace(key, std::move(made)).first->second;
}

// Adds up the key caps, the dash of a range and the words. A single key whose letter is 6 wide
// gives a cap of max(20, 18) = 20, then 3 for its spacing and 3 before the words, so the text
// begins at 26. The caps use their own fixed font size, whatever size the words have.
double chipWidth(const layout::Chip& chip, double size) {
    double width = 0;
    QFontMetricsF caps(font(11, QFont::DemiBold));
    for (const std::string& key : chip.keys) width += std::max(20.0, caps.horizontalAdvance(text(key)) + 12) + 3;
    if (chip.range) width += QFontMetricsF(font(size, QFont::Medium)).horizontalAdvance(QStringLiteral("\u2013")) + 1;
    if (!chip.keys.empty()) width += 3;
    QFontMetricsF words(font(size, QFont::Medium));
    width += words.horizontalAdvance(text(chip.text));
    if (chip.after) width += words.horizontalAdvance(text(*chip.after)) + 6;
    return width;
}

// The same width that chipWidth counts for a cap; the two have to change together.
double capWidth(const std::string& key) {
    return std::max(20.0, QFontMetricsF(font(11, QFont::DemiBold)).horizontalAdvance(text(key)) + 12);
}

// The number's cap and the name, with 5 before, 6 between and 10 after them.
double pickerButtonWidth(const SwitcherSendTarget& target) {
    return 5 + capWidth(std::to_string(target.number)) + 6 +
           QFontMetricsF(font(12, QFont::DemiBold)).horizontalAdvance(text(target.name)) + 10;
}

std::string noteText() { return zavorovu::L("Window contents are off") + " \u00b7 "; }

std::string noteAction() { return zavorovu::L("Turn On\u2026"); }

// Lists what the footer shows, with the sizes that footerHeight needs. The picker and the note are
// measured as they are made; the chips get their sizes in the last loop.
std::vector<FooterEntry> footerEntries(const SwitcherState& state, bool contentsNote, const std::string& trigger) {
    std::vector<FooterEntry> entries;
    for (const SwitcherFooterItem& item : state.footer()) {
        if (item.kind == SwitcherFooterItem::Kind::sendPicker) {
            // What is sent where, cut in its middle to at most 300 pt, before the buttons.
            const QString sentence = text(zavorovu::LF("Send \u201c%@\u201d to", {item.title}));
            const QFontMetricsF metrics(font(footerTextSize, QFont::Medium));
            FooterEntry picker;
            const QString shown = layout::elideMiddle(sentence, metrics, 300);
            picker.sentence = shown.toStdString();
            picker.targets = item.targets;
            // Measured on the shortened sentence, so a short one takes just the room it needs. The
            // buttons are added on top and are not part of the 300 limit.
            double width = std::min(300.0, metrics.horizontalAdvance(shown));
            for (const SwitcherSendTarget& target : item.targets) width += pickerSpacing + pickerButtonWidth(target);
            picker.size = {width, pickerButtonHeight};
            entries.push_back(std::move(picker));
            continue;
        }
        entries.push_back({layout::footerChip(item, trigger)});
    }
    // The note is left out while a send target is being picked.
    if (contentsNote && !state.sendPick) {
        FooterEntry note;
        note.note = true;
        const QFontMetricsF metrics(font(footerTextSize, QFont::Medium));
        note.size = {14 + metrics.horizontalAdvance(text(noteText())) + metrics.horizontalAdvance(text(noteAction())),
                     18};
        entries.push_back(note);
    }
    // The picker and the note are passed over, as their sizes would otherwise be replaced by that
    // of an empty chip.
    for (FooterEntry& entry : entries)
        if (!entry.note && !entry.sentence) entry.size = {chipWidth(entry.chip, footerTextSize), 20};
    return entries;
}

double footerHeight(const SwitcherState& state, bool contentsNote, const std::string& trigger, double width) {
    std::vector<SwitcherSize> sizes;
    for (const FooterEntry& entry : footerEntries(state, contentsNote, trigger)) sizes.push_back(entry.size);
    return 14 + 1 + 12 + layout::flowHeight(layout::arrange(sizes, width - 8));
}

// Fits all desks together into 60 by 42 and keeps their proportions. Two desks of 1920 by 1080
// side by side are 3840 by 1080; the scale is min(60 / 3840, 42 / 1080) = 0.015625, which gives 60
// by 16.875.
SwitcherSize miniMapSize(const SwitcherState& state) {
    std::vector<zavorovu::Rect> desks;
    for (const SwitcherDisplay& display : state.displays) desks.push_back(display.desk);
    const auto bounds = SwitcherState::bounds(desks);
    // No displays or an empty area give a zero size. The negated tests also catch a value that is
    // not a number.
    if (!bounds || !(bounds->w > 0) || !(bounds->h > 0)) return {};
    const double scale = std::min(60 / bounds->w, 42 / bounds->h);
    return {scale * bounds->w, scale * bounds->h};
}

// The width the header needs on one line: mini map, title block and hint chips with their gaps. In
// search mode the block has a fixed width of 320; otherwise it is the wider of title and subtitle.
double headerWidth(const SwitcherState& state) {
    double block = 320;
    if (state.mode != SwitcherMode::search) {
        double title = QFontMetricsF(font(15, QFont::DemiBold)).horizontalAdvance(text(layout::title(state)));
        // The badge for another display is counted just when the strip shows a display other than
        // the one the switcher is on.
        if (state.mode == SwitcherMode::strip && state.view != state.here)
            title += 8 +
                     QFontMetricsF(font(11, QFont::DemiBold)).horizontalAdvance(text(zavorovu::L("Other display"))) +
                     16 + otherDisplaySymbol + 5;
        const double subtitle = QFontMetricsF(font(12, QFont::Normal)).horizontalAdvance(text(layout::subtitle(state)));
        block = std::max(title, subtitle);
    }
    double chips = 0;
    for (const SwitcherHint& hint : state.hints()) chips += chipWidth(layout::chip(hint), 12) + 16;
    return 4 + miniMapSize(state).width + 14 + block + 16 + chips + 4;
}

// Returns the blurred mask for a box of the given unscaled size. The blur is half the radius in
// device pixels: a radius of 20 at a ratio of 2 gives a sigma of 20. The reference holds until the
// map is next cleared.
const QImage& boxShadow(QSizeF rest, double corner, double radius, double ratio, int& margin) {
    auto& kept = boxShadows();
    const QSize pixels = (rest * ratio).toSize();
    const double sigma = radius / 2 * ratio;
    // Set before the lookup, so the caller gets the margin for a kept mask as well. It is in
    // device pixels.
    margin = switcherShadowMargin(sigma);
    const auto key =
        std::make_tuple(pixels.width(), pixels.height(), std::lround(corner * ratio * 16), std::lround(sigma * 16));
    if (const auto found = kept.find(key); found != kept.end()) return found->second;
    // A few sizes at a time are in use: the strip's cards, the map's cards and tiles.
    if (kept.size() >= 48) kept.clear();
    QImage made = switcherBlurredShape(pixels, corner * ratio, sigma);
    made.setDevicePixelRatio(ratio);
    return kept.emplace(key, std::move(made)).first->second;
}

// Draws the mask made for the resting size at the box's current size. A card that is growing or
// shrinking therefore stretches one mask instead of blurring a new one for each frame.
void drawBoxShadow(QPainter& p, const QRectF& box, QSizeF rest, double corner, double radius, double dy, double alpha) {
    if (alpha <= 0 || box.isEmpty() || rest.isEmpty()) return;
    const double ratio = p.device() ? p.device()->devicePixelRatioF() : 1;
    int margin = 0;
    const QImage& mask = boxShadow(rest, corner, radius, ratio, margin);
    if (mask.isNull()) return;
    // The margin is turned into points and stretched with the box: 40 pixels at a ratio of 2 are
    // 20 points, or 22 when the box is 1.1 times its resting width.
    const double mx = margin / ratio * box.width() / rest.width();
    const double my = margin / ratio * box.height() / rest.height();
    p.save();
    p.setOpacity(p.opacity() * alpha);
    if (box.size() == rest) {
        // Unscaled, on a whole device pixel: a plain blend, far quicker than a scaled one.
        const QPointF at = p.worldTransform().map(QPointF(box.left() - mx, box.top() + dy - my));
        // At a ratio of 2, a position of 10.3 is 20.6 device pixels, which rounds to 21 and so
        // becomes 10.5.
        const QPointF snapped(std::round(at.x() * ratio) / ratio, std::round(at.y() * ratio) / ratio);
        // The snapped point already includes the painter's transform, so it is mapped back before
        // drawImage applies that transform again.
        p.drawImage(p.worldTransform().inverted().map(snapped), mask);
    } else {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRectF(box.left() - mx, box.top() + dy - my, box.width() + 2 * mx, box.height() + 2 * my), mask);
    }
    p.restore();
}

// Like drawBoxShadow, but shaped by the picture's outline. The mask is made for the size being
// drawn, not for a resting size, so each new pixel size adds an entry to the map.
void drawSilhouetteShadow(QPainter& p, const QImage& picture, const QRectF& at, double radius, double dy,
                          double alpha) {
    if (alpha <= 0 || at.isEmpty() || picture.isNull()) return;
    auto& kept = silhouetteShadows();
    const double ratio = p.device() ? p.device()->devicePixelRatioF() : 1;
    const QSize pixels = (at.size() * ratio).toSize();
    const double sigma = radius / 2 * ratio;
    const auto key = std::make_tuple(picture.cacheKey(), pixels.width(), pixels.height(), std::lround(sigma * 16));
    auto found = kept.find(key);
    if (found == kept.end()) {
        if (kept.size() >= 64) kept.clear();
        QImage made = switcherBlurredSilhouette(picture, pixels, sigma);
        made.setDevicePixelRatio(ratio);
        found = kept.emplace(key, std::move(made)).first;
    }
    // Brought back from device pixels to points, the units the target rectangle is in.
    const double margin = switcherShadowMargin(sigma) / ratio;
    p.save();
    p.setOpacity(p.opacity() * alpha);
    p.drawImage(QRectF(at.left() - margin, at.top() + dy - margin, at.width() + 2 * margin, at.height() + 2 * margin),
                found->second);
    p.restore();
}

void stateSymbol(QPainter& p, const QRectF& box, SwitcherWindowState state, const QColor& colour) {
    p.save();
    p.setPen(QPen(colour, 1.1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    // One point inside the box, so that the stroke, which is centred on its path, does not spill
    // over the edge.
    const QRectF r = box.adjusted(1, 1, -1, -1);
    const QPointF c = r.center();
    switch (state) {
        case SwitcherWindowState::minimized:
            // A square with a minus.
            p.drawRoundedRect(r, 2, 2);
            p.drawLine(QPointF(r.left() + 2.5, c.y()), QPointF(r.right() - 2.5, c.y()));
            break;
        case SwitcherWindowState::hidden: {
            // An eye, struck through.
            QPainterPath eye;
            eye.moveTo(r.left(), c.y());
            // The control points lie outside the box, but the curve goes just halfway to them: in
            // a box 10 high the lid's control point is at -1.5 and the middle at 5, so the lid
            // peaks at 1.75.
            eye.quadTo(c.x(), r.top() - 1.5, r.right(), c.y());
            eye.quadTo(c.x(), r.bottom() + 1.5, r.left(), c.y());
            p.drawPath(eye);
            p.drawEllipse(c, 1.5, 1.5);
            p.drawLine(r.topLeft(), r.bottomRight());
            break;
        }
        case SwitcherWindowState::fullScreen:
            // Two arrows out to opposite corners.
            p.drawLine(c - QPointF(1, 1), r.topLeft());
            p.drawLine(r.topLeft(), r.topLeft() + QPointF(3.5, 0));
            p.drawLine(r.topLeft(), r.topLeft() + QPointF(0, 3.5));
            p.drawLine(c + QPointF(1, 1), r.bottomRight());
            p.drawLine(r.bottomRight(), r.bottomRight() - QPointF(3.5, 0));
            p.drawLine(r.bottomRight(), r.bottomRight() - QPointF(0, 3.5));
            break;
    }
    p.restore();
}

// An outlined screen over 62 percent of the height, with a stand and a foot. In a box 10 high the
// screen spans 1 to 7.2, the stand ends at 9 and the foot lies at 9.4.
void displaySymbol(QPainter& p, const QRectF& box, const QColor& colour) {
    p.save();
    p.setPen(QPen(colour, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    const QRectF screen(box.left() + 0.5, box.top() + 1, box.width() - 1, box.height() * 0.62);
    p.drawRoundedRect(screen, 1.5, 1.5);
    p.drawLine(QPointF(box.center().x(), screen.bottom()), QPointF(box.center().x(), box.bottom() - 1));
    p.drawLine(QPointF(box.center().x() - 2.5, box.bottom() - 0.6),
               QPointF(box.center().x() + 2.5, box.bottom() - 0.6));
    p.restore();
}

// Uses the same layouts as bodyWidth, so both must choose by mode in the same way for the two
// sizes to belong together.
double bodyHeight(const SwitcherState& state) {
    if (state.mode == SwitcherMode::map)
        return SwitcherMapGeometry::layout(state.displays, state.maxInnerWidth, state.maxBodyHeight).height;
    return layout::strip(state).height;
}

double bodyWidth(const SwitcherState& state) {
    if (state.mode == SwitcherMode::map)
        return SwitcherMapGeometry::layout(state.displays, state.maxInnerWidth, state.maxBodyHeight).width;
    return layout::strip(state).contentWidth;
}
}  // namespace veskadock::switcherpaint

namespace veskadock {

using namespace switcherpaint;

// Builds a soft shadow from 14 nested translucent fills, lowered by 30. The steps of 3 reach from
// 42 outside the panel down to 3, and the corners grow with them so the rings stay parallel. The
// fills add up toward the middle: in dark mode each has an alpha of 0.0275, and where all 14
// overlap the shadow reaches about 0.32.
void switcherShadowRings(QPainter& p, const QRectF& panel, bool dark) {
    for (int ring = 14; ring >= 1; --ring) {
        QPainterPath shadow;
        const double grow = ring * 3;
        shadow.addRoundedRect(panel.adjusted(-grow, -grow + 30, grow, grow + 30), 28 + grow, 28 + grow);
        p.fillPath(shadow, black((dark ? 0.55 : 0.3) / 20));
    }
}

namespace {

// The shadow of a small panel, drawn once, whose corners and straight edges a panel of any
// size is put together from: the rings' fills cover a panel's area many times over.
const QImage& shadowPattern(bool dark, double ratio) {
    static std::map<std::pair<bool, double>, QImage> patterns;
    // A first request for this pair creates a null image here, which the test below then fills in.
    QImage& pattern = patterns[{dark, ratio}];
    if (pattern.isNull()) {
        // The panel's 64 plus the 42 that the outermost ring adds on each side, 148 points in all.
        pattern = QImage(QSize(64 + 84, 64 + 84) * ratio, QImage::Format_ARGB32_Premultiplied);
        pattern.setDevicePixelRatio(ratio);
        pattern.fill(Qt::transparent);
        QPainter painter(&pattern);
        painter.setRenderHint(QPainter::Antialiasing);
        // The panel sits at 42, 12 because the rings are lowered by 30: the outermost one then
        // starts at 0 on top and ends at 12 + 64 + 72 = 148 at the bottom.
        switcherShadowRings(painter, QRectF(42, 12, 64, 64), dark);
    }
    return pattern;
}

}  // namespace

// Puts the shadow together from nine parts of the small pattern. Corners keep their size, edges
// stretch along their length and the middle is filled.
void switcherDropShadow(QPainter& p, const QRectF& panel, bool dark) {
    // Every ring is straight from 28 pt inside the panel's sides, and from 58 pt below its
    // top to 2 pt below its bottom: the pattern's middle stretches across that.
    constexpr double small = 64;
    // On a panel smaller than the pattern's, the corner parts could overlap, so the rings are
    // drawn directly.
    if (panel.width() < small || panel.height() < small) {
        switcherShadowRings(p, panel, dark);
        return;
    }
    const double ratio = p.device() ? p.device()->devicePixelRatioF() : 1;
    const QImage& pattern = shadowPattern(dark, ratio);
    // The cuts are relative to the panel's top left corner, first in the pattern and then in the
    // target. For a panel 400 wide, the 4 points between 30 and 34 are stretched over 30 to 370.
    const double xs[] = {-42, 30, small - 30, small + 42};
    const double ys[] = {-12, 60, small - 2, small + 72};
    const double xt[] = {-42, 30, panel.width() - 30, panel.width() + 42};
    const double yt[] = {-12, 60, panel.height() - 2, panel.height() + 72};
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) {
            if (row == 1 && column == 1) {
                // Inside every ring the shadow is one colour: a fill, far cheaper than
                // stretching a picture across the panel.
                const QPointF middle(42 + small / 2, 12 + (ys[1] + ys[2]) / 2);
                p.fillRect(QRectF(panel.left() + xt[1], panel.top() + yt[1], xt[2] - xt[1], yt[2] - yt[1]),
                           pattern.pixelColor((middle * ratio).toPoint()));
                continue;
            }
            // The source rectangle is in the picture's own pixels, hence the ratio, and is shifted
            // by the panel's place in the pattern. The target is in points.
            const QRectF source((42 + xs[column]) * ratio, (12 + ys[row]) * ratio,
                                (xs[column + 1] - xs[column]) * ratio, (ys[row + 1] - ys[row]) * ratio);
            const QRectF target(panel.left() + xt[column], panel.top() + yt[row], xt[column + 1] - xt[column],
                                yt[row + 1] - yt[row]);
            p.drawImage(target, pattern, source);
        }
}

}  // namespace veskadock
