#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QRegion>

#include "Platform/Appearance.h"
#include "VeskaDock/switcher/SwitcherAccessibility.h"
#include "VeskaDock/switcher/SwitcherController.h"

class QPainter;
class QWidget;

namespace platform {
class Displays;
}  // namespace platform

namespace veskadock {

class SwitcherArtwork;

// The colours of the switcher, dark or light.
struct SwitcherPalette {
    bool dark = true;

    QColor primaryText() const;
    QColor secondaryText() const;
    QColor faintText() const;
    QColor controlFill() const;
    QColor controlBorder() const;
    QColor panelTint() const;
    QColor innerBorder() const;
    QColor topHighlight() const;
    QColor scrim() const;
    // The accent, lightened on dark glass and darkened on light.
    QColor accentInk() const;
    static QColor accent();
};

// What the user does in the panel, handed to the controller.
struct SwitcherViewActions {
    std::function<void(int index)> select;
    std::function<void(int index, bool bring)> activate;
    std::function<void()> dismiss;
    std::function<void()> turnOnContents;
    std::function<void(const std::string& display)> pickTarget;
    std::function<void(zavorovu::Point location)> pointerMoved;
    std::function<bool()> hoverArmed;
};

// Where the drawn parts landed, in the window's own points.
struct SwitcherPanelHits {
    QRectF panel;
    std::map<int, QRectF> cards;
    std::optional<QRectF> contentsNote;
    // The send picker's buttons by display id.
    std::map<std::string, QRectF> targets;
    // The search field, in search mode.
    std::optional<QRectF> search;
    // The map's tiles by display id.
    std::map<std::string, QRectF> tiles;
    // The key hints of the header and of the footer, each with what a screen reader says.
    std::vector<std::pair<std::string, QRectF>> hints;
    std::vector<std::pair<std::string, QRectF>> footerKeys;
};

// Pictures of the parts of the switcher that look the same from one paint to the next
// (the glass, each card), kept under a key that names everything they show. A paint
// keeps what it used and drops the rest.
class SwitcherLayers {
public:
    // Draws what `paint` draws within `area` (the painter's own coordinates) at
    // `opacity`, from the picture kept under `key` when there is one.
    void draw(QPainter& painter, const std::string& key, const QRectF& area, double opacity,
              const std::function<void(QPainter&)>& paint);
    // Drops the pictures not drawn since the last sweep.
    void sweep();
    std::size_t size() const { return layers_.size(); }
    // The pixels kept, in bytes.
    std::size_t bytes() const;
    void clear() { layers_.clear(); }
    // How many pictures were drawn anew, for looking at the cache's use.
    std::size_t misses() const { return misses_; }

    // Opaque parts not kept yet are drawn in place, the quickest way for a first paint;
    // `deferred` tells that some were, so that `build` can keep them before the next paint.
    void setInPlace(bool inPlace) { inPlace_ = inPlace; }
    bool deferred() const { return deferred_; }
    // Keeps the pictures `paint` draws through this cache without drawing anything itself.
    void build(const std::function<void(QPainter&)>& paint, double devicePixelRatio);

private:
    struct Layer {
        QImage image;
        bool used = true;
    };
    std::unordered_map<std::string, Layer> layers_;
    std::size_t misses_ = 0;
    bool inPlace_ = false;
    bool deferred_ = false;
    bool building_ = false;
};

// Draws the switcher: the scrim, the glass panel with its header, the strip of cards or
// the map of displays, and the footer. Owns nothing but the scroll position.
struct SwitcherPainter {
    const SwitcherViewModel& model;
    SwitcherArtwork* artwork = nullptr;
    // A compositor blends the scrim and the glass; without one the panel is opaque and
    // its window is only as large as the panel.
    bool compositing = true;
    int firstRow = 0;
    // None: every part is drawn anew.
    SwitcherLayers* layers = nullptr;

    // `bounds`: the screen, in the window's points; the panel's frame when `compositing` is off.
    SwitcherPanelHits paint(QPainter& painter, const QRectF& bounds) const;
    // The panel's frame on a screen of `bounds`.
    // `trigger`: the modifier whose release switches, as its key cap names it.
    static QRectF panelFrame(const SwitcherState& state, const QRectF& bounds, bool contentsNote = false,
                             const std::string& trigger = "Alt");
};

// The panel's drop shadow, a few soft rings under it, as `switcherShadowRings` draws them
// in place, put together from a small panel's corners and edges.
void switcherDropShadow(QPainter& painter, const QRectF& panel, bool dark);
void switcherShadowRings(QPainter& painter, const QRectF& panel, bool dark);

// The switcher's window: frameless, left alone by the window manager, never taking the
// focus (the keyboard is held while it is up); on the whole display under a compositor,
// the panel's size otherwise.
class SwitcherPanelView final : public SwitcherPanel {
public:
    SwitcherPanelView(const platform::Displays& displays, platform::Appearance& appearance, SwitcherArtwork* artwork);
    ~SwitcherPanelView() override;

    void setActions(SwitcherViewActions actions);
    // Where the accessibility events of a moved selection go; none: to Qt, which hands them
    // to a screen reader while one listens (and drops them otherwise).
    void setAccessibilityUpdates(std::function<void(QAccessibleEvent*)> send);

    void show(const SwitcherViewModel& model, const zavorovu::Rect& frame) override;
    void update(const SwitcherViewModel& model) override;
    void hide() override;
    void prewarm(const SwitcherViewModel& model, const zavorovu::Rect& frame) override;
    // The window goes from the window server, its buffer with it; the next show makes it again.
    void release() override;

    QWidget* window() const;
    // The parts of the switcher kept from one paint and opening to the next.
    const SwitcherLayers& layers() const;

    // What a new model changes on screen when only the selection moved: the two cards and
    // the header and footer; none when all of it must be drawn again.
    static std::optional<QRegion> changedRegion(const SwitcherViewModel& before, const SwitcherViewModel& after,
                                                const SwitcherPanelHits& hits);

    // The switcher as drawn on a screen of `size` points, for looking at it.
    // The rectangles that make up the glass of a panel at `panel`, its rounded corners in
    // steps, for the compositor's blur.
    static std::vector<platform::WindowRegionRect> glassRegion(const QRectF& panel);

    static QImage render(const SwitcherViewModel& model, QSize size, bool compositing, SwitcherArtwork* artwork,
                         double scale = 1);

private:
    class Window;

    void place();
    // Asks the compositor to blur what lies behind the glass, where it offers that.
    void updateBlur();

    const platform::Displays& displays_;
    platform::Appearance& appearance_;
    std::unique_ptr<Window> window_;
    zavorovu::Rect frame_{};
    std::vector<platform::WindowRegionRect> blur_;
};

}  // namespace veskadock
