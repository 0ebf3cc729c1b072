#include "VeskaDock/switcher/SwitcherPanelView.h"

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

namespace veskadock {

namespace {

namespace layout = SwitcherLayout;

QColor white(double alpha) { return QColor::fromRgbF(1, 1, 1, static_cast<float>(alpha)); }
QColor black(double alpha) { return QColor::fromRgbF(0, 0, 0, static_cast<float>(alpha)); }
QColor rgb(int r, int g, int b, double alpha = 1) {
    QColor colour(r, g, b);
    colour.setAlphaF(static_cast<float>(alpha));
    return colour;
}
QColor withAlpha(QColor colour, double alpha) {
    colour.setAlphaF(static_cast<float>(alpha));
    return colour;
}
QColor mix(const QColor& a, const QColor& b, double t) {
    return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * t),
                            static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * t),
                            static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * t), 1);
}

// From `a` to `b` by `t`, as a fade of one over the other looks: the colour of a clear end
// never tints the way.
QColor blend(const QColor& a, const QColor& b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    if (t <= 0) return a;
    if (t >= 1) return b;
    const double alpha = a.alphaF() * (1 - t) + b.alphaF() * t;
    if (alpha <= 0) return QColor(Qt::transparent);
    const auto at = [&](double x, double y) {
        return static_cast<float>((x * a.alphaF() * (1 - t) + y * b.alphaF() * t) / alpha);
    };
    return QColor::fromRgbF(at(a.redF(), b.redF()), at(a.greenF(), b.greenF()), at(a.blueF(), b.blueF()),
                            static_cast<float>(alpha));
}

QFont font(double size, QFont::Weight weight) {
    QFont made = QGuiApplication::font();
    made.setPixelSize(std::max(1, static_cast<int>(std::lround(size))));
    made.setWeight(weight);
    return made;
}

QString text(const std::string& value) { return QString::fromStdString(value); }

QRectF rect(const zavorovu::Rect& r) { return {r.x, r.y, r.w, r.h}; }

// `image` with its colour brought down to `saturation` and multiplied by grey `grey`.
QImage toned(const QImage& image, double saturation, double grey);

// A dimmed window's picture: greyed to 0.62 and its colour brought down to 0.45.
QImage dimmed(const QImage& image) { return toned(image, 0.45, 0.62); }

QImage toned(const QImage& image, double saturation, double level) {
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

// Captures as the cards draw them, scaled to their device pixels and dimmed where the
// window is, kept across paints and opens while the capture and the card's size stay.
const QImage& shownCapture(const QImage& image, QSize pixels, bool dim, double ratio) {
    static std::map<std::tuple<qint64, int, int, bool, long>, QImage> kept;
    const auto key = std::make_tuple(image.cacheKey(), pixels.width(), pixels.height(), dim, std::lround(ratio * 64));
    if (const auto found = kept.find(key); found != kept.end()) return found->second;
    // One for each window's card, in the strip and in the map; old captures go with the rest.
    if (kept.size() >= 96) kept.clear();
    // Scaled first: dimming is a per-pixel mix, cheaper on the fewer pixels.
    QImage made = image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (dim) made = dimmed(made);
    made.setDevicePixelRatio(ratio);
    return kept.emplace(key, std::move(made)).first->second;
}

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

constexpr double footerTextSize = 11.5;

// One thing of the footer's flow: a key hint, the send picker or the contents note.
struct FooterEntry {
    layout::Chip chip{};
    // The send picker: its sentence, already cut, then a button for each target, 8 pt apart.
    std::optional<std::string> sentence{};
    std::vector<SwitcherSendTarget> targets{};
    bool note = false;
    SwitcherSize size{};
};

constexpr double pickerSpacing = 8;
constexpr double pickerButtonHeight = 28;

double capWidth(const std::string& key) {
    return std::max(20.0, QFontMetricsF(font(11, QFont::DemiBold)).horizontalAdvance(text(key)) + 12);
}

// A send-picker button: 5 pt, the number's cap, 6 pt, the name, 10 pt.
double pickerButtonWidth(const SwitcherSendTarget& target) {
    return 5 + capWidth(std::to_string(target.number)) + 6 +
           QFontMetricsF(font(12, QFont::DemiBold)).horizontalAdvance(text(target.name)) + 10;
}

std::string noteText() { return zavorovu::L("Window contents are off") + " \u00b7 "; }
std::string noteAction() { return zavorovu::L("Turn On\u2026"); }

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
            double width = std::min(300.0, metrics.horizontalAdvance(shown));
            for (const SwitcherSendTarget& target : item.targets) width += pickerSpacing + pickerButtonWidth(target);
            picker.size = {width, pickerButtonHeight};
            entries.push_back(std::move(picker));
            continue;
        }
        entries.push_back({layout::footerChip(item, trigger)});
    }
    if (contentsNote && !state.sendPick) {
        FooterEntry note;
        note.note = true;
        const QFontMetricsF metrics(font(footerTextSize, QFont::Medium));
        note.size = {14 + metrics.horizontalAdvance(text(noteText())) + metrics.horizontalAdvance(text(noteAction())),
                     18};
        entries.push_back(note);
    }
    for (FooterEntry& entry : entries)
        if (!entry.note && !entry.sentence) entry.size = {chipWidth(entry.chip, footerTextSize), 20};
    return entries;
}

// The footer below the body: its separator, paddings and the flow's lines.
double footerHeight(const SwitcherState& state, bool contentsNote, const std::string& trigger, double width) {
    std::vector<SwitcherSize> sizes;
    for (const FooterEntry& entry : footerEntries(state, contentsNote, trigger)) sizes.push_back(entry.size);
    return 14 + 1 + 12 + layout::flowHeight(layout::arrange(sizes, width - 8));
}

// The width of the "Other display" badge's symbol.
constexpr double otherDisplaySymbol = 11;

// The mini map's frame: the displays' arrangement scaled into 60 × 42 pt; 0 × 0 without
// displays.
SwitcherSize miniMapSize(const SwitcherState& state) {
    std::vector<zavorovu::Rect> desks;
    for (const SwitcherDisplay& display : state.displays) desks.push_back(display.desk);
    const auto bounds = SwitcherState::bounds(desks);
    if (!bounds || !(bounds->w > 0) || !(bounds->h > 0)) return {};
    const double scale = std::min(60 / bounds->w, 42 / bounds->h);
    return {scale * bounds->w, scale * bounds->h};
}

// What the header needs side by side: the mini map, the title block or the search field,
// at least 16 pt, and the hint chips.
double headerWidth(const SwitcherState& state) {
    double block = 320;
    if (state.mode != SwitcherMode::search) {
        double title = QFontMetricsF(font(15, QFont::DemiBold)).horizontalAdvance(text(layout::title(state)));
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

// A key's parts, one after another with a separator no text of ours holds.
struct KeyWriter {
    std::string key;

    KeyWriter& operator<<(const std::string& part) {
        key += part;
        key += '\x1f';
        return *this;
    }
    KeyWriter& operator<<(const char* part) { return *this << std::string(part); }
    KeyWriter& operator<<(double value) {
        // 1/64 pt is finer than a device pixel on any screen.
        return *this << std::to_string(std::llround(value * 64));
    }
    KeyWriter& operator<<(const QColor& colour) { return *this << std::to_string(colour.rgba()); }
};

}  // namespace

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
    QImage& pattern = patterns[{dark, ratio}];
    if (pattern.isNull()) {
        pattern = QImage(QSize(64 + 84, 64 + 84) * ratio, QImage::Format_ARGB32_Premultiplied);
        pattern.setDevicePixelRatio(ratio);
        pattern.fill(Qt::transparent);
        QPainter painter(&pattern);
        painter.setRenderHint(QPainter::Antialiasing);
        switcherShadowRings(painter, QRectF(42, 12, 64, 64), dark);
    }
    return pattern;
}

}  // namespace

void switcherDropShadow(QPainter& p, const QRectF& panel, bool dark) {
    // Every ring is straight from 28 pt inside the panel's sides, and from 58 pt below its
    // top to 2 pt below its bottom: the pattern's middle stretches across that.
    constexpr double small = 64;
    if (panel.width() < small || panel.height() < small) {
        switcherShadowRings(p, panel, dark);
        return;
    }
    const double ratio = p.device() ? p.device()->devicePixelRatioF() : 1;
    const QImage& pattern = shadowPattern(dark, ratio);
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
            const QRectF source((42 + xs[column]) * ratio, (12 + ys[row]) * ratio,
                                (xs[column + 1] - xs[column]) * ratio, (ys[row + 1] - ys[row]) * ratio);
            const QRectF target(panel.left() + xt[column], panel.top() + yt[row], xt[column + 1] - xt[column],
                                yt[row + 1] - yt[row]);
            p.drawImage(target, pattern, source);
        }
}

namespace {

// The soft shadow of a rounded box of `rest` points, blurred once for that size and kept.
// A shadow's radius is how far its blur reaches: twice its standard deviation.
const QImage& boxShadow(QSizeF rest, double corner, double radius, double ratio, int& margin) {
    static std::map<std::tuple<int, int, long, long>, QImage> kept;
    const QSize pixels = (rest * ratio).toSize();
    const double sigma = radius / 2 * ratio;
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

// Draws the shadow of `box` (the rest size `rest`, grown or shrunk to `box`) `dy` points
// lower, black at `alpha`.
void drawBoxShadow(QPainter& p, const QRectF& box, QSizeF rest, double corner, double radius, double dy, double alpha) {
    if (alpha <= 0 || box.isEmpty() || rest.isEmpty()) return;
    const double ratio = p.device() ? p.device()->devicePixelRatioF() : 1;
    int margin = 0;
    const QImage& mask = boxShadow(rest, corner, radius, ratio, margin);
    if (mask.isNull()) return;
    const double mx = margin / ratio * box.width() / rest.width();
    const double my = margin / ratio * box.height() / rest.height();
    p.save();
    p.setOpacity(p.opacity() * alpha);
    if (box.size() == rest) {
        // Unscaled, on a whole device pixel: a plain blend, far quicker than a scaled one.
        const QPointF at = p.worldTransform().map(QPointF(box.left() - mx, box.top() + dy - my));
        const QPointF snapped(std::round(at.x() * ratio) / ratio, std::round(at.y() * ratio) / ratio);
        p.drawImage(p.worldTransform().inverted().map(snapped), mask);
    } else {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRectF(box.left() - mx, box.top() + dy - my, box.width() + 2 * mx, box.height() + 2 * my), mask);
    }
    p.restore();
}

// The shadow of `picture` drawn at `at`, blurred by `radius` and `dy` points lower, black at
// `alpha`; kept for each picture and size.
void drawSilhouetteShadow(QPainter& p, const QImage& picture, const QRectF& at, double radius, double dy,
                          double alpha) {
    if (alpha <= 0 || at.isEmpty() || picture.isNull()) return;
    static std::map<std::tuple<qint64, int, int, long>, QImage> kept;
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
    const double margin = switcherShadowMargin(sigma) / ratio;
    p.save();
    p.setOpacity(p.opacity() * alpha);
    p.drawImage(QRectF(at.left() - margin, at.top() + dy - margin, at.width() + 2 * margin, at.height() + 2 * margin),
                found->second);
    p.restore();
}

// The symbol of a window's special state, about a 10.5 pt glyph, drawn in `box`.
void stateSymbol(QPainter& p, const QRectF& box, SwitcherWindowState state, const QColor& colour) {
    p.save();
    p.setPen(QPen(colour, 1.1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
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

// A display: a screen on its stand, about a 10 pt glyph, drawn in `box`.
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

// How far past its box a card's shadow blurs: three deviations of the widest, with a point
// to spare.
constexpr double cardShadowReach = 14 / 2.0 * 3 + 2;

class Painting {
public:
    Painting(QPainter& painter, const SwitcherViewModel& model, const SwitcherState& state, SwitcherArtwork* artwork,
             SwitcherLayers& layers)
        : p(painter), model(model), state(state), artwork(artwork), layers(layers), palette{model.dark} {}

    QPainter& p;
    const SwitcherViewModel& model;
    const SwitcherState& state;
    SwitcherArtwork* artwork;
    SwitcherLayers& layers;
    SwitcherPalette palette;

    // The same painting on another painter, for drawing a layer.
    Painting on(QPainter& other) const { return Painting(other, model, state, artwork, layers); }

    // A cap of keys; returns its width.
    double keyCap(double x, double centreY, const std::string& key) {
        p.setFont(font(11, QFont::DemiBold));
        const QFontMetricsF metrics(p.font());
        const double width = std::max(20.0, metrics.horizontalAdvance(text(key)) + 12);
        const QRectF cap(x, centreY - 10, width, 20);
        p.setPen(QPen(palette.controlBorder(), 0.5));
        p.setBrush(palette.controlFill());
        p.drawRoundedRect(cap, 6, 6);
        p.setPen(palette.primaryText());
        p.drawText(cap, Qt::AlignCenter, text(key));
        return width;
    }

    // A chip at `x`; returns its width.
    double drawChip(double x, double centreY, const layout::Chip& chip, double size, const QColor& colour) {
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

    void glass(const QRectF& panel, bool compositing) {
        KeyWriter key;
        key << "glass" << panel.width() << panel.height() << std::to_string(compositing) << std::to_string(model.dark);
        // The shadow's rings reach 42 pt out and 30 pt lower.
        const QRectF area = compositing ? panel.adjusted(-44, -14, 44, 74) : panel.adjusted(-1, -1, 1, 1);
        layers.draw(p, key.key, area, 1, [&](QPainter& layer) { on(layer).drawGlass(panel, compositing); });
        // The accent line while the strip shows another display, over the kept glass: it
        // fades by itself.
        const double accent = model.accentLine.value_or(switcherAccentLine(state) ? 1 : 0);
        if (accent > 0) {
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

    void drawGlass(const QRectF& panel, bool compositing) {
        QPainterPath shape;
        shape.addRoundedRect(panel, compositing ? 28 : 0, compositing ? 28 : 0);
        const double radius = compositing ? 28 : 0;
        // The shape drawn `by` inside its edge, for a line stroked within it.
        const auto inside = [&](double by) {
            QPainterPath path;
            path.addRoundedRect(panel.adjusted(by, by, -by, -by), std::max(radius - by, 0.0),
                                std::max(radius - by, 0.0));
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
        p.drawPath(inside(border / 2));
        QLinearGradient rim(panel.topLeft(), panel.bottomLeft());
        rim.setColorAt(0, palette.topHighlight());
        rim.setColorAt(0.05, Qt::transparent);
        p.setPen(QPen(QBrush(rim), 1));
        p.drawPath(inside(0.5));
    }

    void miniMap(const QRectF& area) {
        std::vector<zavorovu::Rect> desks;
        for (const SwitcherDisplay& display : state.displays) desks.push_back(display.desk);
        const auto bounds = SwitcherState::bounds(desks);
        if (!bounds || !(bounds->w > 0) || !(bounds->h > 0)) return;
        const double scale = std::min(60 / bounds->w, 42 / bounds->h);
        // The tiles from the frame's top-left corner.
        const double top = area.top();
        for (const SwitcherDisplay& display : state.displays) {
            const bool isHere = display.id == state.here;
            // How much of the accented look shows: it eases between displays.
            const double accented = switcherMiniMapWeight(model, display.id);
            const bool target = state.sendPick && !isHere;
            const double w = std::max(scale * display.desk.w - 2, 2.0);
            const double h = std::max(scale * display.desk.h - 2, 2.0);
            const QRectF tile(area.left() + scale * (display.desk.x - bounds->x) + 1,
                              top + scale * (display.desk.y - bounds->y) + 1, w, h);
            const QRectF inside = tile.adjusted(0.6, 0.6, -0.6, -0.6);
            if (accented > 0) {
                // The accent's glow, a few soft rings around the tile.
                p.setPen(Qt::NoPen);
                for (int ring = 3; ring >= 1; --ring) {
                    p.setBrush(withAlpha(SwitcherPalette::accent(), 0.35 * accented / 3));
                    p.drawRoundedRect(tile.adjusted(-ring, -ring, ring, ring), 3 + ring, 3 + ring);
                }
            }
            const QColor restBorder = target                              ? SwitcherPalette::accent()
                                      : isHere                            ? palette.primaryText()
                                      : state.mode == SwitcherMode::strip ? palette.faintText()
                                                                          : palette.secondaryText();
            QPen border(blend(restBorder, SwitcherPalette::accent(), accented), 1.2);
            if (target) border.setDashPattern({2.5 / 1.2, 2 / 1.2});
            p.setPen(border);
            const QColor restFill = isHere ? withAlpha(palette.primaryText(), 0.14) : QColor(Qt::transparent);
            p.setBrush(blend(restFill, SwitcherPalette::accent(), accented));
            p.drawRoundedRect(inside, 3, 3);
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

    void header(const QRectF& area, SwitcherPanelHits& hits) {
        // The map's frame is as large as its tiles, centred on the header's row like the
        // rest of it; the title follows it 14 pt later.
        const SwitcherSize map = miniMapSize(state);
        miniMap(QRectF(area.left(), area.center().y() - map.height / 2, map.width, map.height));
        double x = area.left() + map.width + 14;
        const std::vector<SwitcherHint> hints = state.hints();
        double chips = 0;
        for (const SwitcherHint& hint : hints) chips += chipWidth(layout::chip(hint), 12) + 16;
        if (state.mode == SwitcherMode::search) {
            // As wide as the header leaves it beside 16 pt and the chips, 320 to 520 pt.
            const double wide = std::clamp(area.right() - chips - x, 320.0, 520.0);
            const QRectF field(x, area.center().y() - 17, wide, 34);
            hits.search = field;
            p.setPen(QPen(withAlpha(SwitcherPalette::accent(), 0.35), 3));
            p.setBrush(Qt::NoBrush);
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
            const bool empty = state.query.empty();
            p.setPen(empty ? palette.secondaryText() : palette.primaryText());
            p.drawText(field.adjusted(12 + 12 + 9, 0, -12, 0), Qt::AlignVCenter | Qt::AlignLeft,
                       empty ? text(zavorovu::L("Search windows on every display")) : text(state.query));
            x = field.right();
        } else {
            p.setFont(font(15, QFont::DemiBold));
            p.setPen(palette.primaryText());
            const QString name = text(layout::title(state));
            const double nameWidth = QFontMetricsF(p.font()).horizontalAdvance(name);
            p.drawText(QRectF(x, area.top(), nameWidth + 1, 22), Qt::AlignVCenter | Qt::AlignLeft, name);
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
        p.setOpacity(state.sendPick ? 0.9 : 1);
        for (const SwitcherHint& hint : hints) {
            const layout::Chip chip = layout::chip(hint);
            const double width = drawChip(at, area.center().y(), chip, 12, palette.secondaryText());
            hits.hints.emplace_back(switcherChipLabel(chip), QRectF(at, area.center().y() - 10, width, 20));
            at += width + 16;
        }
        p.setOpacity(1);
    }

    // `chosen`: how far the selected look shows (the ring, the hairline, the shadow), 0 to
    // 1 and past it while a spring swings; `captured`: the opacity of a capture fading in.
    // `rest`: the box's size when not grown by the selection.
    void picture(const QRectF& box, const SwitcherWindow& window, bool selected, double chosen, double radius,
                 double ring, double captured = 1, std::optional<QSizeF> restBox = std::nullopt) {
        const bool capture = model.thumbnails.contains(window.id);
        QPainterPath clip;
        clip.addRoundedRect(box, radius, radius);
        // The shadow under the picture: radius 10 and 8 pt lower at rest, 14 and 12 pt when
        // selected; the two cross-fade while the selection springs.
        const double raised = std::clamp(chosen, 0.0, 1.0);
        const double strength = model.dark ? 0.45 : 0.22;
        const QSizeF restSize = restBox.value_or(box.size());
        drawBoxShadow(p, box, restSize, radius, 10, 8, strength * (1 - raised));
        drawBoxShadow(p, box, restSize, radius, 14, 12, strength * raised);
        p.save();
        p.setClipPath(clip);
        p.fillRect(box, model.dark ? rgb(28, 31, 40) : (capture ? rgb(222, 225, 232) : rgb(236, 238, 243)));
        const double opacity = p.opacity();
        // While a capture fades in, the icon card it replaces fades out under it.
        if (!capture || captured < 1) {
            p.setOpacity(opacity * (capture ? 1 - captured : 1));
            iconCard(box, window, selected);
            p.setOpacity(opacity);
        }
        if (capture && captured > 0) {
            const QImage& image = model.thumbnails.at(window.id);
            const SwitcherSize fitted = layout::fit(
                {static_cast<double>(image.width()), static_cast<double>(image.height())}, {box.width(), box.height()});
            const QRectF target(box.center().x() - fitted.width / 2, box.center().y() - fitted.height / 2, fitted.width,
                                fitted.height);
            p.setOpacity(opacity * std::min(captured, 1.0));
            // Scaled to its device pixels first: a box filter is both finer and quicker than
            // sampling the picture on the way.
            const QTransform& transform = p.worldTransform();
            const double ratio = p.device() ? p.device()->devicePixelRatioF() : 1;
            const QSize pixels = (transform.mapRect(target).size() * ratio).toSize();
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
            p.drawRoundedRect(box.adjusted(-ring / 2, -ring / 2, ring / 2, ring / 2), radius + ring / 2,
                              radius + ring / 2);
        }
        const QColor rest = model.dark ? white(0.12) : black(0.14);
        const QColor lit = model.dark ? white(0.92) : white(1);
        p.setPen(QPen(blend(rest, lit, shown), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(-0.5, -0.5, 0.5, 0.5), radius + 0.5, radius + 0.5);
    }

    void iconCard(const QRectF& box, const SwitcherWindow& window, bool selected) {
        if (!artwork) return;
        const double iconSize = std::clamp(std::min(box.width() * 0.31, box.height() * 0.5), 22.0, 64.0);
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
        drawSilhouetteShadow(p, original, place, 7, 6, 0.3);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(place, icon);
    }

    // The search's first match in a line, behind its text.
    void highlight(const QRectF& line, const QString& shown, const QFontMetricsF& metrics) {
        if (state.mode != SwitcherMode::search) return;
        const auto match = layout::firstMatch(shown, state.query);
        if (!match) return;
        const double from = metrics.horizontalAdvance(shown.left(match->first));
        const double width = metrics.horizontalAdvance(shown.mid(match->first, match->second));
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(SwitcherPalette::accent(), 0.32));
        p.drawRoundedRect(QRectF(line.left() + from, line.top(), width, std::min(line.height(), metrics.height())), 3,
                          3);
    }

    void meta(const QRectF& area, const SwitcherWindow& window, std::optional<int> displayNumber) {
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
            at += 21;
        }
        p.setFont(font(11.5, QFont::Normal));
        const QFontMetricsF metrics(p.font());
        const QString suffix = text(layout::stateSuffix(window));
        const double suffixWidth = metrics.horizontalAdvance(suffix);
        const QString app = layout::elideMiddle(text(window.appName), metrics, area.right() - at - suffixWidth);
        highlight(QRectF(at, area.top() + 20, area.right() - at, 17), app, metrics);
        p.setPen(palette.secondaryText());
        p.drawText(QRectF(at, area.top() + 20, area.right() - at, 17), Qt::AlignLeft | Qt::AlignVCenter, app);
        p.setPen(palette.faintText());
        p.drawText(QRectF(at + metrics.horizontalAdvance(app), area.top() + 20, suffixWidth + 1, 17),
                   Qt::AlignLeft | Qt::AlignVCenter, suffix);
    }

    void card(const QRectF& frame, const SwitcherWindow& window, int index, const layout::Strip& strip) {
        const bool selected = index == state.selection;
        const bool closing = model.closing.contains(window.id);
        std::optional<int> number;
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
        const double captured = fading == model.captureFades.end() ? 1 : fading->second;
        const auto thumbnail = model.thumbnails.find(window.id);
        KeyWriter key;
        key << "card" << std::to_string(window.id) << std::to_string(window.pid) << window.title << window.appName
            << layout::stateSuffix(window) << std::to_string(window.dimmed()) << frame.width() << frame.height()
            << strip.geometry.cardWidth << strip.geometry.thumbHeight << std::to_string(selected) << chosen << captured
            << std::to_string(model.dark) << std::to_string(number.value_or(0)) << SwitcherPalette::accent()
            << std::to_string(thumbnail == model.thumbnails.end() ? 0 : thumbnail->second.cacheKey())
            << std::to_string(artwork ? artwork->icon(window.pid).cacheKey() : 0);
        if (state.mode == SwitcherMode::search) key << state.query;
        const double opacity = model.dark && !selected ? 0.72 : 1;
        const double share = closing ? std::clamp(model.closingShare, 0.0, 1.0) : 0;
        if (share >= 1) return;
        // A closing card shrinks to 85 % about its centre as it fades.
        p.save();
        if (share > 0) {
            const double scale = 1 - 0.15 * share;
            p.translate(frame.center());
            p.scale(scale, scale);
            p.translate(-frame.center());
        }
        // The grown selection, the ring and the shadow's blur reach past the frame.
        const double sides = 0.02 * strip.geometry.cardWidth + cardShadowReach;
        const double above = 0.02 * strip.geometry.thumbHeight + cardShadowReach - 8;
        layers.draw(p, key.key, frame.adjusted(-sides, -above, sides, 26), opacity * (1 - share), [&](QPainter& layer) {
            on(layer).drawCard(frame, window, selected, chosen, captured, number, strip);
        });
        p.restore();
    }

    void drawCard(const QRectF& frame, const SwitcherWindow& window, bool selected, double chosen, double captured,
                  std::optional<int> number, const layout::Strip& strip) {
        p.save();
        QRectF box(frame.left(), frame.top(), strip.geometry.cardWidth, strip.geometry.thumbHeight);
        // Grown by 4 % about its centre when selected.
        const double grown = 1 + 0.04 * chosen;
        if (grown != 1) {
            const QPointF centre = box.center();
            box = QRectF(centre.x() - box.width() * grown / 2, centre.y() - box.height() * grown / 2,
                         box.width() * grown, box.height() * grown);
        }
        picture(box, window, selected, chosen, 12, 3.5, captured,
                QSizeF(strip.geometry.cardWidth, strip.geometry.thumbHeight));
        if (!selected && !model.dark) p.setOpacity(p.opacity() * 0.66);
        meta(QRectF(frame.left(), frame.top() + strip.geometry.thumbHeight + layout::cardTextGap, frame.width(),
                    layout::cardTextHeight),
             window, number);
        p.restore();
    }

    void empty(const QRectF& area) {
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

    void stripBody(const QRectF& area, int firstRow, SwitcherPanelHits& hits) {
        const auto items = state.items();
        if (items.empty()) {
            empty(area);
            return;
        }
        const layout::Strip strip = layout::strip(state);
        const double left = area.center().x() - strip.contentWidth / 2;
        const double shift = strip.rowHeight * firstRow;
        const int count = static_cast<int>(items.size());
        const auto cards = [&](Painting& on) {
            for (int index = 0; index < count; ++index) {
                const SwitcherItem& item = items[static_cast<std::size_t>(index)];
                if (!item.window) continue;
                const zavorovu::Rect local = layout::card(strip, index, count);
                const QRectF frame(left + local.x, area.top() + local.y - shift, local.w, local.h);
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
        p.setClipRect(QRectF(view.left(), view.top() + top, view.width(), view.height() - top - bottom));
        cards(*this);
        p.restore();
        fadedBand(QRectF(view.left(), view.top(), view.width(), top), true, cards);
        fadedBand(QRectF(view.left(), view.bottom() - bottom, view.width(), bottom), false, cards);
    }

    // What `draw` draws within `band`, fading to clear towards its top edge (`clearAtTop`)
    // or its bottom one.
    void fadedBand(const QRectF& band, bool clearAtTop, const std::function<void(Painting&)>& draw) {
        const QTransform transform = p.worldTransform();
        const double ratio = p.device() ? p.device()->devicePixelRatioF() : 1;
        const QRectF placed = transform.mapRect(band);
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
            Painting banded = on(layer);
            draw(banded);
            QLinearGradient fade(0, band.top(), 0, band.bottom());
            fade.setColorAt(0, clearAtTop ? QColor(Qt::transparent) : QColor(Qt::black));
            fade.setColorAt(1, clearAtTop ? QColor(Qt::black) : QColor(Qt::transparent));
            layer.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            layer.fillRect(band, fade);
        }
        p.save();
        p.setWorldTransform(QTransform());
        p.drawImage(origin, image);
        p.restore();
    }

    void mapBody(const QRectF& area, SwitcherPanelHits& hits) {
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
            p.setOpacity(p.opacity() * (0.8 + 0.2 * active));
            p.setClipPath(clip);
            QLinearGradient fill(frame.topLeft(), frame.bottomRight());
            fill.setColorAt(0,
                            model.dark ? QColor::fromRgbF(0.06f, 0.09f, 0.21f) : QColor::fromRgbF(0.84f, 0.87f, 0.95f));
            fill.setColorAt(1,
                            model.dark ? QColor::fromRgbF(0.12f, 0.20f, 0.45f) : QColor::fromRgbF(0.93f, 0.91f, 0.98f));
            p.fillRect(frame, fill);
            if (const QImage* picture = model.wallpapers ? model.wallpapers->image(display->id) : nullptr;
                picture && !picture->isNull()) {
                // The desktop picture filling the tile, blurred; kept while the picture and
                // the tile's size stay.
                KeyWriter key;
                key << "tile" << display->id << std::to_string(picture->cacheKey()) << frame.width() << frame.height();
                layers.draw(p, key.key, frame, 1, [&](QPainter& layer) {
                    const double ratio = layer.device() ? layer.device()->devicePixelRatioF() : 1;
                    const QSize pixels(std::max(1, static_cast<int>(std::ceil(frame.width() * ratio))),
                                       std::max(1, static_cast<int>(std::ceil(frame.height() * ratio))));
                    QImage blurred = switcherBlurredFill(*picture, pixels, 9 * ratio);
                    blurred.setDevicePixelRatio(ratio);
                    layer.drawImage(frame.topLeft(), blurred);
                });
            }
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
                p.drawEllipse(QRectF(frame.right() - 10 - width - 12, frame.top() + 10, 6, 6));
            }
            if (display->windows.empty()) {
                p.setFont(font(11.5, QFont::Normal));
                p.drawText(frame, Qt::AlignCenter, text(zavorovu::L("No windows")));
            }
            p.restore();
            const double line = 1 + 0.5 * active;
            p.setPen(QPen(blend(model.dark ? white(0.12) : black(0.14), model.dark ? white(0.7) : black(0.18), active),
                          line));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(frame.adjusted(line / 2, line / 2, -line / 2, -line / 2), 12, 12);
        }
        for (const layout::MapCard& card : layout::mapCards(state, geometry)) {
            const SwitcherItem& item = items[static_cast<std::size_t>(card.index)];
            const bool isSelected = card.index == state.selection;
            const QRectF frame(origin.x() + card.frame.x, origin.y() + card.frame.y, card.frame.w, card.frame.h);
            const QRectF box(frame.left(), frame.top(), frame.width(), frame.width() * 400 / 640);
            hits.cards[card.index] = frame;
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

    // "Send “…” to" and a button for each display it can go to, 8 pt apart.
    void sendPicker(const QRectF& place, const FooterEntry& entry, SwitcherPanelHits& hits) {
        p.setFont(font(footerTextSize, QFont::Medium));
        const QString sentence = text(*entry.sentence);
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
            const double cap = keyCap(button.left() + 5, button.center().y(), std::to_string(target.number));
            p.setFont(font(12, QFont::DemiBold));
            p.setPen(palette.accentInk());
            p.drawText(QRectF(button.left() + 5 + cap + 6, button.top(),
                              button.right() - 10 - (button.left() + 5 + cap + 6) + 1, button.height()),
                       Qt::AlignVCenter | Qt::AlignLeft, text(target.name));
            hits.targets[target.id] = button;
            x = button.right();
        }
    }

    void footer(const QRectF& area, SwitcherPanelHits& hits) {
        p.fillRect(QRectF(area.left(), area.top() + 14, area.width(), 1), model.dark ? white(0.1) : black(0.08));
        const std::vector<FooterEntry> entries = footerEntries(state, model.contentsNote, model.triggerKey);
        std::vector<SwitcherSize> sizes;
        for (const FooterEntry& entry : entries) sizes.push_back(entry.size);
        const QRectF flow = area.adjusted(4, 14 + 1 + 12, -4, 0);
        double y = flow.top();
        for (const layout::FlowLine& line : layout::arrange(sizes, flow.width())) {
            double x = flow.center().x() - line.width / 2;
            for (const int index : line.items) {
                const FooterEntry& entry = entries[static_cast<std::size_t>(index)];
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
                    p.drawText(
                        QRectF(place.left() + 14 + metrics.horizontalAdvance(first), place.top(), place.width(), 18),
                        Qt::AlignVCenter | Qt::AlignLeft, text(noteAction()));
                    hits.contentsNote = place;
                } else if (entry.sentence) {
                    sendPicker(place, entry, hits);
                } else {
                    drawChip(x, place.center().y(), entry.chip, footerTextSize,
                             entry.chip.accent ? palette.accentInk() : palette.secondaryText());
                    hits.footerKeys.emplace_back(switcherChipLabel(entry.chip), place);
                }
                x += entry.size.width + layout::flowSpacing;
            }
            y += line.height + layout::flowLineSpacing;
        }
    }
};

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

}  // namespace

QColor SwitcherPalette::primaryText() const { return dark ? white(0.95) : rgb(29, 29, 31); }
QColor SwitcherPalette::secondaryText() const { return dark ? white(0.7) : black(0.6); }
QColor SwitcherPalette::faintText() const { return dark ? white(0.48) : black(0.4); }
QColor SwitcherPalette::controlFill() const { return dark ? white(0.13) : black(0.06); }
QColor SwitcherPalette::controlBorder() const { return dark ? white(0.22) : black(0.14); }
QColor SwitcherPalette::panelTint() const { return dark ? rgb(22, 24, 32, 0.72) : rgb(247, 248, 251, 0.8); }
QColor SwitcherPalette::innerBorder() const { return dark ? white(0.2) : black(0.1); }
QColor SwitcherPalette::topHighlight() const { return dark ? white(0.3) : white(0.95); }
QColor SwitcherPalette::scrim() const { return black(dark ? 0.38 : 0.14); }
QColor SwitcherPalette::accentInk() const {
    return dark ? mix(accent(), Qt::white, 0.35) : mix(accent(), Qt::black, 0.18);
}
QColor SwitcherPalette::accent() {
    QColor colour = QGuiApplication::palette().color(QPalette::Highlight);
    if (!colour.isValid()) colour = QColor(10, 132, 255);
    colour.setAlphaF(1);
    return colour;
}

void SwitcherLayers::draw(QPainter& painter, const std::string& key, const QRectF& area, double opacity,
                          const std::function<void(QPainter&)>& paint) {
    const QTransform transform = painter.worldTransform();
    if (transform.type() > QTransform::TxTranslate || area.isEmpty()) {
        painter.save();
        painter.setOpacity(painter.opacity() * opacity);
        paint(painter);
        painter.restore();
        return;
    }
    const double scale = painter.device() ? painter.device()->devicePixelRatioF() : 1;
    const QRectF placed = transform.mapRect(area);
    // The picture starts on a whole device pixel; what is left of the position goes into
    // the key, so its edges blend as they would drawn in place.
    const double x = std::floor(placed.x() * scale) / scale;
    const double y = std::floor(placed.y() * scale) / scale;
    KeyWriter full{key};
    full << (placed.x() - x) << (placed.y() - y) << placed.width() << placed.height() << scale
         << std::to_string(static_cast<int>(painter.renderHints()));
    auto found = layers_.find(full.key);
    if (found == layers_.end() && inPlace_ && !building_ && opacity >= 1) {
        // Drawn over what lies under it, as the kept picture would be.
        deferred_ = true;
        painter.save();
        paint(painter);
        painter.restore();
        return;
    }
    if (found == layers_.end()) {
        ++misses_;
        QImage image(static_cast<int>(std::ceil((placed.right() - x) * scale)),
                     static_cast<int>(std::ceil((placed.bottom() - y) * scale)), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(scale);
        image.fill(Qt::transparent);
        QPainter layer(&image);
        layer.setRenderHints(painter.renderHints());
        layer.setWorldTransform(transform * QTransform::fromTranslate(-x, -y));
        paint(layer);
        layer.end();
        found = layers_.emplace(std::move(full.key), Layer{std::move(image)}).first;
    }
    found->second.used = true;
    if (building_) return;
    painter.save();
    painter.setWorldTransform(QTransform());
    painter.setOpacity(painter.opacity() * opacity);
    painter.drawImage(QPointF(x, y), found->second.image);
    painter.restore();
}

void SwitcherLayers::build(const std::function<void(QPainter&)>& paint, double devicePixelRatio) {
    // Whatever is drawn beside the kept pictures lands on a single pixel.
    QImage nowhere(1, 1, QImage::Format_ARGB32_Premultiplied);
    nowhere.setDevicePixelRatio(devicePixelRatio);
    building_ = true;
    {
        QPainter painter(&nowhere);
        paint(painter);
    }
    building_ = false;
    deferred_ = false;
}

void SwitcherLayers::sweep() {
    std::erase_if(layers_, [](const auto& entry) { return !entry.second.used; });
    for (auto& [key, layer] : layers_) layer.used = false;
}

QRectF SwitcherPainter::panelFrame(const SwitcherState& state, const QRectF& bounds, bool contentsNote,
                                   const std::string& trigger) {
    const double ideal = std::max({layout::minimumPanelWidth, bodyWidth(state) + 2 * layout::panelPaddingSide,
                                   headerWidth(state) + 2 * layout::panelPaddingSide});
    return rect(layout::place({bounds.x(), bounds.y(), bounds.width(), bounds.height()}, ideal, [&](double width) {
        return layout::panelPaddingTop + layout::headerHeight + layout::headerGap + bodyHeight(state) +
               footerHeight(state, contentsNote, trigger, width - 2 * layout::panelPaddingSide) +
               layout::panelPaddingBottom;
    }));
}

namespace {

// The panel's glass, header, body and footer at rest, in `painter`'s coordinates.
void paintPanel(Painting& painting, const QRectF& panel, bool compositing, int firstRow, SwitcherPanelHits& hits) {
    const SwitcherViewModel& model = painting.model;
    const SwitcherState& state = painting.state;
    QPainter& p = painting.p;
    painting.glass(panel, compositing);
    const QRectF inner = panel.adjusted(layout::panelPaddingSide, layout::panelPaddingTop, -layout::panelPaddingSide,
                                        -layout::panelPaddingBottom);
    painting.header(QRectF(inner.left() + 4, inner.top(), inner.width() - 8, layout::headerHeight), hits);
    const QRectF body(inner.left(), inner.top() + layout::headerHeight + layout::headerGap, inner.width(),
                      bodyHeight(state));
    p.save();
    p.setOpacity(p.opacity() * model.swapOpacity);
    if (state.mode == SwitcherMode::map) {
        painting.mapBody(body, hits);
    } else {
        if (model.leaving && model.leavingOpacity > 0 && model.leaving->mode != SwitcherMode::map) {
            // The strip of the display left behind, on its way out.
            Painting leaving(p, model, *model.leaving, painting.artwork, painting.layers);
            SwitcherPanelHits ignored;
            p.save();
            p.setClipRect(body.adjusted(-8, -8, 8, 8));
            p.translate(0, model.leavingShift);
            p.setOpacity(p.opacity() * model.leavingOpacity);
            leaving.stripBody(body, 0, ignored);
            p.restore();
        }
        p.save();
        p.translate(0, model.stripShift);
        p.setOpacity(p.opacity() * model.stripOpacity);
        painting.stripBody(body, firstRow, hits);
        p.restore();
        if (model.stripShift != 0)
            for (auto& [index, frame] : hits.cards) frame.translate(0, model.stripShift);
    }
    p.restore();
    painting.footer(QRectF(inner.left(), body.bottom(), inner.width(), inner.bottom() - body.bottom()), hits);
}

}  // namespace

SwitcherPanelHits SwitcherPainter::paint(QPainter& painter, const QRectF& bounds) const {
    SwitcherPanelHits hits;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (compositing) {
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        QColor scrim = SwitcherPalette{model.dark}.scrim();
        scrim.setAlphaF(scrim.alphaF() * static_cast<float>(std::clamp(model.scrim, 0.0, 1.0)));
        painter.fillRect(bounds, scrim);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    if (!model.state) return hits;
    const SwitcherState& state = *model.state;
    const QRectF panel = compositing ? panelFrame(state, bounds, model.contentsNote, model.triggerKey) : bounds;
    SwitcherLayers scratch;
    SwitcherLayers& kept = layers ? *layers : scratch;
    // Without a compositor the window is the panel: it neither pops nor bumps.
    const double scale = compositing ? model.popScale : 1;
    const double bump = compositing ? model.bumpOffset : 0;
    const QTransform motion = QTransform::fromTranslate(panel.center().x(), panel.center().y() + bump)
                                  .scale(scale, scale)
                                  .translate(-panel.center().x(), -panel.center().y());
    if (scale == 1) {
        painter.save();
        painter.translate(0, bump);
        Painting painting(painter, model, state, artwork, kept);
        paintPanel(painting, panel, compositing, firstRow, hits);
        painter.restore();
    } else {
        // Drawn at full size first, so that the kept pictures serve the pop too, then scaled.
        const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1;
        // On whole device pixels, so that the kept pictures land where they would in place.
        const QRectF shadow = panel.adjusted(-44, -14, 44, 74);
        const QPointF origin(std::floor(shadow.left() * ratio) / ratio, std::floor(shadow.top() * ratio) / ratio);
        const QRectF area(origin, shadow.bottomRight());
        QImage image((area.size() * ratio).toSize() + QSize(1, 1), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        {
            QPainter full(&image);
            full.setRenderHints(painter.renderHints());
            full.translate(-area.topLeft());
            Painting painting(full, model, state, artwork, kept);
            paintPanel(painting, panel, compositing, firstRow, hits);
        }
        painter.save();
        painter.setTransform(motion, true);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(area.topLeft(), image);
        painter.restore();
    }
    hits.panel = motion.mapRect(panel);
    for (auto& [index, frame] : hits.cards) frame = motion.mapRect(frame);
    if (hits.contentsNote) hits.contentsNote = motion.mapRect(*hits.contentsNote);
    for (auto& [display, frame] : hits.targets) frame = motion.mapRect(frame);
    for (auto& [display, frame] : hits.tiles) frame = motion.mapRect(frame);
    if (hits.search) hits.search = motion.mapRect(*hits.search);
    for (auto& [name, frame] : hits.hints) frame = motion.mapRect(frame);
    for (auto& [name, frame] : hits.footerKeys) frame = motion.mapRect(frame);
    if (layers) layers->sweep();
    return hits;
}

class SwitcherPanelView::Window final : public QWidget, public SwitcherAccessibleSource {
public:
    Window()
        : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                               Qt::WindowDoesNotAcceptFocus | Qt::X11BypassWindowManagerHint) {
        installSwitcherAccessibility();
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TranslucentBackground);
        setFocusPolicy(Qt::NoFocus);
        setMouseTracking(true);
        setWindowTitle(QString::fromStdString(zavorovu::L("Switch windows")));
    }

    SwitcherViewModel model;
    SwitcherArtwork* artwork = nullptr;
    bool compositing = true;
    int firstRow = 0;
    SwitcherPanelHits hits;
    SwitcherViewActions actions;
    SwitcherLayers layers;
    bool buildQueued = false;
    // The selected item last told to a screen reader, and where its events go (none: Qt).
    std::optional<std::string> announced;
    std::function<void(QAccessibleEvent*)> accessibilityUpdates;

    std::vector<SwitcherAccessibleElement> accessibleElements() const override {
        return switcherAccessibleElements(model, hits);
    }

    void follow() {
        if (!model.state || model.state->mode == SwitcherMode::map) {
            firstRow = 0;
            return;
        }
        firstRow = SwitcherLayout::firstRow(SwitcherLayout::strip(*model.state), model.state->selection, firstRow);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.setClipRegion(event->region());
        // Under a compositor the scrim's fill replaces every pixel anyway.
        if (!compositing) {
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.fillRect(rect(), Qt::transparent);
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
        // What is not kept yet is drawn in place, and kept once the paint is on screen.
        layers.setInPlace(true);
        hits = SwitcherPainter{model, artwork, compositing, firstRow, &layers}.paint(painter, QRectF(rect()));
        painter.end();
        if (layers.deferred() && !buildQueued) {
            buildQueued = true;
            // On the event loop's next turn, once this paint is on screen.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    buildQueued = false;
                    if (!isVisible() || !layers.deferred()) return;
                    layers.build(
                        [&](QPainter& painter) {
                            SwitcherPainter{model, artwork, compositing, firstRow, &layers}.paint(painter,
                                                                                                  QRectF(rect()));
                        },
                        devicePixelRatioF());
                },
                Qt::QueuedConnection);
        }
        // Once the selected card is drawn where a screen reader will look for it.
        std::optional<std::string> selected;
        if (model.state)
            if (const auto item = model.state->selected())
                selected = item->key() + '\x1f' + std::to_string(static_cast<int>(model.state->mode));
        if (selected != announced) {
            announced = selected;
            if (selected) announceSwitcherSelection(this, accessibilityUpdates);
        }
    }

    std::optional<int> cardAt(const QPointF& point) const {
        for (const auto& [index, frame] : hits.cards)
            if (frame.contains(point)) return index;
        return std::nullopt;
    }

    void mouseMoveEvent(QMouseEvent* event) override {
        if (actions.pointerMoved) actions.pointerMoved({event->globalPosition().x(), event->globalPosition().y()});
        const auto index = cardAt(event->position());
        if (index && actions.hoverArmed && actions.hoverArmed() && actions.select) actions.select(*index);
    }

    void mousePressEvent(QMouseEvent* event) override {
        const QPointF at = event->position();
        if (hits.contentsNote && hits.contentsNote->contains(at)) {
            if (actions.turnOnContents) actions.turnOnContents();
            return;
        }
        for (const auto& [display, frame] : hits.targets)
            if (frame.contains(at)) {
                if (actions.pickTarget) actions.pickTarget(display);
                return;
            }
        if (const auto index = cardAt(at)) {
            if (actions.activate) actions.activate(*index, event->modifiers().testFlag(Qt::ShiftModifier));
            return;
        }
        // A click outside the panel, on the scrim, closes the switcher.
        if (!hits.panel.contains(at) && actions.dismiss) actions.dismiss();
    }
};

SwitcherPanelView::SwitcherPanelView(const platform::Displays& displays, platform::Appearance& appearance,
                                     SwitcherArtwork* artwork)
    : displays_(displays), appearance_(appearance), window_(std::make_unique<Window>()) {
    window_->artwork = artwork;
}

SwitcherPanelView::~SwitcherPanelView() = default;

QWidget* SwitcherPanelView::window() const { return window_.get(); }

void SwitcherPanelView::setActions(SwitcherViewActions actions) { window_->actions = std::move(actions); }

void SwitcherPanelView::setAccessibilityUpdates(std::function<void(QAccessibleEvent*)> send) {
    window_->accessibilityUpdates = std::move(send);
}

void SwitcherPanelView::place() {
    window_->compositing = appearance_.current().compositing;
    zavorovu::Rect frame = frame_;
    if (!window_->compositing && window_->model.state) {
        // Without a compositor nothing shows through: the window is only the panel.
        const QRectF panel = SwitcherPainter::panelFrame(*window_->model.state, rect(frame_),
                                                         window_->model.contentsNote, window_->model.triggerKey);
        frame = {panel.x(), panel.y(), panel.width(), panel.height()};
    }
    if (const auto global = displays_.globalCoordinates()) frame = global->offset().rootRect(frame);
    const QRect wanted(static_cast<int>(std::lround(frame.x)), static_cast<int>(std::lround(frame.y)),
                       static_cast<int>(std::lround(frame.w)), static_cast<int>(std::lround(frame.h)));
    if (window_->geometry() != wanted) window_->setGeometry(wanted);
}

void SwitcherPanelView::show(const SwitcherViewModel& model, const zavorovu::Rect& frame) {
    frame_ = frame;
    window_->model = model;
    window_->firstRow = 0;
    window_->follow();
    place();
    window_->show();
    window_->raise();
    window_->update();
    updateBlur();
}

std::vector<platform::WindowRegionRect> SwitcherPanelView::glassRegion(const QRectF& panel) {
    std::vector<platform::WindowRegionRect> region;
    const QRect whole = panel.toAlignedRect();
    const int radius = std::min({28, whole.width() / 2, whole.height() / 2});
    constexpr int step = 2;
    const auto band = [&](int top, int height, int inset) {
        region.push_back({whole.left() + inset, top, whole.width() - 2 * inset, height});
    };
    for (int y = 0; y < radius; y += step) {
        // The corner's inset at the middle of this band.
        const double from = radius - (y + step / 2.0);
        const int inset = static_cast<int>(std::ceil(radius - std::sqrt(std::max(0.0, radius * radius - from * from))));
        const int height = std::min(step, radius - y);
        band(whole.top() + y, height, inset);
        band(whole.bottom() + 1 - y - height, height, inset);
    }
    band(whole.top() + radius, whole.height() - 2 * radius, 0);
    return region;
}

void SwitcherPanelView::updateBlur() {
    std::vector<platform::WindowRegionRect> wanted;
    if (window_->isVisible() && window_->compositing && window_->model.state && appearance_.current().blurBehind)
        wanted = glassRegion(SwitcherPainter::panelFrame(*window_->model.state, QRectF(window_->rect()),
                                                         window_->model.contentsNote, window_->model.triggerKey));
    if (wanted == blur_) return;
    blur_ = std::move(wanted);
    appearance_.setBlurBehind(static_cast<std::uint64_t>(window_->winId()), blur_);
}

std::optional<QRegion> SwitcherPanelView::changedRegion(const SwitcherViewModel& before, const SwitcherViewModel& after,
                                                        const SwitcherPanelHits& hits) {
    if (!before.state || !after.state || before.closing != after.closing || before.contentsNote != after.contentsNote ||
        before.dark != after.dark || before.wallpaperTick != after.wallpaperTick)
        return std::nullopt;
    // Anything moving the panel or its body is drawn whole; the selection's spring, captures
    // fading in and the header's accents stay within their cards and the header.
    const auto still = [](const SwitcherViewModel& model) {
        const SwitcherViewModel rest;
        return model.scrim == rest.scrim && model.popScale == rest.popScale && model.bumpOffset == rest.bumpOffset &&
               model.swapOpacity == rest.swapOpacity && model.stripShift == rest.stripShift &&
               model.closingShare == rest.closingShare && model.stripOpacity == rest.stripOpacity && !model.leaving &&
               model.tileShare == rest.tileShare && !model.tileLeaving;
    };
    if (!still(before) || !still(after)) return std::nullopt;
    SwitcherState moved = *before.state;
    moved.selection = after.state->selection;
    if (!(moved == *after.state)) return std::nullopt;
    // The windows whose cards look otherwise now.
    std::set<std::uint32_t> windows;
    for (const SwitcherViewModel* model : {&before, &after}) {
        if (model->selectionLeaving) windows.insert(*model->selectionLeaving);
        for (const auto& [id, opacity] : model->captureFades) windows.insert(id);
        for (const auto& [id, image] : model->thumbnails) {
            const SwitcherViewModel& other = model == &before ? after : before;
            const auto found = other.thumbnails.find(id);
            if (found == other.thumbnails.end() || found->second.cacheKey() != image.cacheKey()) windows.insert(id);
        }
    }
    std::set<int> cards{before.state->selection, after.state->selection};
    if (!windows.empty()) {
        const std::vector<SwitcherItem> items = after.state->items();
        for (std::size_t index = 0; index < items.size(); ++index)
            if (items[index].window && windows.contains(items[index].window->id)) cards.insert(static_cast<int>(index));
    }
    QRegion region;
    // The cards with their rings, grown selection and shadows. A card not drawn needs no
    // paint, unless it is the newly selected one: then the strip scrolls.
    for (const int index : cards) {
        const auto found = hits.cards.find(index);
        if (found == hits.cards.end()) {
            if (index == after.state->selection && before.state->selection != index) return std::nullopt;
            continue;
        }
        region = region.united(found->second.adjusted(-14, -14, 14, 26).toAlignedRect());
    }
    // The header and footer, whose hints and accents follow the selection.
    const QRectF panel = hits.panel;
    region = region.united(QRectF(panel.left(), panel.top(), panel.width(), 80).toAlignedRect());
    region = region.united(QRectF(panel.left(), panel.bottom() - 60, panel.width(), 60).toAlignedRect());
    return region;
}

void SwitcherPanelView::update(const SwitcherViewModel& model) {
    if (!model.state) return;
    const int firstRow = window_->firstRow;
    const SwitcherViewModel before = std::move(window_->model);
    window_->model = model;
    window_->follow();
    place();
    updateBlur();
    const auto region = firstRow == window_->firstRow ? changedRegion(before, model, window_->hits) : std::nullopt;
    if (region)
        window_->update(*region);
    else
        window_->update();
}

void SwitcherPanelView::hide() {
    if (!blur_.empty()) {
        blur_.clear();
        appearance_.setBlurBehind(static_cast<std::uint64_t>(window_->winId()), blur_);
    }
    window_->hide();
    window_->model.state.reset();
    window_->announced.reset();
    // The layers stay: the next opening over the same windows draws from them.
}

void SwitcherPanelView::prewarm(const SwitcherViewModel& model, const zavorovu::Rect& frame) {
    QImage scratch = render(model, QSize(static_cast<int>(frame.w), static_cast<int>(frame.h)),
                            appearance_.current().compositing, window_->artwork);
    (void)scratch;
}

QImage SwitcherPanelView::render(const SwitcherViewModel& model, QSize size, bool compositing, SwitcherArtwork* artwork,
                                 double scale) {
    QImage image(QSize(static_cast<int>(size.width() * scale), static_cast<int>(size.height() * scale)),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    QRectF bounds(0, 0, size.width(), size.height());
    if (!compositing && model.state) {
        // The panel's own window: drawn where it would sit on the screen.
        const QRectF panel = SwitcherPainter::panelFrame(*model.state, bounds, model.contentsNote, model.triggerKey);
        painter.translate(panel.topLeft());
        bounds = QRectF(0, 0, panel.width(), panel.height());
    }
    SwitcherPainter{model, artwork, compositing, 0}.paint(painter, bounds);
    return image;
}

}  // namespace veskadock
