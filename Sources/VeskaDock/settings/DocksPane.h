#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QPointer>
#include <QWidget>

#include "VeskaDock/settings/SettingsEnvironment.h"

class QLabel;
class QVBoxLayout;

namespace veskadock {

class DisplayArrangement;
class DockSettingsGroup;
class WallpaperCache;

// The first pane: the items mode, the map of the displays, the settings of the Dock of
// the display shown (or a way to add one), the Docks of displays not connected and the
// copy of one Dock's look to all. Everything it shows comes from the store and the
// displays; every change goes through the store, one step per user action.
class DocksPane final : public QWidget {
    Q_OBJECT

public:
    using Selected = std::function<std::optional<std::string>()>;
    using Select = std::function<void(std::optional<std::string>)>;

    DocksPane(const SettingsEnvironment& environment, WallpaperCache& wallpapers, Selected selected, Select select,
              QWidget* parent = nullptr);

    // Builds the pane again from the store and the displays as they are now.
    void refresh();

    std::optional<DisplayInfo> current() const;
    DockSettingsGroup* dockGroup() const { return group_; }
    DisplayArrangement* map() const { return map_; }

    // The user's actions.
    void chooseItemsMode(zavorovu::ItemsMode mode);
    void addDock(const DisplayInfo& display);
    void applyToAll(const zavorovu::DockConfig& source);
    // Brings back a Dock that is kept off the screen.
    void showDock(const zavorovu::Uuid& dockID);

signals:
    // The pane's content changed its height.
    void contentChanged();

private:
    void clearBlocks();
    QWidget* hiddenDockRow(const zavorovu::DockConfig& dock);

    const SettingsEnvironment& environment_;
    WallpaperCache& wallpapers_;
    Selected selected_;
    Select select_;
    QVBoxLayout* layout_;
    // Kept across refreshes, so that a drag on its sliders goes on.
    DockSettingsGroup* group_;
    DisplayArrangement* map_;
    QWidget* mapBox_;
    QLabel* mapHint_ = nullptr;
    std::vector<QPointer<QWidget>> blocks_;
};

}  // namespace veskadock
