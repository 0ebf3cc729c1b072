#include "VeskaDock/strip/DockStripView.h"

#include <QEvent>
#include <QPainter>

#include "Platform/Scheduler.h"
#include "VeskaDock/artwork/StripVisualPass.h"
#include "VeskaDock/artwork/StripVisuals.h"
#include "VeskaDock/bar/DockCell.h"
#include "VeskaDock/drops/DockTrashState.h"
#include "VeskaDock/runtime/RuntimeService.h"
#include "VeskaDock/store/DockStore.h"
#include "ZavoRovu/storage/BackupCalendar.h"

namespace veskadock {

DockStripView::DockStripView(platform::Scheduler& scheduler, StripHooks hooks, QWidget* parent)
    : QWidget(parent), scheduler_(scheduler) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    const QPointer<DockStripView> self(this);
    hooks.post = [self, &scheduler](std::function<void()> block) {
        scheduler.post("strip.refresh", [self, block = std::move(block)] {
            if (self) block();
        });
    };
    if (!hooks.after)
        hooks.after = [&scheduler](double seconds, std::function<void()> work) {
            return scheduler.after(seconds, "strip.drag-clear", std::move(work));
        };
    auto refreshVisuals = std::move(hooks.refreshVisuals);
    hooks.refreshVisuals = [self, refreshVisuals](bool clockOnly) {
        if (refreshVisuals) refreshVisuals(clockOnly);
        if (self) self->runVisuals(clockOnly);
    };
    auto needsLayout = std::move(hooks.needsLayout);
    hooks.needsLayout = [self, needsLayout] {
        if (needsLayout) needsLayout();
        if (self) self->requestLayout();
    };
    model_ = std::make_unique<StripModel>(std::move(hooks));
}

DockStripView::~DockStripView() {
    controls_.reset();
    for (const auto& connection : connections_) disconnect(connection);
    model_->close();
}

void DockStripView::setSources(RuntimeService* runtime, DockStore* store) {
    if (runtime == runtime_ && store == store_ && !connections_.empty()) return;
    for (const auto& connection : connections_) disconnect(connection);
    connections_.clear();
    runtime_ = runtime;
    store_ = store;
    StripModel* model = model_.get();
    if (store) {
        // Before the store's value changes: the posted refreshes see the new one.
        connections_.push_back(connect(store, &DockStore::objectWillChange, this, [model] {
            model->scheduleIndicators();
            model->scheduleVisuals(false);
        }));
    }
    if (runtime) {
        connections_.push_back(connect(runtime, &RuntimeService::applicationPresentationChanges, this,
                                       [model] { model->scheduleIndicators(); }));
        connections_.push_back(connect(runtime, &RuntimeService::cellChanges, this, [this, model] {
            model->scheduleVisuals(false);
            scheduler_.post("strip.bounces", [self = QPointer<DockStripView>(this)] {
                if (self && !self->model_->closed() && self->model_->hooks().refreshBounces)
                    self->model_->hooks().refreshBounces();
            });
        }));
        connections_.push_back(connect(&runtime->clock(), &RuntimeClock::objectWillChange, this,
                                       [model] { model->scheduleVisuals(true); }));
    }
}

void DockStripView::setArtwork(IconCache* cache) {
    visualPass_ = cache ? std::make_unique<StripVisualPass>(*cache) : nullptr;
    model_->scheduleVisuals(false);
}

void DockStripView::setIndicators(std::function<bool(const StripCell&)> shown) {
    indicators_ = std::move(shown);
    QWidget::update();
}

void DockStripView::runVisuals(bool clockOnly) {
    if (!visualPass_ || model_->closed() || !model_->input()) return;
    const DockStripInput& input = *model_->input();
    StripVisualContext context;
    context.style = input.dock.style;
    context.vertical = input.vertical;
    context.dark = palette().color(QPalette::Window).lightness() < 128;
    context.windowScale = devicePixelRatioF();
    context.screenScale = devicePixelRatioF();
    if (store_) context.trashFull = store_->trashFull().trashFull();
    // Time only through the runtime model's clock; without one the live faces show the epoch.
    if (runtime_) {
        const double unix = runtime_->clock().now() + zavorovu::referenceDateUnixSeconds;
        context.now = std::chrono::system_clock::time_point(
            std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::duration<double>(unix)));
    }
    if (runtime_) {
        // Badges and dimming as each entry's cell presents them.
        const CellRuntimeFacts facts = runtimeFacts(*runtime_);
        const double now = scheduler_.uptime();
        context.presentation = [&input, facts, now](const StripCell& strip) {
            DockCell cell;
            cell.dock = input.dock;
            cell.item = strip.entry.item;
            cell.runningApp = strip.entry.app;
            cell.instanceBound = strip.entry.instanceBound;
            cell.displayID = input.displayID;
            const DockCellPresentation p = cell.presentation(facts);
            return FacePresentation{p.badge, p.dimmed, p.attention && *p.attention > now};
        };
    }
    if (visualPass_->run(model_->cells(), context, clockOnly)) requestLayout();
    QWidget::update();
}

std::optional<QRectF> DockStripView::faceRect(const StripCell& cell) {
    if (cell.hidden || !cell.hasSuperview() || !cell.hasImage()) return std::nullopt;
    if (cell.usesLayerPose) {
        if (!cell.visual.artworkVisible || !cell.visual.lastCenter || !cell.visual.lastScale) return std::nullopt;
        const double w = cell.visual.imageSize.w * cell.visual.lastScale->w;
        const double h = cell.visual.imageSize.h * cell.visual.lastScale->h;
        return QRectF(cell.visual.lastCenter->x - w / 2, cell.visual.lastCenter->y - h / 2, w, h);
    }
    if (cell.hostAlpha <= 0 || cell.baseSize.w <= 0 || cell.baseSize.h <= 0) return std::nullopt;
    // The hosted cell: its frame scaled from its base bounds, the face image's room around it.
    const double sx = cell.frame.w / cell.baseSize.w, sy = cell.frame.h / cell.baseSize.h;
    return QRectF(cell.frame.x - sx * cell.visualInset, cell.frame.y - sy * cell.visualInset,
                  cell.frame.w + 2 * sx * cell.visualInset, cell.frame.h + 2 * sy * cell.visualInset);
}

void DockStripView::paintEvent(QPaintEvent*) {
    if (!visualPass_ || model_->closed()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const auto& cell : model_->cells()) {
        const auto rect = faceRect(*cell);
        const QImage* image = StripVisuals::faceImage(*cell);
        if (!rect || !image) continue;
        painter.setOpacity(cell->usesLayerPose ? cell->visual.opacity : cell->hostAlpha);
        painter.drawImage(*rect, *image);
        // A dimmed cell (pressed for its menu, or a drop's target) is darkened where its
        // face is opaque.
        if (!cell->dimLayers.empty()) painter.drawImage(*rect, StripVisuals::scrim(*image));
    }
    if (!indicators_) return;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(StripVisuals::dotColor(palette().color(QPalette::Window).lightness() < 128));
    for (const auto& cell : model_->cells()) {
        if (cell->hidden || !cell->indicatorCenter || cell->indicatorOpacity <= 0 || !indicators_(*cell)) continue;
        painter.setOpacity(cell->indicatorOpacity);
        const double r = StripVisuals::dotDiameter / 2;
        painter.drawEllipse(QPointF(cell->indicatorCenter->x, cell->indicatorCenter->y), r, r);
    }
}

void DockStripView::update(const DockStripContentsPtr& contents, const zavorovu::MagnifiedStrip& pose) {
    model_->update(contents, pose);
    syncControls();
}

void DockStripView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    model_->bounds = {0, 0, double(width()), double(height())};
    requestLayout();
}

void DockStripView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        if (model_->hooks().refreshIndicators) model_->hooks().refreshIndicators();
        model_->scheduleVisuals(false);
    }
}

void DockStripView::requestLayout() {
    if (layoutPending_ || model_->closed()) return;
    layoutPending_ = true;
    scheduler_.post("strip.layout", [self = QPointer<DockStripView>(this)] {
        if (self) self->runLayout();
    });
}

void DockStripView::runLayout() {
    layoutPending_ = false;
    // A hidden view gets its resize event only when shown: read the size it has now.
    model_->bounds = {0, 0, double(width()), double(height())};
    model_->applyPresentationPose(true);
    syncControls();
    QWidget::update();
}

DockCellControls& DockStripView::enableCellControls(DockCellControls::Hooks hooks) {
    if (!hooks.editSession) hooks.editSession = model_->hooks().editSession;
    controls_ = std::make_unique<DockCellControls>(parentWidget() ? parentWidget() : this, std::move(hooks));
    requestLayout();
    return *controls_;
}

void DockStripView::syncControls() {
    if (!controls_ || model_->closed() || !model_->input()) return;
    const auto session = model_->hooks().editSession ? model_->hooks().editSession() : std::nullopt;
    const QPointF origin = parentWidget() ? QPointF(pos()) : QPointF();
    controls_->sync(model_->cells(), *model_->input(), session, origin,
                    palette().color(QPalette::Window).lightness() < 128);
}

}  // namespace veskadock
