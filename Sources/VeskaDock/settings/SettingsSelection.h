#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

#include <QObject>

#include "VeskaDock/settings/ShellSizing.h"

namespace veskadock {

inline constexpr std::array allSettingsPanes{SettingsPane::docks, SettingsPane::general, SettingsPane::about};

// The tab title of a pane, its localization key.
std::string_view paneTitle(SettingsPane pane);

// The pane the settings window shows; one per shell window, kept while the window is
// closed. Main thread.
class SettingsSelection final : public QObject {
    Q_OBJECT

public:
    explicit SettingsSelection(QObject* parent = nullptr);

    SettingsPane pane() const { return pane_; }
    // Raised by one at every change of pane.
    std::int64_t revision() const { return revision_; }
    // Called just before the pane changes; its owner may replace it at any time.
    std::function<void()> willSelect;

    // The only way the pane changes; the pane shown already changes nothing.
    void select(SettingsPane pane);

signals:
    void paneChanged(veskadock::SettingsPane pane);

private:
    SettingsPane pane_ = SettingsPane::docks;
    std::int64_t revision_ = 0;
};

}  // namespace veskadock
