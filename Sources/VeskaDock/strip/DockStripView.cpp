/*
 * Draws the icon strip from the cells the strip model holds. Changes in the store, the runtime,
 * its clock and the picture sources are not drawn directly: they schedule work on the model, whose
 * hooks come back here as runVisuals() for the faces or requestLayout() for their places. The
 * posted layout pass poses the cells, moves the controls and asks for a repaint of what visibly
 * changed. shown_ records what each cell looked like when a repaint was last requested, and
 * paintEvent() draws from that record where it still fits, so requested regions and painted faces
 * agree.
 */
#include "VeskaDock/strip/DockStripView.h"

#include <algorithm>
#include <cmath>

#include <QEvent>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>

#include "Platform/ImagePainting.h"
#include "Platform/Scheduler.h"
#include "VeskaDock/artwork/ItemArtwork.h"
#include "VeskaDock/artwork/MinimizedWindowFace.h"
#include "VeskaDock/runtime/RuntimeService.h"
#include "VeskaDock/store/DockStore.h"
#include "VeskaDock/store/DockTrashState.h"
#include "VeskaDock/strip/DockCell.h"
#include "VeskaDock/strip/StripVisualPass.h"
#include "VeskaDock/strip/StripVisuals.h"
#include "ZavoRovu/storage/BackupCalendar.h"

namespace veskadock {

DockStripView::DockStripView(platform::Scheduler& scheduler, StripHooks hooks, QWidget* parent)
    : QWidget(parent), scheduler_(scheduler) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The hooks and posted work can outlive the widget, so they hold a QPointer and drop the work
    // once the view is gone.
    const QPointer<DockStripView> self(this);
    hooks.post = [self, &scheduler](std::function<void()> block) {
        scheduler.post("strip.refresh", [self, block = std::move(block)] {
            if (self) block();
        });
    };
    // Unlike post, which is replaced in any case, a timer hook given by the caller is kept.
    if (!hooks.after)
        hooks.after = [&scheduler](double seconds, std::function<void()> work) {
            return scheduler.after(seconds, "strip.drag-clear", std::move(work));
        };
    // The caller's hook is moved out before the wrapper takes its place; the wrapper runs it first
    // and then the view's own pass, so anything the caller prepares is ready when the faces are
    // rendered.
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

// The connections capture the bare model pointer, and QObject would cut them only after the
// members are destroyed, so they are cut here while the model still exists. The two picture
// observers are declared after model_ and therefore go before it.
DockStripView::~DockStripView() {
    controls_.reset();
    for (const auto& connection : connections_) disconnect(connection);
    model_->close();
}

void DockStripView::setSources(RuntimeService* runtime, DockStore* store) {
    // Setting the same pair again keeps the live connections, so a repeated call doesn't make each
    // change schedule twice.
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
            // Bounces go through the queue as well, so by the time this runs the view may be gone
            // or the model closed; both are checked again.
            scheduler_.post("strip.bounces", [self = QPointer<DockStripView>(this)] {
                if (self && !self->model_->closed() && self->model_->hooks().refreshBounces)
                    self->model_->hooks().refreshBounces();
            });
        }));
        // A clock tick passes true, which reaches runVisuals() as clockOnly; the other sources
        // pass false.
        connections_.push_back(connect(&runtime->clock(), &RuntimeClock::objectWillChange, this,
                                       [model] { model->scheduleVisuals(true); }));
    }
}

// The cache is kept as a bare pointer and the visual pass is built on a reference to it, so it
// must outlive the view or be replaced first. With null the pass goes away and paintEvent() draws
// nothing.
void DockStripView::setArtwork(IconCache* cache) {
    cache_ = cache;
    visualPass_ = cache ? std::make_unique<StripVisualPass>(*cache) : nullptr;
    artworkObserver_.cancel();
    if (cache)
        artworkObserver_ =
            cache->observeArtwork([model = model_.get()](const std::string&) { model->scheduleVisuals(false); });
    model_->scheduleVisuals(false);
}

// The pointer is kept bare and read during later visual passes; pass null before the pictures are
// destroyed.
void DockStripView::setMinimizedPictures(MinimizedWindowPictures* pictures) {
    minimizedPictures_ = pictures;
    picturesObserver_.cancel();
    if (pictures)
        picturesObserver_ = pictures->observePictures([model = model_.get()] { model->scheduleVisuals(false); });
    model_->scheduleVisuals(false);
}

void DockStripView::setIndicators(std::function<bool(const StripCell&)> shown) {
    indicators_ = std::move(shown);
    repaintAll();
}

void DockStripView::setAccessibleLabels(std::function<std::string(const StripCell&)> label) {
    accessibleLabels_ = std::move(label);
    installAccessibleSources();
}

// Positions come from the presented rectangles at the time of the call, so a list obtained before
// a layout pass may hold old places.
std::vector<AccessibleElement> DockStripView::accessibleElements() const {
    std::vector<AccessibleElement> elements;
    if (!accessibleLabels_ || model_->closed()) return elements;
    for (const StripCellPtr& cell : model_->cells()) {
        if (cell->hidden || cell->closed) continue;
        std::string label = accessibleLabels_(*cell);
        if (label.empty()) continue;
        const ViewRect& at = cell->presentedRect;
        elements.push_back({AccessibleElement::Role::button, std::move(label), {}, QRectF(at.x, at.y, at.w, at.h)});
    }
    return elements;
}

std::string DockStripView::accessibleName() const { return window()->windowTitle().toStdString(); }

// Renders the faces from the model's current input. It needs the artwork pass, an open model and a
// first update(); before that it returns without a repaint.
void DockStripView::runVisuals(bool clockOnly) {
    if (!visualPass_ || model_->closed() || !model_->input()) return;
    const DockStripInput& input = *model_->input();
    StripVisualContext context;
    context.style = input.dock.style;
    context.vertical = input.vertical;
    // The window colour decides between dark and light: a lightness of 127 counts as dark, 128 as
    // light. The dots and the controls use the same test.
    context.dark = palette().color(QPalette::Window).lightness() < 128;
    context.windowScale = devicePixelRatioF();
    context.screenScale = devicePixelRatioF();
    if (store_) context.trashFull = store_->trash().trashFull();
    // Time only through the runtime model's clock; without one the live faces show the epoch.
    if (runtime_) {
        // The clock counts seconds from the reference date, so that date's Unix time is added to
        // get a system time.
        const double unix = runtime_->clock().now() + zavorovu::referenceDateUnixSeconds;
        context.now = std::chrono::system_clock::time_point(
            std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::duration<double>(unix)));
    }
    if (runtime_) {
        // Badges and dimming as each entry's cell presents them.
        const CellRuntimeFacts facts = runtimeFacts(*runtime_);
        const double now = scheduler_.uptime();
        // The facts and the time are copied once, so the cells of one pass are judged at the same
        // moment. The input is captured by reference, so the callback must not be used after the
        // model's input is replaced.
        context.presentation = [&input, facts, now](const StripCell& strip) {
            DockCell cell;
            cell.dock = input.dock;
            cell.item = strip.entry.item;
            cell.runningApp = strip.entry.app;
            cell.instanceBound = strip.entry.instanceBound;
            cell.displayID = input.displayID;
            const DockCellPresentation p = cell.presentation(facts);
            // Attention is an end time on the scheduler's uptime: with an end of 12.5 it is on at
            // 12.0 and off from 12.5.
            return FacePresentation{p.badge, p.dimmed, p.attention && *p.attention > now};
        };
    }
    if (minimizedPictures_) {
        context.thumbnail = [pictures = minimizedPictures_](const StripCell& cell) -> Picture {
            return cell.entry.minimizedWindow ? pictures->picture(cell.entry.minimizedWindow->id) : nullptr;
        };
    }
    if (runtime_ && cache_) {
        // The owning application's icon, as its own item would show it.
        context.thumbnailIcon = [this, &input](const StripCell& cell) -> Picture {
            const auto& window = cell.entry.minimizedWindow;
            if (!window) return nullptr;
            for (const auto& application : runtime_->running()) {
                // The owner is found by process id among the running applications; if it has quit,
                // there is no icon.
                if (!application || application->pid() != window->pid) continue;
                zavorovu::DockItem item;
                item.kind = zavorovu::ItemKind::app;
                item.name = application->localizedName().value_or(std::string());
                item.target = application->bundlePath().value_or(std::string());
                return ItemArtwork::image(item, input.dock.style, devicePixelRatioF(), *cache_, false);
            }
            return nullptr;
        };
    }
    // The layout is only posted, so repaintAll() records the cells in their present pose, and the
    // later pass finds by comparison what moved.
    if (visualPass_->run(model_->cells(), context, clockOnly)) requestLayout();
    repaintAll();
}

// Works from the cell's state alone, in two ways: a cell with a layer pose is placed by its
// centre, a hosted cell by its frame. No rectangle means that paintEvent() skips the face.
std::optional<QRectF> DockStripView::faceRect(const StripCell& cell) {
    if (cell.hidden || !cell.hasSuperview() || !cell.hasImage()) return std::nullopt;
    if (cell.usesLayerPose) {
        if (!cell.visual.artworkVisible || !cell.visual.lastCenter || !cell.visual.lastScale) return std::nullopt;
        // An image 128 wide at scale 0.5 centred on x = 100 becomes 64 wide and starts at 68.
        const double w = cell.visual.imageSize.w * cell.visual.lastScale->w;
        const double h = cell.visual.imageSize.h * cell.visual.lastScale->h;
        return QRectF(cell.visual.lastCenter->x - w / 2, cell.visual.lastCenter->y - h / 2, w, h);
    }
    if (cell.hostAlpha <= 0 || cell.baseSize.w <= 0 || cell.baseSize.h <= 0) return std::nullopt;
    // The hosted cell: its frame scaled from its base bounds, the face image's room around it.
    const double sx = cell.frame.w / cell.baseSize.w, sy = cell.frame.h / cell.baseSize.h;
    // The inset scales with the cell. With a base width of 64, a frame of 96 and an inset of 8,
    // the scale is 1.5, so the face starts 12 before the frame and is 96 + 24 = 120 wide.
    return QRectF(cell.frame.x - sx * cell.visualInset, cell.frame.y - sy * cell.visualInset,
                  cell.frame.w + 2 * sx * cell.visualInset, cell.frame.h + 2 * sy * cell.visualInset);
}

namespace {


}  // namespace

// Draws one face, resampling as rarely as it can. The first paint at a new size or sub-pixel phase
// resamples straight to the painter, the second at the same place renders a kept image, and later
// ones copy that image. A shift by whole device pixels leaves the phase alone and still uses the
// kept image.
void DockStripView::drawFace(QPainter& painter, std::size_t index, const StripCell& cell,
                             const StripVisuals::FaceImage& source,
                             const QRectF& rect, double scale) {
    DrawnFace& face = faces_[index];
    const QRectF device(rect.x() * scale, rect.y() * scale, rect.width() * scale, rect.height() * scale);
    // Splits the corner into a whole device pixel and a remainder: x = 10.3 at scale 2 is 20.6,
    // giving origin 20 and phase 0.6.
    const QPointF origin(std::floor(device.x()), std::floor(device.y()));
    const QPointF phase = device.topLeft() - origin;
    // A new picture drops the kept image, but drawnSize and drawnPhase stay, so a face that hasn't
    // moved gets its new kept image on this very paint.
    if (face.source != cell.visualImage) {
        face.source = cell.visualImage;
        face.content = source.content();
        face.size = {};
        face.image = {};
    }
    // Also keeps the divisions below from a zero width or height.
    if (face.content.isEmpty() || source.width() <= 0 || source.height() <= 0) return;
    // The crop of the face, where the whole face would put it.
    const double sx = device.width() / source.width(), sy = device.height() / source.height();
    // Only the non-transparent part is drawn. With a source 256 wide shown at 128 device pixels,
    // content starting at 20 lands 10 pixels after the phase.
    const QRectF target(phase.x() + face.content.x() * sx, phase.y() + face.content.y() * sy, face.content.width() * sx,
                        face.content.height() * sy);
    if (face.size != device.size() || face.phase != phase) {
        // A face on the move is resampled where it is; one that stays is kept as drawn.
        const bool moving = face.drawnSize != device.size() || face.drawnPhase != phase;
        face.drawnSize = device.size();
        face.drawnPhase = phase;
        if (moving) {
            painter.save();
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            // Undoes the device pixel ratio, since origin and target are in device pixels.
            painter.scale(1 / scale, 1 / scale);
            painter.translate(origin);
            painter.drawImage(target, source.pixels(), QRectF(source.pixels().rect()));
            painter.restore();
            return;
        }
        face.size = device.size();
        face.phase = phase;
        // Rounds outwards so that partly covered edge pixels fit: a target from 0.6 to 64.6 gets
        // an image from 0 to 65.
        const QPoint corner(int(std::floor(target.x())), int(std::floor(target.y())));
        const QPoint end(int(std::ceil(target.right())), int(std::ceil(target.bottom())));
        face.offset = corner;
        face.image = QImage(std::max(1, end.x() - corner.x()), std::max(1, end.y() - corner.y()),
                            QImage::Format_ARGB32_Premultiplied);
        face.image.fill(Qt::transparent);
        platform::paintKept(face.image, [&](QPainter& canvas) {
            canvas.setRenderHint(QPainter::SmoothPixmapTransform);
            canvas.translate(-corner);
            canvas.drawImage(target, source.pixels(), QRectF(source.pixels().rect()));
        });
        // Set after the painting, which worked in plain device pixels; from here on the image
        // measures its size divided by the scale.
        face.image.setDevicePixelRatio(scale);
    }
    // Origin and offset are whole device pixels, so the image lands on the pixel grid and the
    // phase is already inside it.
    painter.drawImage((origin + face.offset) / scale, face.image);
}

void DockStripView::paintEvent(QPaintEvent* event) {
    // Done before the early return, so a strip without artwork doesn't keep regions pending.
    pending_ -= event->region();
    if (!visualPass_ || model_->closed()) return;
    QPainter painter(this);
    // The engine may paint on another device than the widget, such as a backing store, so that
    // device's ratio is preferred.
    const QPaintDevice* target = painter.paintEngine() ? painter.paintEngine()->paintDevice() : nullptr;
    const double scale = std::max(target ? target->devicePixelRatioF() : devicePixelRatioF(), 1.0);
    const QRect area = event->rect();
    const auto& cells = model_->cells();
    // Kept faces go by index, not by cell. When cells shift, the source check in drawFace()
    // discards a face that came from another image.
    if (faces_.size() != cells.size()) faces_.resize(cells.size());
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const StripCell& cell = *cells[i];
        auto rect = faceRect(cell);
        // Uses the recorded rectangle while the exact one is within the tolerance; otherwise a
        // paint caused by a neighbour would nudge this face and cost it its kept image.
        if (rect) rect = drawnFace(i, cell, *rect);
        const StripVisuals::FaceImage* image = StripVisuals::faceImage(cell);
        if (!rect || !image || !area.intersects(rect->toAlignedRect().adjusted(-1, -1, 1, 1))) continue;
        painter.setOpacity(cell.usesLayerPose ? cell.visual.opacity : cell.hostAlpha);
        drawFace(painter, i, cell, *image, *rect, scale);
        // A dimmed cell (pressed for its menu, or a drop's target) is darkened where its
        // face is opaque.
        if (!cell.dimLayers.empty()) {
            // The face's opacity is still set on the painter, so the scrim fades along with the
            // face.
            painter.save();
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(*rect, StripVisuals::scrim(image->whole()));
            painter.restore();
        }
    }
    if (!indicators_) return;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(StripVisuals::dotColor(palette().color(QPalette::Window).lightness() < 128));
    for (const auto& cell : cells) {
        if (cell->hidden || !cell->indicatorCenter || cell->indicatorOpacity <= 0) continue;
        const double r = StripVisuals::dotDiameter / 2;
        const QPointF centre(cell->indicatorCenter->x, cell->indicatorCenter->y);
        if (!area.intersects(
                QRectF(centre - QPointF(r, r), QSizeF(2 * r, 2 * r)).toAlignedRect().adjusted(-1, -1, 1, 1)))
            continue;
        // Asked last, so the callback runs only for dots that fall in the painted area.
        if (!indicators_(*cell)) continue;
        painter.setOpacity(cell->indicatorOpacity);
        painter.drawEllipse(centre, r, r);
    }
}

// Takes the snapshot that repaint requests compare. The cell and image pointers serve as
// identities and are not followed later. A face that can't be painted leaves image null.
DockStripView::Shown DockStripView::shown(const StripCell& cell) const {
    Shown s;
    s.cell = &cell;
    if (const auto rect = faceRect(cell); rect && StripVisuals::faceImage(cell)) {
        s.image = cell.visualImage.get();
        s.face = *rect;
        s.opacity = cell.usesLayerPose ? cell.visual.opacity : cell.hostAlpha;
        s.dimmed = !cell.dimLayers.empty();
    }
    // Whether the dot shows is the runtime's: its changes repaint everything.
    if (!cell.hidden && cell.indicatorCenter && cell.indicatorOpacity > 0) {
        s.dot = QPointF(cell.indicatorCenter->x, cell.indicatorCenter->y);
        s.dotOpacity = cell.indicatorOpacity;
    }
    return s;
}

QRect DockStripView::paintedBounds(const Shown& s) const {
    QRect bounds;
    if (s.image) bounds = s.face.toAlignedRect().adjusted(-1, -1, 1, 1);
    if (s.dot) {
        const double r = StripVisuals::dotDiameter / 2;
        bounds |= QRectF(*s.dot - QPointF(r, r), QSizeF(2 * r, 2 * r)).toAlignedRect().adjusted(-1, -1, 1, 1);
    }
    return bounds;
}

void DockStripView::request(const QRegion& region) {
    // A hidden strip is painted whole when it shows again.
    if (isHidden()) return;
    const QRegion inside = region & rect();
    pending_ += inside;
    // Qualified because this class's own update() hides the one from QWidget.
    QWidget::update(inside);
}

// Renews every snapshot along with the request, so the next repaintChanged() compares with what
// this repaint will show.
void DockStripView::repaintAll() {
    const auto& cells = model_->cells();
    shown_.resize(cells.size());
    for (std::size_t i = 0; i < cells.size(); ++i) shown_[i] = shown(*cells[i]);
    request(rect());
}

namespace {

// In points: a shift of 0.01 passes as unmoved, one of 0.02 does not.
constexpr double unseen = 1.0 / 64;

bool near(double a, double b) { return std::abs(a - b) < unseen; }
bool near(const QRectF& a, const QRectF& b) {
    return near(a.x(), b.x()) && near(a.y(), b.y()) && near(a.width(), b.width()) && near(a.height(), b.height());
}

}  // namespace

// Only places and sizes get the tolerance; a change of picture, opacity or dimming counts however
// small it is.
bool DockStripView::visiblyDiffers(const Shown& now, const Shown& drawn) {
    if (now.cell != drawn.cell || now.image != drawn.image || now.opacity != drawn.opacity ||
        now.dimmed != drawn.dimmed || now.dotOpacity != drawn.dotOpacity ||
        now.dot.has_value() != drawn.dot.has_value())
        return true;
    if (now.dot && (!near(now.dot->x(), drawn.dot->x()) || !near(now.dot->y(), drawn.dot->y()))) return true;
    return !near(now.face, drawn.face);
}

QRectF DockStripView::drawnFace(std::size_t i, const StripCell& cell, const QRectF& exact) const {
    // The index is checked because the model's cells may have changed since the last snapshot.
    if (i < shown_.size() && shown_[i].cell == &cell && shown_[i].image && near(shown_[i].face, exact))
        return shown_[i].face;
    return exact;
}

void DockStripView::repaintChanged() {
    const auto& cells = model_->cells();
    if (shown_.size() != cells.size()) return repaintAll();
    QRegion region;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const Shown now = shown(*cells[i]);
        // A skipped cell keeps its old snapshot, so small steps add up: two moves of 0.01 each
        // make 0.02 against the record, and the second one repaints. Renewing it here would let a
        // slow drift go undrawn.
        if (!visiblyDiffers(now, shown_[i])) continue;
        // The old place is cleared and the new one drawn, so both belong to the region.
        region += paintedBounds(shown_[i]);
        region += paintedBounds(now);
        shown_[i] = now;
    }
    if (!region.isEmpty()) request(region);
}

// The controls follow at once instead of waiting for the posted layout. This function requests no
// repaint itself; runLayout() does so through repaintChanged().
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
        // Dots and faces are both drawn for a dark or light palette, so both are refreshed.
        if (model_->hooks().refreshIndicators) model_->hooks().refreshIndicators();
        model_->scheduleVisuals(false);
    }
}

// Merges requests: while one pass is waiting, further calls add nothing.
void DockStripView::requestLayout() {
    if (layoutPending_ || model_->closed()) return;
    layoutPending_ = true;
    scheduler_.post("strip.layout", [self = QPointer<DockStripView>(this)] {
        if (self) self->runLayout();
    });
}

void DockStripView::runLayout() {
    // Cleared first, so a request made during the pass posts another one instead of being lost.
    layoutPending_ = false;
    // A hidden view gets its resize event only when shown: read the size it has now.
    model_->bounds = {0, 0, double(width()), double(height())};
    // The pose comes first, since the controls and the repaint comparison read the cells it
    // places.
    model_->applyPresentationPose(true);
    syncControls();
    repaintChanged();
}

// Calling this again replaces the controls, so a reference from an earlier call is no longer
// valid. They are first placed by the posted layout pass.
DockCellControls& DockStripView::enableCellControls(DockCellControls::Hooks hooks) {
    if (!hooks.editSession) hooks.editSession = model_->hooks().editSession;
    controls_ = std::make_unique<DockCellControls>(parentWidget() ? parentWidget() : this, std::move(hooks));
    requestLayout();
    return *controls_;
}

void DockStripView::syncControls() {
    if (!controls_ || model_->closed() || !model_->input()) return;
    const auto session = model_->hooks().editSession ? model_->hooks().editSession() : std::nullopt;
    // The controls are children of the strip's parent when it has one, so they need the strip's
    // position there; without a parent they sit in the strip itself and the origin is zero.
    const QPointF origin = parentWidget() ? QPointF(pos()) : QPointF();
    controls_->sync(model_->cells(), *model_->input(), session, origin,
                    palette().color(QPalette::Window).lightness() < 128);
}

}  // namespace veskadock
