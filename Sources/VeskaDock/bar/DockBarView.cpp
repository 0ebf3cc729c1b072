#include "VeskaDock/bar/DockBarView.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QResizeEvent>
#include <QWindow>

#include "Platform/Scheduler.h"
#include "VeskaDock/bar/CollapseControlView.h"
#include "VeskaDock/bar/DragGripView.h"
#include "VeskaDock/bar/SquirclePath.h"
#include "VeskaDock/strip/DockStripView.h"
#include "ZavoRovu/rules/DockHandleGeometry.h"

namespace veskadock {

using namespace DockBarRules;

DockBarView::DockBarView(platform::Scheduler& scheduler, platform::Appearance& appearance, ExpansionControls& controls,
                         QWidget* parent)
    : QWidget(parent), scheduler_(scheduler), appearance_(appearance), controls_(controls) {
    setAttribute(Qt::WA_TranslucentBackground);
    strip_ = new DockStripView(scheduler_, {}, this);
    grip_ = new DragGripView(this);
    collapse_ = new CollapseControlView(controls_, false, this);
    folded_ = new CollapseControlView(controls_, true, this);
    overflow_ = new OverflowButton(this);
    connect(collapse_, &QAbstractButton::clicked, this, [this] {
        if (actions_.setExpanded) actions_.setExpanded(false);
    });
    connect(folded_, &QAbstractButton::clicked, this, [this] {
        if (actions_.setExpanded) actions_.setExpanded(true);
    });
    connect(overflow_, &QAbstractButton::clicked, this, [this] {
        if (actions_.overflowPressed) actions_.overflowPressed();
        setOverflowShown(!overflowShown_);
    });
    appearanceObserver_ = appearance_.observe([this](const platform::AppearanceState&) { applyAppearance(); });
    setActions({});
    recompute();
    applyAppearance();
}

DockBarView::~DockBarView() = default;

void DockBarView::setArtwork(IconCache* cache) {
    // Faces are rendered only for a strip its own window presents.
    strip_->model().directPresentation = cache != nullptr;
    strip_->setArtwork(cache);
}

void DockBarView::setInputs(DockBarInputs inputs) {
    const ContentDecision before = decision_;
    const bool wasVisible = inputs_.panelVisible;
    inputs_ = std::move(inputs);
    recompute();
    if (closesOverflow(before, decision_, wasVisible, inputs_.panelVisible)) setOverflowShown(false);
}

void DockBarView::setOverflowShown(bool shown) {
    if (overflowShown_ == shown) return;
    overflowShown_ = shown;
    if (actions_.overflowShownChanged) actions_.overflowShownChanged(shown);
}

void DockBarView::setActions(DockBarActions actions) {
    actions_ = std::move(actions);
    grip_->setOwner(actions_.gripOwner);
    recompute();
}

void DockBarView::recompute() {
    const auto& dock = inputs_.dock;
    placement_ = effectivePlacement(dock, inputs_.displayID);
    vertical_ = isVertical(dock, placement_);
    contentEdge_ = DockBarRules::contentEdge(placement_.edge, vertical_);
    showsHandle_ = zavorovu::DockHandleGeometry::showsPermanentHandle(dock, placement_);
    std::optional<zavorovu::Rect> usable;
    if (inputs_.screen)
        usable = SystemDockReservation::usable(inputs_.screen->visibleFrame, inputs_.screen->frame, inputs_.systemDock);
    handleAtEnd_ = permanentHandleEnd(dock, placement_, vertical_,
                                      {moving_.isMoving, moving_.dragHandleAtEnd, inputs_.restingFrame, usable});
    fit_ =
        DockBarRules::fit(dock, placement_, inputs_.items, vertical_, showsHandle_, inputs_.screen, inputs_.systemDock);
    decision_ = decideContent(dock, placement_,
                              {inputs_.nativePresentation, inputs_.revealed, inputs_.expanded, inputs_.collapsed});
    chrome_ = chrome(dock, fit_, vertical_, showsHandle_, handleAtEnd_);
    layout_ = DockBarRules::layout({0, 0, double(width()), double(height())}, fit_, chrome_, vertical_, contentEdge_,
                                   fullAlignmentFraction(placement_.alignment));
    placeChildren();
    updateStrip();
    updateAnimation();
    updateBlur();
    update();
}

void DockBarView::placeChildren() {
    const auto& dock = inputs_.dock;
    const bool bar = decision_.content == Content::nativeSurface || decision_.content == Content::stack;
    const CrossMeasures measures = crossMeasures(fit_.style, vertical_);

    grip_->configure({[this](bool m) { onMoving(m); }, actions_.moved, actions_.dragged}, vertical_, true,
                     handleAtEnd_);
    grip_->setPositionLocked(dock.behavior.positionLocked);
    const double length = collapseLength(fit_.style, dock.behavior.collapseText);
    collapse_->configure(dock.behavior, length, collapseFallbackSymbol(vertical_), vertical_, dock.name);
    collapse_->setLabelInsets(measures.controlInset, vertical_);
    folded_->configure(dock.behavior, length, expansionSymbol(dock.behavior, vertical_), vertical_, dock.name);
    overflow_->configure(inputs_.items.size(), fit_.visibleCount);

    bool gripShown = false, collapseShown = false, overflowShown = false;
    if (bar) {
        for (const auto& placed : layout_.chrome) {
            const QRect frame = toQt(placed.frame).toAlignedRect();
            switch (placed.role) {
                case Chrome::Role::leadingGrip:
                case Chrome::Role::trailingGrip:
                    grip_->setGeometry(frame);
                    gripShown = true;
                    break;
                case Chrome::Role::collapse:
                    collapse_->setGeometry(frame);
                    collapseShown = true;
                    break;
                case Chrome::Role::overflow:
                    overflow_->setGeometry(frame);
                    overflowShown = true;
                    break;
            }
        }
    }
    grip_->setVisible(gripShown);
    collapse_->setVisible(collapseShown);
    overflow_->setVisible(overflowShown);
    strip_->setGeometry(toQt(layout_.strip).toAlignedRect());
    strip_->setVisible(decision_.content == Content::nativeSurface);
    folded_->setGeometry(rect());
    folded_->setVisible(decision_.foldedShown());
}

// Each pass hands the strip a new input; the strip keeps its cells while the entries
// and the context stay the same.
void DockBarView::updateStrip() {
    if (decision_.content != Content::nativeSurface) return;
    DockStripInput input;
    input.dock = inputs_.dock;
    input.displayID = inputs_.displayID;
    input.vertical = vertical_;
    input.edge = contentEdge_;
    if (inputs_.screen) input.screenFrame = inputs_.screen->frame;
    input.visible = inputs_.panelVisible;
    input.reduceMotion = inputs_.reduceMotion;
    input.fit = fit_;
    const bool matching = inputs_.entries.size() == inputs_.items.size();
    const std::size_t shown = std::min(fit_.lengths.size(), inputs_.items.size());
    input.items.reserve(shown);
    for (std::size_t i = 0; i < shown; ++i)
        input.items.push_back(matching ? inputs_.entries[i] : DockRenderedItem::configured(inputs_.items[i]));
    const auto contents = std::make_shared<const DockStripContents>(std::move(input));
    const MagnificationInputs m = magnificationInputs(contents->input, false);
    const zavorovu::PreparedDockMagnification prepared(m.lengths, m.scalable, m.spacing, m.iconSize, m.maximumScale,
                                                       m.lengthLimit);
    strip_->update(contents, prepared.layout(std::nullopt));
}

DockSurface::Material DockBarView::material() const {
    const platform::AppearanceState state = appearance_.current();
    const DockGlassComposition composition = DockGlassPolicy::composition(
        inputs_.dock.style.glassEffect, state.reduceTransparency, DockGlassPolicy::supportsLiquidGlass);
    return DockSurface::material(composition, state.compositing, state.blurBehind);
}

bool DockBarView::effectVisible() const {
    const bool shown = inputs_.dock.style.effect != "none" && !inputs_.reduceMotion && inputs_.panelVisible;
    switch (decision_.content) {
        case Content::nativeSurface: return shown && inputs_.revealed;
        case Content::stack: return shown;
        case Content::folded:
        case Content::empty: break;
    }
    return false;
}

std::optional<DockGlassShape> DockBarView::plateShape() const {
    if (decision_.content == Content::empty) return std::nullopt;
    DockGlassShape shape;
    shape.radius = DockSurface::cornerRadius(inputs_.dock.style, std::nullopt);
    if (!decision_.foldedShown()) shape.crossSize = crossMeasures(fit_.style, vertical_).content;
    shape.vertical = vertical_;
    shape.edge = contentEdge_;
    return shape;
}

void DockBarView::applyAppearance() {
    const bool isDark = dark();
    grip_->setDark(isDark);
    collapse_->setDark(isDark);
    folded_->setDark(isDark);
    overflow_->setDark(isDark);
    updateBlur();
    update();
}

void DockBarView::updateAnimation() {
    if (!effectVisible()) {
        animation_.cancel();
        return;
    }
    if (animation_.isPending()) return;
    animation_ = scheduler_.every(1.0 / AmbientEffect::framesPerSecond, "bar.ambient", [this] { update(); });
}

void DockBarView::updateBlur() {
    QWidget* top = window();
    if (!top || !top->testAttribute(Qt::WA_WState_Created)) return;
    const auto shape = plateShape();
    const bool wanted = shape && material().blurBehind;
    if (!wanted && !blurRequested_) return;
    std::vector<platform::WindowRegionRect> region;
    if (wanted) {
        const QRect plate = toQt(shape->plate({0, 0, double(width()), double(height())})).toAlignedRect();
        const QPoint origin = mapTo(top, plate.topLeft());
        region.push_back({origin.x(), origin.y(), plate.width(), plate.height()});
    }
    appearance_.setBlurBehind(static_cast<std::uint64_t>(top->winId()), region);
    blurRequested_ = wanted;
}

void DockBarView::onMoving(bool moving) {
    applyMoving(moving, handleAtEnd_, moving_, actions_.moving);
    recompute();
}

void DockBarView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    recompute();
}

void DockBarView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    updateBlur();
}

void DockBarView::paintEvent(QPaintEvent*) {
    const auto shape = plateShape();
    if (!shape) return;
    QPainter painter(this);
    const bool isDark = dark();
    SurfacePaint paint;
    paint.bounds = {0, 0, double(width()), double(height())};
    paint.shape = *shape;
    paint.material = material();
    paint.dark = isDark;
    paint.borderWidth = inputs_.dock.style.borderWidth;
    paint.colours = SurfaceColours::forAppearance(isDark, palette().color(QPalette::Highlight));
    if (effectVisible()) {
        paint.effect = AmbientEffect::kind(inputs_.dock.style.effect);
        paint.seconds = scheduler_.uptime();
    }
    // Edge light of a glass plate; its own caches keep unchanged passes from redrawing it.
    const ViewRect plate = shape->plate(paint.bounds);
    const double radius = shape->resolvedRadius(plate);
    const double scale = std::max(devicePixelRatioF(), 1.0);
    const DockGlassComposition composition = paint.material.composition;
    hairline_.configure(plate, radius, scale, DockSurface::showsHairline(composition, inputs_.dock.style, isDark));
    paint.hairline = &hairline_;
    if (DockSurface::showsGlassRim(composition, inputs_.dock.style)) {
        rim_.configure(plate, radius, scale, isDark, true, 0.3);
        paint.rim = &rim_;
    } else {
        rim_.detach();
    }
    paintSurface(painter, paint);
    if (inputs_.snapEdge && moving_.isMoving) paintSnapIndicator(painter);
}

void DockBarView::paintSnapIndicator(QPainter& painter) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    DockGlassShape outline;
    outline.radius = inputs_.dock.style.notch ? std::optional(DockSurface::notchCornerRadius) : std::nullopt;
    if (!decision_.foldedShown()) outline.crossSize = crossMeasures(fit_.style, vertical_).content;
    outline.vertical = vertical_;
    outline.edge = contentEdge_;
    QColor blue(0, 122, 255);
    blue.setAlphaF(0.85f);
    QPen pen(blue, 2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    // Inset by half the line, so that the side on the screen edge shows too.
    painter.strokePath(platePath(outline.inset(1), {0, 0, double(width()), double(height())}), pen);

    QFont font = this->font();
    font.setPointSizeF(11);
    font.setWeight(QFont::Medium);
    painter.setFont(font);
    const QString text = QString::fromStdString(snapText(inputs_.snapEdge));
    const QSizeF size = QFontMetricsF(font).size(Qt::TextSingleLine, text) + QSizeF(20, 10);
    const QRectF capsule(QPointF(width() / 2.0 - size.width() / 2, height() / 2.0 - size.height() / 2), size);
    const SurfaceColours colours = SurfaceColours::forAppearance(dark(), palette().color(QPalette::Highlight));
    QColor fill = colours.window;
    fill.setAlphaF(0.92f);
    painter.fillPath(squirclePath(capsule, capsule.height() / 2), fill);
    painter.setPen(colours.primary);
    painter.drawText(capsule, Qt::AlignCenter | Qt::TextSingleLine, text);
    painter.restore();
}

}  // namespace veskadock
