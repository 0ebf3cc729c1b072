#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QSize>
#include <QString>

#include "VeskaDock/switcher/SwitcherLayout.h"
#include "VeskaDock/switcher/SwitcherState.h"
#include "ZavoRovu/rules/Rect.h"

class QPainter;

// What the switcher's painting shares: colours, fonts, sizes of the footer and header,
// shadows, symbols and the keys of kept pictures.
namespace veskadock::switcherpaint {

namespace layout = SwitcherLayout;

QColor white(double alpha);
QColor black(double alpha);
QColor rgb(int r, int g, int b, double alpha = 1);
QColor withAlpha(QColor colour, double alpha);
QColor mix(const QColor& a, const QColor& b, double t);

// From `a` to `b` by `t`, as a fade of one over the other looks: the colour of a clear end
// never tints the way.
QColor blend(const QColor& a, const QColor& b, double t);

QFont font(double size, QFont::Weight weight);

QString text(const std::string& value);

QRectF rect(const zavorovu::Rect& r);

// `image` with its colour brought down to `saturation` and multiplied by grey `grey`.
QImage toned(const QImage& image, double saturation, double grey);

// A dimmed window's picture: greyed to 0.62 and its colour brought down to 0.45.
QImage dimmed(const QImage& image);

// Captures as the cards draw them, scaled to their device pixels and dimmed where the
// window is, kept across paints and opens while the capture and the card's size stay.
const QImage& shownCapture(const QImage& image, QSize pixels, bool dim, double ratio);
// Lets go of the scaled captures kept by `shownCapture`.
void forgetShownCaptures();
// Lets go of the shadows kept by `boxShadow` and `drawSilhouetteShadow`.
void forgetShadows();

double chipWidth(const layout::Chip& chip, double size);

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

double capWidth(const std::string& key);

// A send-picker button: 5 pt, the number's cap, 6 pt, the name, 10 pt.
double pickerButtonWidth(const SwitcherSendTarget& target);

std::string noteText();
std::string noteAction();

std::vector<FooterEntry> footerEntries(const SwitcherState& state, bool contentsNote, const std::string& trigger);

// The footer below the body: its separator, paddings and the flow's lines.
double footerHeight(const SwitcherState& state, bool contentsNote, const std::string& trigger, double width);

// The width of the "Other display" badge's symbol.
constexpr double otherDisplaySymbol = 11;

// The mini map's frame: the displays' arrangement scaled into 60 × 42 pt; 0 × 0 without
// displays.
SwitcherSize miniMapSize(const SwitcherState& state);

// What the header needs side by side: the mini map, the title block or the search field,
// at least 16 pt, and the hint chips.
double headerWidth(const SwitcherState& state);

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

// The soft shadow of a rounded box of `rest` points, blurred once for that size and kept.
// A shadow's radius is how far its blur reaches: twice its standard deviation.
const QImage& boxShadow(QSizeF rest, double corner, double radius, double ratio, int& margin);

// Draws the shadow of `box` (the rest size `rest`, grown or shrunk to `box`) `dy` points
// lower, black at `alpha`.
void drawBoxShadow(QPainter& p, const QRectF& box, QSizeF rest, double corner, double radius, double dy, double alpha);

// The shadow of `picture` drawn at `at`, blurred by `radius` and `dy` points lower, black at
// `alpha`; kept for each picture and size.
void drawSilhouetteShadow(QPainter& p, const QImage& picture, const QRectF& at, double radius, double dy, double alpha);

// The symbol of a window's special state, about a 10.5 pt glyph, drawn in `box`.
void stateSymbol(QPainter& p, const QRectF& box, SwitcherWindowState state, const QColor& colour);

// A display: a screen on its stand, about a 10 pt glyph, drawn in `box`.
void displaySymbol(QPainter& p, const QRectF& box, const QColor& colour);

// How far past its box a card's shadow blurs: three deviations of the widest, with a point
// to spare.
constexpr double cardShadowReach = 14 / 2.0 * 3 + 2;

double bodyHeight(const SwitcherState& state);

double bodyWidth(const SwitcherState& state);

}  // namespace veskadock::switcherpaint
