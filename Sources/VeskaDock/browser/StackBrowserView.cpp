#include "VeskaDock/browser/StackBrowserView.h"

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

using zavorovu::L;
using zavorovu::LF;
namespace geometry = StackBrowserGeometry;

const char* const hintText =
    "双击或 Ctrl+↓ 打开 · Ctrl+↑ 返回 · Return 改名 · 空格预览 · Ctrl+C 复制 · Ctrl+X 剪切 · Ctrl+V 粘贴";

namespace {

// The lean of a fan row's icon, in radians: from -0.08 to 0.095 along each swing of eight.
double fanTilt(std::size_t index) { return static_cast<double>(index % 8) * 0.025 - 0.08; }

bool isPress(platform::PointerEventType type) {
    using Type = platform::PointerEventType;
    return type == Type::leftMouseDown || type == Type::rightMouseDown || type == Type::otherMouseDown;
}

bool isRelease(platform::PointerEventType type) {
    using Type = platform::PointerEventType;
    return type == Type::leftMouseUp || type == Type::rightMouseUp || type == Type::otherMouseUp;
}

std::optional<std::string> option(const zavorovu::DockItem& item, const char* key) {
    const auto found = item.options.find(key);
    if (found == item.options.end()) return std::nullopt;
    return found->second;
}

bool on(const zavorovu::DockItem& item, const char* key) {
    return option(item, key) == std::optional<std::string>("true");
}

std::string shownName(const zavorovu::BrowserEntry& entry, bool hideExtension) {
    if (!hideExtension || entry.directory) return entry.name;
    const auto dot = entry.name.rfind('.');
    return dot == std::string::npos || dot == 0 ? entry.name : entry.name.substr(0, dot);
}

}  // namespace

// The entries as a fan, a grid or a list, each with its icon and name; a click selects,
// a double click or Return opens, the arrow keys move the selection.
class StackFileArea final : public QWidget {
public:
    explicit StackFileArea(StackBrowserView& browser) : QWidget(&browser), browser_(browser) {
        setObjectName(QStringLiteral("StackFileArea"));
        setFocusPolicy(Qt::StrongFocus);
        setAcceptDrops(true);
    }

    std::optional<std::size_t> entryAt(QPointF at) const {
        const auto& entries = browser_.model().entries();
        for (std::size_t index = entries.size(); index-- > 0;)
            if (frame(index).contains(at)) return index;
        return std::nullopt;
    }

    QRectF frame(std::size_t index) const {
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

    // Where an entry's icon and name are drawn in its cell.
    std::pair<QRectF, QRectF> parts(const QRectF& cell, std::size_t index) const {
        const std::string layout = browser_.layoutWord();
        if (layout == "grid") {
            const double side = iconSize();
            const QRectF icon(cell.center().x() - side / 2, cell.top() + 6, side, side);
            return {icon, QRectF(cell.left() + 2, icon.bottom() + 4, cell.width() - 4, 30)};
        }
        if (layout == "list") {
            const QRectF icon(cell.left() + 4, cell.center().y() - 11, 22, 22);
            return {icon, QRectF(icon.right() + 8, cell.top(), cell.width() - 38, cell.height())};
        }
        // A fan row's icon steps right along each swing of eight.
        const double side = std::min(iconSize(), 44.0), offset = static_cast<double>(index % 8) * 4;
        const QRectF icon(cell.left() + offset + 5, cell.center().y() - side / 2, side, side);
        return {icon,
                QRectF(icon.right() + 9, cell.top(), std::max(cell.width() - side - 24 - offset, 1.0), cell.height())};
    }

    void reset() {
        scroll_ = 0;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const auto& entries = browser_.model().entries();
        const auto& selection = browser_.model().selection();
        const std::string layout = browser_.layoutWord();
        const bool labels = option(browser_.itemInUse(), "showLabels") != std::optional<std::string>("false");
        const bool hideExtension = on(browser_.itemInUse(), "hideExtension");
        QFont font = QGuiApplication::font();
        font.setPixelSize(11);
        painter.setFont(font);
        const QFontMetricsF metrics(font);
        const QColor text = palette().color(QPalette::WindowText);
        for (std::size_t index = 0; index < entries.size(); ++index) {
            const QRectF cell = frame(index);
            if (cell.bottom() < 0 || cell.top() > height()) continue;
            const auto& entry = entries[index];
            const bool selected = selection.contains(entry.path);
            const auto [icon, name] = parts(cell, index);
            // A cut entry is drawn faded until it is pasted or the cut ends.
            const BrowserCutSession* cut = browser_.services().cutSession;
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
            const int pixels = static_cast<int>(std::ceil(icon.width() * devicePixelRatioF()));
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
                const QSizeF shown = QSizeF(scaled.size()) / devicePixelRatioF();
                painter.drawImage(QRectF(icon.center().x() - shown.width() / 2, icon.center().y() - shown.height() / 2,
                                         shown.width(), shown.height()),
                                  scaled);
            } else if (browser_.services().icons) {
                if (const Picture picture = browser_.services().icons->image(entry.path, false, 512);
                    picture && !picture->isNull())
                    painter.drawImage(icon,
                                      picture->scaled(pixels, pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation));
            }
            painter.restore();
            if (!labels) continue;
            painter.setPen(text);
            const QString shown = QString::fromStdString(shownName(entry, hideExtension));
            if (layout == "grid")
                painter.drawText(name, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWrapAnywhere,
                                 metrics.elidedText(shown, Qt::ElideMiddle, name.width() * 2 - 8));
            else
                painter.drawText(name, Qt::AlignLeft | Qt::AlignVCenter,
                                 metrics.elidedText(shown, Qt::ElideMiddle, name.width()));
        }
    }

    void mousePressEvent(QMouseEvent* event) override {
        setFocus();
        const auto index = entryAt(event->position());
        const auto& entries = browser_.model().entries();
        if (event->button() == Qt::RightButton) {
            // A click on an entry outside the selection makes it the selection.
            if (index && !browser_.model().selection().contains(entries[*index].path))
                browser_.model().setSelection({entries[*index].path});
            browser_.showMenu(event->globalPosition().toPoint());
            return;
        }
        pressIndex_ = event->button() == Qt::LeftButton ? index : std::nullopt;
        pressAt_ = event->position();
        narrowOnRelease_ = false;
        if (!index) {
            browser_.model().setSelection({});
        } else if (event->modifiers() & Qt::ControlModifier) {
            auto selection = browser_.model().selection();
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

    void mouseReleaseEvent(QMouseEvent* event) override {
        const auto& entries = browser_.model().entries();
        if (std::exchange(narrowOnRelease_, false) && pressIndex_ && *pressIndex_ < entries.size() &&
            event->button() == Qt::LeftButton)
            browser_.model().setSelection({entries[*pressIndex_].path});
        pressIndex_.reset();
        update();
    }

    // Past the drag distance from a press on an entry, the selection (or that entry, when
    // it is not selected) leaves as files: copied where it lands outside the application.
    void mouseMoveEvent(QMouseEvent* event) override {
        if (!(event->buttons() & Qt::LeftButton) || !pressIndex_) return;
        if ((event->position() - pressAt_).manhattanLength() < QApplication::startDragDistance()) return;
        const auto& entries = browser_.model().entries();
        const std::size_t pressed = *std::exchange(pressIndex_, std::nullopt);
        narrowOnRelease_ = false;
        if (pressed >= entries.size()) return;
        std::vector<std::string> paths = browser_.selectedPaths();
        if (std::find(paths.begin(), paths.end(), entries[pressed].path) == paths.end())
            paths = {entries[pressed].path};
        QList<QUrl> urls;
        // From the names' bytes: a name need not be text in any encoding.
        for (const std::string& path : paths)
            urls.push_back(QUrl::fromEncoded(QByteArray::fromStdString(BrowserClipboard::fileURL(path))));
        auto* data = new QMimeData;
        data->setUrls(urls);
        QDrag drag(this);
        drag.setMimeData(data);
        QPixmap picture(40, 40);
        picture.fill(Qt::transparent);
        if (browser_.services().icons)
            if (const Picture icon = browser_.services().icons->image(entries[pressed].path, false, 512);
                icon && !icon->isNull())
                picture = QPixmap::fromImage(icon->scaled(40, 40, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        drag.setPixmap(picture);
        drag.setHotSpot(QPoint(picture.width() / 2, picture.height() / 2));
        const QPointer<StackFileArea> self(this);
        const QPointer<StackBrowserView> browser(&browser_);
        // The press that began the drag, and its release elsewhere, close nothing: the
        // desktop may tell of them late, with the pointer already over another window.
        browser_.draggingOut_ = true;
        // Copy alone: a file manager offered a move takes it, and the file leaves its folder.
        // The application's own targets see that the drag is theirs and may still move.
        drag.exec(Qt::CopyAction, Qt::CopyAction);
        if (browser) {
            browser->draggingOut_ = false;
            browser->pressedOutside_ = false;
            browser->ignoreOutsideUntil_ = browser->services_.scheduler.uptime() + 0.5;
        }
        // Whatever the receiver did shows once the folder is read again.
        if (self) update();
    }

    void dragEnterEvent(QDragEnterEvent* event) override {
        dragURLs_.clear();
        // Taken at all when the files may be dropped somewhere here; where, the moves tell.
        const std::vector<std::string> urls = dropped(*event);
        if (!browser_.proposeDrop(urls, static_cast<long>(browser_.model().entries().size()), false,
                                  event->source() == this) &&
            !proposalAt(*event)) {
            event->ignore();
            return;
        }
        browser_.dragging_ = true;
        dragOver(*event);
        event->accept();
    }
    void dragMoveEvent(QDragMoveEvent* event) override { dragOver(*event); }
    void dragLeaveEvent(QDragLeaveEvent*) override {
        browser_.dragging_ = false;
        dragURLs_.clear();
        dropEntry_.reset();
        update();
    }
    void dropEvent(QDropEvent* event) override {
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
        event->setDropAction(proposal->operation == BrowserDropOperation::move ? Qt::MoveAction : Qt::CopyAction);
        event->accept();
        if (proposal->insertion) {
            if (!browser_.insertReferences(urls, *proposal->insertion, local)) event->setDropAction(Qt::IgnoreAction);
            return;
        }
        browser_.receive(urls, proposal->target);
    }

    void mouseDoubleClickEvent(QMouseEvent* event) override {
        if (const auto index = entryAt(event->position())) {
            const auto entry = browser_.model().entries()[*index];
            browser_.open(entry);
        }
    }

    void wheelEvent(QWheelEvent* event) override {
        const double content = contentHeight();
        scroll_ = std::clamp(scroll_ - event->angleDelta().y() / 2.0, 0.0, std::max(0.0, content - height()));
        browser_.placeRenameField();
        update();
    }

    void keyPressEvent(QKeyEvent* event) override {
        const auto& entries = browser_.model().entries();
        const std::string layout = browser_.layoutWord();
        const long across = layout == "grid" ? columns() : 1;
        long step = 0;
        // The file verbs' keys.
        const auto modifiers = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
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
                if (entries.empty()) return;
                return select(event->key() == Qt::Key_Home ? 0 : entries.size() - 1);
            case Qt::Key_PageUp:
            case Qt::Key_PageDown: {
                const double row = layout == "grid"   ? iconSize() + 48
                                   : layout == "list" ? geometry::listRowHeight(compact())
                                                      : geometry::fan::pitch;
                const long page = geometry::pageStep(static_cast<int>(across), row, height());
                step = event->key() == Qt::Key_PageUp ? -page : page;
                break;
            }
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
                return QWidget::keyPressEvent(event);
        }
        if (step == 0) return;
        if (const auto next = geometry::moved(first(), step, entries.size())) select(*next);
    }

private:
    std::vector<std::string> dropped(const QDropEvent& event) const {
        std::vector<std::string> urls;
        if (const QMimeData* data = event.mimeData(); data && data->hasUrls())
            for (const QUrl& url : data->urls()) urls.push_back(url.toEncoded().toStdString());
        // A source may refuse a later request for the addresses it handed over before
        // (at the drop): those it handed over during the drag stand.
        if (urls.empty()) return dragURLs_;
        dragURLs_ = urls;
        return urls;
    }

    // Where a drop at a point goes: on the entry under it, else before the first entry
    // that comes after it in the order shown.
    std::pair<long, bool> dropPosition(QPointF at) const {
        if (const auto index = entryAt(at)) return {static_cast<long>(*index), true};
        const auto count = browser_.model().entries().size();
        long before = 0;
        for (std::size_t index = 0; index < count; ++index) {
            const QRectF cell = frame(index);
            const bool rowAbove = cell.bottom() <= at.y();
            const bool sameRowLeft = cell.top() <= at.y() && at.y() < cell.bottom() && cell.center().x() < at.x();
            if (rowAbove || sameRowLeft) before = static_cast<long>(index) + 1;
        }
        return {before, false};
    }

    std::optional<BrowserDropProposal> proposalAt(const QDropEvent& event) const {
        const auto [index, on] = dropPosition(event.position());
        return browser_.proposeDrop(dropped(event), index, on, event.source() == this);
    }

    void dragOver(QDragMoveEvent& event) {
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

    // Selects the one entry and scrolls it into view.
    void select(std::size_t index) {
        browser_.model().setSelection({browser_.model().entries()[index].path});
        const QRectF shown = frame(index);
        if (shown.top() < 0) scroll_ += shown.top();
        if (shown.bottom() > height()) scroll_ += shown.bottom() - height();
        browser_.placeRenameField();
        update();
    }

    // The first selected entry in the order shown.
    std::optional<std::size_t> first() const {
        const auto& entries = browser_.model().entries();
        const auto& selection = browser_.model().selection();
        for (std::size_t index = 0; index < entries.size(); ++index)
            if (selection.contains(entries[index].path)) return index;
        return std::nullopt;
    }
    int columns() const { return geometry::columns(option(browser_.itemInUse(), "columns")); }
    double iconSize() const { return geometry::iconSize(option(browser_.itemInUse(), "iconSize")); }
    bool compact() const { return on(browser_.itemInUse(), "compact"); }
    double contentHeight() const {
        const auto count = browser_.model().entries().size();
        const std::string layout = browser_.layoutWord();
        if (layout == "grid") return geometry::gridContentHeight(count, columns(), iconSize());
        if (layout == "list") return static_cast<double>(count) * geometry::listRowHeight(compact());
        return geometry::fan::contentHeight(count);
    }

    StackBrowserView& browser_;
    double scroll_ = 0;
    // The entry a left press landed on, until a drag starts or the button goes up.
    std::optional<std::size_t> pressIndex_;
    QPointF pressAt_;
    bool narrowOnRelease_ = false;
    // The folder entry a drag over the entries would drop into.
    std::optional<std::size_t> dropEntry_;
    // The addresses the drag over the entries carries, as last read.
    mutable std::vector<std::string> dragURLs_;
};

namespace {

// The name of an entry being renamed, typed over it: Return answers, Escape or leaving
// the field cancels, and it answers at most once.
class RenameField final : public QLineEdit {
public:
    explicit RenameField(QWidget* parent) : QLineEdit(parent) { setObjectName(QStringLiteral("StackBrowserRename")); }
    void onDone(std::function<void(std::optional<QString>)> done) { done_ = std::move(done); }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        switch (event->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter: finish(text()); return;
            case Qt::Key_Escape: finish(std::nullopt); return;
            default: QLineEdit::keyPressEvent(event);
        }
    }
    void focusOutEvent(QFocusEvent* event) override {
        QLineEdit::focusOutEvent(event);
        finish(std::nullopt);
    }

private:
    void finish(std::optional<QString> typed) {
        if (auto done = std::exchange(done_, nullptr)) done(std::move(typed));
    }

    std::function<void(std::optional<QString>)> done_;
};

}  // namespace

StackBrowserView::StackBrowserView(Services services, zavorovu::DockItem item, zavorovu::Uuid dockID,
                                   Placement placement, PanelState* panel, std::function<void()> closed)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint | Qt::WindowStaysOnTopHint |
                           Qt::NoDropShadowWindowHint),
      services_(services),
      item_(std::move(item)),
      dockID_(dockID),
      placement_(placement),
      panel_(panel),
      lease_(services.scheduler),
      closed_(std::move(closed)),
      model_(std::make_unique<StackBrowserModel>(services.scheduler, services.listingQueue, services.watcher,
                                                 StackBrowserModel::filesReader(services.fileSystem))) {
    setObjectName(QStringLiteral("StackBrowser"));
    setAttribute(Qt::WA_TranslucentBackground);
    if (panel_) {
        const auto* dock = findDock(services_.store.config(), dockID_);
        if (!dock || !lease_.update(true, *panel_, *dock)) {
            // Refused: it never shows, and its owner hears so on the next turn.
            refused_ = true;
            services_.scheduler.post("stack-browser.refused", [self = QPointer(this)] {
                if (!self) return;
                if (auto closed = std::exchange(self->closed_, nullptr)) closed();
            });
        } else {
            // Announced before the change: looked at a turn later.
            connections_.push_back(QObject::connect(panel_, &PanelState::objectWillChange, this, [this] {
                if (!pendingLeaseCheck_.isPending())
                    pendingLeaseCheck_ = services_.scheduler.after(0, "stack-browser.lease", [this] { checkLease(); });
            }));
        }
    }

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(geometry::padding, geometry::padding, geometry::padding, geometry::padding);
    column->setSpacing(geometry::spacing);

    auto* header = new QHBoxLayout();
    backButton_ = new QPushButton(QStringLiteral("‹"), this);
    backButton_->setFixedSize(32, 32);
    backButton_->setFlat(true);
    QObject::connect(backButton_, &QPushButton::clicked, this, [this] { back(); });
    title_ = new QLabel(this);
    QFont headline = title_->font();
    headline.setBold(true);
    headline.setPixelSize(14);
    title_->setFont(headline);
    count_ = new QLabel(this);
    auto* refresh = new QPushButton(QStringLiteral("↻"), this);
    refresh->setFixedSize(32, 32);
    refresh->setFlat(true);
    refresh->setToolTip(QString::fromStdString(L("刷新")));
    QObject::connect(refresh, &QPushButton::clicked, this, [this] { reload(); });
    header->addWidget(backButton_);
    header->addWidget(title_);
    header->addStretch(1);
    header->addWidget(count_);
    header->addWidget(refresh);
    column->addLayout(header);

    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("StackBrowserSearch"));
    search_->setPlaceholderText(QString::fromStdString(L("搜索")));
    search_->setClearButtonEnabled(true);
    QObject::connect(search_, &QLineEdit::textChanged, this,
                     [this](const QString& text) { setQuery(text.toStdString()); });
    // The search row ends with the options of the listing: each switch writes the
    // item's option, and the changed request reads the folder again.
    auto* searchRow = new QHBoxLayout();
    searchRow->addWidget(search_, 1);
    auto* options = new QPushButton(QStringLiteral("⋯"), this);
    options->setObjectName(QStringLiteral("StackBrowserOptions"));
    // As high as the search field, so the rows below stay where they were.
    options->setFixedSize(32, search_->sizeHint().height());
    options->setFlat(true);
    auto* optionsMenu = new QMenu(options);
    QObject::connect(optionsMenu, &QMenu::aboutToShow, this, [this, optionsMenu] {
        optionsMenu->clear();
        for (const auto& [title, key] : {std::pair{"反向排序", "reverse"}, std::pair{"文件夹优先", "foldersFirst"},
                                         std::pair{"显示隐藏文件", "hidden"}}) {
            QAction* flag = optionsMenu->addAction(QString::fromStdString(L(title)));
            flag->setCheckable(true);
            flag->setChecked(on(itemInUse(), key));
            QObject::connect(flag, &QAction::toggled, this, [this, key = std::string(key)](bool value) {
                services_.store.editItem(dockID_, item_.id, [&](zavorovu::DockItem& edited) {
                    edited.options[key] = value ? "true" : "false";
                });
            });
        }
    });
    options->setMenu(optionsMenu);
    searchRow->addWidget(options);
    column->addLayout(searchRow);

    area_ = new StackFileArea(*this);
    column->addWidget(area_, 1);

    auto* footer = new QHBoxLayout();
    selectAll_ = new QPushButton(this);
    selectAll_->setObjectName(QStringLiteral("StackBrowserSelectAll"));
    selectAll_->setFlat(true);
    QObject::connect(selectAll_, &QPushButton::clicked, this, [this] {
        const auto& entries = model_->entries();
        std::set<std::string> all;
        if (model_->selection().size() != entries.size())
            for (const auto& entry : entries) all.insert(entry.path);
        model_->setSelection(std::move(all));
    });
    footer->addWidget(selectAll_);
    selection_ = new QLabel(this);
    footer->addWidget(selection_);
    footer->addStretch(1);
    if (services_.actions) {
        if (services_.pasteboard) {
            paste_ = new QPushButton(this);
            paste_->setObjectName(QStringLiteral("StackBrowserPaste"));
            QObject::connect(paste_, &QPushButton::clicked, this, [this] { pasteClipboard(); });
            footer->addWidget(paste_);
            // Whether there is something to paste is read when the clipboard changes, not
            // on every refresh: reading another program's clipboard waits for its answer.
            if (QClipboard* clipboard = QGuiApplication::clipboard())
                QObject::connect(clipboard, &QClipboard::dataChanged, this, [this] { paste_->setEnabled(canPaste()); });
            paste_->setEnabled(canPaste());
        }
        actionsButton_ = new QPushButton(QString::fromStdString(L("操作")), this);
        actionsButton_->setObjectName(QStringLiteral("StackBrowserActions"));
        auto* actionsMenu = new QMenu(actionsButton_);
        QObject::connect(actionsMenu, &QMenu::aboutToShow, this, [this, actionsMenu] {
            actionsMenu->clear();
            const std::vector<std::string> paths = selectedPaths();
            QObject::connect(actionsMenu->addAction(QString::fromStdString(L("打开"))), &QAction::triggered, this,
                             [this, paths] {
                                 for (const auto& entry : model_->entries())
                                     if (std::find(paths.begin(), paths.end(), entry.path) != paths.end())
                                         this->open(entry);
                             });
            QObject::connect(actionsMenu->addAction(QString::fromStdString(L("复制到…"))), &QAction::triggered, this,
                             [this] { copySelection(); });
            QAction* remove = actionsMenu->addAction(QString::fromStdString(L("移除引用")));
            remove->setEnabled(!directory().has_value());
            QObject::connect(remove, &QAction::triggered, this, [this] { command("remove"); });
            QObject::connect(actionsMenu->addAction(QString::fromStdString(L("移到废纸篓…"))), &QAction::triggered,
                             this, [this] { command("trash"); });
        });
        actionsButton_->setMenu(actionsMenu);
        footer->addWidget(actionsButton_);
    }
    column->addLayout(footer);

    // The folder shown, in the file manager.
    auto* folderRow = new QHBoxLayout();
    folderRow->addStretch(1);
    fileManager_ = new QPushButton(QString::fromStdString(L("在访达打开")), this);
    QObject::connect(fileManager_, &QPushButton::clicked, this, [this] {
        if (const auto folder = directory())
            BrowserOpenWith::openFolder(*folder, std::nullopt, services_.store.config().preferences,
                                        services_.workspace);
    });
    folderRow->addWidget(fileManager_);
    column->addLayout(folderRow);

    transfers_ = new QLabel(QString::fromStdString(L("正在处理文件…")), this);
    transfers_->setObjectName(QStringLiteral("StackBrowserTransfers"));
    column->addWidget(transfers_);
    // The file tasks under way, each with its progress and a button that cancels it.
    transferList_ = new QWidget(this);
    transferList_->setObjectName(QStringLiteral("StackBrowserTransferList"));
    auto* transferRows = new QVBoxLayout(transferList_);
    transferRows->setContentsMargins(0, 0, 0, 0);
    transferRows->setSpacing(2);
    column->addWidget(transferList_);

    // The Trash question, asked in the browser: a window of its own would close it.
    trashQuestion_ = new QWidget(this);
    trashQuestion_->setObjectName(QStringLiteral("StackBrowserTrashQuestion"));
    auto* question = new QHBoxLayout(trashQuestion_);
    question->setContentsMargins(0, 0, 0, 0);
    trashText_ = new QLabel(trashQuestion_);
    trashText_->setWordWrap(true);
    question->addWidget(trashText_, 1);
    auto* keep = new QPushButton(QString::fromStdString(L("取消")), trashQuestion_);
    QObject::connect(keep, &QPushButton::clicked, this, [this] {
        trashing_.clear();
        trashQuestion_->hide();
        relayout();
        area_->setFocus();
    });
    auto* move = new QPushButton(QString::fromStdString(L("移到废纸篓")), trashQuestion_);
    move->setObjectName(QStringLiteral("StackBrowserTrashConfirm"));
    move->setAutoDefault(true);
    QObject::connect(move, &QPushButton::clicked, this, [this] {
        const std::vector<std::string> paths = std::exchange(trashing_, {});
        trashQuestion_->hide();
        relayout();
        area_->setFocus();
        if (paths.empty() || !services_.actions) return;
        services_.actions->enqueueTrash(paths, [self = QPointer<StackBrowserView>(this)] {
            if (self) self->reload();
        });
    });
    question->addWidget(keep);
    question->addWidget(move);
    trashQuestion_->hide();
    column->addWidget(trashQuestion_);

    message_ = new QLabel(this);
    message_->setWordWrap(true);
    column->addWidget(message_);

    // The keys of the fan and the list; the grid moves by them and has no line.
    hint_ = new QLabel(QString::fromStdString(L(hintText)), this);
    hint_->setObjectName(QStringLiteral("StackBrowserHint"));
    hint_->setWordWrap(true);
    QFont small = hint_->font();
    small.setPixelSize(10);
    hint_->setFont(small);
    QPalette faint = hint_->palette();
    QColor tertiary = faint.color(QPalette::WindowText);
    tertiary.setAlphaF(0.45);
    faint.setColor(QPalette::WindowText, tertiary);
    hint_->setPalette(faint);
    column->addWidget(hint_);

    // The model announces a value before it holds it: looked at on the next turn.
    const auto later = [this](const char* label, void (StackBrowserView::*work)()) {
        services_.scheduler.post(label, [self = QPointer<StackBrowserView>(this), work] {
            if (self) (self->*work)();
        });
    };
    connections_.push_back(QObject::connect(model_.get(), &StackBrowserModel::entriesChanged, this,
                                            [later] { later("browser.entries", &StackBrowserView::relayout); }));
    connections_.push_back(QObject::connect(model_.get(), &StackBrowserModel::selectionChanged, this,
                                            [later] { later("browser.selection", &StackBrowserView::refreshTexts); }));
    // The store too: the configuration and the message are read once they are in place.
    connections_.push_back(QObject::connect(&services_.store, &DockStore::configChanged, this,
                                            [later] { later("browser.config", &StackBrowserView::configChanged); }));
    connections_.push_back(QObject::connect(&services_.store, &DockStore::messageChanged, this,
                                            [later] { later("browser.message", &StackBrowserView::refreshTexts); }));
    connections_.push_back(QObject::connect(&services_.store.fileOperations(), &FileTransferState::fileTransfersChanged,
                                            this,
                                            [later] { later("browser.transfers", &StackBrowserView::refreshTexts); }));
    connections_.push_back(QObject::connect(&services_.store.fileOperations(), &FileTransferState::transfersChanged,
                                            this,
                                            [later] { later("browser.transfer-list", &StackBrowserView::relayout); }));

    if (services_.cutSession)
        connections_.push_back(QObject::connect(services_.cutSession, &BrowserCutSession::pathsChanged, this,
                                                [this](const std::set<std::string>&) { area_->update(); }));
    // Pictures that arrive later (decoded off the main thread) are drawn as they come.
    if (services_.icons) artwork_ = services_.icons->observeArtwork([this](const std::string&) { area_->update(); });
    if (services_.thumbnailQueue) {
        thumbnails_ = std::make_unique<BrowserThumbnails>(*services_.thumbnailQueue, services_.thumbnailCache,
                                                          services_.thumbnailer);
        thumbnails_->onReady([this] { area_->update(); });
    }

    // A press elsewhere closes the browser once it is released, unless a drag of files
    // from elsewhere is over it then: those are dropped in.
    if (services_.pointer) {
        using Type = platform::PointerEventType;
        const auto mask = Type::leftMouseDown | Type::rightMouseDown | Type::otherMouseDown | Type::leftMouseUp |
                          Type::rightMouseUp | Type::otherMouseUp;
        monitors_.emplace_back(services_.pointer->addGlobalMonitor(
            mask, [this](const platform::PointerEvent& event) { pointerEvent(event); }));
        monitors_.emplace_back(services_.pointer->addLocalMonitor(mask, [this](const platform::PointerEvent& event) {
            if (!ownsPoint(event.location))
                pointerEvent(event);
            else if (isRelease(event.type) && !inspector_ && !QApplication::activeModalWidget() &&
                     !QApplication::activePopupWidget())
                // No window manager gives a click on it the keyboard; taken once the click is
                // over, as a change of the focus closes a menu the press opened. Qt learns late
                // that the keyboard went elsewhere, so it is taken whether Qt knows or not.
                takeKeyboard();
            return platform::LocalEventDisposition::passOn;
        }));
    }

    if (services_.actions) {
        const QPointer<StackBrowserView> self(this);
        BrowserCommands::Browser browser;
        browser.dock = dockID_;
        browser.item = item_.id;
        browser.directory = [self]() -> std::optional<std::string> { return self ? self->directory() : std::nullopt; };
        browser.askName = [self](const std::string& path, std::function<void(std::string)> answer) {
            if (self) self->askName(path, std::move(answer));
        };
        browser.reveal = [self](const std::vector<std::string>& paths) {
            if (self) self->reveal(paths);
        };
        browser.trashSelection = [self](const std::vector<std::string>& paths) {
            if (!self) return;
            self->model_->setSelection(std::set<std::string>(paths.begin(), paths.end()));
            self->trashSelection();
        };
        browser.fileRenamed = [self](const std::string& from, const std::string& to) {
            if (self) self->model_->fileRenamed(from, to);
        };
        browser.reload = [self] {
            if (self) self->reload();
        };
        browser.inspect = [self](BrowserCommands::InspectorMode mode, std::vector<std::string> urls) {
            if (self) self->inspect(mode, std::move(urls));
        };
        commands_ = std::make_unique<BrowserCommands>(
            services_.store, *services_.actions, BrowserClipboardContext{services_.pasteboard, {}},
            BrowserInteractionContext::system(false), services_.cutSession, std::move(browser));
    }

    if (services_.sharing)
        sharing_ = std::make_unique<BrowserSharing>(*services_.sharing, services_.fileSystem,
                                                    BrowserInteractionContext::system(false));

    reload();
    relayout();
    area_->setFocus();
}

StackBrowserView::~StackBrowserView() {
    // Before anything it answers to goes.
    monitors_.clear();
    delete renameField_.data();
    for (const auto& connection : connections_) QObject::disconnect(connection);
    model_->stop();
    lease_.end();
}

void StackBrowserView::checkLease() {
    if (!isVisible()) return;
    const auto* dock = findDock(services_.store.config(), dockID_);
    if (panel_ && dock && DockPopoverLease::presentable(*panel_) && lease_.update(true, *panel_, *dock)) return;
    lease_.end();
    close();
}

const zavorovu::DockItem& StackBrowserView::itemInUse() const {
    if (const auto* dock = findDock(services_.store.config(), dockID_))
        for (const auto& item : dock->items)
            if (item.id == item_.id) return item;
    return item_;
}

std::optional<std::string> StackBrowserView::directory() const {
    if (folder_) return folder_;
    return zavorovu::stackDirectory(itemInUse());
}

std::string StackBrowserView::layoutWord() const {
    const auto presented = zavorovu::presented(zavorovu::stackLayout(itemInUse()),
                                               static_cast<std::int64_t>(model_->entries().size()), placement_.edge);
    return std::string(zavorovu::rawValue(presented));
}

zavorovu::BrowserReadRequest StackBrowserView::request() const {
    const zavorovu::DockItem& item = itemInUse();
    zavorovu::BrowserReadRequest made;
    made.directory = directory();
    made.references = zavorovu::stackReferences(item);
    made.hidden = on(item, "hidden");
    made.sort = option(item, "sort").value_or(made.directory ? "name" : std::string(zavorovu::StackSortWords::manual));
    made.query = query_;
    made.reverse = on(item, "reverse");
    made.foldersFirst = on(item, "foldersFirst");
    return made;
}

void StackBrowserView::configChanged() {
    // An option changed: read again when the request did; the layout may change too.
    if (request() != loaded_) reload();
    relayout();
}

void StackBrowserView::reload() {
    loaded_ = request();
    model_->load(*loaded_);
    refreshTexts();
}

void StackBrowserView::setQuery(const std::string& query) {
    if (query == query_) return;
    query_ = query;
    if (search_->text().toStdString() != query) search_->setText(QString::fromStdString(query));
    reload();
}

std::vector<std::string> StackBrowserView::selectedPaths() const {
    std::vector<std::string> paths;
    for (const auto& entry : model_->entries())
        if (model_->selection().contains(entry.path)) paths.push_back(entry.path);
    return paths;
}

void StackBrowserView::showMenu(QPoint global) {
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("StackBrowserMenu"));
    const std::function<void()> endRows = fillMenu(menu);
    menu.exec(global);
    // A read still running for the menu is abandoned.
    if (endRows) endRows();
}

std::function<void()> StackBrowserView::fillMenu(QMenu& menu) {
    const std::vector<std::string> paths = selectedPaths();
    const bool any = !paths.empty();
    std::function<void()> endRows;
    if (paths.size() == 1 && services_.applicationRows) {
        endRows = services_.applicationRows(menu, paths.front(), dockID_);
        if (endRows) menu.addSeparator();
    }
    const auto add = [&](const char* title, bool enabled, std::function<void()> chosen) {
        QAction* action = menu.addAction(QString::fromStdString(L(title)));
        action->setEnabled(enabled);
        QObject::connect(action, &QAction::triggered, this, std::move(chosen));
        return action;
    };
    add("打开", any, [this] { openSelection(); });
    // The applications every selected entry opens with, in the sheet.
    std::vector<std::string> urls;
    for (const auto& path : paths) urls.push_back(BrowserClipboard::fileURL(path));
    add("打开方式…", any, [this, urls] { inspect(BrowserCommands::InspectorMode::openWith, urls); });
    if (commands_) {
        add("显示简介", any, [this] { command("information"); });
        add("标签…", any, [this] { command("tags"); });
    }
    add("快速查看", any, [this] { showPreview(); });
    add("在访达中显示", any, [this, paths] { reveal(paths); });
    const auto share = [&] {
        std::unique_ptr<QAction> row =
            sharing_ ? sharing_->menuItem(urls, BrowserInteractionContext::system(false), {}) : nullptr;
        if (!row) return void(add(BrowserSharing::title.data(), false, [] {}));
        row->setParent(&menu);
        row->setObjectName(QStringLiteral("StackBrowserShare"));
        menu.addAction(row.release());
    };
    if (!commands_) share();
    // The file verbs need the file queue; copy, cut and paste the clipboard too.
    if (commands_) {
        const auto verb = [this](const char* word) { return [this, word] { command(word); }; };
        if (services_.pasteboard) {
            add("复制", any, verb("copy"));
            add("剪切", any, verb("cut"));
            add("拷贝路径", any, verb("copyPath"));
        }
        add("创建副本", any, verb("duplicate"));
        share();
        add("重新命名…", paths.size() == 1, verb("rename"));
        FileActions* actions = services_.actions;
        add("压缩", any, [actions, paths, self = QPointer<StackBrowserView>(this)] {
            actions->compress(paths, [self] {
                if (self) self->reload();
            });
        });
        add("移到废纸篓…", any, verb("trash"));
        if (!directory()) add("移除引用", any, verb("remove"));
        if (services_.pasteboard) add("粘贴", canPaste(), [this] { pasteClipboard(); });
    }
    return endRows;
}

QLineEdit* StackBrowserView::renameField() const { return renameField_; }

void StackBrowserView::openSelection() {
    const std::vector<std::string> paths = selectedPaths();
    // A copy: opening a folder lists another one.
    const std::vector<zavorovu::BrowserEntry> entries = model_->entries();
    for (const auto& entry : entries)
        if (std::find(paths.begin(), paths.end(), entry.path) != paths.end()) open(entry);
}

void StackBrowserView::command(const std::string& word) {
    const std::vector<std::string> paths = selectedPaths();
    if (!commands_ || (word == "rename" && paths.size() != 1)) return;
    commands_->command(word, paths);
}

void StackBrowserView::askName(const std::string& path, std::function<void(std::string)> answer) {
    // A field already open gives way without answering.
    if (QLineEdit* earlier = std::exchange(renameField_, nullptr)) {
        earlier->hide();
        earlier->deleteLater();
    }
    const std::string bytes = zavorovu::paths::lastComponent(path);
    // A field edits text: the bytes of a name that is none would come back changed.
    if (!zavorovu::unicode::isValidUtf8(bytes)) {
        services_.store.setMessage(L("此名称含有不是文字的字节，无法在这里重命名"));
        return;
    }
    const QString name = QString::fromStdString(bytes);
    auto* field = new RenameField(area_);
    field->onDone([this, field, name, answer = std::move(answer)](std::optional<QString> typed) {
        // Gone at once, so a second key never reaches it; deleted once its event is over.
        field->hide();
        field->deleteLater();
        if (renameField_ != field) return;
        renameField_ = nullptr;
        renaming_.clear();
        area_->setFocus();
        // The same name again renames nothing.
        if (typed && *typed != name) answer(typed->toStdString());
    });
    field->setText(name);
    // The name without its extension is selected, ready to be typed over.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const bool folder =
        std::any_of(model_->entries().begin(), model_->entries().end(),
                    [&](const zavorovu::BrowserEntry& entry) { return entry.path == path && entry.directory; });
    field->setSelection(0, dot > 0 && !folder ? dot : name.size());
    renameField_ = field;
    renaming_ = path;
    placeRenameField();
    if (!renameField_) return;
    field->show();
    field->setFocus();
}

void StackBrowserView::placeRenameField() {
    if (!renameField_) return;
    const auto& entries = model_->entries();
    const auto found = std::find_if(entries.begin(), entries.end(),
                                    [&](const zavorovu::BrowserEntry& entry) { return entry.path == renaming_; });
    if (found == entries.end()) {
        // The entry went away meanwhile: nothing left to rename.
        QLineEdit* field = std::exchange(renameField_, nullptr);
        renaming_.clear();
        const bool focused = field->hasFocus();
        field->hide();
        field->deleteLater();
        if (focused) area_->setFocus();
        return;
    }
    const auto index = static_cast<std::size_t>(found - entries.begin());
    const QRectF name = area_->parts(area_->frame(index), index).second;
    const int height = std::max(renameField_->sizeHint().height(), 24);
    renameField_->setGeometry(QRect(static_cast<int>(name.left()) - 4,
                                    static_cast<int>(name.center().y() - height / 2.0),
                                    static_cast<int>(name.width()) + 4, height));
}

void StackBrowserView::trashSelection() {
    trashing_ = selectedPaths();
    if (trashing_.empty() || !services_.actions) return;
    const std::string count = zavorovu::decimal::formatInteger(static_cast<std::int64_t>(trashing_.size()));
    trashText_->setText(
        QString::fromStdString(LF("将 %@ 个项目移到废纸篓？", count) + "\n" + L("这些是原文件，可从系统废纸篓恢复。")));
    trashQuestion_->show();
    relayout();
    trashQuestion_->findChild<QPushButton*>(QStringLiteral("StackBrowserTrashConfirm"))->setFocus();
}

bool StackBrowserView::canPaste() const {
    return services_.pasteboard && BrowserClipboard::canPasteFiles(*services_.pasteboard);
}

void StackBrowserView::pasteClipboard() {
    if (!services_.pasteboard || !services_.actions) return;
    BrowserPasteTarget target = BrowserPasteReferences{dockID_, item_.id};
    if (const auto folder = directory()) target = BrowserPasteFolder{*folder};
    BrowserPaste::perform(*services_.pasteboard, target, services_.store, *services_.actions, services_.cutSession,
                          [self = QPointer<StackBrowserView>(this)] {
                              if (self) self->reload();
                          });
}

void StackBrowserView::reveal(const std::vector<std::string>& paths) {
    // Where no file manager on the bus shows them selected, the folders that hold them
    // open, each once.
    std::vector<std::string> folders;
    for (const std::string& path : paths)
        if (std::string folder = zavorovu::paths::parent(path);
            std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(std::move(folder));
    auto openFolders = [folders, preferences = services_.store.config().preferences, workspace = &services_.workspace] {
        for (const std::string& folder : folders)
            BrowserOpenWith::openFolder(folder, std::nullopt, preferences, *workspace);
    };
    if (!services_.bus) return openFolders();
    std::vector<std::string> items;
    for (const std::string& path : paths) items.push_back(BrowserClipboard::fileURL(path));
    // One that does not answer in time is not asked twice.
    services_.bus->showItems(items, [openFolders](platform::ApplicationBus::Reply reply) {
        if (reply == platform::ApplicationBus::Reply::refused) openFolders();
    });
}

void StackBrowserView::showPreview() {
    if (preview_) togglePreview();
    togglePreview();
}

void StackBrowserView::togglePreview() {
    if (preview_) {
        preview_->close();
        preview_->deleteLater();
        preview_ = nullptr;
        return;
    }
    const std::vector<std::string> paths = selectedPaths();
    if (paths.empty()) return;
    const std::string& path = paths.front();
    // A window of the browser's that never takes the keys: Space closes it again, and a
    // click outside both closes both.
    auto* window = new QWidget(this, Qt::ToolTip | Qt::FramelessWindowHint);
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    window->setObjectName(QStringLiteral("StackBrowserPreview"));
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(QString::fromStdString(zavorovu::paths::lastComponent(path)));
    auto* column = new QVBoxLayout(window);
    column->setContentsMargins(12, 12, 12, 12);
    constexpr int side = 480;
    const QImage picture = platform::decodeImageFile(path, side, platform::ImageLimits{});
    if (!picture.isNull()) {
        auto* shown = new QLabel(window);
        // Shrunk to fit, never enlarged.
        const bool large = picture.width() > side || picture.height() > side;
        shown->setPixmap(QPixmap::fromImage(
            large ? picture.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation) : picture));
        column->addWidget(shown);
    } else {
        // The beginning of a text; anything else by its icon and name.
        std::string text;
        try {
            const zavorovu::FileDescriptor file = zavorovu::openFile(services_.fileSystem, AT_FDCWD, path,
                                                                     O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (services_.fileSystem.status(file.get(), "", AT_EMPTY_PATH).isRegular())
                text = zavorovu::readUpTo(services_.fileSystem, file.get(), 64 * 1024);
        } catch (const std::exception&) {}
        const bool readable = !text.empty() && text.find('\0') == std::string::npos &&
                              QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toUtf8().size() ==
                                  static_cast<qsizetype>(text.size());
        if (readable) {
            auto* shown = new QLabel(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), window);
            shown->setTextFormat(Qt::PlainText);
            shown->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            shown->setFixedSize(side, side * 3 / 4);
            column->addWidget(shown);
        } else {
            auto* icon = new QLabel(window);
            if (services_.icons)
                if (const Picture image = services_.icons->image(path, false, 512); image && !image->isNull())
                    icon->setPixmap(QPixmap::fromImage(image->scaled(128, 128, Qt::KeepAspectRatio)));
            column->addWidget(icon, 0, Qt::AlignHCenter);
            column->addWidget(new QLabel(QString::fromStdString(zavorovu::paths::lastComponent(path)), window), 0,
                              Qt::AlignHCenter);
        }
    }
    window->adjustSize();
    // Beside the browser, over the Dock's side of it where there is no room.
    const QRect browser = geometry();
    window->move(browser.right() + 8, browser.top());
    preview_ = window;
    window->show();
}

bool StackBrowserView::ownsPoint(zavorovu::Point point) const {
    // A menu of ours takes its own clicks, and closes on one outside it.
    if (QApplication::activePopupWidget()) return true;
    const auto coordinates = platform::globalCoordinatesOf(services_.displays);
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible()) continue;
        const zavorovu::Rect frame = platform::screenRectOf(coordinates, window->frameGeometry());
        if (point.x < frame.minX() || point.x >= frame.maxX() || point.y < frame.minY() || point.y >= frame.maxY())
            continue;
        for (const QWidget* owner = window; owner; owner = owner->parentWidget())
            if (owner == this) return true;
    }
    return false;
}

void StackBrowserView::pointerEvent(const platform::PointerEvent& event) {
    if (draggingOut_ || services_.scheduler.uptime() < ignoreOutsideUntil_) {
        pressedOutside_ = false;
        return;
    }
    if (isPress(event.type)) {
        pressedOutside_ = true;
        return;
    }
    if (!std::exchange(pressedOutside_, false) || dragging_) return;
    services_.scheduler.post("browser.outside", [self = QPointer<StackBrowserView>(this)] {
        if (self) self->close();
    });
}

std::optional<BrowserDropProposal> StackBrowserView::proposeDrop(const std::vector<std::string>& urls, long index,
                                                                 bool on, bool local) const {
    BrowserDropSite site{model_->entries()};
    site.referenceMode = !directory().has_value();
    site.inserts = true;
    // Nothing is dropped in while the application quits.
    site.operation = [this] {
        return services_.store.fileOperations().fileOperationsClosing() ? BrowserDropOperation::none
                                                                        : BrowserDropOperation::copy;
    };
    site.resolve = [this](const std::string& path) {
        try {
            return zavorovu::paths::resolve(services_.fileSystem, path);
        } catch (const std::exception&) {
            return std::string();
        }
    };
    return dropProposal(urls, index, on, local, site);
}

void StackBrowserView::receive(const std::vector<std::string>& urls, const std::optional<std::string>& target) {
    if (services_.store.fileOperations().fileOperationsClosing()) return;
    std::vector<std::string> paths;
    try {
        paths = zavorovu::BrowserMetadata::validate(urls);
    } catch (const std::exception& error) {
        services_.store.setMessage(zavorovu::failureText(error));
        return;
    }
    const std::optional<std::string> destination = target ? target : directory();
    if (destination) {
        // Copied, never moved: what was dropped stays where it was.
        if (!services_.actions) return;
        services_.actions->enqueuePasteCopy(paths, *destination,
                                            [self = QPointer<StackBrowserView>(this)](std::vector<std::string>) {
                                                if (self) self->reload();
                                            });
        return;
    }
    services_.store.editItem(dockID_, item_.id, [&](zavorovu::DockItem& edited) {
        edited.files.insert(edited.files.end(), paths.begin(), paths.end());
    });
    reload();
}

bool StackBrowserView::insertReferences(const std::vector<std::string>& urls,
                                        const zavorovu::BrowserReferenceInsertion& at, bool local) {
    std::vector<std::string> visible;
    for (const auto& entry : model_->entries()) visible.push_back(entry.path);
    const bool taken = BrowserReferenceDrop::perform(urls, at, local, visible, dockID_, item_.id, services_.store);
    if (taken) reload();
    return taken;
}

void StackBrowserView::listTransfers() {
    const auto& transfers = services_.store.fileOperations().transfers();
    std::vector<std::string> rows;
    for (const FileTransferActivity& transfer : transfers) {
        const auto& progress = transfer.progress;
        std::string row = transfer.title;
        if (progress.phase == zavorovu::FileTransferControl::Phase::cancelling)
            row += " · " + L("正在取消…");
        else if (progress.totalItems > 0)
            row += " · " + zavorovu::decimal::formatInteger(progress.completedItems) + "/" +
                   zavorovu::decimal::formatInteger(progress.totalItems);
        rows.push_back(transfer.id.text() + "\n" + row);
    }
    if (rows == listedTransfers_) return;
    listedTransfers_ = rows;
    auto* column = static_cast<QVBoxLayout*>(transferList_->layout());
    while (QLayoutItem* row = column->takeAt(0)) {
        if (QWidget* widget = row->widget()) widget->deleteLater();
        delete row;
    }
    for (const FileTransferActivity& transfer : transfers) {
        auto* row = new QWidget(transferList_);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        const std::string& shown = listedTransfers_[static_cast<std::size_t>(&transfer - transfers.data())];
        auto* text = new QLabel(QString::fromStdString(shown.substr(shown.find('\n') + 1)), row);
        QFont caption = text->font();
        caption.setPixelSize(11);
        text->setFont(caption);
        line->addWidget(text, 1);
        auto* cancel = new QPushButton(QString::fromStdString(L("取消")), row);
        cancel->setObjectName(QStringLiteral("StackBrowserCancelTransfer"));
        cancel->setFlat(true);
        QObject::connect(cancel, &QPushButton::clicked, this, [this, id = transfer.id] {
            // Looked up again: the task may have ended since the row was made.
            for (const FileTransferActivity& listed : services_.store.fileOperations().transfers())
                if (listed.id == id && listed.control) {
                    const auto control = listed.control;
                    control->cancel();
                    return;
                }
        });
        line->addWidget(cancel);
        column->addWidget(row);
    }
    transferList_->setVisible(!transfers.empty());
}

void StackBrowserView::inspect(BrowserCommands::InspectorMode mode, std::vector<std::string> urls) {
    // One sheet at a time: a new request replaces the one shown.
    if (BrowserInspector* earlier = std::exchange(inspector_, nullptr)) {
        earlier->hide();
        earlier->deleteLater();
    }
    if (!services_.tags) services_.tags = std::make_shared<zavorovu::ExtendedAttributeTagStore>(services_.fileSystem);
    BrowserInspector::Services parts{services_.listingQueue, services_.fileSystem,
                                     services_.tags,         BrowserInteractionContext::system(false),
                                     &services_.workspace,   services_.applicationsFor};
    parts.icons = services_.icons;
    parts.applicationName = [&fileSystem = services_.fileSystem,
                             locale = platform::x11::DesktopEnvironment::fromEnvironment([](const char* name) {
                                          const char* value = std::getenv(name);
                                          return value ? std::optional<std::string>(value) : std::nullopt;
                                      }).locale](const std::string& application) {
        return BrowserOpenWith::applicationName(application, fileSystem, locale);
    };
    auto* sheet = new BrowserInspector(this, std::move(parts), mode, std::move(urls), {});
    inspector_ = sheet;
    QObject::connect(sheet, &QObject::destroyed, this, [this, sheet] {
        if (inspector_ == sheet) inspector_ = nullptr;
    });
    // Closed: the browser has the keys again, and any tag change shows in its listing.
    BrowserInspector* const made = sheet;
    sheet->installEventFilter(this);
    made->adjustSize();
    // Over the browser's top, centred on it.
    const QRect frame = geometry();
    made->move(frame.center().x() - BrowserInspector::width / 2, frame.top() + 40);
    made->show();
    made->raise();
    if (QWindow* window = made->windowHandle()) platform::x11::takeInputFocus(*window);
    made->activateWindow();
}

void StackBrowserView::takeKeyboard() {
    if (!isVisible()) return;
    if (QWindow* window = windowHandle()) platform::x11::takeInputFocus(*window);
    activateWindow();
    if (!focusWidget() || focusWidget()->window() != this) area_->setFocus();
}

void StackBrowserView::reclaimKeyboard() {
    takeKeyboard();
    // The window manager hands the keyboard to a window of its own once ours closed, maybe
    // after this and before Qt hears of it: the server is asked for a while, and the
    // keyboard taken back whenever it went.
    const double until = services_.scheduler.uptime() + 1.0;
    reclaiming_ = services_.scheduler.every(0.1, "browser.keyboard", [this, until] {
        if (services_.scheduler.uptime() >= until) return reclaiming_.cancel();
        if (inspector_ || QApplication::activeModalWidget() || QApplication::activePopupWidget()) return;
        if (QWindow* window = windowHandle(); window && isVisible() && !platform::x11::hasInputFocus(*window))
            takeKeyboard();
    });
}

bool StackBrowserView::eventFilter(QObject* watched, QEvent* event) {
    if (inspector_ && watched == inspector_ && event->type() == QEvent::Hide) {
        std::exchange(inspector_, nullptr)->deleteLater();
        if (isVisible()) {
            reclaimKeyboard();
            reload();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void StackBrowserView::copySelection() {
    const std::vector<std::string> paths = selectedPaths();
    if (paths.empty() || !services_.actions) return;
    // A window of the browser's: choosing in it leaves the browser open.
    auto* chooser = new QFileDialog(this, QString::fromStdString(L("复制到…")));
    chooser->setObjectName(QStringLiteral("StackBrowserCopyTo"));
    chooser->setAttribute(Qt::WA_DeleteOnClose);
    chooser->setOption(QFileDialog::DontUseNativeDialog);
    chooser->setOption(QFileDialog::ShowDirsOnly);
    chooser->setFileMode(QFileDialog::Directory);
    chooser->setLabelText(QFileDialog::Accept, QString::fromStdString(L("复制到此文件夹")));
    chooser->setWindowModality(Qt::WindowModal);
    // Stacked by no window manager, as the browser is: a managed dialog would stay under it.
    chooser->setWindowFlags(chooser->windowFlags() | Qt::X11BypassWindowManagerHint | Qt::WindowStaysOnTopHint);
    if (const auto folder = directory()) chooser->setDirectory(QString::fromStdString(*folder));
    QObject::connect(chooser, &QFileDialog::finished, this, [this] { reclaimKeyboard(); });
    QObject::connect(chooser, &QFileDialog::fileSelected, this, [this, paths](const QString& folder) {
        if (folder.isEmpty() || !services_.actions) return;
        services_.actions->enqueueDeposit(paths, folder.toStdString(), [self = QPointer<StackBrowserView>(this)] {
            if (self) self->reload();
        });
    });
    chooser->open();
    chooser->raise();
    if (QWindow* window = chooser->windowHandle()) platform::x11::takeInputFocus(*window);
}

void StackBrowserView::typeAhead(const std::string& text) {
    search_->setFocus();
    search_->setText(search_->text() + QString::fromStdString(text));
}

void StackBrowserView::open(const zavorovu::BrowserEntry& entry) {
    if (!entry.directory) {
        services_.workspace.openFiles({entry.path}, {});
        return;
    }
    if (!directory()) {
        BrowserOpenWith::openFolder(entry.path, option(itemInUse(), "folderApp"), services_.store.config().preferences,
                                    services_.workspace);
        return;
    }
    if (folder_) history_.push_back(*folder_);
    folder_ = entry.path;
    query_.clear();
    search_->clear();
    area_->reset();
    reload();
}

void StackBrowserView::back() {
    if (!folder_) return;
    if (history_.empty()) {
        folder_.reset();
    } else {
        folder_ = history_.back();
        history_.pop_back();
    }
    query_.clear();
    search_->clear();
    area_->reset();
    reload();
}

void StackBrowserView::refreshTexts() {
    const auto dir = directory();
    const QString title = QString::fromStdString(dir ? zavorovu::paths::lastComponent(*dir) : itemInUse().name);
    title_->setText(title);
    setWindowTitle(title);
    backButton_->setVisible(folder_.has_value());
    const auto number = [](std::size_t value) {
        return zavorovu::decimal::formatInteger(static_cast<std::int64_t>(value));
    };
    count_->setText(QString::fromStdString(LF("%@ 项", number(model_->entries().size()))));
    selection_->setText(QString::fromStdString(LF("已选 %@", number(model_->selection().size()))));
    fileManager_->setVisible(dir.has_value());
    const std::size_t entries = model_->entries().size(), selected = model_->selection().size();
    selectAll_->setEnabled(entries > 0);
    selectAll_->setText(QString::fromStdString(L(entries > 0 && selected == entries ? "取消全选" : "全选")));
    if (paste_) {
        paste_->setText(QString::fromStdString(L(dir ? "粘贴" : "粘贴引用")));
    }
    if (actionsButton_) actionsButton_->setEnabled(selected > 0);
    transfers_->setVisible(services_.store.fileOperations().fileTransfers() > 0);
    hint_->setVisible(layoutWord() != "grid");
    listTransfers();
    const std::string& message = services_.store.message();
    message_->setVisible(!message.empty());
    message_->setText(QString::fromStdString(L(message)));
    area_->update();
}

void StackBrowserView::relayout() {
    // The pictures of files no longer listed (or changed since) go.
    if (thumbnails_) thumbnails_->keepOnly(model_->entries());
    const zavorovu::DockItem& item = itemInUse();
    const auto size = geometry::size(layoutWord(), geometry::columns(option(item, "columns")),
                                     geometry::iconSize(option(item, "iconSize")), model_->entries().size());
    setFixedWidth(static_cast<int>(size.width));
    area_->setFixedHeight(static_cast<int>(size.fileAreaHeight));
    refreshTexts();
    // The height follows the rows at once, not on the layout's next pass.
    layout()->invalidate();
    layout()->activate();
    place();
    placeRenameField();
    area_->update();
}

void StackBrowserView::place() {
    const double w = width(), h = layout()->totalSizeHint().height();
    const zavorovu::Rect& anchor = placement_.anchor;
    zavorovu::Rect frame{anchor.midX() - w / 2, anchor.maxY() + 8, w, h};
    switch (placement_.edge) {
        case zavorovu::Edge::top: frame.y = anchor.minY() - 8 - h; break;
        case zavorovu::Edge::left: frame = {anchor.maxX() + 8, anchor.midY() - h / 2, w, h}; break;
        case zavorovu::Edge::right: frame = {anchor.minX() - 8 - w, anchor.midY() - h / 2, w, h}; break;
        default: break;
    }
    const zavorovu::Rect& area = placement_.area;
    if (area.w > 0) {
        frame.x = std::clamp(frame.x, area.minX() + 6, std::max(area.minX() + 6, area.maxX() - 6 - w));
        frame.y = std::clamp(frame.y, area.minY() + 6, std::max(area.minY() + 6, area.maxY() - 6 - h));
    }
    setGeometry(platform::qtGlobalRect(platform::globalCoordinatesOf(services_.displays), frame));
}

void StackBrowserView::paintEvent(QPaintEvent*) { paintBrowserSurface(*this, 0.16); }

void StackBrowserView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // The preview goes first; the browser with the next Escape.
        if (preview_)
            togglePreview();
        else
            close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void StackBrowserView::setVisible(bool visible) {
    if (visible && refused_) return;
    QWidget::setVisible(visible);
}

void StackBrowserView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Its own windows go with it.
    if (inspector_) inspector_->hide();
    if (preview_) togglePreview();
    if (auto closed = std::exchange(closed_, nullptr)) closed();
}

}  // namespace veskadock
