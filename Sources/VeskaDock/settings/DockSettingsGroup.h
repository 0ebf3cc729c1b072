#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QWidget>

#include "VeskaDock/settings/DockGroupRows.h"
#include "ZavoRovu/foundation/Uuid.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QSlider;
class QVBoxLayout;

namespace platform {
class Scheduler;
}

namespace veskadock {

class DockStore;
class EditGesture;
class PermissionService;
class SettingsGroup;

// The settings of one Dock: up to eleven rows, each writing through the store as one
// undoable step per user action; a slider drag or a run of keys is one step. The rows
// are refreshed in place while their set stays the same, so a drag is never cut short.
class DockSettingsGroup final : public QWidget {
    Q_OBJECT

public:
    struct Environment {
        DockStore& store;
        platform::Scheduler& scheduler;
        PermissionService* permissions = nullptr;
        std::string permissionName;
    };

    DockSettingsGroup(Environment environment, QWidget* parent = nullptr);
    ~DockSettingsGroup() override;

    // Shows that Dock; rebuilt only when its rows or caption differ.
    void showDock(const zavorovu::DockConfig& dock, const std::optional<std::string>& title, std::size_t screenCount);

    const std::vector<DockGroupRows::Row>& rows() const { return rows_; }
    const zavorovu::Uuid& dockID() const { return dockID_; }
    QSlider* sizeSlider() const { return size_; }
    QSlider* magnificationSlider() const { return magnification_; }
    QWidget* control(DockGroupRows::Control control) const;

private:
    void rebuild(const zavorovu::DockConfig& dock);
    void refresh(const zavorovu::DockConfig& dock);
    QWidget* makeControl(DockGroupRows::Control control);

    Environment environment_;
    std::unique_ptr<EditGesture> sizeGesture_;
    std::unique_ptr<EditGesture> magnificationGesture_;
    zavorovu::Uuid dockID_;
    std::optional<std::string> title_;
    std::vector<DockGroupRows::Row> rows_;
    QVBoxLayout* layout_;
    SettingsGroup* group_ = nullptr;
    std::map<DockGroupRows::Control, QWidget*> controls_;
    QComboBox* scope_ = nullptr;
    std::vector<QAbstractButton*> edges_;
    QSlider* size_ = nullptr;
    QComboBox* glass_ = nullptr;
    QSlider* magnification_ = nullptr;
    QCheckBox* magnify_ = nullptr;
};

}  // namespace veskadock
