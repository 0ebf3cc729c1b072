#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "VeskaDock/settings/SettingsEnvironment.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QSlider;
class QVBoxLayout;

namespace veskadock {

class EditGesture;
class SettingsGroup;
class ShortcutRecorder;

// The application-wide settings: the "Windows" group (bringing windows over, the
// switcher's rows, minimizing into the application icon, previews and their delay) and
// "Startup and shortcut". Each control writes through the store, one undo step a
// gesture; the login item and the minimize preference live outside the configuration.
// Main thread.
class GeneralPane final : public QWidget {
    Q_OBJECT

public:
    explicit GeneralPane(const SettingsEnvironment& environment, QWidget* parent = nullptr);
    ~GeneralPane() override;

    // Redraws from the store and the services; rows come and go with what they depend on.
    void refresh();

    QCheckBox* bringWindows() const { return bring_; }
    QComboBox* switcherPicker() const { return switcher_; }
    QCheckBox* minimizeToApplication() const { return minimize_; }
    QCheckBox* windowPreviews() const { return previews_; }
    QSlider* delaySlider() const { return delay_; }
    QCheckBox* openAtLogin() const { return login_; }
    ShortcutRecorder* shortcutRecorder() const { return shortcut_; }
    // The titles of the rows shown, in order, for what a user reads.
    std::vector<std::string> rowTitles() const { return titles_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::vector<std::string> rowKeys() const;
    void rebuild();
    void setPreference(const std::string& key, std::optional<std::string> value);

    const SettingsEnvironment& environment_;
    std::unique_ptr<EditGesture> delayGesture_;
    QVBoxLayout* layout_;
    QPointer<QWidget> content_;
    std::vector<std::string> keys_;
    std::vector<std::string> titles_;
    QCheckBox* bring_ = nullptr;
    QComboBox* switcher_ = nullptr;
    QCheckBox* minimize_ = nullptr;
    QCheckBox* previews_ = nullptr;
    QSlider* delay_ = nullptr;
    QLabel* delayValue_ = nullptr;
    QCheckBox* login_ = nullptr;
    ShortcutRecorder* shortcut_ = nullptr;
};

}  // namespace veskadock
