/*
 * Puts a drag handle for a Dock into a small panel of its own. makePanel turns the bar's window,
 * state and menu into callables, gives them to a new tile, and returns the window together with a
 * handle that lets the tile go later. Dragging is left to the embedded DragGripView, which gets
 * its callbacks at each render; the tile paints the rounded background and turns secondary clicks
 * into the menu. The callables look things up when they are called, two of them behind a QPointer
 * check, because the Dock's widget or state can be destroyed while the tile still exists.
 */
#include "VeskaDock/hover/HoverGripView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include "Platform/QtCoordinates.h"
#include "VeskaDock/bar/DockBarContent.h"
#include "VeskaDock/bar/DockBarView.h"
#include "VeskaDock/bar/DragGripView.h"
#include "VeskaDock/docks/PanelState.h"
#include "VeskaDock/docks/QtPanelWindow.h"
#include "ZavoRovu/localization/Localization.h"

#include <utility>

namespace veskadock {

HoverGripView::HoverGripView(Services services, Callbacks callbacks)
    : services_(std::move(services)), callbacks_(std::move(callbacks)), grip_(new DragGripView(this)) {
    // The corners outside the rounded square that paintEvent fills stay see-through.
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(int(side), int(side));
    setToolTip(QString::fromStdString(zavorovu::L("拖动整个 Dock")));
    setAccessibleName(QString::fromStdString(zavorovu::L("移动 Dock")));
    grip_->setGeometry(0, 0, int(side), int(side));
    grip_->setToolTip(toolTip());
    grip_->setDisplays(services_.displays);
    // An empty callable is not passed on, so the grip then keeps whatever it was constructed with.
    if (services_.target) grip_->setTarget(services_.target);
    if (services_.owner) grip_->setOwner(services_.owner);
}

HoverGripView::~HoverGripView() = default;

namespace {

// The Dock's panel as the drag moves it: through the panel, so that the frame the panel
// keeps its window at is where the drag put it. Moved behind its back, the panel put the
// window back at its old frame as soon as the window manager answered the move.
class PanelGripWindow final : public GripWindow {
public:
    explicit PanelGripWindow(QtPanelWindow& panel) : panel_(panel) {}
    zavorovu::Rect frame() const override { return panel_.frame(); }
    void setFrame(const zavorovu::Rect& frame) override { panel_.setFrame(frame); }

private:
    QtPanelWindow& panel_;
};

// The tile as the grip holds it. The view goes a turn after the grip lets it go: a drag
// that ends on another display closes the grip from inside the view's own release.
class DeferredTile final : public HoverGripTile {
public:
    explicit DeferredTile(HoverGripView* view) : view_(view) {}
    ~DeferredTile() override {
        // The QPointer is null once Qt has destroyed the view, for instance along with its parent,
        // and then nothing is left to release.
        if (!view_) return;
        view_->hide();
        // A widget deletes its children. Taken off its parent, the view outlasts a window that is
        // destroyed right after this, and the event loop deletes it once its own handler has
        // returned.
        view_->setParent(nullptr);
        view_->deleteLater();
    }
    void render(const Render& render) override {
        if (view_) view_->render(render);
    }
    void cancelDrag() override {
        if (view_) view_->cancelDrag();
    }

private:
    QPointer<HoverGripView> view_;
};

}  // namespace

// The bar is captured by reference, so it has to outlive the calls made through the menu, dark and
// owner callables. Without a window the result is an empty panel and no tile is created.
HoverGripPanel HoverGripView::makePanel(std::unique_ptr<QtPanelWindow> window, DockBarContent& bar,
                                        const platform::Displays& displays, Callbacks callbacks) {
    if (!window) return {};
    QtPanelWindow* own = window.get();
    Services services;
    services.displays = &displays;
    auto* dock = dynamic_cast<QtPanelWindow*>(&bar.panel().window());
    const QPointer<QWidget> target = dock ? dock->widget() : nullptr;
    const std::shared_ptr<GripWindow> moved = dock ? std::make_shared<PanelGripWindow>(*dock) : nullptr;
    // The PanelGripWindow refers to the Dock's panel without owning it. The panel's widget serves
    // as the sign of life: once it is destroyed, or if the bar's window is of another kind, the
    // drag gets no target.
    services.target = [target, moved]() -> std::shared_ptr<GripWindow> { return target ? moved : nullptr; };
    const QPointer<PanelState> state(&bar.panelState());
    services.owner = [state, &bar]() -> std::optional<GripOwnerState> {
        // Checked before the state or the bar is read: a destroyed state gives no owner rather
        // than a stale one.
        if (!state) return std::nullopt;
        GripOwnerState owner;
        owner.presentationAllowed = state->presentationAllowed;
        owner.overviewActive = state->overviewActive();
        owner.presentationEpoch = state->presentationEpoch();
        owner.restingFrame = state->restingFrame;
        owner.lastPlacementEdge = bar.view().edge();
        return owner;
    };
    if (const auto& anchor = bar.services().gripMenuAnchor)
        services.menu = [anchor, &bar](std::function<std::optional<zavorovu::Rect>()> icon) {
            return anchor(bar, std::move(icon));
        };
    // The raw pointer stays valid when the unique_ptr is moved into the result below, as the
    // window itself stays where it is.
    services.frame = [own]() -> std::optional<zavorovu::Rect> { return own->frame(); };
    services.dark = [&bar] { return bar.view().grip()->dark(); };
    auto* tile = new HoverGripView(std::move(services), std::move(callbacks));
    own->setContentFrame({0, 0, side, side});
    own->setContent(tile);
    return HoverGripPanel{std::move(window), std::make_unique<DeferredTile>(tile)};
}

void HoverGripView::render(const Render& render) {
    // Read anew at each render, so a change of appearance shows from the next render on. Without
    // the service the tile is dark.
    dark_ = services_.dark ? services_.dark() : true;
    grip_->setDark(dark_);
    grip_->configure({callbacks_.moving, callbacks_.moved, callbacks_.dragged}, render.vertical, true, render.end);
    update();
}

void HoverGripView::cancelDrag() { grip_->cancelDrag(true); }

void HoverGripView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath surface;
    // The outline is one pixel wide and centred on the path. Inset by half a pixel, the path of a
    // 32 pixel tile runs from 0.5 to 31.5 and the stroke covers 0 to 32, with nothing clipped at
    // the border.
    surface.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
    painter.fillPath(surface, dark_ ? QColor(30, 30, 30, 235) : QColor(236, 236, 236, 235));
    painter.setPen(QPen(dark_ ? QColor(255, 255, 255, 60) : QColor(0, 0, 0, 50), 1));
    painter.drawPath(surface);
}

void HoverGripView::mousePressEvent(QMouseEvent* event) {
    // Qt on macOS reports the Control key as Meta, so a Control-click counts as secondary too.
    const bool secondary = event->button() == Qt::RightButton ||
                           (event->button() == Qt::LeftButton && event->modifiers().testFlag(Qt::MetaModifier));
    if (!secondary || !services_.menu) return QWidget::mousePressEvent(event);
    // The anchor is made at the first secondary click and kept for later ones. If none came back,
    // the next click asks again.
    if (!menu_) menu_ = services_.menu(services_.frame);
    platform::PointerEvent pointer;
    // Either kind of secondary click is passed on as a right press, so the menu sees a single form
    // of event.
    pointer.type = platform::PointerEventType::rightMouseDown;
    pointer.location = platform::screenPointOf(grip_->coordinates(), event->globalPosition());
    pointer.buttonNumber = 1;
    pointer.clickCount = 1;
    if (menu_) menu_->openMenu(pointer, pointer.location);
    event->accept();
}

}  // namespace veskadock
