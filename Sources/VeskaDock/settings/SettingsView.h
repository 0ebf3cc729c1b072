#pragma once

#include <memory>
#include <optional>
#include <string>

#include <QPointer>
#include <QWidget>

#include "VeskaDock/settings/SettingsEnvironment.h"
#include "VeskaDock/settings/SettingsSelection.h"
#include "VeskaDock/settings/ShellSizing.h"

class QButtonGroup;
class QScrollArea;
class QToolBar;
class QToolButton;

namespace veskadock {

class DocksPane;
class GeneralPane;
class ItemSettingsSheet;
class ShellWindowLayout;
class WallpaperCache;

// The settings content of the shell window: a toolbar of three exclusive tabs over the
// page of the pane chosen, in a scroll area that reports the page's size, so the window
// is fitted to the page; the item sheet while the store asks for one. Main thread.
class SettingsView final : public QWidget {
    Q_OBJECT

public:
    static constexpr int leadingInset = 24;
    static constexpr int topInset = 18;
    static constexpr int bottomInset = 20;

    // `layout`: the hosting window's; none: the view never resizes a window.
    SettingsView(const SettingsEnvironment& environment, SettingsSelection& selection, ShellWindowLayout* layout,
                 QWidget* parent = nullptr);
    ~SettingsView() override;

    QToolBar* toolbar() const { return toolbar_; }
    QToolButton* tab(SettingsPane pane) const;
    QScrollArea* scrollArea() const { return scroll_; }
    DocksPane* docksPane() const;
    GeneralPane* generalPane() const;
    ItemSettingsSheet* sheet() const;
    const std::optional<std::string>& selectedDisplay() const { return selectedDisplay_; }
    const ShellSizing::PaneHeights& measurements() const { return heights_; }
    std::optional<ShellSizing::SizedPane> fittedPage() const;
    const std::optional<SettingsPane>& lastFittedPane() const { return lastFittedPane_; }

    // Measures the page shown and fits the window to it when its size changed.
    void measure();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showPane(SettingsPane pane);
    void fit(const std::optional<ShellSizing::SizedPane>& page);
    void managerRequested();
    void presentEditor();
    void scheduleRefresh();
    // On a later turn, once what the page's layout was asked for is shown.
    void scheduleMeasure();

    const SettingsEnvironment& environment_;
    SettingsSelection& selection_;
    QPointer<ShellWindowLayout> layout_;
    std::unique_ptr<WallpaperCache> wallpapers_;
    QToolBar* toolbar_;
    QButtonGroup* tabs_;
    QScrollArea* scroll_;
    QPointer<QWidget> page_;
    QPointer<ItemSettingsSheet> sheet_;
    std::optional<std::string> selectedDisplay_;
    std::optional<SettingsPane> lastFittedPane_;
    std::optional<ShellSizing::SizedPane> lastFitted_;
    ShellSizing::PaneHeights heights_;
    bool refreshPending_ = false;
    bool measurePending_ = false;
};

}  // namespace veskadock
