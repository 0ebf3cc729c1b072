#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QPointer>

#include "Platform/Cancellable.h"
#include "VeskaDock/settings/GeneralPaneRules.h"
#include "VeskaDock/shell/CoachMarkPresenter.h"
#include "VeskaDock/shell/WelcomeFlow.h"

class QLabel;
class QMenuBar;
class QStackedWidget;
class QWidget;

namespace platform {
class DesktopPictures;
class Displays;
class Scheduler;
class SerialQueue;
class Workspace;
}  // namespace platform

namespace zavorovu {
struct DiagnosticsExport;
}

namespace veskadock {

class DisplayService;
class DockCoordination;
class DockStore;
class MinimizeToApplicationSetting;
class PermissionService;
class QtShellSurface;
class SettingsSelection;
class SettingsView;
class ShellWindowLayout;
class WelcomeWidget;
struct SettingsEnvironment;

// Whether the application is a regular one (with its window in the task list) or an
// accessory; regular only while the shell window is open.
class ActivationPolicy {
public:
    virtual ~ActivationPolicy() = default;
    virtual bool isRegular() const = 0;
    virtual void setRegular(bool regular) = 0;
};

// The policy as a plain value: this desktop lists the shell window by itself.
class RecordedActivationPolicy final : public ActivationPolicy {
public:
    bool isRegular() const override { return regular_; }
    void setRegular(bool regular) override { regular_ = regular; }

private:
    bool regular_ = false;
};

// The application's one window: the first-run welcome flow while setup is pending, the
// settings afterwards, never back, and under either the store's newest message. Built
// once and kept for the life of the process. Main thread only.
class ReleaseShell final {
public:
    static constexpr double followUpDelay = 0.8;
    // The welcome flow's page.
    static constexpr int width = 600;
    static constexpr int height = 560;
    // What the window manager knows the window by.
    static constexpr const char* windowRole = "wharfline-shell";

    struct Environment {
        platform::Scheduler& scheduler;
        platform::Displays& screens;
        DockStore& store;
        DisplayService& displays;
        DockCoordination& coordinator;
        ActivationPolicy& policy;
        CoachMarkPresenter& coachMarks;
        std::string displayName;
        bool backgroundTest = false;
        // The rest of the welcome flow's environment (what it reads of the desktop).
        std::function<std::optional<std::vector<zavorovu::DockItem>>()> systemItems;
        std::function<std::vector<zavorovu::DockItem>()> starterApplications;
        std::string homeFolder;
        LoginItem* loginItem = nullptr;
        zavorovu::UuidGenerator& uuids;
        // The window-control permission the welcome flow asks for; none: not asked.
        PermissionService* permissions = nullptr;
        // What the desktop has for the welcome flow to offer.
        WelcomeFlow::Desktop desktop{};
        // The settings window's map: the desktop pictures (none: gradients) and the
        // workspace, whose reduced-motion setting the window follows.
        platform::DesktopPictures* pictures = nullptr;
        platform::Workspace* workspace = nullptr;
        std::string version{};
        // What the settings window's General pane reads and changes of the switcher, and
        // the shared minimize-to-application setting.
        std::function<GeneralPaneRules::SwitcherStatus()> switcherStatus{};
        std::function<void(const std::optional<std::string>&)> chooseSwitcher{};
        MinimizeToApplicationSetting* minimizeToApplication = nullptr;
        std::function<void(bool)> shortcutRecording{};
        std::function<std::shared_ptr<const zavorovu::DiagnosticsExport>()> diagnosticsReport{};
        std::function<bool()> uninstallRemovesSettings{};
        std::function<void(std::optional<bool>)> uninstall{};
        std::function<bool()> relaunch{};
        // The application's main menu, the window's menu bar while it shows; it stays the
        // menu's own. None: the window has no menu bar.
        std::function<QMenuBar*()> mainMenu{};
    };

    explicit ReleaseShell(Environment environment);
    ~ReleaseShell();
    ReleaseShell(const ReleaseShell&) = delete;
    ReleaseShell& operator=(const ReleaseShell&) = delete;

    // Builds the window (once) without showing it.
    void install();
    // Shows the window, building it first; nothing in a background test. Without
    // `focus` it comes up without taking the keyboard from the window that has it. It
    // opens on `display`, else on the pointer's display.
    void showManager(bool focus = true, const std::optional<std::string>& display = std::nullopt);
    // The welcome flow is done: the settings take its place, the window hides and the
    // welcome card follows at the primary display's Dock.
    void finishWelcome();

    bool welcoming() const { return welcoming_; }
    QWidget* window() const { return window_.data(); }
    SettingsView* settings() const;
    SettingsSelection* selection() const { return selection_.get(); }
    ShellWindowLayout* layout() const { return layout_.get(); }
    WelcomeFlow* flow() const { return flow_.get(); }
    WelcomeWidget* welcomeWidget() const;
    QMenuBar* menuBar() const;

private:
    void placeWindow(bool underPointer);
    // The display under the pointer, by the display service's id.
    std::optional<std::string> pointerDisplay() const;
    void showWelcomeCard();
    // The work area of a display (the window's when none), beside the Docks that
    // reserve their edge.
    std::optional<zavorovu::Rect> workArea(const std::optional<std::string>& display) const;
    void becomeSettingsWindow();

    Environment environment_;
    std::unique_ptr<WelcomeFlow> flow_;
    QPointer<QWidget> window_;
    QPointer<QStackedWidget> pages_;
    QPointer<WelcomeWidget> welcome_;
    QPointer<QLabel> message_;
    QPointer<QMenuBar> menuBar_;
    QPointer<SettingsView> settingsView_;
    std::unique_ptr<platform::SerialQueue> pictureQueue_;
    std::unique_ptr<SettingsEnvironment> settingsEnvironment_;
    std::unique_ptr<SettingsSelection> selection_;
    std::unique_ptr<QtShellSurface> surface_;
    // The display the window was last placed on, where it goes again once it is framed.
    std::optional<std::string> placedOn_;
    std::unique_ptr<ShellWindowLayout> layout_;
    bool welcoming_ = false;
    platform::Cancellable followUp_;
    std::shared_ptr<ReleaseShell*> self_ = std::make_shared<ReleaseShell*>(this);
};

}  // namespace veskadock
