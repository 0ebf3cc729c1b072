/*
 * Shows the dialog that asks what to do when a dropped item's name is already taken, and words its
 * texts. The factory places and shows the dialog, then returns a prompt object whose destruction
 * takes the dialog down. The buttons, Escape and the close box all end in one reply, which passes
 * the decision to the callback at most once. Answering does not hide the dialog by itself: it
 * stays up until the prompt is destroyed.
 */
#include "VeskaDock/drops/QtFolderConflictPrompt.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

#include "ZavoRovu/foundation/UnicodeText.h"
#include "ZavoRovu/localization/Localization.h"

namespace veskadock {

namespace folderConflictTexts {

namespace {
std::string lastComponent(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
// "/x" gives "/", and so does a path without any slash.
std::string parentOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}
}  // namespace

std::string takenName(const DockFolderConflict& conflict) {
    return zavorovu::unicode::shownBytes(lastComponent(conflict.destination));
}

std::string operationDetail(const DockFolderConflict& conflict) {
    const std::string folder = zavorovu::unicode::shownBytes(lastComponent(parentOf(conflict.destination)));
    switch (conflict.operation) {
        case zavorovu::FolderDropOperation::move: return zavorovu::LF("移动到「%@」时发现同名项目。", folder);
        case zavorovu::FolderDropOperation::copy: return zavorovu::LF("复制到「%@」时发现同名项目。", folder);
        // An alias leaves the switch and takes the text after it.
        case zavorovu::FolderDropOperation::alias: break;
    }
    return zavorovu::LF("在「%@」中创建替身时发现同名项目。", folder);
}

std::string explanation(const DockFolderConflict& conflict) {
    // The text saying that contents are not merged is for a directory moved or copied. An alias
    // gets the general text even when `directory` is set.
    if (conflict.directory && conflict.operation != zavorovu::FolderDropOperation::alias)
        return zavorovu::L("替换会保留旧项目供恢复，然后放入整个新文件夹；不会合并内容。");
    return zavorovu::L("替换会保留旧项目供恢复，再放入新项目。保留两份会为新项目另取名称。");
}

}  // namespace folderConflictTexts

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

class ConflictDialog final : public QDialog {
public:
    // The dialog has no parent to delete it; dismiss() schedules its deletion.
    ConflictDialog(const zavorovu::Uuid& id, const DockFolderConflict& conflict,
                   std::function<void(const DockFolderDecision&)> answer)
        : QDialog(nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint),
          answer_(std::move(answer)) {
        setObjectName(q("VeskaDock.FolderConflict." + id.text()));
        setWindowTitle(q(zavorovu::L("同名项目")));
        setFixedSize(510, 342);
        auto* layout = new QVBoxLayout(this);
        layout->setSpacing(16);
        layout->setContentsMargins(24, 24, 24, 24);

        auto* heading = new QHBoxLayout;
        auto* symbol = new QLabel;
        symbol->setPixmap(style()->standardIcon(QStyle::SP_FileIcon).pixmap(24, 24));
        auto* title = new QLabel(q(zavorovu::L("已有同名项目")));
        QFont titleFont = title->font();
        titleFont.setPixelSize(18);
        titleFont.setWeight(QFont::DemiBold);
        title->setFont(titleFont);
        title->setWordWrap(true);
        heading->addWidget(symbol);
        heading->addWidget(title, 1);
        layout->addLayout(heading);

        auto* name = new QLabel(q(folderConflictTexts::takenName(conflict)));
        name->setObjectName(QStringLiteral("VeskaDock.FolderConflict.Name"));
        name->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // A file name may look like markup. As plain text, "<b>x</b>" is shown letter for letter
        // instead of as a bold x.
        name->setTextFormat(Qt::PlainText);
        name->setWordWrap(true);
        QFont nameFont = name->font();
        nameFont.setBold(true);
        name->setFont(nameFont);
        // Room for two lines, so that a long name cannot push the rest out of the fixed-size
        // dialog. Measured after the bold font is set: a line spacing of 17 gives 36 pixels.
        name->setMaximumHeight(name->fontMetrics().lineSpacing() * 2 + 2);
        layout->addWidget(name);

        auto* detail = new QLabel(q(folderConflictTexts::operationDetail(conflict)));
        detail->setWordWrap(true);
        // This text carries the folder's name, so it too must not be read as markup.
        detail->setTextFormat(Qt::PlainText);
        detail->setForegroundRole(QPalette::PlaceholderText);
        layout->addWidget(detail);

        auto* explanation = new QLabel(q(folderConflictTexts::explanation(conflict)));
        explanation->setWordWrap(true);
        explanation->setTextFormat(Qt::PlainText);
        layout->addWidget(explanation);

        applyToAll_ = new QCheckBox(q(zavorovu::L("对这批文件的其他同名项目使用相同选择")));
        applyToAll_->setObjectName(QStringLiteral("VeskaDock.FolderConflict.ApplyToAll"));
        layout->addWidget(applyToAll_);
        layout->addStretch(1);

        auto* buttons = new QHBoxLayout;
        // The lambda captures by reference but is used just within this constructor. The click
        // handler outlives it and so copies `choice`; the checkbox is read at the click, not now.
        const auto button = [&](const char* text, zavorovu::FolderDropChoice choice, const char* objectName) {
            auto* pushed = new QPushButton(q(zavorovu::L(text)));
            pushed->setObjectName(QString::fromLatin1(objectName));
            // Push buttons in a QDialog are auto-default unless told otherwise, and the focused
            // one would then take Enter. With this off, Enter goes to the one default button,
            // keepBoth.
            pushed->setAutoDefault(false);
            connect(pushed, &QPushButton::clicked, this, [this, choice] { reply({choice, applyToAll_->isChecked()}); });
            return pushed;
        };
        buttons->addWidget(
            button("取消剩余项目", zavorovu::FolderDropChoice::cancel, "VeskaDock.FolderConflict.Cancel"));
        buttons->addWidget(button("跳过", zavorovu::FolderDropChoice::skip, "VeskaDock.FolderConflict.Skip"));
        buttons->addStretch(1);
        QPushButton* keepBoth =
            button("保留两份", zavorovu::FolderDropChoice::keepBoth, "VeskaDock.FolderConflict.KeepBoth");
        keepBoth->setDefault(true);
        buttons->addWidget(keepBoth);
        buttons->addWidget(button("替换", zavorovu::FolderDropChoice::replace, "VeskaDock.FolderConflict.Replace"));
        layout->addLayout(buttons);
        // Focus starts on the default button too, so a key pressed as the dialog appears does not
        // choose to replace.
        keepBoth->setFocus();
    }

    // Taken down by its queue: nothing more is answered.
    void dismiss() {
        // Cleared before hiding, so nothing that follows can still reach the callback.
        answer_ = nullptr;
        hide();
        // Deletion has to wait for the event loop: this can run inside reply(), below a button's
        // click handler, when the answer leads the queue to destroy the prompt.
        deleteLater();
    }

protected:
    // Escape.
    void reject() override { reply({zavorovu::FolderDropChoice::cancel, applyToAll_->isChecked()}); }
    // The event is ignored, so the window stays until its prompt is destroyed. Unlike Escape, this
    // way out does not consult the checkbox.
    void closeEvent(QCloseEvent* event) override {
        event->ignore();
        reply(DockFolderDecision::cancelled());
    }

private:
    // Moving the callback into a local also keeps it alive while it runs: dismiss() may clear
    // `answer_` during the call.
    void reply(const DockFolderDecision& decision) {
        // The queue takes the prompt down as it hears the answer; answer once.
        if (auto answer = std::exchange(answer_, nullptr)) answer(decision);
    }

    // Empty once answered or dismissed.
    std::function<void(const DockFolderDecision&)> answer_;
    QCheckBox* applyToAll_ = nullptr;
};

class QtPrompt final : public DockFolderConflictQueue::Prompt {
public:
    explicit QtPrompt(ConflictDialog* dialog) : dialog_(dialog) {}
    ~QtPrompt() override {
        if (dialog_) dialog_->dismiss();
    }

private:
    // Becomes null if the dialog is deleted first, so the destructor never calls into a dead one.
    QPointer<ConflictDialog> dialog_;
};

}  // namespace

std::unique_ptr<DockFolderConflictQueue::Prompt> makeQtFolderConflictPrompt(
    const zavorovu::Uuid& id, const DockFolderConflict& conflict, std::optional<QRect> area,
    std::function<void(const DockFolderDecision&)> answer) {
    auto* dialog = new ConflictDialog(id, conflict, std::move(answer));
    if (!area)
        if (const QScreen* screen = QGuiApplication::primaryScreen()) area = screen->availableGeometry();
    // The fixed size makes width() and height() valid before the dialog is shown. For an area of
    // 1920 by 1080 at the origin, the center is (959, 539) and the corner goes to (704, 368). With
    // neither area nor screen, the position is left alone.
    if (area) dialog->move(area->center().x() - dialog->width() / 2, area->center().y() - dialog->height() / 2);
    auto prompt = std::make_unique<QtPrompt>(dialog);
    // show() opens no event loop of its own, so the prompt is returned before the user can answer.
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    return prompt;
}

}  // namespace veskadock
