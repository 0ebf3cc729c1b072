/*
 * Shows a sheet for the selected files in one of three modes: their information, a tag editor, or
 * the applications that open them. `load` reads the metadata on a worker queue, stores the result
 * in the members and calls `rebuild`, which makes the rows anew from those members. Tag edits and
 * opening set `busy_`, which disables the controls and keeps the sheet open until the answer
 * arrives. Worker replies hold a weak handle to the sheet, so one that comes after its destruction
 * is dropped.
 */
#include "VeskaDock/browser/BrowserInspector.h"

#include <QCheckBox>
#include <QDateTime>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <variant>

#include "Platform/SerialQueue.h"
#include "Platform/linux/QtWindowType.h"
#include "VeskaDock/artwork/IconCache.h"
#include "VeskaDock/browser/BrowserOpenWith.h"
#include "VeskaDock/browser/BrowserSurface.h"
#include "ZavoRovu/browser/BrowserCollation.h"
#include "ZavoRovu/fileops/FilePaths.h"
#include "ZavoRovu/foundation/DecimalText.h"
#include "ZavoRovu/foundation/FailureText.h"
#include "ZavoRovu/localization/Localization.h"

namespace veskadock {

using zavorovu::L;
using zavorovu::LF;

namespace {

// Three states: an empty value means the permission could not be told, and is worded as unknown
// rather than as denied.
std::string permission(const std::optional<bool>& allowed, const char* label) {
    if (!allowed) return L(label) + L("未知");
    return (*allowed ? L("可") : L("不可")) + L(label);
}

// Whole seconds are enough for the short format, which follows the user's locale and local time.
std::string dateText(const zavorovu::FileTime& time) {
    const QDateTime at = QDateTime::fromSecsSinceEpoch(time.seconds);
    return QLocale().toString(at, QLocale::ShortFormat).toStdString();
}

// Carries one load from the worker to the sheet. Failures are keyed by path, or by the word for
// the selection when that is refused as a whole.
struct Read {
    std::vector<zavorovu::BrowserFileInformation> records;
    std::map<std::string, std::string> failures;
};

// The parent owns the label. Wrapping is on because paths and error texts can be wider than the
// sheet.
QLabel* caption(const QString& text, QWidget* parent, int pixels = 12) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPixelSize(pixels);
    label->setFont(font);
    return label;
}

}  // namespace

BrowserInspector::BrowserInspector(QWidget* parent, Services services, Mode mode, std::vector<std::string> urls,
                                   std::function<void()> done)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint | Qt::WindowStaysOnTopHint |
                          Qt::NoDropShadowWindowHint),
      services_(std::move(services)),
      mode_(mode),
      urls_(std::move(urls)),
      done_(std::move(done)),
      self_(std::make_shared<BrowserInspector*>(this)) {
    setObjectName(QStringLiteral("StackBrowserInspector"));
    // Leaves the window without a background of its own; `paintEvent` draws the surface.
    setAttribute(Qt::WA_TranslucentBackground);
    // One height for each mode, within the sheet's bounds of 220 to 680: the information
    // of several files scrolls.
    setFixedSize(width, mode == Mode::information ? 520 : mode == Mode::tags ? 420 : 320);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);

    auto* header = new QHBoxLayout();
    auto* titles = new QVBoxLayout();
    auto* title = new QLabel(QString::fromStdString(L(mode == Mode::information ? "显示简介"
                                                      : mode == Mode::tags      ? "标签"
                                                                                : "打开方式")),
                             this);
    QFont bold = title->font();
    bold.setBold(true);
    bold.setPixelSize(17);
    title->setFont(bold);
    setWindowTitle(title->text());
    titles->addWidget(title);
    titles->addWidget(new QLabel(QString::fromStdString(LF("%@ 个项目", zavorovu::decimal::formatInteger(
                                                                            static_cast<std::int64_t>(urls_.size())))),
                                 this));
    header->addLayout(titles);
    header->addStretch(1);
    close_ = new QPushButton(QString::fromStdString(L("完成")), this);
    close_->setObjectName(QStringLiteral("StackBrowserInspectorDone"));
    close_->setMinimumSize(56, 32);
    QObject::connect(close_, &QPushButton::clicked, this, [this] { finish(); });
    header->addWidget(close_);
    column->addLayout(header);

    // The container lives as long as the sheet and only its rows are replaced. The message line
    // sits outside it, so `rebuild` updates that label instead of making a new one.
    content_ = new QWidget(this);
    contentRows_ = new QVBoxLayout(content_);
    contentRows_->setContentsMargins(0, 0, 0, 0);
    contentRows_->setSpacing(12);
    column->addWidget(content_, 1);
    messageLine_ = caption({}, this, 13);
    messageLine_->setObjectName(QStringLiteral("StackBrowserInspectorMessage"));
    messageLine_->hide();
    column->addWidget(messageLine_);
    // Last, because it calls `rebuild`, which needs the close button, the content rows and the
    // message line to exist.
    load();
}

BrowserInspector::~BrowserInspector() = default;

// The union over all files read, each tag once: files tagged "a, b" and "b, c" offer a, b and c
// for removal.
std::vector<std::string> BrowserInspector::allTags() const {
    std::vector<std::string> tags;
    for (const auto& record : information_)
        for (const std::string& tag : record.tags)
            if (std::find(tags.begin(), tags.end(), tag) == tags.end()) tags.push_back(tag);
    const zavorovu::BrowserCollation collation;
    // Tags that the collation ranks equal, though their bytes differ, keep the order in which they
    // were found.
    std::stable_sort(tags.begin(), tags.end(),
                     [&](const std::string& a, const std::string& b) { return collation.compare(a, b) < 0; });
    return tags;
}

std::vector<std::string> BrowserInspector::pieces(const std::string& typed) {
    // Split at commas of either width and at line feeds; the tag change trims and drops
    // empty pieces itself.
    std::vector<std::string> found(1);
    // Starting with one empty piece means the loop can always append to the last one. "a,,b" gives
    // "a", "" and "b", and empty text gives one empty piece.
    for (std::size_t at = 0; at < typed.size();) {
        if (typed[at] == ',' || typed[at] == '\n') {
            found.emplace_back();
            ++at;
        } else if (typed.compare(at, 3, "，") == 0) {
            // The full-width comma takes three bytes in UTF-8, so all three are skipped. Copying
            // other text byte by byte is sound, as no byte of a multi-byte character equals an
            // ASCII comma or line feed.
            found.emplace_back();
            at += 3;
        } else {
            found.back() += typed[at++];
        }
    }
    return found;
}

// The label and value pairs of one file, in display order. Dates that are not known leave their
// row out, while size, tags and access keep theirs with a substitute text.
std::vector<std::pair<std::string, std::string>> BrowserInspector::rows(
    const zavorovu::BrowserFileInformation& record) {
    std::vector<std::pair<std::string, std::string>> made;
    made.emplace_back(L("位置"), record.path);
    made.emplace_back(L("种类"), record.symbolicLink ? L("符号链接 · ") + record.kind : record.kind);
    // A known size is shown rounded in SI units and then exactly, so 1500 bytes read as 1.5 kB
    // plus the full count. Without one, a folder is told apart from a file whose size is
    // unavailable.
    std::string size;
    if (record.size)
        size = QLocale().formattedDataSize(*record.size, 1, QLocale::DataSizeSIFormat).toStdString() +
               LF("（%@ 字节）", std::to_string(*record.size));
    else
        size = L(record.directory ? "未计算文件夹内容大小" : "不可用");
    made.emplace_back(L("大小"), size);
    if (record.created) made.emplace_back(L("创建"), dateText(*record.created));
    if (record.modified) made.emplace_back(L("修改"), dateText(*record.modified));
    std::string tags;
    // The separator goes before each tag except the first.
    for (const std::string& tag : record.tags) tags += (tags.empty() ? "" : "、") + tag;
    made.emplace_back(L("标签"), record.tags.empty() ? L("无") : tags);
    made.emplace_back(L("访问"), permission(record.readable, "读取") + " · " + permission(record.writable, "写入"));
    return made;
}

void BrowserInspector::load(std::function<void()> then) {
    loading_ = true;
    // Each load gets its own number, and the reply compares it with the current one. The rebuild
    // that follows shows the waiting line, since `loading_` is already set.
    const std::uint64_t generation = ++generation_;
    rebuild();
    const std::weak_ptr<BrowserInspector*> alive = self_;
    // The worker gets copies of the URLs and of the tag store's handle and never touches the
    // widget. The file system goes by reference, so it has to outlive the read.
    services_.reads.async(
        [urls = urls_, &fileSystem = services_.fileSystem, tags = services_.tags] {
            Read read;
            try {
                zavorovu::BrowserMetadata::validate(urls);
            } catch (const std::exception& error) {
                // A selection refused as a whole yields this single entry and no records, and no
                // file is read.
                read.failures[L("选择")] = zavorovu::failureText(error);
                return read;
            }
            for (const std::string& url : urls) {
                try {
                    read.records.push_back(zavorovu::BrowserMetadata::read(url, fileSystem, *tags));
                } catch (const std::exception& error) {
                    // Failures are listed by path, so the URL is turned back into one. The loop
                    // then goes on: one unreadable file does not hide the others.
                    const auto path = zavorovu::BrowserMetadata::validate({url});
                    read.failures[path.front()] = zavorovu::failureText(error);
                }
            }
            return read;
        },
        [alive, generation, then = std::move(then)](Read read) {
            const auto self = alive.lock();
            // A later load supersedes this one.
            if (!self || (*self)->generation_ != generation) return;
            BrowserInspector& inspector = **self;
            inspector.information_ = std::move(read.records);
            inspector.failures_ = std::move(read.failures);
            // Applications are looked up in the reply, not on the worker, and only with
            // permission. A failure here becomes the message and the sheet still appears, with an
            // empty list.
            if (inspector.mode_ == Mode::openWith &&
                inspector.services_.interaction.permits(BrowserNativeAction::applications, inspector.urls_)) {
                try {
                    inspector.applications_ =
                        BrowserOpenWith::commonApplications(inspector.urls_, inspector.services_.applicationsFor);
                } catch (const std::exception& error) {
                    inspector.message_ = zavorovu::failureText(error);
                }
            }
            // Both this and `then` must precede the rebuild: with the flag still set only the
            // waiting line would show, and what `then` changes would not appear.
            inspector.loading_ = false;
            if (then) then();
            inspector.rebuild();
        });
}

void BrowserInspector::applyTags() {
    // The tag field exists only in the tag mode and not while a load is running, so this also
    // refuses a call at any other time.
    if (busy_ || !additions_) return;
    if (!services_.interaction.permits(BrowserNativeAction::editTags, urls_)) return;
    busy_ = true;
    updateEnabled();
    // Field and ticks are read here, before the work is queued, as widgets may be used on the main
    // thread only.
    const std::vector<std::string> adding = pieces(additions_->text().toStdString());
    const std::vector<std::string> removing(removals_.begin(), removals_.end());
    using Outcome = std::variant<zavorovu::BrowserTagResult, std::string>;
    const std::weak_ptr<BrowserInspector*> alive = self_;
    // The lambda names its return type because its two returns differ: a result, or the text of
    // the failure.
    services_.reads.async(
        [urls = urls_, adding, removing, tags = services_.tags]() -> Outcome {
            try {
                return zavorovu::BrowserMetadata::editTags(urls, adding, removing, *tags);
            } catch (const std::exception& error) {
                return zavorovu::failureText(error);
            }
        },
        [alive](Outcome outcome) {
            const auto self = alive.lock();
            if (!self) return;
            BrowserInspector& inspector = **self;
            if (const auto* failure = std::get_if<std::string>(&outcome)) {
                // The typed text and the ticks stay, to be put right.
                inspector.message_ = *failure;
                inspector.busy_ = false;
                inspector.rebuild();
                return;
            }
            const auto& result = std::get<zavorovu::BrowserTagResult>(outcome);
            inspector.message_ = LF("已更新 %@ 个项目。",
                                    zavorovu::decimal::formatInteger(static_cast<std::int64_t>(result.changed.size())));
            inspector.additions_->clear();
            // The ticks are kept in this set and not in the check boxes; left filled, it would
            // tick the same tags again after the reload.
            inspector.removals_.clear();
            // Per-file failures are merged after the read, because the load replaces `failures_`
            // with its own. `busy_` holds until then, which keeps the controls disabled through
            // the reload. The reference to the sheet is sound, as the load calls this only after
            // finding it alive.
            inspector.load([&inspector, failures = result.failures] {
                for (const auto& [path, text] : failures) inspector.failures_[path] = text;
                inspector.busy_ = false;
            });
        });
}

void BrowserInspector::openWith(const std::string& application) {
    if (busy_ || !services_.workspace) return;
    // Set before the request goes out, so a second click cannot open the files twice.
    busy_ = true;
    updateEnabled();
    const std::weak_ptr<BrowserInspector*> alive = self_;
    BrowserOpenWith::open(urls_, application, services_.interaction, *services_.workspace,
                          [alive](std::optional<std::string> failure) {
                              const auto self = alive.lock();
                              if (!self) return;
                              (*self)->busy_ = false;
                              // `busy_` has to be cleared first, since `finish` does nothing while
                              // it is set. On failure the sheet stays open with the reason, so
                              // another application can be tried.
                              if (!failure) return (*self)->finish();
                              (*self)->message_ = L("打开失败：") + *failure;
                              (*self)->rebuild();
                          });
}

void BrowserInspector::chooseApplication() {
    // The choice comes back through `openWith`, which tests `busy_` again and takes the same path
    // as a click on a listed application.
    if (busy_ || !services_.interaction.permits(BrowserNativeAction::chooseApplication, urls_)) return;
    // Applications are their desktop entries; the system's own lie here.
    auto* chooser = new QFileDialog(this);
    chooser->setObjectName(QStringLiteral("StackBrowserInspectorChooser"));
    chooser->setAttribute(Qt::WA_DeleteOnClose);
    // Qt's own dialog is used, so the name filter, modality and window flags set here apply to a
    // window of this process.
    chooser->setOption(QFileDialog::DontUseNativeDialog);
    chooser->setFileMode(QFileDialog::ExistingFile);
    chooser->setNameFilter(QStringLiteral("*.desktop"));
    chooser->setDirectory(QStringLiteral("/usr/share/applications"));
    chooser->setWindowModality(Qt::WindowModal);
    // Stacked by no window manager, as the sheet is: a managed dialog would stay under it.
    chooser->setWindowFlags(chooser->windowFlags() | Qt::X11BypassWindowManagerHint | Qt::WindowStaysOnTopHint);
    QObject::connect(chooser, &QFileDialog::fileSelected, this, [this](const QString& chosen) {
        if (!chosen.isEmpty()) openWith(chosen.toStdString());
    });
    // With no window manager involved, nobody hands the keyboard back when the chooser closes. The
    // sheet takes it again, unless it has been hidden meanwhile.
    QObject::connect(chooser, &QFileDialog::finished, this, [this] {
        if (isVisible() && windowHandle()) platform::x11::takeInputFocus(*windowHandle());
    });
    chooser->open();
    chooser->raise();
    // Asked for after `open`, because the native window need not exist before the dialog is shown.
    if (QWindow* window = chooser->windowHandle()) platform::x11::takeInputFocus(*window);
}

void BrowserInspector::finish() {
    // Done, Escape and a successful open all end here. While a change is running the sheet stays,
    // so that its outcome can still be shown.
    if (busy_) return;
    hide();
    // Emptying the member first makes the callback run at most once, even if `finish` is called
    // again from inside it. The method touches nothing of the sheet after the call.
    if (auto done = std::exchange(done_, nullptr)) done();
}

void BrowserInspector::updateEnabled() {
    close_->setEnabled(!busy_);
    if (additions_) additions_->setEnabled(!busy_);
    for (QCheckBox* tick : content_->findChildren<QCheckBox*>()) tick->setEnabled(!busy_);
    // Apply needs something to do: text of blanks alone with no tick leaves it disabled. The field
    // can be read here because it is made before the button, and `rebuild` clears both pointers
    // together.
    if (apply_) apply_->setEnabled(!busy_ && (!additions_->text().trimmed().isEmpty() || !removals_.empty()));
    if (mode_ == Mode::openWith)
        for (QPushButton* button : content_->findChildren<QPushButton*>()) button->setEnabled(!busy_);
}

void BrowserInspector::rebuild() {
    // The typed tags outlive the rows they are typed in.
    const QString typed = additions_ ? additions_->text() : QString();
    // Cleared before the rows go, so that nothing reaches a widget waiting for deletion. In the
    // modes without a tag editor both stay null.
    additions_ = nullptr;
    apply_ = nullptr;
    while (QLayoutItem* row = contentRows_->takeAt(0)) {
        if (QWidget* widget = row->widget()) {
            // Hidden at once, because the deletion waits for the event loop and the old row would
            // otherwise show beside the new ones.
            widget->hide();
            widget->deleteLater();
        }
        // An item taken from a layout belongs to the caller; its widget is a separate object with
        // its own deletion above.
        delete row;
    }
    // While reading, this line stands in for the rows of every mode. Failures and the message
    // below are still shown.
    if (loading_) {
        auto* reading = caption(QString::fromStdString(L("正在读取…")), content_, 13);
        reading->setMinimumHeight(120);
        reading->setAlignment(Qt::AlignCenter);
        contentRows_->addWidget(reading);
    } else if (mode_ == Mode::information) {
        auto* scroll = new QScrollArea(content_);
        // Lets the blocks follow the width of the view, so long paths wrap instead of scrolling
        // sideways.
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto* blocks = new QWidget(scroll);
        auto* stack = new QVBoxLayout(blocks);
        stack->setSpacing(20);
        for (const auto& record : information_) {
            auto* block = new QWidget(blocks);
            block->setObjectName(QStringLiteral("StackBrowserInspectorBlock"));
            auto* lines = new QVBoxLayout(block);
            lines->setContentsMargins(0, 0, 0, 0);
            lines->setSpacing(8);
            auto* name = new QLabel(QString::fromStdString(zavorovu::paths::lastComponent(record.path)), block);
            QFont headline = name->font();
            headline.setBold(true);
            name->setFont(headline);
            lines->addWidget(name);
            for (const auto& [label, value] : rows(record)) {
                auto* line = new QHBoxLayout();
                auto* key = caption(QString::fromStdString(label), block, 13);
                key->setFixedWidth(50);
                key->setAlignment(Qt::AlignLeft | Qt::AlignTop);
                // Labels use the theme's own text colour at 60 percent opacity, so they recede in
                // light and dark themes alike.
                QPalette faint = key->palette();
                QColor secondary = faint.color(QPalette::WindowText);
                secondary.setAlphaF(0.6);
                faint.setColor(QPalette::WindowText, secondary);
                key->setPalette(faint);
                auto* shown = caption(QString::fromStdString(value), block, 13);
                shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
                line->addWidget(key);
                line->addWidget(shown, 1);
                lines->addLayout(line);
            }
            stack->addWidget(block);
            auto* divider = new QFrame(blocks);
            divider->setFrameShape(QFrame::HLine);
            stack->addWidget(divider);
        }
        // Takes up spare height, so a single short block stays at the top.
        stack->addStretch(1);
        scroll->setWidget(blocks);
        // The blocks without scrolling, as far as the sheet's height allows.
        scroll->setMinimumHeight(std::min(420, blocks->sizeHint().height() + 4));
        contentRows_->addWidget(scroll);
    } else if (mode_ == Mode::tags) {
        additions_ = new QLineEdit(content_);
        additions_->setObjectName(QStringLiteral("StackBrowserInspectorTags"));
        additions_->setPlaceholderText(QString::fromStdString(L("添加标签，用逗号分隔")));
        // The text is restored before the signal is connected, so `updateEnabled` does not run
        // while the rows are half built.
        additions_->setText(typed);
        QObject::connect(additions_, &QLineEdit::textChanged, this, [this] { updateEnabled(); });
        contentRows_->addWidget(additions_);
        contentRows_->addWidget(
            caption(QString::fromStdString(L("保留各文件原有标签；只添加或移除你选择的标签。")), content_));
        // Without any tag on the files there is nothing to remove, and caption and list are left
        // out.
        if (const std::vector<std::string> tags = allTags(); !tags.empty()) {
            contentRows_->addWidget(caption(QString::fromStdString(L("选择要从这些项目中移除的标签")), content_, 13));
            auto* scroll = new QScrollArea(content_);
            scroll->setWidgetResizable(true);
            // Allows 36 pixels a tag up to a ceiling: 3 tags take 108, while 7 would need 252 and
            // get 240 with scrolling.
            scroll->setFixedHeight(std::min(36 * static_cast<int>(tags.size()), 240));
            auto* list = new QWidget(scroll);
            auto* ticks = new QVBoxLayout(list);
            for (const std::string& tag : tags) {
                auto* tick = new QCheckBox(QString::fromStdString(tag), list);
                // Restores the tick after a rebuild, and again before connecting, so that setting
                // it does not count as a user's change.
                tick->setChecked(removals_.contains(tag));
                // The tag is captured by value, since the list it comes from ends with this block
                // while the check box lives on.
                QObject::connect(tick, &QCheckBox::toggled, this, [this, tag](bool on) {
                    if (on)
                        removals_.insert(tag);
                    else
                        removals_.erase(tag);
                    updateEnabled();
                });
                ticks->addWidget(tick);
            }
            scroll->setWidget(list);
            contentRows_->addWidget(scroll);
        }
        auto* actions = new QWidget(content_);
        auto* row = new QHBoxLayout(actions);
        row->setContentsMargins(0, 0, 0, 0);
        row->addStretch(1);
        apply_ = new QPushButton(QString::fromStdString(L("应用更改")), actions);
        apply_->setObjectName(QStringLiteral("StackBrowserInspectorApply"));
        apply_->setMinimumHeight(32);
        apply_->setDefault(true);
        QObject::connect(apply_, &QPushButton::clicked, this, [this] { applyTags(); });
        row->addWidget(apply_);
        contentRows_->addWidget(actions);
    } else {
        if (applications_.empty())
            contentRows_->addWidget(
                caption(QString::fromStdString(L("没有找到能打开所有所选项目的应用。")), content_, 13));
        for (const std::string& application : applications_) {
            // Without a name service the desktop entry's file name serves, less its last
            // extension: "org.example.viewer.desktop" becomes "org.example.viewer".
            const std::string name = services_.applicationName
                                         ? services_.applicationName(application)
                                         : QString::fromStdString(zavorovu::paths::lastComponent(application))
                                               .section('.', 0, -2)
                                               .toStdString();
            auto* button = new QPushButton(QString::fromStdString(name), content_);
            button->setObjectName(QStringLiteral("StackBrowserInspectorApplication"));
            button->setMinimumHeight(40);
            button->setIconSize(QSize(28, 28));
            // Icons are optional; without the cache, or for an application with no usable image,
            // the button shows its name alone.
            if (services_.icons)
                if (const Picture icon = services_.icons->image(application, false, 56); icon && !icon->isNull())
                    button->setIcon(QIcon(QPixmap::fromImage(*icon)));
            // Each button keeps its own copy of the application, independent of the list it was
            // built from.
            QObject::connect(button, &QPushButton::clicked, this, [this, application] { openWith(application); });
            contentRows_->addWidget(button);
        }
        auto* other = new QPushButton(QString::fromStdString(L("其他应用…")), content_);
        other->setObjectName(QStringLiteral("StackBrowserInspectorOtherApplication"));
        other->setEnabled(services_.interaction.permits(BrowserNativeAction::chooseApplication, urls_));
        QObject::connect(other, &QPushButton::clicked, this, [this] { chooseApplication(); });
        contentRows_->addWidget(other);
    }
    // Common to all modes. A failure filed under "/a/b.txt" appears as "b.txt" followed by its
    // text.
    if (!failures_.empty()) {
        auto* list = new QWidget(content_);
        list->setObjectName(QStringLiteral("StackBrowserInspectorFailures"));
        auto* lines = new QVBoxLayout(list);
        lines->setContentsMargins(0, 0, 0, 0);
        for (const auto& [key, text] : failures_) {
            auto* line = caption(QString::fromStdString(zavorovu::paths::lastComponent(key) + "：" + text), list);
            QPalette orange = line->palette();
            orange.setColor(QPalette::WindowText, QColor(230, 120, 20));
            line->setPalette(orange);
            lines->addWidget(line);
        }
        list->setMaximumHeight(90);
        contentRows_->addWidget(list);
    }
    // A load does not clear the message, so the count set by a tag change is still visible after
    // the reload that follows it.
    messageLine_->setText(QString::fromStdString(message_));
    messageLine_->setVisible(!message_.empty());
    // New widgets start out enabled, so the state of `busy_` has to be applied to them at the end
    // of each rebuild.
    updateEnabled();
}

void BrowserInspector::keyPressEvent(QKeyEvent* event) {
    // Goes through `finish`, so Escape has no effect while a change is running. Other keys keep
    // their normal handling.
    if (event->key() == Qt::Key_Escape) return finish();
    QWidget::keyPressEvent(event);
}

void BrowserInspector::paintEvent(QPaintEvent*) { paintBrowserSurface(*this, 0.2); }

}  // namespace veskadock
