/*
 * Brings files into the browser, copies its selection out, and keeps the rows of running transfers
 * and the information sheet. A drop first gets a proposal from proposeDrop, which changes nothing;
 * the file area then calls insertReferences when the proposal names a place among references, and
 * receive otherwise. Copies are queued through the file actions and finish later, so their
 * callbacks hold the view weakly and reload it only if it still exists. The sheet and the folder
 * chooser are windows that answer through signals, and both are given the input focus explicitly
 * once they are on screen.
 */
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

// Drops on the browser, its transfers, the inspector and Copy To.

std::optional<BrowserDropProposal> StackBrowserView::proposeDrop(const std::vector<std::string>& urls, long index,
                                                                 bool on, bool local) const {
    // Only describes the place of the drop; dropProposal decides. With no folder shown the browser
    // is a list of references, which is what turns referenceMode on.
    BrowserDropSite site{model_->entries()};
    site.referenceMode = !directory().has_value();
    site.inserts = true;
    // Nothing is dropped in while the application quits.
    site.operation = [this] {
        return services_.store.fileOperations().fileOperationsClosing() ? BrowserDropOperation::none
                                                                        : BrowserDropOperation::copy;
    };
    // A path that can't be resolved becomes empty text. This runs inside the area's drag handlers,
    // and an exception must not travel out through Qt's event loop.
    site.resolve = [this](const std::string& path) {
        try {
            return zavorovu::paths::resolve(services_.fileSystem, path);
        } catch (const std::exception&) {
            return std::string();
        }
    };
    return dropProposal(urls, index, on, local, site);
}

// Asked again here although proposeDrop asked already: the application may have begun to quit
// between the last drag move and the drop.
void StackBrowserView::receive(const std::vector<std::string>& urls, const std::optional<std::string>& target) {
    if (services_.store.fileOperations().fileOperationsClosing()) return;
    std::vector<std::string> paths;
    try {
        // All or nothing: when validate throws, its text becomes the store's message and none of
        // the dropped files is taken.
        paths = zavorovu::BrowserMetadata::validate(urls);
    } catch (const std::exception& error) {
        services_.store.setMessage(zavorovu::failureText(error));
        return;
    }
    // The entry dropped on wins over the folder shown. Neither exists only for a drop beside the
    // entries of a reference list, and that case falls through to the edit below.
    const std::optional<std::string> destination = target ? target : directory();
    if (destination) {
        // Copied, never moved: what was dropped stays where it was.
        if (!services_.actions) return;
        // The copy ends some time after this returns, perhaps with the browser closed by then, so
        // the callback checks a QPointer. It ignores the paths it is given, since reading the
        // folder again shows them.
        services_.actions->enqueuePasteCopy(paths, *destination,
                                            [self = QPointer<StackBrowserView>(this)](std::vector<std::string>) {
                                                if (self) self->reload();
                                            });
        return;
    }
    // Nothing on disk is touched here: the item's stored references grow at their end, and the
    // reload makes the model list them.
    services_.store.editItem(dockID_, item_.id, [&](zavorovu::DockItem& edited) {
        edited.files.insert(edited.files.end(), paths.begin(), paths.end());
    });
    reload();
}

bool StackBrowserView::insertReferences(const std::vector<std::string>& urls,
                                        const zavorovu::BrowserReferenceInsertion& at, bool local) {
    // The paths go along in the order shown, so that the position in `at` can be matched with what
    // the user saw while dropping. A refused drop leaves the listing as it is, without a reload.
    std::vector<std::string> visible;
    for (const auto& entry : model_->entries()) visible.push_back(entry.path);
    const bool taken = BrowserReferenceDrop::perform(urls, at, local, visible, dockID_, item_.id, services_.store);
    if (taken) reload();
    return taken;
}

// Builds one text per task, compares the whole set with the last one, and rebuilds the row widgets
// only on a difference. Rebuilding every time would replace a cancel button while the user is
// pressing it.
void StackBrowserView::listTransfers() {
    const auto& transfers = services_.store.fileOperations().transfers();
    std::vector<std::string> rows;
    for (const FileTransferActivity& transfer : transfers) {
        const auto& progress = transfer.progress;
        std::string row = transfer.title;
        // Cancelling hides the count. A task with 3 of 12 items done reads "title · 3/12"; one
        // whose total is still 0 shows its title alone.
        if (progress.phase == zavorovu::FileTransferControl::Phase::cancelling)
            row += " · " + L("正在取消…");
        else if (progress.totalItems > 0)
            row += " · " + zavorovu::decimal::formatInteger(progress.completedItems) + "/" +
                   zavorovu::decimal::formatInteger(progress.totalItems);
        // The id before the line break is never displayed. It makes the comparison notice when one
        // task is replaced by another with the same title and count.
        rows.push_back(transfer.id.text() + "\n" + row);
    }
    if (rows == listedTransfers_) return;
    listedTransfers_ = rows;
    auto* column = static_cast<QVBoxLayout*>(transferList_->layout());
    // takeAt hands the layout item over, so it is deleted here, while its widget goes through
    // deleteLater: a button still handling an event must outlive this call.
    while (QLayoutItem* row = column->takeAt(0)) {
        if (QWidget* widget = row->widget()) widget->deleteLater();
        delete row;
    }
    for (const FileTransferActivity& transfer : transfers) {
        auto* row = new QWidget(transferList_);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        // The rows were built from the same vector in the same order, so a transfer's offset from
        // data() is also the index of its text. Cutting after the first line break drops the id.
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
                    // Copied out before the call, and the loop is left right after it, so a list
                    // that changes during cancel() is not walked any further.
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
    // Made on first use and kept in services_, so later sheets share the same tag store.
    if (!services_.tags) services_.tags = std::make_shared<zavorovu::ExtendedAttributeTagStore>(services_.fileSystem);
    BrowserInspector::Services parts{services_.listingQueue, services_.fileSystem,
                                     services_.tags,         BrowserInteractionContext::system(false),
                                     &services_.workspace,   services_.applicationsFor};
    parts.icons = services_.icons;
    // The locale is worked out once, when the lambda is made, and then serves each name lookup.
    // getenv gives null for an unset variable, which is passed on as no value.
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
    // A widget has a window handle only once its native window exists, so the focus is taken after
    // show().
    if (QWindow* window = made->windowHandle()) platform::x11::takeInputFocus(*window);
    made->activateWindow();
}

void StackBrowserView::copySelection() {
    // The paths are fixed when the chooser opens and captured by value, so a selection changed
    // while it is open does not change what gets copied.
    const std::vector<std::string> paths = selectedPaths();
    if (paths.empty() || !services_.actions) return;
    // A window of the browser's: choosing in it leaves the browser open.
    auto* chooser = new QFileDialog(this, QString::fromStdString(L("复制到…")));
    chooser->setObjectName(QStringLiteral("StackBrowserCopyTo"));
    chooser->setAttribute(Qt::WA_DeleteOnClose);
    // Qt's own dialog, because the accept label and the window flags set below have to apply to
    // the window that really appears.
    chooser->setOption(QFileDialog::DontUseNativeDialog);
    chooser->setOption(QFileDialog::ShowDirsOnly);
    chooser->setFileMode(QFileDialog::Directory);
    chooser->setLabelText(QFileDialog::Accept, QString::fromStdString(L("复制到此文件夹")));
    chooser->setWindowModality(Qt::WindowModal);
    // Stacked by no window manager, as the browser is: a managed dialog would stay under it.
    chooser->setWindowFlags(chooser->windowFlags() | Qt::X11BypassWindowManagerHint | Qt::WindowStaysOnTopHint);
    // Starts in the folder shown; a reference list has none and leaves the chooser's own starting
    // folder.
    if (const auto folder = directory()) chooser->setDirectory(QString::fromStdString(*folder));
    // finished is sent for a choice and for a cancel alike, so the keyboard comes back to the
    // browser either way.
    QObject::connect(chooser, &QFileDialog::finished, this, [this] { reclaimKeyboard(); });
    QObject::connect(chooser, &QFileDialog::fileSelected, this, [this, paths](const QString& folder) {
        if (folder.isEmpty() || !services_.actions) return;
        services_.actions->enqueueDeposit(paths, folder.toStdString(), [self = QPointer<StackBrowserView>(this)] {
            if (self) self->reload();
        });
    });
    // open() returns at once and the answer arrives through the signals connected above. It has to
    // follow setWindowFlags, which hides a window that is already showing.
    chooser->open();
    chooser->raise();
    if (QWindow* window = chooser->windowHandle()) platform::x11::takeInputFocus(*window);
}

}  // namespace veskadock
