/*
 * Draws the browser's entries as a grid, a list or a fan, and turns mouse, wheel, keys and drags
 * into calls on the browser. Entries and selection belong to the browser's model and the options
 * to its item; kept here are the scroll offset, the press under way and the state of an incoming
 * drag. Painting, hit testing, drop positions and scrolling to an entry share one function for the
 * cells, so they agree on where an entry is. An incoming drag is judged by the browser on
 * entering, on moving and again at the drop, which then goes to insertReferences or receive.
 */
#include "VeskaDock/browser/StackFileArea.h"

#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWindow>

#include "Platform/ApplicationBus.h"
#include "Platform/Displays.h"
#include "Platform/IconProvider.h"
#include "Platform/PointerInput.h"
#include "Platform/QtCoordinates.h"
#include "Platform/Workspace.h"
#include "Platform/linux/DesktopEntries.h"
#include "Platform/linux/QtWindowType.h"
#include "VeskaDock/artwork/IconCache.h"
#include "VeskaDock/browser/BrowserClipboard.h"
#include "VeskaDock/browser/BrowserCommands.h"
#include "VeskaDock/browser/BrowserInspector.h"
#include "VeskaDock/browser/BrowserOpenWith.h"
#include "VeskaDock/browser/BrowserPaste.h"
#include "VeskaDock/browser/BrowserReferenceDrop.h"
#include "VeskaDock/browser/BrowserSurface.h"
#include "VeskaDock/browser/BrowserThumbnails.h"
#include "VeskaDock/browser/FileActions.h"
#include "VeskaDock/browser/StackBrowserGeometry.h"
#include "VeskaDock/browser/StackBrowserView.h"
#include "VeskaDock/store/DockLookup.h"
#include "VeskaDock/store/DockStore.h"
#include "VeskaDock/store/FileTransferActivity.h"
#include "VeskaDock/store/FileTransferState.h"
#include "ZavoRovu/browser/BrowserMetadata.h"
#include "ZavoRovu/fileops/FilePaths.h"
#include "ZavoRovu/foundation/DecimalText.h"
#include "ZavoRovu/foundation/FailureText.h"
#include "ZavoRovu/foundation/RawValues.h"
#include "ZavoRovu/foundation/UnicodeText.h"
#include "ZavoRovu/localization/Localization.h"
#include "ZavoRovu/model/StackOptions.h"

#include <fcntl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

namespace veskadock {

namespace geometry = StackBrowserGeometry;

namespace stackbrowser {

// Keeps a missing key apart from a stored value, so that each caller can choose its own default.
std::optional<std::string> option(const zavorovu::DockItem& item, const char* key) {
    const auto found = item.options.find(key);
    if (found == item.options.end()) return std::nullopt;
    return found->second;
}

// Only the exact text "true" counts: a missing key, "1" or "TRUE" are all off. An option that is
// on by default can't be read this way, which is why showLabels is compared with "false" when
// painting.
bool on(const zavorovu::DockItem& item, const char* key) {
    return option(item, key) == std::optional<std::string>("true");
}

}  // namespace stackbrowser

using stackbrowser::on;
using stackbrowser::option;

namespace {

// The lean of a fan row's icon, in radians: from -0.08 to 0.095 along each swing of eight.
double fanTilt(std::size_t index) { return static_cast<double>(index % 8) * 0.025 - 0.08; }

// Cuts at the last dot only: "archive.tar.gz" shows as "archive.tar". A name whose only dot comes
// first, such as ".profile", stays whole, as it would otherwise be empty, and folders keep their
// dots.
std::string shownName(const zavorovu::BrowserEntry& entry, bool hideExtension) {
    if (!hideExtension || entry.directory) return entry.name;
    const auto dot = entry.name.rfind('.');
    return dot == std::string::npos || dot == 0 ? entry.name : entry.name.substr(0, dot);
}

}  // namespace

// A child of the browser, so it never outlives the view it refers to. Without strong focus neither
// a click nor Tab would bring it the keys, and without accepting drops Qt would send it no drag
// events.
StackFileArea::StackFileArea(StackBrowserView& browser) : QWidget(&browser), browser_(browser) {
    setObjectName(QStringLiteral("StackFileArea"));
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
}

// Searched from the last entry back, because fan rows overlap and later ones are painted over
// earlier ones: a point in the shared strip belongs to the row seen on top.
std::optional<std::size_t> StackFileArea::entryAt(QPointF at) const {
    const auto& entries = browser_.model().entries();
    for (std::size_t index = entries.size(); index-- > 0;)
        if (frame(index).contains(at)) return index;
    return std::nullopt;
}

// The cell of an entry in this widget's coordinates, with the scroll offset already taken off; a
// cell above the visible part has a negative top. Any layout word other than "grid" or "list" is
// laid out as a fan. The index is not checked against the entries, which lets callers work from a
// count alone.
QRectF StackFileArea::frame(std::size_t index) const {
    // The grid and list formulas are given a width that includes the padding on both sides, while
    // the fan takes the area's own width.
    const double w = width() + 2 * geometry::padding;
    ViewRect r;
    const std::string layout = browser_.layoutWord();
    if (layout == "grid")
        r = geometry::gridFrame(index, columns(), iconSize(), w);
    else if (layout == "list")
        r = geometry::listFrame(index, w, compact());
    else
        r = geometry::fan::frame(index, width());
    return QRectF(r.x, r.y - scroll_, r.w, r.h);
}

// Splits a cell into the icon's square and the name's rectangle. It takes the cell from the
// caller, so both parts are already scrolled with it.
std::pair<QRectF, QRectF> StackFileArea::parts(const QRectF& cell, std::size_t index) const {
    const std::string layout = browser_.layoutWord();
    if (layout == "grid") {
        const double side = iconSize();
        const QRectF icon(cell.center().x() - side / 2, cell.top() + 6, side, side);
        return {icon, QRectF(cell.left() + 2, icon.bottom() + 4, cell.width() - 4, 30)};
    }
    if (layout == "list") {
        const QRectF icon(cell.left() + 4, cell.center().y() - 11, 22, 22);
        // The 38 is the 4 before the icon, its 22, the gap of 8 and 4 left free at the right: a
        // cell 300 wide gives the name 262.
        return {icon, QRectF(icon.right() + 8, cell.top(), cell.width() - 38, cell.height())};
    }
    // A fan row's icon steps right along each swing of eight.
    const double side = std::min(iconSize(), 44.0), offset = static_cast<double>(index % 8) * 4;
    const QRectF icon(cell.left() + offset + 5, cell.center().y() - side / 2, side, side);
    return {icon,
            QRectF(icon.right() + 9, cell.top(), std::max(cell.width() - side - 24 - offset, 1.0), cell.height())};
}

// Goes back to the top, since an offset from one listing means nothing in another.
void StackFileArea::reset() {
    scroll_ = 0;
    update();
}

// Paints in entry order, which is what puts each fan row over the one before. Within an entry the
// order is plate, selection, drop target, picture, name, so the marks lie under the picture and
// the text.
void StackFileArea::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const auto& entries = browser_.model().entries();
    const auto& selection = browser_.model().selection();
    const std::string layout = browser_.layoutWord();
    // Labels are on unless the option says "false", so an item that never stored it shows them.
    const bool labels = option(browser_.itemInUse(), "showLabels") != std::optional<std::string>("false");
    const bool hideExtension = on(browser_.itemInUse(), "hideExtension");
    QFont font = QGuiApplication::font();
    font.setPixelSize(11);
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    const QColor text = palette().color(QPalette::WindowText);
    for (std::size_t index = 0; index < entries.size(); ++index) {
        const QRectF cell = frame(index);
        // Entries out of sight are skipped before their pictures are asked for, which keeps a long
        // folder cheap to paint.
        if (cell.bottom() < 0 || cell.top() > height()) continue;
        const auto& entry = entries[index];
        const bool selected = selection.contains(entry.path);
        const auto [icon, name] = parts(cell, index);
        // A cut entry is drawn faded until it is pasted or the cut ends.
        const BrowserCutSession* cut = browser_.services().cutSession;
        // Set for each entry, the full 1.0 included, because the opacity stays on the painter and
        // would fade the entries after a cut one.
        painter.setOpacity(cut && cut->paths().contains(entry.path) ? 0.45 : 1.0);
        if (layout == "fan") {
            // A fan row: a plate the next row half covers, its icon at the left.
            QPainterPath plate;
            plate.addRoundedRect(cell.adjusted(0, 2, 0, -2), 10, 10);
            QColor fill = palette().color(QPalette::Base);
            painter.fillPath(plate, fill);
            QColor rim = text;
            rim.setAlphaF(0.12);
            painter.setPen(QPen(rim, 0.5));
            painter.drawPath(plate);
        }
        if (selected) {
            QPainterPath mark;
            mark.addRoundedRect(layout == "grid" ? cell.adjusted(2, 2, -2, -2) : cell.adjusted(0, 2, 0, -2), 8, 8);
            QColor accent = palette().color(QPalette::Highlight);
            accent.setAlphaF(0.35);
            painter.fillPath(mark, accent);
        }
        if (dropEntry_ == index) {
            // The folder a drop would go into.
            QPainterPath target;
            target.addRoundedRect(cell.adjusted(1, 1, -1, -1), 8, 8);
            QColor accent = palette().color(QPalette::Highlight);
            painter.setPen(QPen(accent, 2));
            accent.setAlphaF(0.18);
            painter.fillPath(target, accent);
            painter.drawPath(target);
        }
        // Pictures are scaled to the screen's real pixels, rounded up: a 44 wide icon at a ratio
        // of 1.5 asks for 66.
        const int pixels = static_cast<int>(std::ceil(icon.width() * devicePixelRatioF()));
        // The saved state confines the lean to the picture; without the restore the name and all
        // later rows would be turned as well.
        painter.save();
        if (layout == "fan") {
            // Each fan icon leans a little, by its place in the swing.
            painter.translate(icon.center());
            painter.rotate(fanTilt(index) * 180 / std::numbers::pi);
            painter.translate(-icon.center());
        }
        // The file's own picture where there is one, else its icon.
        if (const QImage thumbnail = browser_.thumbnails() ? browser_.thumbnails()->image(entry, pixels) : QImage();
            !thumbnail.isNull()) {
            const QImage scaled = thumbnail.scaled(pixels, pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            // Back from real to logical pixels, keeping the picture's shape: 66 by 33 at a ratio
            // of 1.5 is drawn 44 by 22, centred in the icon's square.
            const QSizeF shown = QSizeF(scaled.size()) / devicePixelRatioF();
            painter.drawImage(QRectF(icon.center().x() - shown.width() / 2, icon.center().y() - shown.height() / 2,
                                     shown.width(), shown.height()),
                              scaled);
        } else if (browser_.services().icons) {
            if (const Picture picture = browser_.services().icons->image(entry.path, false, 512);
                picture && !picture->isNull())
                painter.drawImage(icon, picture->scaled(pixels, pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        }
        painter.restore();
        if (!labels) continue;
        painter.setPen(text);
        const QString shown = QString::fromStdString(shownName(entry, hideExtension));
        // A grid name may wrap onto a second line, so it is shortened to twice the width less 8: a
        // name 90 wide allows 172. The other layouts have one line. The middle is cut out, which
        // keeps the beginning and the extension readable.
        if (layout == "grid")
            painter.drawText(name, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWrapAnywhere,
                             metrics.elidedText(shown, Qt::ElideMiddle, name.width() * 2 - 8));
        else
            painter.drawText(name, Qt::AlignLeft | Qt::AlignVCenter,
                             metrics.elidedText(shown, Qt::ElideMiddle, name.width()));
    }
}

void StackFileArea::mousePressEvent(QMouseEvent* event) {
    setFocus();
    const auto index = entryAt(event->position());
    const auto& entries = browser_.model().entries();
    // Selecting first matters, as the menu acts on the selection. A right click on a selected
    // entry keeps the whole selection, and one on empty space leaves it alone too.
    if (event->button() == Qt::RightButton) {
        // A click on an entry outside the selection makes it the selection.
        if (index && !browser_.model().selection().contains(entries[*index].path))
            browser_.model().setSelection({entries[*index].path});
        browser_.showMenu(event->globalPosition().toPoint());
        return;
    }
    // Only a left press can grow into a drag. The position is kept as the start from which the
    // move handler measures.
    pressIndex_ = event->button() == Qt::LeftButton ? index : std::nullopt;
    pressAt_ = event->position();
    narrowOnRelease_ = false;
    if (!index) {
        browser_.model().setSelection({});
    } else if (event->modifiers() & Qt::ControlModifier) {
        auto selection = browser_.model().selection();
        // erase returns 0 for a path that was not selected, so the one line toggles: selected
        // entries drop out, others join.
        if (!selection.erase(entries[*index].path)) selection.insert(entries[*index].path);
        browser_.model().setSelection(std::move(selection));
    } else if (browser_.model().selection().contains(entries[*index].path)) {
        // The selection may be dragged as it is; a click without a drag narrows it.
        narrowOnRelease_ = true;
    } else {
        browser_.model().setSelection({entries[*index].path});
    }
    update();
}

void StackFileArea::mouseReleaseEvent(QMouseEvent* event) {
    const auto& entries = browser_.model().entries();
    // The flag is cleared whatever the button. The index is checked again because the listing may
    // have shrunk between press and release.
    if (std::exchange(narrowOnRelease_, false) && pressIndex_ && *pressIndex_ < entries.size() &&
        event->button() == Qt::LeftButton)
        browser_.model().setSelection({entries[*pressIndex_].path});
    pressIndex_.reset();
    update();
}

void StackFileArea::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton) || !pressIndex_) return;
    // Small movements during a click start nothing: with a drag distance of 10, moving 5 across
    // and 4 down counts as 9 and is still a click.
    if ((event->position() - pressAt_).manhattanLength() < QApplication::startDragDistance()) return;
    const auto& entries = browser_.model().entries();
    // Taking the index out lets one press start one drag at most, and dropping narrowOnRelease_
    // keeps the selection as it was once the drag is over.
    const std::size_t pressed = *std::exchange(pressIndex_, std::nullopt);
    narrowOnRelease_ = false;
    if (pressed >= entries.size()) return;
    std::vector<std::string> paths = browser_.selectedPaths();
    // A Control press may just have taken the pressed entry out of the selection; then that entry
    // is dragged alone, not the others.
    if (std::find(paths.begin(), paths.end(), entries[pressed].path) == paths.end()) paths = {entries[pressed].path};
    QList<QUrl> urls;
    // From the names' bytes: a name need not be text in any encoding.
    for (const std::string& path : paths)
        urls.push_back(QUrl::fromEncoded(QByteArray::fromStdString(BrowserClipboard::fileURL(path))));
    auto* data = new QMimeData;
    data->setUrls(urls);
    // On the heap: exec returns at the release, and another application reads the files
    // only after the drop (an editor does); Qt frees the drag once the receiver finished.
    const QPointer<QDrag> drag = new QDrag(this);
    drag->setMimeData(data);
    QPixmap picture(40, 40);
    picture.fill(Qt::transparent);
    if (browser_.services().icons)
        if (const Picture icon = browser_.services().icons->image(entries[pressed].path, false, 512);
            icon && !icon->isNull())
            picture = QPixmap::fromImage(icon->scaled(40, 40, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    drag->setPixmap(picture);
    drag->setHotSpot(QPoint(picture.width() / 2, picture.height() / 2));
    // exec runs an event loop of its own, in which the browser may close and be destroyed. Past
    // that call the code uses members only through these two pointers.
    const QPointer<StackFileArea> self(this);
    const QPointer<StackBrowserView> browser(&browser_);
    // The press that began the drag, and its release elsewhere, close nothing: the
    // desktop may tell of them late, with the pointer already over another window.
    browser_.draggingOut_ = true;
    // Copy alone: a file manager offered a move takes it, and the file leaves its folder.
    // The application's own targets see that the drag is theirs and may still move.
    // Nothing was dropped: no receiver is left to finish with it.
    if (drag->exec(Qt::CopyAction, Qt::CopyAction) == Qt::IgnoreAction && drag) drag->deleteLater();
    // The late-event guard ends with the drag, but presses outside stay ignored a little longer:
    // at an uptime of 120.0, until 120.5.
    if (browser) {
        browser->draggingOut_ = false;
        browser->pressedOutside_ = false;
        browser->ignoreOutsideUntil_ = browser->services_.scheduler.uptime() + 0.5;
    }
    // Whatever the receiver did shows once the folder is read again.
    if (self) update();
}

void StackFileArea::dragEnterEvent(QDragEnterEvent* event) {
    // Forgets the addresses of an earlier drag first, since dropped() falls back on them when a
    // source hands over none.
    dragURLs_.clear();
    // Taken at all when the files may be dropped somewhere here; where, the moves tell.
    const std::vector<std::string> urls = dropped(*event);
    // Two questions: would a drop after the last entry be taken, or one right under the pointer?
    // Qt sends no move events for a drag refused on entering, so refusing it merely for a bad
    // entry point would lose the good places beyond.
    if (!browser_.proposeDrop(urls, static_cast<long>(browser_.model().entries().size()), false,
                              event->source() == this) &&
        !proposalAt(*event)) {
        event->ignore();
        return;
    }
    browser_.dragging_ = true;
    dragOver(*event);
    // Accepted again because dragOver may just have ignored the event for the present position,
    // while the drag as a whole is welcome.
    event->accept();
}

void StackFileArea::dragMoveEvent(QDragMoveEvent* event) { dragOver(*event); }

void StackFileArea::dragLeaveEvent(QDragLeaveEvent*) {
    browser_.dragging_ = false;
    dragURLs_.clear();
    dropEntry_.reset();
    update();
}

// The addresses are read before dragURLs_ is cleared, and the clearing waits for proposalAt, which
// calls dropped() once more and may need the same fallback.
void StackFileArea::dropEvent(QDropEvent* event) {
    browser_.dragging_ = false;
    browser_.pressedOutside_ = false;
    dropEntry_.reset();
    update();
    const bool local = event->source() == this;
    const std::vector<std::string> urls = dropped(*event);
    const auto proposal = proposalAt(*event);
    dragURLs_.clear();
    if (!proposal) {
        event->ignore();
        return;
    }
    // The source learns from the action what happened to its files, so a move is reported only
    // when the proposal is one.
    event->setDropAction(proposal->operation == BrowserDropOperation::move ? Qt::MoveAction : Qt::CopyAction);
    event->accept();
    if (proposal->insertion) {
        // When the insertion is not taken after all, the action goes back to ignore, so the source
        // does not count the drop as done.
        if (!browser_.insertReferences(urls, *proposal->insertion, local)) event->setDropAction(Qt::IgnoreAction);
        return;
    }
    browser_.receive(urls, proposal->target);
}

void StackFileArea::mouseDoubleClickEvent(QMouseEvent* event) {
    if (const auto index = entryAt(event->position())) {
        const auto entry = browser_.model().entries()[*index];
        browser_.open(entry);
    }
}

void StackFileArea::wheelEvent(QWheelEvent* event) {
    const double content = contentHeight();
    // One wheel notch is 120 units and scrolls 60. The offset stays between 0 and what doesn't
    // fit: content of 900 in a height of 400 allows 500, and content that fits allows 0.
    scroll_ = std::clamp(scroll_ - event->angleDelta().y() / 2.0, 0.0, std::max(0.0, content - height()));
    browser_.placeRenameField();
    update();
}

// Works in two stages: combinations with Control that name a file verb return from the first
// switch, and all other keys go on to the second, which acts at once or sets a step. A step moves
// the selection at the end.
void StackFileArea::keyPressEvent(QKeyEvent* event) {
    const auto& entries = browser_.model().entries();
    const std::string layout = browser_.layoutWord();
    // Up and Down cross a whole row, so in a grid of 4 columns they move by 4 entries, in a list
    // or fan by 1.
    const long across = layout == "grid" ? columns() : 1;
    long step = 0;
    // The file verbs' keys.
    const auto modifiers = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    // Other modifiers, such as the keypad's, are masked out and don't spoil a match. Control-C
    // copies the files, while adding Shift or Alt copies their paths; the remaining verbs need
    // Control alone.
    if (modifiers == Qt::ControlModifier || modifiers == (Qt::ControlModifier | Qt::AltModifier) ||
        modifiers == (Qt::ControlModifier | Qt::ShiftModifier)) {
        const bool control = modifiers == Qt::ControlModifier;
        switch (event->key()) {
            case Qt::Key_C: return browser_.command(control ? "copy" : "copyPath");
            case Qt::Key_X:
                if (control) return browser_.command("cut");
                break;
            case Qt::Key_D:
                if (control) return browser_.command("duplicate");
                break;
            case Qt::Key_I:
                if (control) return browser_.command("information");
                break;
            case Qt::Key_O:
                if (control) return browser_.openSelection();
                break;
            case Qt::Key_V:
                if (control) return browser_.pasteClipboard();
                break;
            case Qt::Key_A:
                if (control) {
                    std::set<std::string> all;
                    for (const auto& entry : entries) all.insert(entry.path);
                    browser_.model().setSelection(std::move(all));
                    update();
                    return;
                }
                break;
            default: break;
        }
    }
    switch (event->key()) {
        case Qt::Key_Delete: browser_.command("trash"); return;
        case Qt::Key_Down:
            // Control-Down opens, as a double click does.
            if (event->modifiers() & Qt::ControlModifier) {
                if (const auto current = first()) browser_.open(entries[*current]);
                return;
            }
            step = across;
            break;
        case Qt::Key_Up:
            if (event->modifiers() & Qt::ControlModifier) return browser_.back();
            step = -across;
            break;
        case Qt::Key_Home:
        case Qt::Key_End:
            // With no entries, size() - 1 would wrap round to a huge index.
            if (entries.empty()) return;
            return select(event->key() == Qt::Key_Home ? 0 : entries.size() - 1);
        case Qt::Key_PageUp:
        case Qt::Key_PageDown: {
            // The distance from one row to the next in each layout, from which pageStep gets its
            // number of entries: grid icons of 64 make rows of 112.
            const double row = layout == "grid"   ? iconSize() + 48
                               : layout == "list" ? geometry::listRowHeight(compact())
                                                  : geometry::fan::pitch;
            const long page = geometry::pageStep(static_cast<int>(across), row, height());
            step = event->key() == Qt::Key_PageUp ? -page : page;
            break;
        }
        // Sideways keys are meaningful only in the grid. Elsewhere the step stays 0 and the key is
        // used up without moving anything.
        case Qt::Key_Right: step = layout == "grid" ? 1 : 0; break;
        case Qt::Key_Left: step = layout == "grid" ? -1 : 0; break;
        case Qt::Key_Menu: browser_.showMenu(mapToGlobal(QPoint(width() / 2, height() / 3))); return;
        case Qt::Key_F10:
            if (event->modifiers() & Qt::ShiftModifier)
                browser_.showMenu(mapToGlobal(QPoint(width() / 2, height() / 3)));
            return;
        case Qt::Key_Space: browser_.togglePreview(); return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // The grid moves and opens by keys; the fan and the list rename.
            if (layout != "grid") return browser_.command("rename");
            if (const auto current = first()) browser_.open(entries[*current]);
            return;
        case Qt::Key_F2: browser_.command("rename"); return;
        default:
            // Typing in the entries searches.
            if (const QString typed = event->text(); !typed.isEmpty() && typed.at(0).isPrint()) {
                browser_.typeAhead(typed.toStdString());
                return;
            }
            // Keys without printable text, Escape among them, go to QWidget, which ignores them so
            // that they reach the browser as the parent.
            return QWidget::keyPressEvent(event);
    }
    if (step == 0) return;
    // Counts from the first selected entry, even when several are selected, and leaves one
    // selected. No result from moved() leaves the selection untouched.
    if (const auto next = geometry::moved(first(), step, entries.size())) select(*next);
}

// Gives the addresses in encoded form and remembers them on the way, so a call during the drag
// prepares the fallback for the drop.
std::vector<std::string> StackFileArea::dropped(const QDropEvent& event) const {
    std::vector<std::string> urls;
    if (const QMimeData* data = event.mimeData(); data && data->hasUrls())
        for (const QUrl& url : data->urls()) urls.push_back(url.toEncoded().toStdString());
    // A source may refuse a later request for the addresses it handed over before
    // (at the drop): those it handed over during the drag stand.
    if (urls.empty()) return dragURLs_;
    dragURLs_ = urls;
    return urls;
}

// Gives an entry's index and true when the point lies on one, else the index to insert before and
// false. An empty area gives 0.
std::pair<long, bool> StackFileArea::dropPosition(QPointF at) const {
    if (const auto index = entryAt(at)) return {static_cast<long>(*index), true};
    const auto count = browser_.model().entries().size();
    long before = 0;
    for (std::size_t index = 0; index < count; ++index) {
        const QRectF cell = frame(index);
        const bool rowAbove = cell.bottom() <= at.y();
        const bool sameRowLeft = cell.top() <= at.y() && at.y() < cell.bottom() && cell.center().x() < at.x();
        // The last entry above the point, or left of it in the same row, decides. In a grid of 3
        // columns, a point in the gap between entries 4 and 5 passes 0 to 2 by row and 3 and 4 by
        // side, giving 5. A cell counts as above from its bottom edge on, so no height belongs to
        // two rows.
        if (rowAbove || sameRowLeft) before = static_cast<long>(index) + 1;
    }
    return {before, false};
}

std::optional<BrowserDropProposal> StackFileArea::proposalAt(const QDropEvent& event) const {
    const auto [index, on] = dropPosition(event.position());
    return browser_.proposeDrop(dropped(event), index, on, event.source() == this);
}

// Updates the mark and the answer to the source together, so the cursor and the highlighted entry
// tell the same story. The mark is set only when the proposal goes into an entry, and is cleared
// on a refusal as well.
void StackFileArea::dragOver(QDragMoveEvent& event) {
    const auto proposal = proposalAt(event);
    const auto [index, on] = dropPosition(event.position());
    dropEntry_ =
        proposal && proposal->onEntry ? std::optional<std::size_t>(static_cast<std::size_t>(index)) : std::nullopt;
    update();
    if (!proposal) {
        event.ignore();
        return;
    }
    event.setDropAction(proposal->operation == BrowserDropOperation::move ? Qt::MoveAction : Qt::CopyAction);
    event.accept();
}

// The index must be below the number of entries; the callers check that. Scrolls just far enough:
// a cell ending at 430 in a height of 400 adds 30, one starting at -20 takes 20 off, and one fully
// in view moves nothing.
void StackFileArea::select(std::size_t index) {
    browser_.model().setSelection({browser_.model().entries()[index].path});
    const QRectF shown = frame(index);
    if (shown.top() < 0) scroll_ += shown.top();
    if (shown.bottom() > height()) scroll_ += shown.bottom() - height();
    // The name field is a widget placed over its entry, so it has to follow when the offset
    // changes.
    browser_.placeRenameField();
    update();
}

// First in the order shown, not in the order of selecting: the selection is a set of paths and has
// no position of its own.
std::optional<std::size_t> StackFileArea::first() const {
    const auto& entries = browser_.model().entries();
    const auto& selection = browser_.model().selection();
    for (std::size_t index = 0; index < entries.size(); ++index)
        if (selection.contains(entries[index].path)) return index;
    return std::nullopt;
}

// Read from the item on each call and not cached, so a changed option takes effect at the next
// paint.
int StackFileArea::columns() const { return geometry::columns(option(browser_.itemInUse(), "columns")); }

double StackFileArea::iconSize() const { return geometry::iconSize(option(browser_.itemInUse(), "iconSize")); }
bool StackFileArea::compact() const { return on(browser_.itemInUse(), "compact"); }

// The height of all entries regardless of scrolling, which bounds the wheel. Its layout cases have
// to match those of frame(), or the last rows could not be reached.
double StackFileArea::contentHeight() const {
    const auto count = browser_.model().entries().size();
    const std::string layout = browser_.layoutWord();
    if (layout == "grid") return geometry::gridContentHeight(count, columns(), iconSize());
    if (layout == "list") return static_cast<double>(count) * geometry::listRowHeight(compact());
    return geometry::fan::contentHeight(count);
}
}  // namespace veskadock
