/*
 * Puts the switcher on screen in a frameless widget and turns its mouse events into the actions
 * set by the caller. A model from show or update is stored in the widget, and the next paint event
 * draws it and keeps the rectangles where the parts landed. The mouse handlers, the accessible
 * elements and the choice of what to repaint read those rectangles, so they follow the last paint,
 * not the newest model. The geometry is set before the blur region, which is measured from the
 * window. hide keeps the cached layers; release drops them with the platform window.
 */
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
#include <QWindow>

#include "Platform/Appearance.h"
#include "Platform/Displays.h"
#include "Platform/linux/QtWindowType.h"
#include "VeskaDock/switcher/SwitcherArtwork.h"
#include "VeskaDock/switcher/SwitcherBlur.h"
#include "VeskaDock/switcher/SwitcherDrawing.h"
#include "VeskaDock/switcher/SwitcherLayout.h"
#include "VeskaDock/switcher/SwitcherWallpapers.h"
#include "ZavoRovu/localization/Localization.h"

namespace veskadock {

using namespace switcherpaint;

class SwitcherPanelView::Window final : public QWidget, public AccessibleSource {
public:
    Window()
        : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                               Qt::WindowDoesNotAcceptFocus | Qt::X11BypassWindowManagerHint) {
        installAccessibleSources();
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TranslucentBackground);
        setFocusPolicy(Qt::NoFocus);
        // Without tracking, Qt reports moves only while a button is held, and hovering could not
        // select a card.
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

    std::vector<AccessibleElement> accessibleElements() const override {
        return switcherAccessibleElements(model, hits);
    }

    // Destroys the platform window and with it Qt's backing store, a buffer of the whole
    // window shared with the X server.
    void letGo() { destroy(); }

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
            // Source mode writes the transparent pixels as they are; blended over the old ones
            // they would change nothing.
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.fillRect(rect(), Qt::transparent);
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
        // What is not kept yet is drawn in place, and kept once the paint is on screen.
        layers.setInPlace(true);
        // The bounds are the whole widget even when only a few cards are exposed: the clip limits
        // the pixels, while the hits are replaced as a whole.
        hits = SwitcherPainter{model, artwork, compositing, firstRow, &layers}.paint(painter, QRectF(rect()));
        painter.end();
        if (layers.deferred() && !buildQueued) {
            buildQueued = true;
            // On the event loop's next turn, once this paint is on screen.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    // Cleared before the work, so that a later paint can queue another build. The
                    // widget is the call's context object, so Qt drops the call if the widget is
                    // destroyed first.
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
        // The mode is part of the key, so the same item is announced again when the mode changes.
        if (model.state)
            if (const auto item = model.state->selected())
                selected = item->key() + '\x1f' + std::to_string(static_cast<int>(model.state->mode));
        // An animation repaints with the same selection, so only a change is told; a change to no
        // selection is just remembered.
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
        // Each move is reported, on a card or not, before hoverArmed is asked, so its answer can
        // take this position into account.
        if (actions.pointerMoved) actions.pointerMoved({event->globalPosition().x(), event->globalPosition().y()});
        const auto index = cardAt(event->position());
        if (index && actions.hoverArmed && actions.hoverArmed() && actions.select) actions.select(*index);
    }

    // The first part that holds the point takes the click, in the order note, target, card, even
    // when its action is not set. A click on the panel between them does nothing.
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

const SwitcherLayers& SwitcherPanelView::layers() const { return window_->layers; }

void SwitcherPanelView::setActions(SwitcherViewActions actions) { window_->actions = std::move(actions); }

void SwitcherPanelView::setAccessibilityUpdates(std::function<void(QAccessibleEvent*)> send) {
    window_->accessibilityUpdates = std::move(send);
}

// Needs the model to be stored already, since the panel's size comes from its state. The
// compositing flag is read again each time, so a compositor that starts or stops is followed at
// the next update.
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
    // winId makes the platform window now: before that windowHandle is null, and the role is to be
    // set before show maps the window.
    window_->winId();
    if (QWindow* window = window_->windowHandle())
        platform::x11::setWindowRole(*window, platform::x11::WindowRole::dialog);
    window_->show();
    window_->raise();
    window_->update();
    // Comes after show, as a window that is not visible gets an empty region.
    updateBlur();
}

// Returns bands that do not overlap: pairs from the top and bottom edges inwards, then one for the
// middle. The radius is at most half of either side, so the pairs do not cross on a small panel.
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
        // The circle's equation gives the inset, rounded up so that the band stays inside the
        // curve at its middle. With radius 28 the first band has from = 27: 28 - sqrt(784 - 729)
        // is 20.58, so the inset is 21; the band at y = 26 has from = 1 and gets 1.
        const int inset = static_cast<int>(std::ceil(radius - std::sqrt(std::max(0.0, radius * radius - from * from))));
        const int height = std::min(step, radius - y);
        band(whole.top() + y, height, inset);
        // QRect's bottom is the last row inside, hence the 1: a panel with rows 0 to 99 has its
        // lowest band at 98.
        band(whole.bottom() + 1 - y - height, height, inset);
    }
    band(whole.top() + radius, whole.height() - 2 * radius, 0);
    return region;
}

// Builds the region wanted now, empty when the window is hidden, nothing is composited or blur is
// not offered, and sends it only when it differs from blur_, the last one sent. Repeated updates
// of a still panel thus cost no request.
void SwitcherPanelView::updateBlur() {
    std::vector<platform::WindowRegionRect> wanted;
    if (window_->isVisible() && window_->compositing && window_->model.state && appearance_.current().blurBehind)
        wanted = glassRegion(SwitcherPainter::panelFrame(*window_->model.state, QRectF(window_->rect()),
                                                         window_->model.contentsNote, window_->model.triggerKey));
    if (wanted == blur_) return;
    blur_ = std::move(wanted);
    appearance_.setBlurBehind(static_cast<std::uint64_t>(window_->winId()), blur_);
}

// Returns none whenever more than cards, header and footer may have changed, which makes update
// draw everything. `hits` are the last paint's, so they hold only while the strip has not
// scrolled.
std::optional<QRegion> SwitcherPanelView::changedRegion(const SwitcherViewModel& before, const SwitcherViewModel& after,
                                                        const SwitcherPanelHits& hits) {
    if (!before.state || !after.state || before.closing != after.closing || before.contentsNote != after.contentsNote ||
        before.dark != after.dark || before.wallpaperTick != after.wallpaperTick)
        return std::nullopt;
    // Anything moving the panel or its body is drawn whole; the selection's spring, captures
    // fading in and the header's accents stay within their cards and the header.
    const auto still = [](const SwitcherViewModel& model) {
        // A freshly made model serves as the measure of rest. Both models must match it: the step
        // that ends an animation still moves what the step before it drew.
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
    // Both models are walked so that what is in only one of them counts too: a fade that has just
    // ended is gone from `after`, yet its card needs one more paint. Images are compared by
    // cacheKey, without looking at their pixels.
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
        // The margin is wider below: a card at (100, 100) of 200 by 150 gives (86, 86) of 228 by
        // 190.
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
    // Remembered before follow can change it: after a scroll the old hits no longer tell where the
    // cards are, so all is painted.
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
    // Emptying blur_ here makes the next opening's region differ from it, so that it is sent anew.
    if (!blur_.empty()) {
        blur_.clear();
        appearance_.setBlurBehind(static_cast<std::uint64_t>(window_->winId()), blur_);
    }
    window_->hide();
    window_->model.state.reset();
    // Forgotten, so that the next opening on the same item is announced again.
    window_->announced.reset();
    // The layers stay: the next opening over the same windows draws from them. The
    // scaled captures go; the next opening's are newer.
    switcherpaint::forgetShownCaptures();
}

void SwitcherPanelView::release() {
    if (window_->isVisible()) return;
    window_->layers.clear();
    window_->model = {};
    window_->hits = {};
    window_->firstRow = 0;
    switcherpaint::forgetShownCaptures();
    switcherpaint::forgetShadows();
    if (!window_->testAttribute(Qt::WA_WState_Created)) return;
    window_->letGo();
    // Qt leaves the requests that destroy the window and detach its buffer queued while
    // idle; until they are sent the X server keeps its side of the buffer.
    platform::x11::sendPendingRequests();
}

// Draws the panel off screen and throws the picture away; what stays is what the drawing code
// keeps for itself. render passes no layers to the painter, so the window's own are not filled.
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
        // Moves the origin to the panel's corner while the bounds start at 0, as they do in the
        // panel-sized window.
        painter.translate(panel.topLeft());
        bounds = QRectF(0, 0, panel.width(), panel.height());
    }
    SwitcherPainter{model, artwork, compositing, 0}.paint(painter, bounds);
    return image;
}

}  // namespace veskadock
