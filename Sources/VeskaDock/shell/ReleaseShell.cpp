#include "VeskaDock/shell/ReleaseShell.h"

#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "Platform/Scheduler.h"
#include "VeskaDock/docks/DisplayService.h"
#include "VeskaDock/shell/ShellServices.h"
#include "VeskaDock/shell/WelcomeWidget.h"
#include "VeskaDock/store/DockStore.h"
#include "ZavoRovu/localization/Localization.h"

namespace veskadock {

namespace {

// The shell window: closing only hides it, and says so.
class ShellWindow final : public QWidget {
public:
    explicit ShellWindow(std::function<void()> closed) : QWidget(nullptr, Qt::Window), closed_(std::move(closed)) {
        setObjectName(QStringLiteral("shellWindow"));
        setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    }

protected:
    void closeEvent(QCloseEvent* event) override {
        event->ignore();
        hide();
        if (closed_) closed_();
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
    delete window_.data();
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
    window->setWindowTitle(QString::fromStdString(welcoming_ ? zavorovu::LF("欢迎使用 %@", environment_.displayName)
                                                             : environment_.displayName));
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* pages = new QStackedWidget;
    auto* welcome = new WelcomeWidget(*flow_, environment_.permissions);
    pages->addWidget(welcome);
    // The settings panes come with the settings window; until then the page says where
    // the Docks' own settings are.
    auto* settings = new QLabel(QString::fromStdString(zavorovu::L("右键点按 Dock 的空白处可调整位置、大小等设置。")));
    settings->setObjectName(QStringLiteral("settingsPage"));
    settings->setAlignment(Qt::AlignCenter);
    settings->setWordWrap(true);
    pages->addWidget(settings);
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
    window_ = window;
    pages_ = pages;
    welcome_ = welcome;
    // Refreshed with the displays, so the plan and its preview follow them.
    QObject::connect(&environment_.displays, &DisplayService::displaysChanged, welcome,
                     [welcome](const std::vector<DisplayInfo>&) { welcome->refresh(); });
    if (welcoming_) window->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    placeWindow(welcoming_);
}

WelcomeWidget* ReleaseShell::welcomeWidget() const { return welcome_.data(); }

void ReleaseShell::placeWindow(bool underPointer) {
    QScreen* screen = underPointer ? QGuiApplication::screenAt(QCursor::pos()) : nullptr;
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen || !window_) return;
    const QRect area = screen->availableGeometry();
    const QSize size(std::min(width, area.width()), std::min(height, area.height()));
    window_->resize(size);
    window_->move(area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2);
}

void ReleaseShell::showManager() {
    if (environment_.backgroundTest) return;
    if (!window_) install();
    if (!environment_.policy.isRegular()) environment_.policy.setRegular(true);
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void ReleaseShell::finishWelcome() {
    welcoming_ = false;
    if (!window_) return;
    window_->setWindowFlag(Qt::WindowStaysOnTopHint, false);
    window_->hide();
    if (environment_.policy.isRegular()) environment_.policy.setRegular(false);
    window_->setWindowTitle(QString::fromStdString(environment_.displayName));
    if (pages_) pages_->setCurrentIndex(1);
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
