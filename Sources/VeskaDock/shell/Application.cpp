#include "VeskaDock/shell/Application.h"

#include <unistd.h>
#include <xcb/xcb.h>

#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include <QApplication>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDebug>
#include <QIcon>

#include "Platform/Bundle.h"
#include "Platform/ManualScheduler.h"
#include "Platform/Platform.h"
#include "Platform/QtScheduler.h"
#include "Platform/SerialQueue.h"
#include "Platform/linux/FreedesktopIcons.h"
#include "Platform/linux/LargeBlocks.h"
#include "Platform/linux/LatinFont.h"
#include "Platform/linux/WindowManagerCheck.h"
#include "Platform/linux/X11Desktop.h"
#include "Platform/linux/X11DragSources.h"
#include "Platform/linux/XcbConnection.h"
#include "Platform/sim/Desktop.h"
#include "VeskaDock/bar/PaintingThreads.h"
#include "VeskaDock/shell/AppDelegate.h"
#include "VeskaDock/shell/ApplicationComposition.h"
#include "VeskaDock/shell/ApplicationStyle.h"
#include "VeskaDock/shell/ApplicationEnvironment.h"
#include "VeskaDock/shell/CommandLineOptions.h"
#include "VeskaDock/shell/DataFolderLock.h"
#include "VeskaDock/shell/LaunchRole.h"
#include "VeskaDock/shell/Relaunch.h"
#include "VeskaDock/shell/SessionBusName.h"
#include "VeskaDock/shell/SwitcherWatchdog.h"
#include "VeskaDock/shell/TerminationSignals.h"
#include "VeskaDock/shell/URLCommands.h"
#include "VeskaDock/switcher/OpenboxSwitcherTakeover.h"
#include "ZavoRovu/localization/Localization.h"

namespace veskadock {

namespace {

void writeTo(int descriptor, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = ::write(descriptor, text.data(), text.size());
        if (written <= 0) return;
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

// Whether an X server answers at the display the environment names.
bool reachesXServer() {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool reached = connection != nullptr && xcb_connection_has_error(connection) == 0;
    if (connection != nullptr) xcb_disconnect(connection);
    return reached;
}

class ProcessHost final : public ShellHost {
public:
    void installTerminationSignals(std::function<void()> terminate) override {
        if (signals_) return;
        signals_ = std::make_unique<TerminationSignals>();
        QObject::connect(signals_.get(), &TerminationSignals::terminationRequested,
                         [terminate = std::move(terminate)](int) { terminate(); });
    }
    void exit(int status) override { QCoreApplication::exit(status); }
    void writeLine(const std::string& line) override { writeTo(STDOUT_FILENO, line + "\n"); }

private:
    std::unique_ptr<TerminationSignals> signals_;
};

// A desktop for a headless run: one display and nothing else, announcing nothing, so
// that the logic runs where no display server is.
struct HeadlessDesktop {
    HeadlessDesktop() {
        platform::Screen screen;
        screen.uuid = zavorovu::Uuid::parse("5A3E0C1B-8F2D-4C6A-9B1E-2D7F4A6C8E01");
        screen.name = "Headless";
        screen.frame = {0, 0, 1920, 1080};
        desktop.displays().addDisplay(screen);
    }

    platform::ManualScheduler time{platform::loggingFailureReporter()};
    platform::sim::Desktop desktop{time};
    platform::Platform platform{desktop.platformServices()};
};

void log(const std::string& line) { qInfo().noquote() << QString::fromStdString(line); }

// Whether a QT_QPA_PLATFORM value starts with the xcb plugin (options and fallbacks may
// follow: "xcb:option", "xcb;wayland").
bool namesXcb(std::string_view value) {
    const std::string_view first = value.substr(0, value.find(';'));
    return first.substr(0, first.find(':')) == "xcb";
}

// The helper waits for the ended instance's bus name to go too: the name decides which
// instance runs, and the new one must not find the old one there.
int runRelaunchHelper(int argc, char** argv, const std::vector<std::string>& arguments) {
    QCoreApplication core(argc, argv);
    const auto bundle = platform::Bundle::ofRunningExecutable();
    const QString busName = QString::fromStdString(
        SessionBusName::fromBundleIdentifier(bundle ? bundle->infoString("CFBundleIdentifier") : std::nullopt));
    return Relaunch::runHelper(arguments, [&busName] {
        const QDBusConnection session = QDBusConnection::sessionBus();
        if (!session.isConnected() || !session.interface()) return false;
        const QDBusReply<bool> owned = session.interface()->isServiceRegistered(busName);
        return owned.isValid() && owned.value();
    });
}

// "Wharfline 0.3.187 (187)" from the bundle the executable runs with.
std::string versionLine(const platform::Bundle* bundle) {
    if (!bundle) return "Wharfline (its bundle of resources was not found)\n";
    std::string line = "Wharfline " + bundle->infoString("CFBundleShortVersionString").value_or("?");
    if (const auto build = bundle->infoString("CFBundleVersion")) line += " (" + *build + ")";
    return line + "\n";
}

}  // namespace

int runApplication(int argc, char** argv) {
    const LaunchEnvironment& launch = ApplicationEnvironment::processLaunch();
    const LaunchRole role = LaunchRole::decide(launch);
    if (role.kind == LaunchRole::Kind::watchdog) return SwitcherWatchdog::run(role.watchdogArguments);
    if (role.kind == LaunchRole::Kind::relaunch) return runRelaunchHelper(argc, argv, role.watchdogArguments);
    if (role.kind == LaunchRole::Kind::refused) {
        writeTo(STDERR_FILENO, role.refusal + "\n");
        return role.status;
    }
    if (role.kind == LaunchRole::Kind::help) {
        const std::string program = launch.arguments.empty() ? "wharfline" : launch.arguments.front();
        writeTo(STDOUT_FILENO, CommandLineOptions::help(program.substr(program.find_last_of('/') + 1)));
        return 0;
    }
    if (role.kind == LaunchRole::Kind::version) {
        writeTo(STDOUT_FILENO, versionLine(platform::Bundle::ofRunningExecutable().get()));
        return 0;
    }
    platform::x11::returnLargeBlocksWhenFreed();
    const ExecutionMode mode(launch);
    // A test run that shows nothing needs no display server at all; the platform plugin
    // would otherwise abort the process before any of our code runs.
    const bool headless = mode.backgroundTest() && !mode.uiReview() && !mode.displayReview();
    if (headless) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    } else {
        if (!reachesXServer()) {
            const std::string display = launch.variable("DISPLAY").value_or("");
            writeTo(STDERR_FILENO,
                    "VeskaDock needs an X11 display, and no X server answers at DISPLAY=\"" + display + "\"\n");
            return 1;
        }
        // The Docks are X11 windows: another platform plugin aborts (wayland) or shows
        // nothing (offscreen). A review run may choose its own.
        if (!mode.backgroundTest()) {
            const std::string chosen = launch.variable("QT_QPA_PLATFORM").value_or("");
            if (!namesXcb(chosen)) {
                if (!chosen.empty())
                    writeTo(STDERR_FILENO, "VeskaDock needs X11 (XWayland serves): QT_QPA_PLATFORM=\"" + chosen +
                                               "\" is set aside and xcb used\n");
                qputenv("QT_QPA_PLATFORM", "xcb");
            }
        } else if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "xcb");
        }
    }

    QApplication application(argc, argv);
    QApplication::setStyle(new ApplicationStyle());
    limitPaintingThreads();
    platform::x11::keepLatinTextInALatinFont();
    QApplication::setApplicationName(QStringLiteral("Wharfline"));
    // An accessory application: closing its last window does not end it.
    QApplication::setQuitOnLastWindowClosed(false);
    const auto bundle = platform::Bundle::ofRunningExecutable();
    if (bundle) zavorovu::installLocalizationResources(bundle);
    const std::string urlScheme =
        ProductIdentity::usableInfo(bundle ? bundle->infoString("ProductURLScheme") : std::nullopt)
            .value_or("wharfline");
    const std::vector<std::string> launchURLs = URLCommands::arguments(launch.arguments, urlScheme);

    // One instance per session: a later one hands its URLs to the running one and ends;
    // one without URLs has the running one show its window, the way back to it once the
    // window was closed. Test runs stay apart from whatever runs in the session.
    AppDelegate* urlTarget = nullptr;
    URLReceiver urlReceiver(
        [&urlTarget](const std::vector<std::string>& urls) {
            if (urlTarget) urlTarget->open(urls);
        },
        [&urlTarget] {
            if (urlTarget) urlTarget->requestManager();
        });
    const QString busName = QString::fromStdString(
        SessionBusName::fromBundleIdentifier(bundle ? bundle->infoString("CFBundleIdentifier") : std::nullopt));
    if (!mode.backgroundTest()) {
        const QDBusConnection session = QDBusConnection::sessionBus();
        if (session.isConnected()) urlReceiver.attach(session);
        switch (SessionBusName::claim(session, busName)) {
            case SessionBusName::Claim::owned: break;
            case SessionBusName::Claim::noBus:
                log("No session bus: running as a single instance, without taking URLs from later launches");
                break;
            case SessionBusName::Claim::ownedElsewhere:
                if (launchURLs.empty()) {
                    log("Already running in this session: showing its window");
                    if (handOffReopen(session, busName)) return 0;
                    writeTo(STDERR_FILENO, "VeskaDock is already running and did not answer\n");
                    return 1;
                }
                if (handOffURLs(session, busName, launchURLs)) return 0;
                writeTo(STDERR_FILENO, "VeskaDock is already running and did not take the URLs\n");
                return 1;
        }
    }

    // The one scheduler of the application; work that fails on it is logged and the
    // rest goes on. With it, the one real environment: nothing else reaches the real
    // file system, UUIDs, volumes or clock.
    platform::QtScheduler scheduler(platform::loggingFailureReporter());
    const ApplicationEnvironment environment = ApplicationEnvironment::real(scheduler);

    // One process per data folder, with a session bus or without: a second would load and
    // save the same configuration. Taken before anything reads the folder; a check run
    // makes no store and leaves the folder alone.
    std::unique_ptr<DataFolderLock> folderLock;
    if (!(mode.backgroundTest() && launch.hasArgument("--display-dock-backend-check"))) {
        const std::string folder = environment.dataDirectory(
            bundle ? bundle->infoString(ProductIdentity::dataDirectoryNameKey) : std::nullopt);
        DataFolderLock::Attempt attempt = DataFolderLock::take(environment.storageFiles(), folder);
        switch (attempt.outcome) {
            case DataFolderLock::Outcome::held: folderLock = std::move(attempt.lock); break;
            case DataFolderLock::Outcome::busy:
                log("Another instance runs on the data folder " + folder + ": this one ends");
                writeTo(STDERR_FILENO, "VeskaDock is already running on the data folder " + folder + "\n");
                return 0;
            case DataFolderLock::Outcome::failed:
                log("The data folder " + folder + " could not be locked (" + attempt.problem +
                    "): nothing keeps a second instance off it");
                break;
        }
    }

    std::unique_ptr<HeadlessDesktop> headlessDesktop;
    std::unique_ptr<platform::x11::X11Desktop> x11Desktop;
    platform::Platform* desktop = nullptr;
    if (headless) {
        headlessDesktop = std::make_unique<HeadlessDesktop>();
        desktop = &headlessDesktop->platform;
    } else {
        try {
            x11Desktop = std::make_unique<platform::x11::X11Desktop>(scheduler);
        } catch (const std::exception& error) {
            writeTo(STDERR_FILENO, std::string("VeskaDock cannot use the X11 desktop: ") + error.what() + "\n");
            return 1;
        }
        desktop = &x11Desktop->platform();
    }

    ProcessHost host;
    ApplicationComposition composition(ApplicationComposition::Inputs{
        environment, *desktop, host, bundle, urlScheme, busName.toStdString(), log,
        // The desktop's icon theme on X11, with the bundle's own pictures behind it.
        [&launch, bundle](bool) -> std::unique_ptr<platform::IconProvider> {
            auto icons = platform::x11::IconEnvironment::fromEnvironment(
                [&launch](const char* name) { return launch.variable(name); });
            icons.platformTheme = QIcon::themeName().toStdString();
            if (bundle) icons.fallbackFolder = (bundle->resourcesDirectory() / "Icons").string();
            return std::make_unique<platform::x11::FreedesktopIcons>(std::move(icons));
        },
        // The settings file of the openbox on our display, if one runs.
        [x11 = x11Desktop.get(), &launch]() -> std::optional<std::string> {
            if (!x11) return std::nullopt;
            const auto manager = platform::x11::windowManagerCheck(x11->connection(), x11->connection().root());
            if (!manager) return std::nullopt;
            return OpenboxSwitcherTakeover::configFile(manager->name, manager->openboxConfigFile, manager->openboxPid,
                                                       launch.variable("DISPLAY").value_or(""),
                                                       [&launch](const char* name) { return launch.variable(name); });
        },
        // Where a drag over a Dock comes from, as the X server names its source.
        [x11 = x11Desktop.get()]() -> std::optional<platform::DragSource> {
            if (!x11) return std::nullopt;
            return x11->dragSources().current();
        },
        // The window manager's name on its check window.
        [x11 = x11Desktop.get()]() -> std::optional<std::string> {
            if (!x11) return std::nullopt;
            const auto manager = platform::x11::windowManagerCheck(x11->connection(), x11->connection().root());
            if (!manager || manager->name.empty()) return std::nullopt;
            return manager->name;
        }});
    AppDelegate& delegate = composition.delegate();
    urlTarget = &delegate;
    // A launch by one of the scheme's URLs carries it out once started.
    if (!launchURLs.empty()) delegate.open(launchURLs);
    scheduler.post("shell.launch", [&delegate] { delegate.applicationDidFinishLaunching(); });
    const int status = QApplication::exec();
    urlTarget = nullptr;
    return status;
}

}  // namespace veskadock
