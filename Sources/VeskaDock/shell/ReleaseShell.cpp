#include "VeskaDock/shell/ReleaseShell.h"

#include <algorithm>

#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QMoveEvent>
#include <QScreen>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <QToolBar>

#include "Platform/Scheduler.h"
#include "Platform/SerialQueue.h"
#include "Platform/Workspace.h"
#include "VeskaDock/docks/DisplayService.h"
#include "VeskaDock/docks/PermissionService.h"
#include "VeskaDock/settings/QtShellSurface.h"
#include "VeskaDock/settings/SettingsEnvironment.h"
#include "VeskaDock/settings/SettingsSelection.h"
#include "VeskaDock/settings/SettingsView.h"
#include "VeskaDock/settings/ShellWindowLayout.h"
#include "VeskaDock/shell/ShellServices.h"
#include "VeskaDock/shell/StartingPlan.h"
#include "VeskaDock/shell/WelcomeWidget.h"
#include "VeskaDock/store/DockStore.h"
#include "ZavoRovu/fileops/FilePaths.h"
#include "ZavoRovu/localization/Localization.h"

namespace veskadock {

namespace {

// The shell window: closing only hides it, and says so; it tells when the window manager
// may have framed it.
class ShellWindow final : public QWidget {
public:
    explicit ShellWindow(std::function<void()> closed) : QWidget(nullptr, Qt::Window), closed_(std::move(closed)) {
        setObjectName(QStringLiteral("shellWindow"));
        setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    }

    std::function<void()> framed;

protected:
    void closeEvent(QCloseEvent* event) override {
        event->ignore();
        hide();
        if (closed_) closed_();
    }
    void moveEvent(QMoveEvent* event) override {
        QWidget::moveEvent(event);
        if (framed) framed();
    }
    bool event(QEvent* event) override {
        const bool handled = QWidget::event(event);
        if (event->type() == QEvent::WindowActivate && framed) framed();
        return handled;
    }

private:
    std::function<void()> closed_;
};

// The Dock shown on a display: the first bound to it, to every display, or to the
// primary one when it names none.
const zavorovu::DockConfig* dockOn(const zavorovu::AppConfig& config, const DisplayInfo& display) {
    for (const zavorovu::DockConfig& dock : config.docks) {
        if (!dock.enabled) continue;
        if (dock.displayIDs.empty() && display.primary) return &dock;
        for (const std::string& id : dock.displayIDs)
            if (id == display.id || id == zavorovu::DockConfig::allDisplays) return &dock;
    }
    return nullptr;
}

}  // namespace

ReleaseShell::ReleaseShell(Environment environment) : environment_(std::move(environment)) {}

ReleaseShell::~ReleaseShell() {
    self_.reset();
    followUp_.cancel();
    layout_.reset();
    // The menu bar is the main menu's, which outlives the window or goes first.
    if (menuBar_) menuBar_->setParent(nullptr);
    delete window_.data();
}

std::optional<zavorovu::Rect> ReleaseShell::workArea(const std::optional<std::string>& display) const {
    const std::vector<DisplayInfo> displays = environment_.displays.displays();
    std::optional<std::string> wanted = display;
    if (!wanted && surface_) wanted = surface_->display();
    const DisplayInfo* found = nullptr;
    for (const DisplayInfo& candidate : displays)
        if (wanted ? candidate.id == *wanted : candidate.primary) found = &candidate;
    if (!found && !displays.empty()) found = &displays.front();
    if (!found) return std::nullopt;
    // No system Dock takes room here: the display's visible frame is the base.
    return ShellSizing::workArea(found->visibleFrame, environment_.coordinator.shellReservations(found->id));
}

void ReleaseShell::install() {
    if (window_) return;
    welcoming_ = environment_.store.setupPending();
    const std::weak_ptr<ReleaseShell*> weak = self_;
    flow_ = std::make_unique<WelcomeFlow>(WelcomeFlow::Environment{
        environment_.store, environment_.uuids, [displays = &environment_.displays] { return displays->displays(); },
        Distribution::direct, environment_.systemItems, environment_.starterApplications, environment_.homeFolder,
        environment_.loginItem, environment_.displayName,
        [weak] {
            // The finish action holds the shell weakly: it may run as the window goes.
            auto self = weak.lock();
            if (!self) return;
            (*self)->welcoming_ = false;
            (*self)->finishWelcome();
        },
        environment_.desktop});

    auto* window = new ShellWindow([weak] {
        auto self = weak.lock();
        if (self && (*self)->environment_.policy.isRegular()) (*self)->environment_.policy.setRegular(false);
    });
    window->resize(width, height);
    window->setWindowRole(QString::fromLatin1(windowRole));
    window->setWindowTitle(QString::fromStdString(welcoming_ ? zavorovu::LF("欢迎使用 %@", environment_.displayName)
                                                             : environment_.displayName));
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    // The fit counts the menu bar, the page and the message as the window's whole height:
    // a gap between them would make the layout's least height taller than the fit's frame.
    layout->setSpacing(0);
    // The menu's Undo and Redo are the window's Ctrl+Z and Ctrl+Shift+Z: nothing else in
    // the window binds them. A row of the layout, not the layout's menu bar, whose height
    // for the width held the window's frame back from a zoom.
    if (QMenuBar* bar = environment_.mainMenu ? environment_.mainMenu() : nullptr) {
        layout->addWidget(bar);
        menuBar_ = bar;
    }
    auto* pages = new QStackedWidget;
    auto* welcome = new WelcomeWidget(*flow_, environment_.permissions);
    pages->addWidget(welcome);
    selection_ = std::make_unique<SettingsSelection>();
    surface_ = std::make_unique<QtShellSurface>(
        *window, environment_.screens, [displays = &environment_.displays] { return displays->displays(); },
        [weak]() -> ShellSizing::Chrome {
            auto self = weak.lock();
            if (!self) return {};
            ReleaseShell& shell = **self;
            ShellSizing::Chrome around;
            if (shell.menuBar_) around.top = shell.menuBar_->sizeHint().height();
            if (shell.welcoming_) return around;
            if (shell.settingsView_) around.top += shell.settingsView_->toolbar()->sizeHint().height();
            if (shell.message_ && !shell.message_->isHidden()) around.bottom = shell.message_->sizeHint().height();
            return around;
        });
    layout_ = std::make_unique<ShellWindowLayout>(environment_.scheduler, *surface_,
                                                  [weak](const std::optional<std::string>& display) {
                                                      auto self = weak.lock();
                                                      return self ? (*self)->workArea(display) : std::nullopt;
                                                  });
    // The zoom keeps the window's width and makes it as tall as the work area allows; a
    // drag of the frame wins over a resize on its way.
    surface_->zoomAsked = [weak] {
        auto self = weak.lock();
        if (!self || !(*self)->layout_ || (*self)->welcoming_) return;
        if (const auto frame = (*self)->layout_->zoomFrame()) (*self)->surface_->setFrame(*frame);
    };
    surface_->resizedByUser = [weak] {
        if (auto self = weak.lock(); self && (*self)->layout_) (*self)->layout_->liveResizeStarted();
    };
    // A window framed after it took its size (and perhaps placed where the window
    // manager chose) is fitted again with its decoration, where it was meant to be; a
    // size the user gave it since stays, only the limits follow the decoration.
    window->framed = [weak] {
        auto self = weak.lock();
        if (!self || !(*self)->surface_ || !(*self)->layout_ || !(*self)->window_->isVisible()) return;
        if (!(*self)->surface_->decorationChanged()) return;
        if ((*self)->surface_->sizedByUser())
            (*self)->layout_->refresh(std::nullopt, false);
        else
            (*self)->placeWindow((*self)->welcoming_);
    };
    surface_->decorationNamed = window->framed;
    pictureQueue_ = std::make_unique<platform::ThreadedSerialQueue>(environment_.scheduler, "shell.desktop-pictures");
    settingsEnvironment_ = std::make_unique<SettingsEnvironment>(SettingsEnvironment{
        environment_.scheduler,
        environment_.store,
        environment_.displays,
        environment_.permissions,
        environment_.backgroundTest ? nullptr : environment_.pictures,
        pictureQueue_.get(),
        [&uuids = environment_.uuids](const DisplayInfo& display) -> std::optional<zavorovu::DockConfig> {
            StartingPlan::Inputs inputs;
            inputs.layout = StartingLayout::sameEverywhere;
            inputs.displays = {display};
            inputs.hidesSystemDock = true;
            inputs.addsDownloads = false;
            std::vector<zavorovu::DockConfig> planned = StartingPlan::docks(inputs, uuids);
            if (planned.empty()) return std::nullopt;
            return planned.back();
        },
        [coordinator = &environment_.coordinator](const zavorovu::DockItem& item) {
            return coordinator->itemPicture(item);
        },
        [coordinator = &environment_.coordinator] { return coordinator->runningSamples(); },
        [workspace = environment_.workspace] {
            return workspace && workspace->accessibilityDisplayShouldReduceMotion();
        },
        [](const std::string& path) { return zavorovu::paths::lastComponent(path); },
        environment_.homeFolder,
        PermissionNames::windowControl(),
        environment_.displayName,
        environment_.version,
        environment_.switcherStatus,
        environment_.chooseSwitcher,
        [item = environment_.loginItem] { return item && item->isEnabled(); },
        [item = environment_.loginItem](bool on) -> std::optional<std::string> {
            if (!item) return std::nullopt;
            return on ? item->enable() : item->disable();
        },
        environment_.minimizeToApplication,
        environment_.shortcutRecording,
        environment_.diagnosticsReport,
        environment_.uninstallRemovesSettings,
        environment_.uninstall,
        environment_.relaunch});
    // The settings page comes once the window serves the settings: a page as wide as the
    // settings would hold the welcome's window wider than its own page.
    pages->addWidget(new QWidget);
    pages->setCurrentIndex(welcoming_ ? 0 : 1);
    layout->addWidget(pages, 1);
    // The store's newest message, under either page, until the notices have a place of
    // their own; an empty message leaves the last one standing.
    auto* message = new QLabel;
    message->setObjectName(QStringLiteral("shellMessage"));
    message->setWordWrap(true);
    message->setContentsMargins(16, 8, 16, 12);
    message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    const auto showMessage = [message](const std::string& text) {
        if (text.empty()) return;
        message->setText(QString::fromStdString(text));
        message->show();
    };
    message->hide();
    showMessage(environment_.store.message());
    QObject::connect(&environment_.store, &DockStore::messageChanged, message, showMessage);
    layout->addWidget(message);
    message_ = message;
    window_ = window;
    pages_ = pages;
    welcome_ = welcome;
    // Refreshed with the displays, so the plan and its preview follow them.
    QObject::connect(&environment_.displays, &DisplayService::displaysChanged, welcome,
                     [welcome](const std::vector<DisplayInfo>&) { welcome->refresh(); });
    if (welcoming_) window->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    if (!welcoming_) becomeSettingsWindow();
    placeWindow(welcoming_);
}

void ReleaseShell::becomeSettingsWindow() {
    if (!layout_ || layout_->toolbarInstalled()) return;
    if (pages_ && !settingsView_) {
        auto* settings = new SettingsView(*settingsEnvironment_, *selection_, layout_.get());
        settingsView_ = settings;
        QWidget* placeholder = pages_->widget(1);
        pages_->insertWidget(1, settings);
        pages_->removeWidget(placeholder);
        delete placeholder;
        pages_->setCurrentIndex(welcoming_ ? 0 : 1);
    }
    // The limit is taken again for the window's screen before every pane change.
    selection_->willSelect = [weak = std::weak_ptr<ReleaseShell*>(self_)] {
        if (auto self = weak.lock(); self && (*self)->layout_) (*self)->layout_->refresh(std::nullopt, false);
    };
    layout_->installSettingsToolbar();
}

WelcomeWidget* ReleaseShell::welcomeWidget() const { return welcome_.data(); }

SettingsView* ReleaseShell::settings() const { return settingsView_.data(); }

QMenuBar* ReleaseShell::menuBar() const { return menuBar_.data(); }

void ReleaseShell::placeWindow(bool underPointer) {
    if (!window_ || !layout_) return;
    // The display under the pointer while welcoming, else the one it was placed on while
    // that is there, else the primary one; the window is centred in its work area.
    std::optional<std::string> display;
    const std::vector<DisplayInfo> displays = environment_.displays.displays();
    if (underPointer)
        display = pointerDisplay();
    else if (std::any_of(displays.begin(), displays.end(),
                         [&](const DisplayInfo& each) { return placedOn_ && each.id == *placedOn_; }))
        display = placedOn_;
    if (!display)
        for (const DisplayInfo& candidate : displays)
            if (candidate.primary) display = candidate.id;
    if (!display && !displays.empty()) display = displays.front().id;
    if (welcoming_) layout_->setContentSize({double(width), double(height)});
    placedOn_ = display;
    layout_->refresh(display, true);
}

std::optional<std::string> ReleaseShell::pointerDisplay() const {
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen) return std::nullopt;
    for (const DisplayInfo& candidate : environment_.displays.displays())
        if (candidate.name == screen->name().toStdString()) return candidate.id;
    return std::nullopt;
}

void ReleaseShell::showManager(bool focus, const std::optional<std::string>& display) {
    if (environment_.backgroundTest) return;
    if (!window_) install();
    if (!environment_.policy.isRegular()) environment_.policy.setRegular(true);
    const bool opening = !window_->isVisible();
    // Mapped with a user time of zero, which the window manager takes for "not asked by
    // the user": it stays off the keyboard.
    window_->setAttribute(Qt::WA_ShowWithoutActivating, !focus);
    window_->show();
    // Each opening takes the work area afresh, and moves to the display asked for (the
    // asking Dock's, else the pointer's) when the window stands on another one.
    if (opening && layout_ && !welcoming_) {
        std::optional<std::string> wanted = display ? display : pointerDisplay();
        placedOn_ = wanted ? wanted : surface_ ? surface_->display() : std::nullopt;
        if (wanted && surface_ && surface_->display() == wanted) wanted.reset();
        layout_->refresh(wanted, true);
    }
    window_->raise();
    if (focus) window_->activateWindow();
}

void ReleaseShell::finishWelcome() {
    welcoming_ = false;
    if (!window_) return;
    window_->setWindowFlag(Qt::WindowStaysOnTopHint, false);
    window_->hide();
    if (environment_.policy.isRegular()) environment_.policy.setRegular(false);
    window_->setWindowTitle(QString::fromStdString(environment_.displayName));
    if (pages_) pages_->setCurrentIndex(1);
    becomeSettingsWindow();
    const std::weak_ptr<ReleaseShell*> weak = self_;
    followUp_ = environment_.scheduler.after(followUpDelay, "shell.welcome-follow-up", [weak] {
        if (auto self = weak.lock()) (*self)->showWelcomeCard();
    });
}

void ReleaseShell::showWelcomeCard() {
    const zavorovu::AppConfig& config = environment_.store.config();
    const zavorovu::DockConfig* dock = nullptr;
    for (const DisplayInfo& display : environment_.displays.displays()) {
        if (!display.primary) continue;
        dock = dockOn(config, display);
        break;
    }
    if (!dock && !config.docks.empty()) dock = &config.docks.front();
    if (!dock) return;
    if (auto anchor = environment_.coordinator.dockFrame(dock->id))
        environment_.coachMarks.show(CoachMark::Kind::welcome, *anchor);
}

}  // namespace veskadock
