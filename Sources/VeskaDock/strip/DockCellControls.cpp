/*
 * Keeps the child widgets of the strip's cells in step with the current layout, edit session and
 * open stack. Each sync pass reuses a cell's widgets by entry ID, creates what is newly needed and
 * retires the rest. The drag surface turns presses into begin and end signals, which the host
 * records as the one current drag and passes to its hooks. Removal clicks go to a hook too, with
 * the Dock taken from the session at that moment. Changes of the open stack reach the widgets at
 * the next sync.
 */
#include "VeskaDock/strip/DockCellControls.h"

#include <algorithm>

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

#include "VeskaDock/view/SurfaceColours.h"
#include "ZavoRovu/localization/Localization.h"

namespace veskadock {

CellControlsShown cellControls(const DockRenderedItem& entry, const DockStripInput& input,
                               const std::optional<StripEditSession>& session, bool stackShown) {
    CellControlsShown shown;
    const auto& items = input.dock.items;
    // The entry must match an item of the Dock by ID; a generated entry finds no match and gets no
    // edit pieces even while editing.
    const bool held = std::any_of(items.begin(), items.end(),
                                  [&](const zavorovu::DockItem& item) { return item.id == entry.item.id; });
    shown.editSurface = input.explicitEditing(session) && held;
    shown.popoverAnchor = stackShown;
    return shown;
}

// ---- The removal button -------------------------------------------------------------------

CellRemovalButton::CellRemovalButton(QWidget* parent) : QAbstractButton(parent) {
    setFixedSize(side, side);
    // A click leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
    // Without a cursor of its own the button would take over its parent's.
    setCursor(Qt::ArrowCursor);
}

void CellRemovalButton::setDark(bool dark) {
    if (dark_ == dark) return;
    dark_ = dark;
    update();
}

void CellRemovalButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const SurfaceColours colours = SurfaceColours::forAppearance(dark_, palette().color(QPalette::Highlight));
    // The symbol's circle fills most of its em square; the minus is its foreground.
    const double diameter = symbolSize * 0.86;
    // With symbol size 20 the diameter is 17.2, so in the 28-point button the circle starts at 14
    // - 8.6 = 5.4 on both axes.
    const QRectF circle(width() / 2.0 - diameter / 2, height() / 2.0 - diameter / 2, diameter, diameter);
    QColor fill = colours.window;
    if (isDown()) fill = fill.darker(115);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(circle);
    QColor ink = colours.primary;
    ink.setAlphaF(0.85f);
    // At diameter 17.2 the bar is about 8.3 long; 11 percent would be about 1.9 thick, so the
    // minimum of 2 applies.
    const double bar = diameter * 0.48, thickness = std::max(2.0, diameter * 0.11);
    painter.setBrush(ink);
    painter.drawRoundedRect(QRectF(circle.center().x() - bar / 2, circle.center().y() - thickness / 2, bar, thickness),
                            thickness / 2, thickness / 2);
}

// ---- The drag surface ---------------------------------------------------------------------

CellDragSurface::CellDragSurface(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_NoSystemBackground);
    // Without tracking, moves arrive just while a button is held.
    setMouseTracking(false);
}

void CellDragSurface::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        // An ignored press goes on to the parent widget, so the container can handle other
        // buttons.
        event->ignore();
        return;
    }
    pressed_ = event->position().toPoint();
    event->accept();
}

void CellDragSurface::mouseMoveEvent(QMouseEvent* event) {
    if (!pressed_ || dragging_) return;
    // The distance is the sum of both axes: with a start distance of 10, moving 6 across and 4
    // down begins the drag.
    if ((event->position().toPoint() - *pressed_).manhattanLength() < QApplication::startDragDistance()) return;
    // Set before the signal, so handlers already see the drag and later moves cannot begin it
    // twice.
    dragging_ = true;
    emit began();
}

void CellDragSurface::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // A press that stayed within the drag distance ends here without a signal.
    pressed_.reset();
    if (!dragging_) return;
    dragging_ = false;
    emit ended();
}

// ---- The host -----------------------------------------------------------------------------

namespace {

// A removal's own click may be what leads here: the widget goes once its event is done.
template <class W>
void retire(QPointer<W>& widget) {
    // Hiding takes the widget off screen at once, although its deletion waits for the event loop.
    // Clearing the pointer makes a later sync build a new one.
    if (!widget) return;
    widget->hide();
    widget->deleteLater();
    widget.clear();
}

}  // namespace

DockCellControls::DockCellControls(QWidget* container, Hooks hooks) : container_(container), hooks_(std::move(hooks)) {}

DockCellControls::~DockCellControls() {
    for (auto& [id, pieces] : pieces_) {
        // The removal button is a child of the surface and goes with it. If the container was
        // destroyed first, these pointers are already null and deleting them does nothing.
        delete pieces.surface.data();
        delete pieces.anchor.data();
    }
}

void DockCellControls::setStackShown(const std::optional<std::string>& entryID) { stackShown_ = entryID; }

void DockCellControls::began(const std::string& entryID) {
    // Recorded before the hook runs, so the hook can already read which entry is dragged.
    dragging_ = entryID;
    if (hooks_.dragBegan) hooks_.dragBegan(entryID);
}

void DockCellControls::ended(const std::string& entryID) {
    // A late end of an earlier drag leaves the newer one alone.
    if (dragging_ != entryID) return;
    // Cleared before the hook, so a second report of the same end fails the check above and the
    // hook hears of it once.
    dragging_.reset();
    if (hooks_.dragEnded) hooks_.dragEnded(entryID);
}

void DockCellControls::sync(const std::vector<StripCellPtr>& cells, const DockStripInput& input,
                            const std::optional<StripEditSession>& session, QPointF origin, bool dark) {
    if (!container_) return;
    const bool editing = input.explicitEditing(session);
    // This runs on the change into editing, not on each pass while it lasts. Clearing the stack
    // before the loop lets this same pass retire its anchor.
    if (editing && !explicitEditing_) {
        stackShown_.reset();
        if (hooks_.dismissNames) hooks_.dismissNames();
    }
    explicitEditing_ = editing;

    std::map<std::string, Pieces> kept;
    for (const auto& cell : cells) {
        // A closed cell is skipped, so its pieces stay in the old map and are retired after the
        // loop.
        if (!cell || cell->closed) continue;
        const std::string id = cell->entry.id;
        const CellControlsShown shown = cellControls(cell->entry, input, session, stackShown_ == id);
        Pieces pieces;
        if (auto found = pieces_.find(id); found != pieces_.end()) {
            pieces = found->second;
            // Pieces move out of the old map as their cells are met; what remains there belongs to
            // cells that are gone.
            pieces_.erase(found);
        }
        const QRectF frame(origin.x() + cell->frame.x, origin.y() + cell->frame.y, cell->frame.w, cell->frame.h);

        if (shown.editSurface) {
            if (!pieces.surface) {
                pieces.surface = new CellDragSurface(container_);
                // A retired widget may outlive this object until the event loop deletes it, so its
                // handlers check this token before touching the host.
                const std::weak_ptr<int> life = life_;
                QObject::connect(pieces.surface, &CellDragSurface::began, pieces.surface, [this, life, id] {
                    if (!life.expired()) began(id);
                });
                QObject::connect(pieces.surface, &CellDragSurface::ended, pieces.surface, [this, life, id] {
                    if (!life.expired()) ended(id);
                });
                pieces.removal = new CellRemovalButton(pieces.surface);
                const zavorovu::Uuid item = cell->entry.item.id;
                QObject::connect(pieces.removal, &QAbstractButton::clicked, pieces.removal, [this, life, item] {
                    if (life.expired() || !hooks_.editSession || !hooks_.remove) return;
                    // The session is read at the click, not when the button was made; if editing
                    // has ended by then, nothing is removed.
                    const auto now = hooks_.editSession();
                    if (now) hooks_.remove(item, now->dock);
                });
            }
            const QString name = QString::fromStdString(cell->entry.item.name);
            pieces.removal->setAccessibleName(QString::fromStdString(zavorovu::L("移除 ")) + name);
            pieces.removal->setToolTip(QString::fromStdString(zavorovu::L("移除这个组件（可撤销）")));
            pieces.removal->setDark(dark);
            // Rounds outward to whole pixels: a left edge of 148.5 and a right edge of 195.7
            // become 148 and 196, so the surface covers the full cell.
            pieces.surface->setGeometry(frame.toAlignedRect());
            pieces.removal->move(0, 0);
            pieces.surface->show();
            pieces.surface->raise();
        } else if (pieces.surface) {
            // A retired surface cannot be relied on to report its release, so the drag is ended
            // here first and the hooks still hear of it.
            if (pieces.surface->dragging()) ended(id);
            retire(pieces.surface);
        }

        if (shown.popoverAnchor) {
            if (!pieces.anchor) {
                pieces.anchor = new QWidget(container_);
                // Clicks pass through to what lies beneath; the anchor just marks a place.
                pieces.anchor->setAttribute(Qt::WA_TransparentForMouseEvents);
                pieces.anchor->setAttribute(Qt::WA_NoSystemBackground);
            }
            pieces.anchor->setGeometry(frame.toAlignedRect());
            pieces.anchor->show();
        } else if (pieces.anchor) {
            retire(pieces.anchor);
        }
        // Retired pointers are null by now, so a cell with neither piece gets no entry.
        if (pieces.surface || pieces.anchor) kept[id] = pieces;
    }
    // Cells that left take their pieces with them.
    for (auto& [id, pieces] : pieces_) {
        if (pieces.surface && pieces.surface->dragging()) ended(id);
        retire(pieces.surface);
        retire(pieces.anchor);
    }
    pieces_ = std::move(kept);
}

// Gives null both for an entry without pieces and for a widget that has since been destroyed.
CellRemovalButton* DockCellControls::removalButton(const std::string& entryID) const {
    const auto found = pieces_.find(entryID);
    return found == pieces_.end() ? nullptr : found->second.removal.data();
}

CellDragSurface* DockCellControls::dragSurface(const std::string& entryID) const {
    const auto found = pieces_.find(entryID);
    return found == pieces_.end() ? nullptr : found->second.surface.data();
}

QWidget* DockCellControls::popoverAnchor(const std::string& entryID) const {
    const auto found = pieces_.find(entryID);
    return found == pieces_.end() ? nullptr : found->second.anchor.data();
}

}  // namespace veskadock
