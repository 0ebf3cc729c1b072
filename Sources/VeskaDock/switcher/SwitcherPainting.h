#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QFontMetricsF>
#include <QRectF>

#include "VeskaDock/switcher/SwitcherDrawing.h"
#include "VeskaDock/switcher/SwitcherPanelView.h"

namespace veskadock {
class SwitcherArtwork;
}  // namespace veskadock

namespace veskadock::switcherpaint {

// One paint of the switcher's parts on one painter.
class Painting {
public:
    Painting(QPainter& painter, const SwitcherViewModel& model, const SwitcherState& state, SwitcherArtwork* artwork,
             SwitcherLayers& layers);

    QPainter& p;
    const SwitcherViewModel& model;
    const SwitcherState& state;
    SwitcherArtwork* artwork;
    SwitcherLayers& layers;
    SwitcherPalette palette;

    // The same painting on another painter, for drawing a layer.
    Painting on(QPainter& other) const;

    // A cap of keys; returns its width.
    double keyCap(double x, double centreY, const std::string& key);

    // A chip at `x`; returns its width.
    double drawChip(double x, double centreY, const layout::Chip& chip, double size, const QColor& colour);

    void glass(const QRectF& panel, bool compositing);

    void drawGlass(const QRectF& panel, bool compositing);

    void miniMap(const QRectF& area);

    void header(const QRectF& area, SwitcherPanelHits& hits);

    // `chosen`: how far the selected look shows (the ring, the hairline, the shadow), 0 to
    // 1 and past it while a spring swings; `captured`: the opacity of a capture fading in.
    // `rest`: the box's size when not grown by the selection.
    void picture(const QRectF& box, const SwitcherWindow& window, bool selected, double chosen, double radius,
                 double ring, double captured = 1, std::optional<QSizeF> restBox = std::nullopt);

    void iconCard(const QRectF& box, const SwitcherWindow& window, bool selected);

    // The search's first match in a line, behind its text.
    void highlight(const QRectF& line, const QString& shown, const QFontMetricsF& metrics);

    void meta(const QRectF& area, const SwitcherWindow& window, std::optional<int> displayNumber);

    void card(const QRectF& frame, const SwitcherWindow& window, int index, const layout::Strip& strip);

    void drawCard(const QRectF& frame, const SwitcherWindow& window, bool selected, double chosen, double captured,
                  std::optional<int> number, const layout::Strip& strip);

    void empty(const QRectF& area);

    void stripBody(const QRectF& area, int firstRow, SwitcherPanelHits& hits);

    // What `draw` draws within `band`, fading to clear towards its top edge (`clearAtTop`)
    // or its bottom one.
    void fadedBand(const QRectF& band, bool clearAtTop, const std::function<void(Painting&)>& draw);

    void mapBody(const QRectF& area, SwitcherPanelHits& hits);

    // "Send “…” to" and a button for each display it can go to, 8 pt apart.
    void sendPicker(const QRectF& place, const FooterEntry& entry, SwitcherPanelHits& hits);

    void footer(const QRectF& area, SwitcherPanelHits& hits);
};

}  // namespace veskadock::switcherpaint
