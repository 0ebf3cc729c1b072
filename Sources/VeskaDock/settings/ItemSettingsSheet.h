#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QDialog>

#include "VeskaDock/settings/ItemSheetRules.h"
#include "VeskaDock/settings/ShellSizing.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace veskadock {

class DockStore;
class SettingsGroup;

// The settings of one Dock item, as a sheet of the settings window: a heading, the rows
// of the item's kind, a removal and "Done". Every change is one edit of the store; the
// sheet keeps nothing and follows the configuration, so an item removed elsewhere shows
// as gone. The address of a link is stored when its editing ends, and only a web, mail
// or file address. Main thread.
class ItemSettingsSheet final : public QDialog {
    Q_OBJECT

public:
    static constexpr double width = 460;

    struct Environment {
        DockStore& store;
        std::function<std::string(const std::string&)> displayName;
        std::string homeFolder;
    };

    ItemSettingsSheet(Environment environment, ItemEditorRequest request, std::optional<Size> limit,
                      QWidget* parent = nullptr);

    const ItemEditorRequest& request() const { return request_; }
    // Draws the sheet again from the configuration.
    void refresh();

    QString heading() const;
    QString message() const;
    QLineEdit* address() const { return address_; }
    QLabel* addressRefusal() const { return refusal_; }
    QPushButton* removeButton() const { return remove_; }
    SettingsGroup* group() const { return group_; }

    // One edit of the item; nothing when it or its Dock is gone.
    void edit(const std::function<void(zavorovu::DockItem&)>& change);
    void commitAddress();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild(const zavorovu::DockItem* item);
    // The sheet as tall as its content, up to the limit, whenever the content changes.
    void fit();

    Environment environment_;
    ItemEditorRequest request_;
    std::optional<Size> limit_;
    QLabel* heading_;
    QVBoxLayout* body_;
    QScrollArea* scroll_;
    QWidget* content_;
    double sheetWidth_;
    QWidget* form_ = nullptr;
    SettingsGroup* group_ = nullptr;
    QLabel* missing_ = nullptr;
    QLineEdit* address_ = nullptr;
    QLabel* refusal_ = nullptr;
    QPushButton* remove_ = nullptr;
    // What was built: the form of a missing item, or these rows.
    bool builtMissing_ = false;
    std::vector<ItemSheetRules::Row> builtRows_;
    bool built_ = false;
};

}  // namespace veskadock
