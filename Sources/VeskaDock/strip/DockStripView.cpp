#include "VeskaDock/strip/DockStripView.h"

#include <QEvent>

#include "Platform/Scheduler.h"
#include "VeskaDock/runtime/RuntimeService.h"
#include "VeskaDock/store/DockStore.h"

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
    auto needsLayout = std::move(hooks.needsLayout);
    hooks.needsLayout = [self, needsLayout] {
        if (needsLayout) needsLayout();
        if (self) self->requestLayout();
    };
    model_ = std::make_unique<StripModel>(std::move(hooks));
}

DockStripView::~DockStripView() {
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

void DockStripView::update(const DockStripContentsPtr& contents, const zavorovu::MagnifiedStrip& pose) {
    model_->update(contents, pose);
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
    model_->applyPresentationPose(true);
    QWidget::update();
}

}  // namespace veskadock
