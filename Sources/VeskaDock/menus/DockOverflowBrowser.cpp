/*
 * Shows the entries that did not fit on the bar in a scrolling grid beside it, where they can be
 * clicked, dragged, dropped on and asked for their menus. The constructor takes a lease, listens
 * to the bar and shows the window; later changes reach check(), which refreshes the entries or
 * closes. Painting, hit testing, labels and menus all place an entry by entryFrame(), shifted by
 * the padding, contentTop() and `scroll_`, and must keep to the same sum. close() tells the owner
 * once and detach() lets go without telling; after detach() `bar_` is null.
 */
#include "VeskaDock/menus/DockOverflowBrowser.h"

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDropEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QWheelEvent>
#include <QWindow>

#include "Platform/Appearance.h"
#include "Platform/PointerInput.h"
#include "Platform/QtCoordinates.h"
#include "Platform/Scheduler.h"
#include "Platform/linux/QtWindowType.h"
#include "VeskaDock/artwork/CellPainter.h"
#include "VeskaDock/artwork/ItemArtwork.h"
#include "VeskaDock/bar/DockBarContent.h"
#include "VeskaDock/bar/DockBarView.h"
#include "VeskaDock/bar/DockDropEvents.h"
#include "VeskaDock/docks/DisplayService.h"
#include "VeskaDock/docks/PanelState.h"
#include "VeskaDock/store/DockLookup.h"
#include "VeskaDock/store/DockStore.h"
#include "VeskaDock/store/DockTrashState.h"
#include "VeskaDock/strip/StripClickTarget.h"
#include "VeskaDock/strip/StripVisuals.h"
#include "VeskaDock/view/SurfaceColours.h"
#include "ZavoRovu/localization/Localization.h"
#include "ZavoRovu/rules/ItemSizing.h"

#include <algorithm>
#include <cmath>

namespace veskadock {

using zavorovu::ItemKind;
using zavorovu::Point;
using zavorovu::Rect;

namespace {

// The lower edges belong to the rectangle and the upper ones do not, so two that touch never both
// claim a point: from x 0 with width 10, 0 is inside and 10 is not.
bool inside(const Rect& r, Point p) { return p.x >= r.minX() && p.x < r.maxX() && p.y >= r.minY() && p.y < r.maxY(); }

}  // namespace

// `visibleCount` counts places in the whole list, spacers and dividers included, and the filter
// applies to what is left. Of six entries with four visible and a divider fifth, just the sixth
// comes out. A count at or past the end gives an empty list.
std::vector<DockRenderedItem> DockOverflowBrowser::overflowEntries(const std::vector<DockRenderedItem>& entries,
                                                                   std::size_t visibleCount) {
    std::vector<DockRenderedItem> out;
    for (std::size_t i = visibleCount; i < entries.size(); ++i)
        if (entries[i].item.kind != ItemKind::spacer && entries[i].item.kind != ItemKind::divider)
            out.push_back(entries[i]);
    return out;
}

// Shrinks an item to the cell and never enlarges it. Callers multiply the longer of the two
// measures by this, so the side drawn is that measure or `cellSide`, whichever is less: an item
// twice as long as the cell gets 0.5, one half as long keeps 1.
double DockOverflowBrowser::layoutScale(double iconSize, double itemLength) {
    return std::min(1.0, cellSide / std::max(iconSize, itemLength));
}

// A number n of columns needs n minimum widths and n - 1 gaps; adding one gap to the room makes
// this a plain division. Were the minimum 80, the gap 10 and the room 350, 360 / 90 would give 4.
// The result is at least one because entryFrame() and gridHeight() divide by it.
int DockOverflowBrowser::columns() {
    const double available = width - 2 * padding;
    return std::max(1, static_cast<int>(std::floor((available + spacing) / (columnMinimum + spacing))));
}

// Relative to the grid's own top left and before scrolling. The columns share the room left after
// the gaps, so they are usually wider than the minimum. With four columns, index 5 falls in row 1,
// column 1, both counted from 0.
ViewRect DockOverflowBrowser::entryFrame(std::size_t index) {
    const int count = columns();
    const double available = width - 2 * padding;
    const double column = (available - spacing * (count - 1)) / count;
    const auto row = static_cast<double>(index / static_cast<std::size_t>(count));
    const auto col = static_cast<double>(index % static_cast<std::size_t>(count));
    return {col * (column + spacing), row * rowPitch(), column, cellSide + 6 + nameHeight};
}

// The cell and name height of entryFrame() plus the gap below. gridHeight() adds up the same
// parts, so a change to a row's make-up has to be made in all three.
double DockOverflowBrowser::rowPitch() { return cellSide + 6 + nameHeight + rowSpacing; }

// Measured from the top of the visible grid, against the right side of the content. The thumb's
// share of the track is the visible share of the grid: a grid twice the maximum gives a thumb of
// half the track, and scrolled halfway it starts a quarter of the way down.
std::optional<ViewRect> DockOverflowBrowser::scrollThumb(double grid, double scroll) {
    // A grid that fits has no thumb; past this test the scroll range divided by below is above
    // zero.
    if (!(grid > maximumGridHeight)) return std::nullopt;
    constexpr double thickness = 4, least = 24;
    // The least length keeps the thumb visible on a very long grid. The travel is taken from the
    // length after that, so the thumb still ends exactly at the bottom.
    const double length = std::max(least, maximumGridHeight * maximumGridHeight / grid);
    const double travel = maximumGridHeight - length;
    const double at = travel * std::clamp(scroll / (grid - maximumGridHeight), 0.0, 1.0);
    return ViewRect{width - 2 * padding - thickness, at, thickness, length};
}

double DockOverflowBrowser::gridHeight(std::size_t count) {
    // Apart from having no height, an empty grid must not reach the gap count: with zero rows the
    // unsigned `rows - 1` would wrap round to a huge number.
    if (count == 0) return 0;
    // Rounds up: nine entries in four columns give (9 + 3) / 4 = 3 rows, with two gaps between
    // them.
    const auto rows = (count + static_cast<std::size_t>(columns()) - 1) / static_cast<std::size_t>(columns());
    return static_cast<double>(rows) * (cellSide + 6 + nameHeight) + static_cast<double>(rows - 1) * rowSpacing;
}

// The window takes no focus. A popover that is refused the lease returns early with `open_` false,
// without monitors or connections, and goes through the same close() as the others.
DockOverflowBrowser::DockOverflowBrowser(Services services, DockBarContent& bar, std::function<void()> closed)
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
                           Qt::NoDropShadowWindowHint),
      services_(services),
      bar_(&bar),
      closed_(std::move(closed)),
      lease_(services.scheduler),
      names_(services.names) {
    setObjectName(QStringLiteral("DockOverflowBrowser"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setMouseTracking(true);
    if (services_.appearance.current().compositing) setAttribute(Qt::WA_TranslucentBackground);
    const DockBarView& view = bar.view();
    entries_ = overflowEntries(view.inputs().entries, view.fit().visibleCount);
    const auto* dock = findDock(bar.services().store.config(), bar.dockID());
    if (!dock || !lease_.update(true, bar.panelState(), *dock)) {
        // Refused: the popover never shows.
        services_.scheduler.post("overflow.refused", [self = QPointer(this)] {
            if (self) self->close("refused");
        });
        return;
    }
    open_ = true;
    setAcceptDrops(true);
    // The bar's icons let go on an entry go before it, as the entries' own drags do, and
    // none is removed over the popover.
    DockBarContent::OverflowTarget target;
    target.place = [self = QPointer(this)](Point point) -> std::optional<std::optional<zavorovu::Uuid>> {
        return self ? self->dropPlace(point) : std::nullopt;
    };
    // The bar may ask after the popover has closed or been freed, so both callbacks go through a
    // QPointer and answer none in that case.
    target.frame = [self = QPointer(this)]() -> std::optional<Rect> {
        if (!self || !self->open_) return std::nullopt;
        return platform::screenRectOf(platform::globalCoordinatesOf(self->services_.displays), self->geometry());
    };
    bar.setOverflowTarget(std::move(target));
    // Announced before the change: looked at a turn later. An item moved or removed changes
    // what the grid shows.
    const auto later = [this] {
        if (!pendingCheck_.isPending())
            pendingCheck_ = services_.scheduler.after(0, "overflow.check", [this] { check(); });
    };
    connections_.push_back(QObject::connect(&bar.panelState(), &PanelState::objectWillChange, this, later));
    connections_.push_back(QObject::connect(&bar.services().store, &DockStore::objectWillChange, this, later));
    // Presses and releases are both watched, because outside() acts on the pair. The monitors
    // capture `this` and therefore have to be cleared before the popover goes.
    if (services_.pointer) {
        const auto presses = platform::PointerEventType::leftMouseDown | platform::PointerEventType::rightMouseDown |
                             platform::PointerEventType::otherMouseDown;
        const auto releases = platform::PointerEventType::leftMouseUp | platform::PointerEventType::rightMouseUp |
                              platform::PointerEventType::otherMouseUp;
        monitors_.emplace_back(services_.pointer->addGlobalMonitor(
            presses | releases, [this](const platform::PointerEvent& event) { outside(event, "global-click"); }));
        monitors_.emplace_back(
            services_.pointer->addLocalMonitor(presses | releases, [this](const platform::PointerEvent& event) {
                // Worked out for each event, so it follows the window's present geometry. Whatever
                // the outcome, the event is passed on: the monitor observes and swallows nothing.
                const Rect frame =
                    platform::screenRectOf(platform::globalCoordinatesOf(services_.displays), geometry());
                if (inside(frame, event.location)) return platform::LocalEventDisposition::passOn;
                // The overflow control toggles the popover itself.
                if (const auto control = bar_ ? bar_->view().overflowScreenFrame() : std::nullopt;
                    control && inside(*control, event.location))
                    return platform::LocalEventDisposition::passOn;
                outside(event, "click");
                return platform::LocalEventDisposition::passOn;
            }));
    }
    if (services_.shows) {
        // The order matters. The geometry is set first, winId() then makes the native window so
        // that windowHandle() has something to return, and the role is set on it before it is
        // shown.
        place();
        winId();
        if (QWindow* window = windowHandle())
            platform::x11::setWindowRole(*window, platform::x11::WindowRole::dropdownMenu);
        show();
        raise();
        // The window does not accept focus, so Escape reaches keyPressEvent() by way of this grab.
        // It follows show(), as X11 refuses a grab for a window that is not viewable.
        if (QWindow* window = windowHandle()) window->setKeyboardGrabEnabled(true);
    }
}

// Lets go of what would call back into the object. `closed_` is not called: an owner that frees
// the popover without close() hears nothing.
DockOverflowBrowser::~DockOverflowBrowser() {
    for (const auto& connection : connections_) QObject::disconnect(connection);
    monitors_.clear();
    lease_.end();
}

// Closing takes a press and a release that both fall outside. When an entry is pressed and let go
// elsewhere, no outside press was noted, so the release changes nothing.
void DockOverflowBrowser::outside(const platform::PointerEvent& event, const char* why) {
    using platform::PointerEventType;
    const bool press = event.type == PointerEventType::leftMouseDown ||
                       event.type == PointerEventType::rightMouseDown || event.type == PointerEventType::otherMouseDown;
    if (press) {
        pressedOutside_ = true;
        return;
    }
    // A press elsewhere closes it once released, unless it began a drag that is over it now:
    // what is dragged from elsewhere may be dropped on an entry.
    if (!std::exchange(pressedOutside_, false) || drag_) return;
    // close() clears the monitors, and this runs inside one of them, so the closing waits for a
    // later turn. `why` is kept as a bare pointer and must outlast the wait, as the string
    // literals passed here do.
    services_.scheduler.post("overflow.outside", [self = QPointer(this), why] {
        if (self) self->close(why);
    });
}

// Runs a turn after a change was announced, when the new state can be read. The popover stays
// while its Dock exists, the panel state allows a popover and the lease is renewed; otherwise it
// closes.
void DockOverflowBrowser::check() {
    if (!open_ || !bar_) return;
    const auto* dock = findDock(bar_->services().store.config(), bar_->dockID());
    PanelState& state = bar_->panelState();
    if (!dock || !DockPopoverLease::presentable(state) || !lease_.update(true, state, *dock)) {
        // The owner may free the popover in here, so nothing of it may be touched afterwards.
        close("lease");
        return;
    }
    entries_ = overflowEntries(bar_->view().inputs().entries, bar_->view().fit().visibleCount);
    // The entry whose label shows may have left the grid; its label goes with it.
    if (named_ && std::none_of(entries_.begin(), entries_.end(),
                               [&](const DockRenderedItem& entry) { return entry.id == *named_; }))
        hoverEntry(std::nullopt);
    update();
}

// Tests `closed_` and not `open_`, since a refused popover was never open and its owner still has
// to be told. A second call finds it empty and does nothing. Monitors, lease, keyboard grab and
// label are all let go before the owner hears of it.
void DockOverflowBrowser::close(const char*) {
    if (!closed_) return;
    open_ = false;
    named_.reset();
    names_.close();
    leaveDropEntry();
    monitors_.clear();
    pendingCheck_.cancel();
    lease_.end();
    if (QWindow* window = windowHandle()) window->setKeyboardGrabEnabled(false);
    hide();
    // Told once; the owner may free it now.
    const auto closed = std::exchange(closed_, nullptr);
    // Called from a local variable: the function object stays alive even if the owner frees the
    // popover, and the member with it, during the call.
    closed();
}

// For an owner that wants no answer: the same release as close(), but the callback is dropped
// first and the connections are cut. With `bar_` null, the handlers that need the bar return at
// their first test.
void DockOverflowBrowser::detach() {
    for (const auto& connection : connections_) QObject::disconnect(connection);
    connections_.clear();
    closed_ = nullptr;
    open_ = false;
    named_.reset();
    names_.close();
    leaveDropEntry();
    monitors_.clear();
    pendingCheck_.cancel();
    lease_.end();
    if (QWindow* window = windowHandle()) window->setKeyboardGrabEnabled(false);
    hide();
    bar_ = nullptr;
}

double DockOverflowBrowser::contentTop() const { return gridTop; }

// Works in screen coordinates, whose y grows upwards, and converts to Qt's at the end. The popover
// sits 8 from its anchor on the side away from the Dock's edge, centred along that edge.
void DockOverflowBrowser::place() {
    const double grid = std::min(gridHeight(entries_.size()), maximumGridHeight);
    const double h = contentTop() + grid + padding;
    const auto control = bar_->view().overflowScreenFrame();
    const auto plate = bar_->view().plateScreenFrame();
    // The overflow control is the anchor; without one the bar's plate serves, and without either
    // an empty rectangle at the origin.
    const Rect anchor = control ? *control : plate.value_or(Rect{});
    // Stays empty when no display holds the middle of the anchor; the limits below are then
    // skipped.
    Rect area{};
    for (const auto& display : bar_->services().displays.displays())
        if (inside(display.frame, {anchor.midX(), anchor.midY()})) area = display.visibleFrame;
    // The x is right for a Dock at the top or bottom; the side cases replace it, and each case
    // sets y.
    Rect frame{anchor.midX() - width / 2, 0, width, h};
    switch (bar_->view().edge()) {
        case zavorovu::Edge::top: frame.y = anchor.minY() - 8 - h; break;
        case zavorovu::Edge::left:
            frame.x = anchor.maxX() + 8;
            frame.y = anchor.midY() - h / 2;
            break;
        case zavorovu::Edge::right:
            frame.x = anchor.minX() - 8 - width;
            frame.y = anchor.midY() - h / 2;
            break;
        // Clears the plate as well as the control, whichever reaches higher.
        default: frame.y = (plate ? std::max(plate->maxY(), anchor.maxY()) : anchor.maxY()) + 8; break;
    }
    if (area.w > 0) {
        // Keeps 6 free at the borders. Were the popover 300 wide, an anchor centred at 950 on an
        // area from 0 to 1000 would ask for x 800 and get 1000 - 6 - 300 = 694. The upper limit is
        // applied last, so a popover taller than the area keeps its top on the screen.
        frame.x = std::min(std::max(frame.x, area.minX() + 6), area.maxX() - 6 - width);
        frame.y = std::min(std::max(frame.y, area.minY() + 6), area.maxY() - 6 - h);
    }
    setGeometry(platform::qtGlobalRect(platform::globalCoordinatesOf(services_.displays), frame));
}

// Turns the position into the unscrolled coordinates of entryFrame(): scrolled down by one row, a
// point in the first visible row finds the entries of the second. The gaps between cells give
// none.
std::optional<std::size_t> DockOverflowBrowser::entryAt(QPointF local) const {
    const double x = local.x() - padding, y = local.y() - contentTop() + scroll_;
    // Tested on the position before scrolling; without it, rows scrolled away beneath the title or
    // the lower margin could still be hit.
    if (local.y() < contentTop() || local.y() > height() - padding) return std::nullopt;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const ViewRect r = entryFrame(i);
        if (x >= r.x && x < r.right() && y >= r.y && y < r.bottom()) return i;
    }
    return std::nullopt;
}

void DockOverflowBrowser::paintEvent(QPaintEvent*) {
    if (!bar_) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto look = services_.appearance.current();
    const SurfaceColours colours = SurfaceColours::forAppearance(look.dark, QColor());
    // Source mode writes the transparent pixels instead of blending them, which clears the corners
    // outside the rounded outline. Everything after it has to blend again.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    QPainterPath outline;
    outline.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    painter.fillPath(outline, colours.window);
    QColor border = colours.primary;
    border.setAlphaF(look.dark ? 0.16 : 0.12);
    painter.setPen(QPen(border, 0.5));
    painter.drawPath(outline);

    QFont headline = QGuiApplication::font();
    headline.setPixelSize(13);
    headline.setBold(true);
    painter.setFont(headline);
    painter.setPen(colours.primary);
    painter.drawText(QRectF(padding, padding, width - 2 * padding, titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     QString::fromStdString(zavorovu::L("更多 Dock 项目")));

    // With the Dock gone from the configuration just the plate and title are painted.
    if (!findDock(bar_->services().store.config(), bar_->dockID())) return;
    const QRectF clip(padding, contentTop(), width - 2 * padding, height() - contentTop() - padding);
    // Rows scrolled partly out must not run into the title or the lower margin.
    painter.setClipRect(clip);
    QFont caption = QGuiApplication::font();
    caption.setPixelSize(11);
    const QFontMetricsF metrics(caption);
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const DockRenderedItem& entry = entries_[i];
        const ViewRect r = entryFrame(i);
        const double top = contentTop() + r.y - scroll_;
        // Rows wholly out of view are passed over before face() looks up their artwork.
        if (top > clip.bottom() || top + r.h < clip.top()) continue;
        const QRectF cell(padding + r.x + (r.w - cellSide) / 2, top, cellSide, cellSide);
        const auto drawn = face(i);
        if (!drawn) continue;
        const double side = drawn->size.width();
        painter.save();
        // The entry being dragged off shows faintly in its place.
        if (dragged_ == entry.id) painter.setOpacity(0.35);
        CellPainter::paintFace(painter, QRectF(cell.center().x() - side / 2, cell.center().y() - side / 2, side, side),
                               *drawn);
        painter.restore();
        if (dropsHere(i)) {
            // A folder or the Trash the drag would drop into darkens, as on the bar.
            QPainterPath shade;
            shade.addRoundedRect(cell, 16, 16);
            painter.fillPath(shade, QColor(0, 0, 0, 64));
        }
        if (bar_->showsIndicator(entry)) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(StripVisuals::dotColor(look.dark));
            const double r = StripVisuals::dotDiameter / 2;
            painter.drawEllipse(QPointF(cell.center().x(), cell.bottom() + dotGap), r, r);
            painter.setBrush(Qt::NoBrush);
        }
        painter.setFont(caption);
        painter.setPen(colours.primary);
        // The name wraps, so it is elided at twice the column's width less 8 and not at one line:
        // in a column of 90 it may take 172.
        const QString name =
            QString::fromStdString(CellPainter::presentedName(entry.item, bar_->services().fileManagerName));
        painter.drawText(QRectF(padding + r.x, top + cellSide + 6, r.w, nameHeight),
                         Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                         metrics.elidedText(name, Qt::ElideRight, r.w * 2 - 8));
    }
    // Drawn after the entries, so it lies over the last column.
    if (const auto thumb = scrollThumb(gridHeight(entries_.size()), scroll_)) {
        QColor shade = colours.primary;
        shade.setAlphaF(0.35);
        painter.setPen(Qt::NoPen);
        painter.setBrush(shade);
        painter.drawRoundedRect(QRectF(padding + thumb->x, contentTop() + thumb->y, thumb->w, thumb->h), thumb->w / 2,
                                thumb->w / 2);
    }
}

// Gathers what CellPainter needs, with the item and style copied in. It is used for the grid and
// for the image of a drag, which therefore look alike. None for an index past the end, or when the
// bar or its Dock is gone.
std::optional<FaceInputs> DockOverflowBrowser::face(std::size_t index) const {
    if (index >= entries_.size() || !bar_) return std::nullopt;
    const auto* dock = findDock(bar_->services().store.config(), bar_->dockID());
    if (!dock) return std::nullopt;
    const DockRenderedItem& entry = entries_[index];
    const double length = zavorovu::ItemSizing::length(entry.item, dock->style, false);
    const double side = std::max(dock->style.iconSize, length) * layoutScale(dock->style.iconSize, length);
    FaceInputs face;
    face.item = entry.item;
    face.style = dock->style;
    face.size = QSizeF(side, side);
    face.dark = services_.appearance.current().dark;
    if (services_.icons) {
        face.artwork = ItemArtwork::image(
            entry.item, dock->style, devicePixelRatioF(), *services_.icons,
            CellPainter::trashFull(entry.item, bar_->services().store.trash().trashFull()));
        std::tie(face.symbol, face.awaited) = ItemArtwork::standIn(entry.item, face.artwork, *services_.icons);
    }
    return face;
}

std::optional<std::optional<zavorovu::Uuid>> DockOverflowBrowser::dropPlace(Point point) const {
    if (!open_ || !bar_) return std::nullopt;
    const auto coordinates = platform::globalCoordinatesOf(services_.displays);
    if (!inside(platform::screenRectOf(coordinates, geometry()), point)) return std::nullopt;
    // The point goes through the rectangle conversion as a rectangle without size; its top left is
    // the same point in Qt's global coordinates.
    const QPoint global = platform::qtGlobalRect(coordinates, Rect{point.x, point.y, 0, 0}).topLeft();
    const auto index = entryAt(mapFromGlobal(QPointF(global)));
    // A running application shown for a group has no place of its own.
    if (!index || entries_[*index].dynamic) return std::nullopt;
    return std::optional(entries_[*index].item.id);
}

void DockOverflowBrowser::dragPressed(std::size_t index, platform::ModifierFlags modifiers) {
    if (!bar_ || index >= entries_.size()) return;
    // A copy, because check() may replace `entries_` while the drag runs.
    const DockRenderedItem entry = entries_[index];
    const auto coordinates = platform::globalCoordinatesOf(services_.displays);
    DockBarContent::OutsideDrag drag;
    drag.sourceFrame = platform::screenRectOf(coordinates, geometry());
    if (const auto drawn = face(index)) {
        // The icon as the grid draws it, held where it was pressed.
        const double scale = devicePixelRatioF();
        const QSizeF side = drawn->size;
        // Sized in device pixels, with the ratio set so that painting stays in logical units: a
        // side of 48 at a scale of 2 makes a 96 pixel image.
        QImage image((side * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        image.setDevicePixelRatio(scale);
        {
            // The scope ends the painter before the image is moved into the drag.
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            CellPainter::paintFace(painter, QRectF(QPointF(), side), *drawn);
        }
        const ViewRect r = entryFrame(index);
        const QPointF centre(padding + r.x + r.w / 2, contentTop() + r.y - scroll_ + cellSide / 2);
        // The image's middle, moved by as much as the press was off the cell's centre. With a side
        // of 48, a press 10 to the right and 4 below gives (34, 28), so the icon does not jump
        // under the pointer.
        drag.hotSpot = (QPointF(side.width() / 2, side.height() / 2) + (pressedAt_ - centre)).toPoint();
        drag.image = std::move(image);
    }
    const Point from = platform::screenPointOf(coordinates, mapToGlobal(pressedAt_));
    hoverEntry(std::nullopt);
    names_.dismissAll();
    // Remembers the id and not the index, which could mean another entry once the grid is
    // refreshed.
    dragged_ = entry.id;
    update();
    const QPointer<DockOverflowBrowser> self(this);
    // The drag runs until it ends; meanwhile this popover may close.
    pressDragged_ = bar_->dragEntry(entry, from, modifiers, std::move(drag));
    if (!self) return;
    dragged_.reset();
    update();
}

std::optional<Point> DockOverflowBrowser::entryMenuPoint(std::size_t index) const {
    if (index >= entries_.size() || !bar_) return std::nullopt;
    const ViewRect r = entryFrame(index);
    const QPointF local(padding + r.x + r.w / 2, contentTop() + r.y - scroll_ + cellSide / 2);
    const Point centre = platform::screenPointOf(platform::globalCoordinatesOf(services_.displays), mapToGlobal(local));
    // The side of the cell away from the Dock, where a bubble opening away from it points.
    const double half = cellSide / 2;
    // Screen y grows upwards, so for a Dock at the bottom adding half a cell gives the cell's
    // upper side.
    switch (bar_->view().edge()) {
        case zavorovu::Edge::top: return Point{centre.x, centre.y - half};
        case zavorovu::Edge::left: return Point{centre.x + half, centre.y};
        case zavorovu::Edge::right: return Point{centre.x - half, centre.y};
        default: return Point{centre.x, centre.y + half};
    }
}

// The icon's frame on the screen, centred in its cell, for placing the name label. The side is
// worked out as in face(), so that the label points at the icon as drawn and not at the whole
// cell.
std::optional<Rect> DockOverflowBrowser::entryIconFrame(std::size_t index) const {
    if (index >= entries_.size() || !bar_) return std::nullopt;
    const auto* dock = findDock(bar_->services().store.config(), bar_->dockID());
    if (!dock) return std::nullopt;
    const double length = zavorovu::ItemSizing::length(entries_[index].item, dock->style, false);
    const double side = std::max(dock->style.iconSize, length) * layoutScale(dock->style.iconSize, length);
    const ViewRect r = entryFrame(index);
    const QPointF centre(padding + r.x + r.w / 2, contentTop() + r.y - scroll_ + cellSide / 2);
    const auto coordinates = platform::globalCoordinatesOf(services_.displays);
    const QPointF global = mapToGlobal(centre);
    return platform::screenRectOf(coordinates, QRect(QPointF(global.x() - side / 2, global.y() - side / 2).toPoint(),
                                                     QSize(static_cast<int>(side), static_cast<int>(side))));
}

// Moves the label from one entry to another. Staying on the same entry changes nothing; otherwise
// the old label goes first. `named_` takes the new entry even when no label follows, as while a
// menu's press is held, and an index past the end counts as none.
void DockOverflowBrowser::hoverEntry(std::optional<std::size_t> index) {
    const std::optional<std::string> owner =
        index && *index < entries_.size() ? std::optional(entries_[*index].id) : std::nullopt;
    if (owner == named_) return;
    if (named_) names_.dismiss(*named_, false);
    named_ = owner;
    if (!owner || !bar_ || menuPressed_) return;
    const auto icon = entryIconFrame(*index);
    if (!icon) return;
    DockNameCoordinator::Request request;
    request.owner = *owner;
    request.name = CellPainter::presentedName(entries_[*index].item, bar_->services().fileManagerName);
    request.icon = *icon;
    request.edge = bar_->view().edge();
    for (const auto& display : bar_->services().displays.displays())
        if (inside(display.frame, {icon->midX(), icon->midY()})) request.screen = display.visibleFrame;
    request.scale = devicePixelRatioF();
    names_.present(request);
}

void DockOverflowBrowser::mouseMoveEvent(QMouseEvent* event) {
    if (!open_) return;
    if (pressedEntry_ && (event->buttons() & Qt::LeftButton)) {
        // Measured in a straight line from the press: 3 across and 4 down make 5. Below the drag
        // distance the press can still become a click, and no label is brought up.
        const QPointF moved = event->position() - pressedAt_;
        if (std::hypot(moved.x(), moved.y()) < StripClickTarget::dragDistance) return;
        // One press starts at most one drag.
        const std::size_t index = *std::exchange(pressedEntry_, std::nullopt);
        dragPressed(index, platform::modifierFlags(event->modifiers()));
        return;
    }
    hoverEntry(entryAt(event->position()));
}

void DockOverflowBrowser::leaveEvent(QEvent*) { hoverEntry(std::nullopt); }

void DockOverflowBrowser::mousePressEvent(QMouseEvent* event) {
    const platform::ModifierFlags modifiers = platform::modifierFlags(event->modifiers());
    // Control with the left button counts as the secondary click.
    const bool secondary = event->button() == Qt::RightButton ||
                           (event->button() == Qt::LeftButton && modifiers.contains(platform::Modifier::control));
    // A primary press is just noted: whether it is a click or a drag is settled by the move or the
    // release that follows.
    if (open_ && bar_ && event->button() == Qt::LeftButton && !secondary) {
        pressedEntry_ = entryAt(event->position());
        pressedAt_ = event->position();
        pressDragged_ = false;
        return;
    }
    if (!open_ || !bar_ || !secondary) return;
    const auto index = entryAt(event->position());
    if (!index) return;
    // The entry's own menu, as its icon on the bar would open it, pointing at the entry.
    DockMenuAnchor* anchor = bar_->entryMenuAnchor(entries_[*index].id);
    const auto at = entryMenuPoint(*index);
    if (!anchor || !at) return;
    // The menu is opened with a platform event, so Qt's is rebuilt as one, with the real pointer
    // position; where the menu points is passed separately.
    platform::PointerEvent press;
    press.type = event->button() == Qt::RightButton ? platform::PointerEventType::rightMouseDown
                                                    : platform::PointerEventType::leftMouseDown;
    press.location =
        platform::screenPointOf(platform::globalCoordinatesOf(services_.displays), event->globalPosition());
    press.modifiers = modifiers;
    press.buttonNumber = event->button() == Qt::RightButton ? 1 : 0;
    press.clickCount = 1;
    press.timestamp = services_.scheduler.uptime();
    // If no menu opened, the label and the press state stay as they are.
    if (!anchor->openMenu(press, *at)) return;
    // Its release clicks nothing; the menu stands where the label was.
    menuPressed_ = true;
    named_.reset();
    names_.dismissAll();
    event->accept();
}

// The release after a menu or a drag is used up here and activates nothing. If the first flag is
// set the second is left alone; the next primary press clears it.
void DockOverflowBrowser::mouseReleaseEvent(QMouseEvent* event) {
    pressedEntry_.reset();
    if (std::exchange(menuPressed_, false) || std::exchange(pressDragged_, false)) return;
    if (!open_ || !bar_ || event->button() != Qt::LeftButton) return;
    const auto index = entryAt(event->position());
    if (!index) return;
    // A copy, so that a refresh of the grid set off by the activation cannot change the entry
    // being activated.
    const DockRenderedItem entry = entries_[*index];
    bar_->activate(entry, platform::modifierFlags(event->modifiers()));
}

std::optional<ItemDrop> DockOverflowBrowser::entryDrop(std::size_t index) const {
    if (!bar_ || index >= entries_.size()) return std::nullopt;
    return bar_->entryDrop(entries_[index]);
}

// The hover state comes from the zone's environment and may name another owner, so the owners are
// compared before the entry is shaded. Beyond that the preview has to be a folder, the Trash or an
// eject; other drops leave the entry as it is.
bool DockOverflowBrowser::dropsHere(std::size_t index) const {
    if (!dropZone_ || dropEntry_ != index) return false;
    const DockFileDropHover* hover = dropZone_->environment().hover;
    if (!hover || !hover->target() || hover->target()->owner != dropZone_->owner()) return false;
    const auto action = hover->target()->preview.action;
    return hover->target()->preview.folder || action == DockDropPreview::Action::trash ||
           action == DockDropPreview::Action::eject;
}

void DockOverflowBrowser::leaveDropEntry() {
    // Emptied before the zone is told, so that anything called back from there finds no zone
    // entered.
    const auto zone = std::exchange(dropZone_, std::nullopt);
    dropEntry_.reset();
    if (zone) {
        dragLeft(*zone);
        if (DockFileDropHover* hover = zone->environment().hover) hover->setTarget(std::nullopt);
    }
    update();
}

void DockOverflowBrowser::dragEnterEvent(QDragEnterEvent* event) {
    if (!open_ || !bar_ || !event->mimeData()) return;
    // Qt names a source for drags begun in this application and gives null for the others.
    const auto origin = event->source() ? zavorovu::DragOrigin::thisProcess : zavorovu::DragOrigin::elsewhere;
    drag_ = dragInfo(*event->mimeData(), origin, std::nullopt);
    // Taken, so that the drag's moves come here; each entry answers for itself.
    event->acceptProposedAction();
    dragOver(*event);
}

void DockOverflowBrowser::dragMoveEvent(QDragMoveEvent* event) { dragOver(*event); }

void DockOverflowBrowser::dragOver(QDragMoveEvent& event) {
    // Crossing from one entry to the next leaves the old zone, then asks for the new one and
    // enters it, before the move is passed on. `dropEntry_` is set together with `dropZone_`, so
    // over an entry without a zone the question is put again at each move.
    const auto index = open_ && drag_ ? entryAt(event.position()) : std::nullopt;
    if (index != dropEntry_ || !dropZone_) {
        leaveDropEntry();
        if (index) dropZone_ = entryDrop(*index);
        if (dropZone_) {
            dropEntry_ = index;
            dropZone_->dropEntered(*drag_);
        }
    }
    // Still heard: the next position may be over an entry.
    if (!dropZone_) return refuseHere(event);
    dragMoved(*dropZone_, event, drag_);
    update();
}

void DockOverflowBrowser::dragLeaveEvent(QDragLeaveEvent*) {
    leaveDropEntry();
    drag_.reset();
}

void DockOverflowBrowser::dropEvent(QDropEvent* event) {
    // Read before `drag_` is emptied. The zone is asked for afresh at the place of release and not
    // taken from the last move.
    const auto index = open_ && drag_ ? entryAt(event->position()) : std::nullopt;
    const auto zone = index ? entryDrop(*index) : std::nullopt;
    const auto carried = std::exchange(drag_, std::nullopt);
    if (!zone) {
        leaveDropEntry();
        event->setDropAction(Qt::IgnoreAction);
        event->ignore();
        return;
    }
    // Reset directly and not through leaveDropEntry(), which would tell the zone that the drag had
    // left it just before the drop.
    dropZone_.reset();
    dropEntry_.reset();
    dropped(*zone, *event, carried);
    update();
}

void DockOverflowBrowser::wheelEvent(QWheelEvent* event) {
    // Zero when the whole grid fits, which holds the scroll at the top.
    const double most = std::max(0.0, gridHeight(entries_.size()) - maximumGridHeight);
    // A notch is a row, as far as the grid goes; a smooth wheel goes in proportion.
    scroll_ = std::clamp(scroll_ - event->angleDelta().y() / 120.0 * rowPitch(), 0.0, most);
    // Another entry has come under the pointer.
    hoverEntry(std::nullopt);
    // The label was dismissed first because hoverEntry() ignores an entry already named, and a
    // label for the same entry would stay where the entry used to be.
    hoverEntry(entryAt(event->position()));
    update();
}

void DockOverflowBrowser::keyPressEvent(QKeyEvent* event) {
    // Nothing may follow this call, as the owner can free the popover in it.
    if (event->key() == Qt::Key_Escape) close("escape");
}

}  // namespace veskadock
