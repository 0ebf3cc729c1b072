/*
 * Builds the popover window of a stack and ties its controls to the listing model, the file
 * commands and the store. What is listed follows from request(), made of the item's options, the
 * folder walked into and the search text; reload() hands it to the model. Changes of the model and
 * the store are looked at a scheduler turn later, where refreshTexts() redoes the texts and
 * relayout() the size and place as well. Hiding the window ends its use: hideEvent() closes the
 * windows that belong to it and tells the owner through closed_.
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
#include "VeskaDock/browser/StackFileArea.h"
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

bool isPress(platform::PointerEventType type) {
    using Type = platform::PointerEventType;
    return type == Type::leftMouseDown || type == Type::rightMouseDown || type == Type::otherMouseDown;
}

bool isRelease(platform::PointerEventType type) {
    using Type = platform::PointerEventType;
    return type == Type::leftMouseUp || type == Type::rightMouseUp || type == Type::otherMouseUp;
}

}  // namespace

using stackbrowser::on;
using stackbrowser::option;

namespace {

// The name of an entry being renamed, typed over it: Return answers, Escape or leaving
// the field cancels, and it answers at most once.
class RenameField final : public QLineEdit {
public:
    explicit RenameField(QWidget* parent) : QLineEdit(parent) { setObjectName(QStringLiteral("StackBrowserRename")); }
    void onDone(std::function<void(std::optional<QString>)> done) { done_ = std::move(done); }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        // Return and Escape stop here. Passed on, an Escape the field does not use would travel up
        // to the browser and close it.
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
        // Taking the callback out first makes a second call do nothing. Answering hides the field,
        // which takes the focus from it and leads back here through focusOutEvent().
        if (auto done = std::exchange(done_, nullptr)) done(std::move(typed));
    }

    std::function<void(std::optional<QString>)> done_;
};

}  // namespace

// Without a `panel` no lease is asked for. `closed` is called at most once: when the window hides,
// or on the next turn if the lease is refused. What `services` refers to must outlive the browser,
// which uses it up to its destructor.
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
        // A Dock missing from the configuration counts as a refusal, like a lease that is not
        // granted. The widgets below are built all the same, so the other methods find their
        // members in place.
        if (!dock || !lease_.update(true, *panel_, *dock)) {
            // Refused: it never shows, and its owner hears so on the next turn.
            refused_ = true;
            // Called right now, `closed` would run inside the constructor, before the owner holds
            // the browser. The guarded pointer covers a browser deleted before that turn.
            services_.scheduler.post("stack-browser.refused", [self = QPointer(this)] {
                if (!self) return;
                if (auto closed = std::exchange(self->closed_, nullptr)) closed();
            });
        } else {
            // Announced before the change: looked at a turn later.
            connections_.push_back(QObject::connect(panel_, &PanelState::objectWillChange, this, [this] {
                // One check is enough for any number of changes announced before it runs.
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
    // Filled anew at each opening, so the check marks show the options as they are then, also
    // after a change made elsewhere.
    QObject::connect(optionsMenu, &QMenu::aboutToShow, this, [this, optionsMenu] {
        optionsMenu->clear();
        for (const auto& [title, key] : {std::pair{"反向排序", "reverse"}, std::pair{"文件夹优先", "foldersFirst"},
                                         std::pair{"显示隐藏文件", "hidden"}}) {
            QAction* flag = optionsMenu->addAction(QString::fromStdString(L(title)));
            flag->setCheckable(true);
            // Set before the signal is connected below; the other way round, opening the menu
            // would itself write the option.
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
        // With 5 of 5 entries selected the set stays empty and the click clears the selection;
        // with 2 of 5 it selects all five. refreshTexts() names the button by the same comparison,
        // so the two change together.
        if (model_->selection().size() != entries.size())
            for (const auto& entry : entries) all.insert(entry.path);
        model_->setSelection(std::move(all));
    });
    footer->addWidget(selectAll_);
    selection_ = new QLabel(this);
    footer->addWidget(selection_);
    footer->addStretch(1);
    // Without file actions there is neither a paste button nor an Actions menu, so both pointers
    // stay null and are tested before use elsewhere.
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
            // Taken when the menu opens: Open acts on these paths, while the rows that go through
            // command() read the selection again when chosen.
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
            // Only a stack of references has any to remove; the rows of a folder are not in the
            // item's list.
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
    // Lets Return press the button while it has the focus, which trashSelection() gives it.
    // Without this, only Space would.
    move->setAutoDefault(true);
    QObject::connect(move, &QPushButton::clicked, this, [this] {
        // The paths leave trashing_ before anything else happens, so a second click finds none and
        // enqueues nothing.
        const std::vector<std::string> paths = std::exchange(trashing_, {});
        trashQuestion_->hide();
        relayout();
        area_->setFocus();
        if (paths.empty() || !services_.actions) return;
        // The task can finish after the browser has gone, so its callback holds a guarded pointer
        // instead of `this`.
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
        // The work is bound to a guarded pointer, as the browser may be deleted between the signal
        // and the turn that handles it.
        services_.scheduler.post(label, [self = QPointer<StackBrowserView>(this), work] {
            if (self) (self->*work)();
        });
    };
    // New rows can change the height and even the layout shown, so they go through relayout(). A
    // selection or a message needs only the texts.
    connections_.push_back(QObject::connect(model_.get(), &StackBrowserModel::entriesChanged, this,
                                            [later] { later("browser.entries", &StackBrowserView::relayout); }));
    connections_.push_back(QObject::connect(model_.get(), &StackBrowserModel::selectionChanged, this,
                                            [this, later](const std::set<std::string>& selection) {
                                                // At once: a click on Actions that comes right after the one that
                                                // selected, before the texts are redone, would find it still off.
                                                if (actionsButton_) actionsButton_->setEnabled(!selection.empty());
                                                later("browser.selection", &StackBrowserView::refreshTexts);
                                            }));
    // The store too: the configuration and the message are read once they are in place.
    connections_.push_back(QObject::connect(&services_.store, &DockStore::configChanged, this,
                                            [later] { later("browser.config", &StackBrowserView::configChanged); }));
    connections_.push_back(QObject::connect(&services_.store, &DockStore::messageChanged, this,
                                            [later] { later("browser.message", &StackBrowserView::refreshTexts); }));
    connections_.push_back(QObject::connect(&services_.store.fileOperations(), &FileTransferState::fileTransfersChanged,
                                            this,
                                            [later] { later("browser.transfers", &StackBrowserView::refreshTexts); }));
    // The list of transfers takes up height of its own, so a change in it needs the window sized
    // and placed again.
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
        // Both halves of a click are needed: pointerEvent() notes the press and closes on the
        // release.
        const auto mask = Type::leftMouseDown | Type::rightMouseDown | Type::otherMouseDown | Type::leftMouseUp |
                          Type::rightMouseUp | Type::otherMouseUp;
        monitors_.emplace_back(services_.pointer->addGlobalMonitor(
            mask, [this](const platform::PointerEvent& event) { pointerEvent(event); }));
        monitors_.emplace_back(services_.pointer->addLocalMonitor(mask, [this](const platform::PointerEvent& event) {
            // Only the events of this monitor are tested for their place; those of the global one
            // go straight to pointerEvent(). Without the test, a click in the browser itself would
            // count as one outside and close it.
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
        // Every callback below holds this guarded pointer and does nothing, or returns none, once
        // the browser is gone, as file commands can answer late.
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
            // trashSelection() takes its paths from the selection, so the given ones are selected
            // first.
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

    // Starts the first read and then sizes the window for a list that is still empty, with a file
    // area 180 high. The rows bring another relayout() when they arrive.
    reload();
    relayout();
    area_->setFocus();
}

StackBrowserView::~StackBrowserView() {
    // Before anything it answers to goes.
    monitors_.clear();
    // Left to its parent, the field would go in the base destructor, when the members its callback
    // refers to are already destroyed.
    delete renameField_.data();
    // Cut before the model stops, so nothing it emits on the way reaches a view being taken apart.
    for (const auto& connection : connections_) QObject::disconnect(connection);
    model_->stop();
    lease_.end();
}

// Runs a turn after the panel announced a change. The browser stays only while its Dock exists,
// the panel can present it and the lease accepts the new state; failing one of these, it gives the
// lease back and closes. A hidden browser has nothing to check.
void StackBrowserView::checkLease() {
    if (!isVisible()) return;
    const auto* dock = findDock(services_.store.config(), dockID_);
    if (panel_ && dock && DockPopoverLease::presentable(*panel_) && lease_.update(true, *panel_, *dock)) return;
    lease_.end();
    close();
}

// Looks the item up at every call, so an edited option counts at once. If the item or its Dock was
// removed, the copy taken at opening stands in. The result can point into the store's
// configuration, so don't hold it across an edit.
const zavorovu::DockItem& StackBrowserView::itemInUse() const {
    if (const auto* dock = findDock(services_.store.config(), dockID_))
        for (const auto& item : dock->items)
            if (item.id == item_.id) return item;
    return item_;
}

// The folder walked into comes before the item's own. None means that the stack lists references,
// and that is how the other methods tell the two kinds apart.
std::optional<std::string> StackBrowserView::directory() const {
    if (folder_) return folder_;
    return zavorovu::stackDirectory(itemInUse());
}

// The layout in use, which can differ from the one set on the item, as the number of entries and
// the Dock's edge take part in the choice. It must therefore be asked again when the rows change.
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
    // With no sort option a folder is listed by name and references in their manual order.
    made.sort = option(item, "sort").value_or(made.directory ? "name" : std::string(zavorovu::StackSortWords::manual));
    made.query = query_;
    made.reverse = on(item, "reverse");
    made.foldersFirst = on(item, "foldersFirst");
    return made;
}

// A new "columns" value leaves the request equal, so only the layout is redone, while switching
// "hidden" changes it and leads to a read.
void StackBrowserView::configChanged() {
    // An option changed: read again when the request did; the layout may change too.
    if (request() != loaded_) reload();
    relayout();
}

void StackBrowserView::reload() {
    // Kept for configChanged() to compare with. reload() itself reads even when the request is the
    // same, as the refresh button needs.
    loaded_ = request();
    model_->load(*loaded_);
    refreshTexts();
}

void StackBrowserView::setQuery(const std::string& query) {
    if (query == query_) return;
    // Stored before the field is set: setText() emits textChanged, which comes back into this
    // method and must find the query unchanged, or the listing would be read twice.
    query_ = query;
    if (search_->text().toStdString() != query) search_->setText(QString::fromStdString(query));
    reload();
}

// Gives the paths in the order of the rows, where the selection itself is sorted by path. A
// selected path that is not listed is left out.
std::vector<std::string> StackBrowserView::selectedPaths() const {
    std::vector<std::string> paths;
    for (const auto& entry : model_->entries())
        if (model_->selection().contains(entry.path)) paths.push_back(entry.path);
    return paths;
}

void StackBrowserView::showMenu(QPoint global) {
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("StackBrowserMenu"));
    // exec() below returns only when the menu has closed, so what fillMenu() hands back is called
    // after the rows are no longer shown.
    const std::function<void()> endRows = fillMenu(menu);
    menu.exec(global);
    // A read still running for the menu is abandoned.
    if (endRows) endRows();
}

// Fills `menu` for the present selection and returns what the caller must run once the menu is
// closed, or an empty function. Some rows keep the paths or URLs of this moment, while those that
// call command() read the selection when chosen.
std::function<void()> StackBrowserView::fillMenu(QMenu& menu) {
    const std::vector<std::string> paths = selectedPaths();
    const bool any = !paths.empty();
    std::function<void()> endRows;
    // The applications are offered in the menu itself for a single entry only. Several entries go
    // through the sheet behind the next row.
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
        // Without a sharing service, or when it has no row for these files, a disabled row keeps
        // the place.
        if (!row) return void(add(BrowserSharing::title.data(), false, [] {}));
        // addAction() does not take ownership, so the menu is made the parent before release()
        // gives the pointer up; the row is then deleted with the menu.
        row->setParent(&menu);
        row->setObjectName(QStringLiteral("StackBrowserShare"));
        menu.addAction(row.release());
    };
    // The share row is added once: here without file commands, or further down between duplicating
    // and renaming with them.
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
    // A rename needs exactly one entry, since one name is asked for. Other words are passed on
    // with however many paths are selected, none included.
    if (!commands_ || (word == "rename" && paths.size() != 1)) return;
    commands_->command(word, paths);
}

// Opens a field over the name of `path`. `answer` gets the typed name only when Return confirms
// one that differs; after a cancel, or a name that cannot be edited as text, it is never called.
void StackBrowserView::askName(const std::string& path, std::function<void(std::string)> answer) {
    // A field already open gives way without answering.
    if (QLineEdit* earlier = std::exchange(renameField_, nullptr)) {
        // Hiding a field that has the focus runs its callback. As renameField_ is already cleared,
        // that callback stops at its own check and leaves the new question alone.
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
    // A child of the file area, so the frames area_ gives for its entries serve as the field's
    // coordinates.
    auto* field = new RenameField(area_);
    field->onDone([this, field, name, answer = std::move(answer)](std::optional<QString> typed) {
        // Gone at once, so a second key never reaches it; deleted once its event is over.
        field->hide();
        field->deleteLater();
        if (renameField_ != field) return;
        // Cleared before the answer goes out, so code run by the answer finds no rename under way.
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
    // "photo.tar.gz" has "photo.tar" selected. ".profile" has its only dot at 0 and is selected
    // whole, as is a folder named "v1.2".
    field->setSelection(0, dot > 0 && !folder ? dot : name.size());
    renameField_ = field;
    // Set before the call below, which finds the row by this path.
    renaming_ = path;
    placeRenameField();
    // Null again if the path is not listed; the field is then already due for deletion and must
    // not be shown.
    if (!renameField_) return;
    field->show();
    field->setFocus();
}

// Puts the open field over its entry's name. relayout() calls it each time, because the row may
// have moved or gone since; a field whose entry is gone is closed without an answer.
void StackBrowserView::placeRenameField() {
    if (!renameField_) return;
    const auto& entries = model_->entries();
    const auto found = std::find_if(entries.begin(), entries.end(),
                                    [&](const zavorovu::BrowserEntry& entry) { return entry.path == renaming_; });
    if (found == entries.end()) {
        // The entry went away meanwhile: nothing left to rename.
        QLineEdit* field = std::exchange(renameField_, nullptr);
        renaming_.clear();
        // Asked before the field is hidden, which takes the focus from it. The file area gets the
        // keys only if the field had them, so typing in the search field is not disturbed.
        const bool focused = field->hasFocus();
        field->hide();
        field->deleteLater();
        if (focused) area_->setFocus();
        return;
    }
    const auto index = static_cast<std::size_t>(found - entries.begin());
    const QRectF name = area_->parts(area_->frame(index), index).second;
    // At least 24 high and centred on the name's line. It begins 4 to the left of the name and
    // ends where the name ends.
    const int height = std::max(renameField_->sizeHint().height(), 24);
    renameField_->setGeometry(QRect(static_cast<int>(name.left()) - 4,
                                    static_cast<int>(name.center().y() - height / 2.0),
                                    static_cast<int>(name.width()) + 4, height));
}

// Only asks the question. The files are handed over by the handler of the confirm button, made in
// the constructor.
void StackBrowserView::trashSelection() {
    // Fixed here, so a selection changed while the question stands does not change which files are
    // moved.
    trashing_ = selectedPaths();
    if (trashing_.empty() || !services_.actions) return;
    const std::string count = zavorovu::decimal::formatInteger(static_cast<std::int64_t>(trashing_.size()));
    trashText_->setText(
        QString::fromStdString(LF("将 %@ 个项目移到废纸篓？", count) + "\n" + L("这些是原文件，可从系统废纸篓恢复。")));
    // The status line told of an earlier action; under the question it reads as its answer.
    if (!services_.store.message().empty()) services_.store.setMessage({});
    trashQuestion_->show();
    relayout();
    trashQuestion_->findChild<QPushButton*>(QStringLiteral("StackBrowserTrashConfirm"))->setFocus();
}

bool StackBrowserView::canPaste() const {
    return services_.pasteboard && BrowserClipboard::canPasteFiles(*services_.pasteboard);
}

void StackBrowserView::pasteClipboard() {
    if (!services_.pasteboard || !services_.actions) return;
    // Files pasted into a stack of references go to the item; where a folder is shown, they go
    // into that folder, which may be one the user walked into.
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
    // Keeps the order of first appearance: /a/x, /a/y and /b/z give /a and /b.
    for (const std::string& path : paths)
        if (std::string folder = zavorovu::paths::parent(path);
            std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(std::move(folder));
    // Holds copies and a pointer to the workspace but not `this`, because the reply can come after
    // the browser was closed.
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

// Shows the present selection even when a preview is open: the first call closes the old one and
// the second opens another. With nothing selected it only closes.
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
    // Of several selected entries, the first in row order is shown.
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
    // Tried as a picture first; a null image leads on to the text, and a file that is no readable
    // text to its icon and name.
    const QImage picture = platform::decodeImageFile(path, side, platform::ImageLimits{});
    if (!picture.isNull()) {
        auto* shown = new QLabel(window);
        // Shrunk to fit, never enlarged.
        const bool large = picture.width() > side || picture.height() > side;
        // A picture of 960 by 240 is shown at 480 by 120; one of 100 by 50 stays as it is.
        shown->setPixmap(QPixmap::fromImage(
            large ? picture.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation) : picture));
        column->addWidget(shown);
    } else {
        // The beginning of a text; anything else by its icon and name.
        std::string text;
        try {
            // O_NONBLOCK keeps the opening of a named pipe from waiting for a writer, and
            // O_NOFOLLOW makes a symbolic link fail to open. A failure leaves `text` empty, so the
            // icon is shown.
            const zavorovu::FileDescriptor file = zavorovu::openFile(services_.fileSystem, AT_FDCWD, path,
                                                                     O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            // Asked of the open descriptor, so the file checked is the one read even if the path
            // is replaced in between. Pipes and devices are not read.
            if (services_.fileSystem.status(file.get(), "", AT_EMPTY_PATH).isRegular())
                text = zavorovu::readUpTo(services_.fileSystem, file.get(), 64 * 1024);
        } catch (const std::exception&) {}
        // Text has no NUL byte and gives back as many bytes as were read. Qt puts U+FFFD, three
        // bytes long, in place of what it cannot decode, so "a" followed by the byte 0xFF goes
        // from 2 bytes to 4 and is refused.
        const bool readable = !text.empty() && text.find('\0') == std::string::npos &&
                              QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toUtf8().size() ==
                                  static_cast<qsizetype>(text.size());
        if (readable) {
            auto* shown = new QLabel(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), window);
            // Without this, QLabel would guess the format and render a file that holds markup as
            // rich text.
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

// Tells whether a point in global coordinates falls on the browser or a window that belongs to it.
// The monitor uses it to tell a click outside from one of the browser's own.
bool StackBrowserView::ownsPoint(zavorovu::Point point) const {
    // A menu of ours takes its own clicks, and closes on one outside it.
    if (QApplication::activePopupWidget()) return true;
    const auto coordinates = platform::globalCoordinatesOf(services_.displays);
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible()) continue;
        const zavorovu::Rect frame = platform::screenRectOf(coordinates, window->frameGeometry());
        // The right and upper bounds are left out, so a point on the border of two adjoining
        // windows belongs to one of them only.
        if (point.x < frame.minX() || point.x >= frame.maxX() || point.y < frame.minY() || point.y >= frame.maxY())
            continue;
        // Walks up the parents, so the preview, a window of its own with the browser as its
        // parent, counts as part of the browser.
        for (const QWidget* owner = window; owner; owner = owner->parentWidget())
            if (owner == this) return true;
    }
    return false;
}

void StackBrowserView::pointerEvent(const platform::PointerEvent& event) {
    // During a drag out of the browser, and for the time set in ignoreOutsideUntil_, clicks
    // elsewhere do not count. Forgetting the press as well keeps a release that comes later from
    // closing the browser.
    if (draggingOut_ || services_.scheduler.uptime() < ignoreOutsideUntil_) {
        pressedOutside_ = false;
        return;
    }
    if (isPress(event.type)) {
        pressedOutside_ = true;
        return;
    }
    // A release counts only after a press seen outside, so one whose press came before the browser
    // opened does not close it. The press is used up even when a drag over the browser prevents
    // the closing.
    if (!std::exchange(pressedOutside_, false) || dragging_) return;
    // Closing calls the owner back, who may delete the browser along with the monitor that is
    // delivering this event, so it waits for the next turn.
    services_.scheduler.post("browser.outside", [self = QPointer<StackBrowserView>(this)] {
        if (self) self->close();
    });
}

void StackBrowserView::takeKeyboard() {
    if (!isVisible()) return;
    // The window bypasses the window manager, which therefore does not hand it the keyboard: the X
    // server is asked directly, and then Qt is told by activateWindow().
    if (QWindow* window = windowHandle()) platform::x11::takeInputFocus(*window);
    activateWindow();
    // A field of this window that has the focus keeps it; otherwise the keys go to the file area.
    if (!focusWidget() || focusWidget()->window() != this) area_->setFocus();
}

void StackBrowserView::reclaimKeyboard() {
    takeKeyboard();
    // The window manager hands the keyboard to a window of its own once ours closed, maybe
    // after this and before Qt hears of it: the server is asked for a while, and the
    // keyboard taken back whenever it went.
    const double until = services_.scheduler.uptime() + 1.0;
    // Looks ten times a second for one second, then cancels itself. The timer is kept in a member,
    // so a new call replaces the one before.
    reclaiming_ = services_.scheduler.every(0.1, "browser.keyboard", [this, until] {
        if (services_.scheduler.uptime() >= until) return reclaiming_.cancel();
        // Skips this turn only: once the dialog or menu has closed, a later turn within the second
        // can still take the keyboard back.
        if (inspector_ || QApplication::activeModalWidget() || QApplication::activePopupWidget()) return;
        if (QWindow* window = windowHandle(); window && isVisible() && !platform::x11::hasInputFocus(*window))
            takeKeyboard();
    });
}

bool StackBrowserView::eventFilter(QObject* watched, QEvent* event) {
    if (inspector_ && watched == inspector_ && event->type() == QEvent::Hide) {
        // The pointer is cleared at once, so the rest of the browser takes the inspector as gone.
        // Its deletion is deferred because it is still handling the event seen here.
        std::exchange(inspector_, nullptr)->deleteLater();
        // False when the inspector is hidden by the browser's own hideEvent(): then there is no
        // keyboard to take back and no list to read again.
        if (isVisible()) {
            reclaimKeyboard();
            reload();
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Adds keys typed over the file area to the search text. Setting the field emits textChanged, and
// that starts the search through setQuery().
void StackBrowserView::typeAhead(const std::string& text) {
    search_->setFocus();
    search_->setText(search_->text() + QString::fromStdString(text));
}

// A file goes to the workspace. A folder in a stack of references is opened outside the browser,
// with the item's "folderApp" if set, and a folder inside a listed folder is walked into here.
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
    // The item's own folder is not pushed. Going from it to A and then to B leaves folder_ at B
    // and A in the history; back() returns to A, and the next back() finds the history empty and
    // resets folder_.
    if (folder_) history_.push_back(*folder_);
    // Copied before reload(), which empties the model's rows for a new folder; `entry` may be one
    // of them.
    folder_ = entry.path;
    // Cleared before the field: search_->clear() calls setQuery() with an empty text, which then
    // finds nothing changed, and the single read is the one below.
    query_.clear();
    search_->clear();
    area_->reset();
    reload();
}

// Does nothing at the item's own folder or in a stack of references, where folder_ is not set.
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

// Brings labels, buttons and the visibility of rows in line with the model and the store. It does
// not resize the window, so whatever changes the height needed has to go through relayout().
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

// Sizes the window for the present rows and options, and puts it back at its anchor. The order
// counts: the width and the texts decide the height, the height decides the place, and the rename
// field follows its row last.
void StackBrowserView::relayout() {
    // The pictures of files no longer listed (or changed since) go.
    if (thumbnails_) thumbnails_->keepOnly(model_->entries());
    const zavorovu::DockItem& item = itemInUse();
    const auto size = geometry::size(layoutWord(), geometry::columns(option(item, "columns")),
                                     geometry::iconSize(option(item, "iconSize")), model_->entries().size());
    setFixedWidth(static_cast<int>(size.width));
    area_->setFixedHeight(static_cast<int>(size.fileAreaHeight));
    // Shows and hides rows and changes wrapped texts, so it comes before the layout is measured.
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
    // y grows upward here and the frame's origin is its lower left corner. For a Dock at the
    // bottom, an anchor with its middle at x 930 and its upper edge at 70 puts a browser 430 wide
    // at x 715 and y 78.
    zavorovu::Rect frame{anchor.midX() - w / 2, anchor.maxY() + 8, w, h};
    switch (placement_.edge) {
        case zavorovu::Edge::top: frame.y = anchor.minY() - 8 - h; break;
        case zavorovu::Edge::left: frame = {anchor.maxX() + 8, anchor.midY() - h / 2, w, h}; break;
        case zavorovu::Edge::right: frame = {anchor.minX() - 8 - w, anchor.midY() - h / 2, w, h}; break;
        default: break;
    }
    const zavorovu::Rect& area = placement_.area;
    // An area without width sets no limits, and the frame stays where the anchor puts it.
    if (area.w > 0) {
        // The upper limit is never below the lower one, as std::clamp requires. A browser wider or
        // taller than the area starts 6 inside its left or lower edge and runs over the other
        // side.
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
    // Only showing is refused, so hiding and closing still work on a browser without its lease.
    if (visible && refused_) return;
    if (visible && !isVisible()) {
        // Creates the native window now; before that windowHandle() can be null. The role is
        // thereby set before the window first appears.
        winId();
        if (QWindow* window = windowHandle()) platform::x11::setWindowRole(*window, platform::x11::WindowRole::dialog);
    }
    QWidget::setVisible(visible);
}

void StackBrowserView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Its own windows go with it.
    if (inspector_) inspector_->hide();
    // With a preview open, the toggle can only close it.
    if (preview_) togglePreview();
    // Taken out before the call, so hiding again does not tell the owner twice. It comes last,
    // when the browser has finished with its other windows.
    if (auto closed = std::exchange(closed_, nullptr)) closed();
}

}  // namespace veskadock
