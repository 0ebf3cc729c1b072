/*
 * Shows the settings of one Dock item in a dialog and writes changes to the store without waiting
 * for Done. The item is looked up again through request_ when it is needed; no pointer to it is
 * kept, because it may vanish while the sheet is open. An edit goes through edit() into the store,
 * whose configChanged queues refresh(). That rebuilds the form if the rows differ or the item came
 * or went, then fills in the stored values. fit() sets the sheet's height after a rebuild and
 * after a layout change in the content.
 */
#include "VeskaDock/settings/ItemSettingsSheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "VeskaDock/settings/SettingsBlocks.h"
#include "VeskaDock/store/DockStore.h"
#include "ZavoRovu/localization/Localization.h"
#include "ZavoRovu/model/ItemOptionKeys.h"

namespace veskadock {

using zavorovu::L;
using Control = ItemSheetRules::Control;
namespace options = zavorovu::ItemOptionKeys;

namespace {

QString text(const std::string& value) { return QString::fromStdString(value); }

void secondary(QLabel& label) {
    QPalette palette = label.palette();
    QColor colour = palette.color(QPalette::WindowText);
    colour.setAlphaF(0.6f);
    palette.setColor(QPalette::WindowText, colour);
    label.setPalette(palette);
}

}  // namespace

// The width is the sheet's own or the limit's, whichever is smaller; without a limit fit() shows
// the content at its full height. The closing refresh() builds the form, so the heading, body and
// scroll area must be set up before it.
ItemSettingsSheet::ItemSettingsSheet(Environment environment, ItemEditorRequest request, std::optional<Size> limit,
                                     QWidget* parent)
    : QDialog(parent),
      environment_(std::move(environment)),
      request_(request),
      limit_(limit),
      heading_(new QLabel),
      body_(new QVBoxLayout),
      scroll_(new QScrollArea),
      content_(new QWidget),
      sheetWidth_(limit ? std::min(limit->width, width) : width) {
    setObjectName(QStringLiteral("itemSettingsSheet"));
    setWindowModality(Qt::WindowModal);
    setWindowTitle(text(L("Item")));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    body_->setParent(nullptr);
    content_->setLayout(body_);
    // A row shown or a line that wraps asks the content's layout again: measured then.
    content_->installEventFilter(this);
    body_->setContentsMargins(20, 20, 20, 20);
    body_->setSpacing(14);
    QFont font = heading_->font();
    font.setPointSizeF(15);
    font.setWeight(QFont::DemiBold);
    heading_->setFont(font);
    heading_->setObjectName(QStringLiteral("itemHeading"));
    body_->addWidget(heading_);
    scroll_->setWidget(content_);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll_);
    setFixedWidth(int(sheetWidth_));
    connect(&environment_.store, &DockStore::configChanged, this, [this](const zavorovu::AppConfig&) {
        // Announced before the store holds it.
        QMetaObject::invokeMethod(
            this, [this] { refresh(); }, Qt::QueuedConnection);
    });
    refresh();
}

QString ItemSettingsSheet::heading() const { return heading_->text(); }
QString ItemSettingsSheet::message() const { return missing_ ? missing_->text() : QString(); }

// Finds the item by id inside the store's edit and stops at the first match. If the Dock's list no
// longer holds the item, change isn't called.
void ItemSettingsSheet::edit(const std::function<void(zavorovu::DockItem&)>& change) {
    const ItemEditorRequest request = request_;
    environment_.store.edit(request.dock, [&](zavorovu::DockConfig& dock) {
        for (zavorovu::DockItem& item : dock.items)
            if (item.id == request.item) return change(item);
    });
}

// Runs when editing ends and again from Done, so the same text can arrive twice. Once stored it
// equals the target, and the second call changes nothing. A refused text stays in the field with
// its reason shown, and the stored address is untouched.
void ItemSettingsSheet::commitAddress() {
    if (!address_) return;
    const std::string typed = address_->text().toStdString();
    const zavorovu::DockItem* item = ItemSheetRules::item(environment_.store.config(), request_);
    if (!item || typed == item->target) {
        refusal_->hide();
        return;
    }
    if (const auto refusal = ItemSheetRules::linkTargetRefusal(typed)) {
        refusal_->setText(text(*refusal));
        refusal_->show();
        return;
    }
    refusal_->hide();
    edit([&typed](zavorovu::DockItem& changed) { changed.target = typed; });
}

// While the rows stay the same the widgets are kept, and with them the focus and text being typed;
// just their values are set again.
void ItemSettingsSheet::refresh() {
    const zavorovu::DockItem* item = ItemSheetRules::item(environment_.store.config(), request_);
    heading_->setText(text(ItemSheetRules::heading(item, environment_.displayName)));
    const std::vector<ItemSheetRules::Row> rows =
        item ? ItemSheetRules::rows(*item) : std::vector<ItemSheetRules::Row>{};
    // The missing state is compared on its own because an item without rows and no item at all
    // would both give an empty list.
    if (!built_ || (item == nullptr) != builtMissing_ || rows != builtRows_) rebuild(item);
    if (!item) return;
    // The values as stored now.
    for (QComboBox* picker : form_->findChildren<QComboBox*>()) {
        // The picker carries its option key and default as properties, set in rebuild(), so this
        // loop needn't know which row it belongs to. A new picker needs both.
        const std::string key = picker->property("optionKey").toString().toStdString();
        const std::string fallback = picker->property("optionDefault").toString().toStdString();
        const QString value = text(ItemSheetRules::option(item, key, fallback));
        const QSignalBlocker blocker(picker);
        // A stored value no entry knows marks none.
        picker->setCurrentIndex(picker->findData(value));
    }
    for (QCheckBox* box : form_->findChildren<QCheckBox*>()) {
        const QSignalBlocker blocker(box);
        box->setChecked(ItemSheetRules::flag(item, box->property("optionKey").toString().toStdString()));
    }
    // A field being typed in is left alone, as a change elsewhere in the configuration would
    // otherwise wipe the unfinished text.
    if (address_ && !address_->hasFocus()) address_->setText(text(item->target));
}

// Throws the form away and makes a new one for the item, or a short notice when item is null. The
// store's announcement arrives through a queued call, so the delete below doesn't happen inside
// the signal of the control that made the edit. Pointers into the old form are cleared with it;
// those whose widget isn't made again stay null.
void ItemSettingsSheet::rebuild(const zavorovu::DockItem* item) {
    built_ = true;
    builtMissing_ = item == nullptr;
    builtRows_ = item ? ItemSheetRules::rows(*item) : std::vector<ItemSheetRules::Row>{};
    delete form_;
    form_ = new QWidget;
    group_ = nullptr;
    missing_ = nullptr;
    address_ = nullptr;
    refusal_ = nullptr;
    remove_ = nullptr;
    auto* layout = new QVBoxLayout(form_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    if (item) {
        group_ = new SettingsGroup(std::nullopt);
        for (const ItemSheetRules::Row& row : ItemSheetRules::rows(*item)) {
            QWidget* control = nullptr;
            // The handler gets its own copy of the key, as it outlives this call and a string_view
            // owns nothing. Choosing the default entry stores it as a value too; it doesn't remove
            // the option.
            const auto picker = [this](std::string_view key, const std::string& fallback,
                                       const std::vector<ItemSheetRules::Choice>& choices) {
                auto* box = new QComboBox;
                for (const ItemSheetRules::Choice& choice : choices)
                    box->addItem(text(L(choice.label)), text(choice.value));
                box->setProperty("optionKey", text(std::string(key)));
                box->setProperty("optionDefault", text(fallback));
                connect(box, &QComboBox::activated, this, [this, box, key = std::string(key)](int index) {
                    const std::string value = box->itemData(index).toString().toStdString();
                    edit([&](zavorovu::DockItem& changed) { changed.options.insert_or_assign(key, value); });
                });
                return box;
            };
            const auto toggle = [this](std::string_view key) {
                auto* box = new QCheckBox;
                box->setProperty("optionKey", text(std::string(key)));
                connect(box, &QCheckBox::clicked, this, [this, key = std::string(key)](bool on) {
                    edit([&](zavorovu::DockItem& changed) {
                        changed.options.insert_or_assign(key, on ? "true" : "false");
                    });
                });
                return box;
            };
            switch (row.control) {
                case Control::address: {
                    address_ = new QLineEdit(text(item->target));
                    address_->setObjectName(QStringLiteral("itemAddress"));
                    address_->setFixedWidth(240);
                    address_->setAccessibleName(text(row.title));
                    // Fires on Return and on loss of focus, so a half-typed address isn't sent to
                    // the store at each key.
                    connect(address_, &QLineEdit::editingFinished, this, &ItemSettingsSheet::commitAddress);
                    control = address_;
                    break;
                }
                case Control::show:
                    // The option is stored as text: "true" limits the item to this display, and an
                    // absent option reads as "false", From all displays.
                    control = picker(zavorovu::DockItem::displayOnlyOption, "false",
                                     {{"true", "Only from this display"}, {"false", "From all displays"}});
                    break;
                case Control::dimMinimized: control = toggle(options::dimMinimized); break;
                case Control::viewAs:
                    control =
                        picker(options::layout, ItemSheetRules::defaultLayout(*item), ItemSheetRules::layoutChoices());
                    break;
                case Control::sortBy: control = picker(options::sort, "name", ItemSheetRules::sortChoices()); break;
                case Control::reverse: control = toggle(options::reverse); break;
                case Control::location: {
                    auto* location = new QLabel;
                    const QString path = text(ItemSheetRules::abbreviated(item->target, environment_.homeFolder));
                    QFont font = location->font();
                    font.setPointSizeF(12);
                    location->setFont(font);
                    // Measured with the font just set, or the cut would be wrong for 12 points.
                    // The middle gives way, so the start and end of a long path stay readable, and
                    // the tooltip holds the whole of it.
                    location->setText(QFontMetrics(font).elidedText(path, Qt::ElideMiddle, 260));
                    location->setToolTip(path);
                    location->setMaximumWidth(260);
                    location->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
                    secondary(*location);
                    control = location;
                    break;
                }
            }
            group_->addRow(new SettingsRow(row.title, std::nullopt, row.divider, control));
        }
        layout->addWidget(group_);
        // The refusal line exists along with the address field, so commitAddress() can use it once
        // it has found address_ set.
        if (address_) {
            refusal_ = new QLabel;
            refusal_->setObjectName(QStringLiteral("addressRefusal"));
            refusal_->setWordWrap(true);
            QPalette palette = refusal_->palette();
            palette.setColor(QPalette::WindowText, QColor(200, 60, 40));
            refusal_->setPalette(palette);
            refusal_->hide();
            layout->addWidget(refusal_);
        }
    } else {
        missing_ = new QLabel(text(L("This item is no longer on the Dock.")));
        missing_->setObjectName(QStringLiteral("itemMissing"));
        missing_->setWordWrap(true);
        secondary(*missing_);
        layout->addWidget(missing_);
    }
    auto* buttons = new QHBoxLayout;
    if (item) {
        remove_ = new QPushButton(text(L("Remove from Dock")));
        remove_->setObjectName(QStringLiteral("removeItem"));
        // A dialog's push buttons answer Return while they hold the focus; this one must never.
        remove_->setAutoDefault(false);
        // Removes the item by id, then closes the sheet. reject() doesn't undo the removal, which
        // has gone to the store by then.
        connect(remove_, &QPushButton::clicked, this, [this] {
            const ItemEditorRequest request = request_;
            environment_.store.edit(request.dock, [&request](zavorovu::DockConfig& dock) {
                std::erase_if(dock.items,
                              [&request](const zavorovu::DockItem& item) { return item.id == request.item; });
            });
            reject();
        });
        buttons->addWidget(remove_);
    }
    buttons->addStretch(1);
    auto* done = new QPushButton(text(L("Done")));
    done->setObjectName(QStringLiteral("itemDone"));
    done->setAutoDefault(false);
    done->setDefault(true);
    connect(done, &QPushButton::clicked, this, [this] {
        // What was typed last counts as the end of its editing.
        commitAddress();
        accept();
    });
    buttons->addWidget(done);
    layout->addLayout(buttons);
    body_->addWidget(form_);
    fit();
}

bool ItemSettingsSheet::eventFilter(QObject* watched, QEvent* event) {
    if (watched == content_ && event->type() == QEvent::LayoutRequest) {
        // After the layout has taken the change in.
        QMetaObject::invokeMethod(
            this, [this] { fit(); }, Qt::QueuedConnection);
    }
    return QDialog::eventFilter(watched, event);
}

// Sets the scroll area to the content's height, up to the limit: content of 700 under a limit of
// 600 gives 600, and the rest is reached by scrolling. Wrapped lines make the height depend on the
// width, so it is asked for at sheetWidth_ when the layout supports that.
void ItemSettingsSheet::fit() {
    body_->activate();
    const int wanted =
        body_->hasHeightForWidth() ? body_->totalHeightForWidth(int(sheetWidth_)) : body_->totalSizeHint().height();
    const int shown = limit_ ? std::min(wanted, int(limit_->height)) : wanted;
    // Stops here when the height is already right. Without this, resizing could bring another
    // layout request and another fit(), over and over.
    if (scroll_->minimumHeight() == shown && scroll_->maximumHeight() == shown) return;
    scroll_->setFixedHeight(shown);
    adjustSize();
}

}  // namespace veskadock
