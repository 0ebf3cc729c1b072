/*
 * Builds the application's object graph over the environment and platform handed in. The
 * constructor fills two tables of hooks, services_ and runtimeInjections_, configures the factory
 * of the Dock windows, and builds the delegate last, from all three. Many hooks capture this or
 * raw pointers to members, so they hold only while the composition lives, and the members' order
 * in the class decides what outlives what. The switcher and the site icons are made only when
 * their start hooks are called, so the hooks that act on them later test for null first.
 * defaults() then tells which hooks are still empty.
 */
#include "VeskaDock/shell/ApplicationComposition.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDateTime>

#include "Platform/Bundle.h"
#include "Platform/FilePreferences.h"
#include "Platform/OffscreenWindowContents.h"
#include "Platform/Platform.h"
#include "Platform/SerialQueue.h"
#include "Platform/linux/FreedesktopIcons.h"
#include "Platform/linux/LargeBlocks.h"
#include "Platform/linux/XdgBaseDirectories.h"
#include "Platform/sim/SimIcons.h"
#include "VeskaDock/activation/ApplicationFrontWindows.h"
#include "VeskaDock/activation/FrontWindowBackend.h"
#include "VeskaDock/browser/BrowserOpenWith.h"
#include "VeskaDock/diagnostics/ActivationLog.h"
#include "VeskaDock/diagnostics/SystemJournal.h"
#include "VeskaDock/hover/WindowPreviewController.h"
#include "VeskaDock/hover/WindowPreviewPanel.h"
#include "VeskaDock/runtime/LauncherEntryBadges.h"
#include "VeskaDock/settings/MinimizeToApplicationSetting.h"
#include "VeskaDock/shell/DisplayDockBackendChecks.h"
#include "VeskaDock/shell/FreedesktopTrash.h"
#include "VeskaDock/shell/LinuxUninstall.h"
#include "VeskaDock/shell/ProductIdentity.h"
#include "VeskaDock/shell/SettledMemory.h"
#include "VeskaDock/shell/SwitcherComposition.h"
#include "VeskaDock/shell/WindowManagerMinimizeEffect.h"
#include "VeskaDock/store/ModuleHttpClient.h"
#include "VeskaDock/store/QtOpenPanel.h"
#include "VeskaDock/store/SiteIconRefresh.h"
#include "VeskaDock/switcher/SwitcherController.h"
#include "ZavoRovu/fileops/FilePaths.h"
#include "ZavoRovu/foundation/Cancellation.h"
#include "ZavoRovu/storage/BackupCalendar.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace veskadock {

namespace {

// The bundle's display name, else its name, else the product's.
std::string displayName(const platform::Bundle* bundle) {
    // An empty value counts as a missing one: a bundle with an empty CFBundleDisplayName and
    // "Dock" as CFBundleName gives "Dock". Without a bundle both rounds find nothing and the fixed
    // name is returned.
    for (const char* key : {"CFBundleDisplayName", "CFBundleName"}) {
        const auto value = bundle ? bundle->infoString(key) : std::nullopt;
        if (value && !value->empty()) return *value;
    }
    return "Wharfline";
}

platform::Task<std::string> refusedDownload() {
    throw zavorovu::CancellationError();
    // Never reached, but it makes the function a coroutine, so the throw happens inside the task's
    // body and goes to the task's promise. Without it the exception would leave the plain call
    // that asks for the download.
    co_return std::string();
}

}  // namespace

ApplicationComposition::ApplicationComposition(Inputs inputs) {
    // inputs is a by-value parameter and ends with the constructor, but application is itself a
    // reference. The hooks that capture environment therefore refer to the caller's object, which
    // has to outlive this composition.
    const ApplicationEnvironment& environment = inputs.application;
    // The first member made and, being declared first, the last destroyed, so the raw pointers and
    // recorders taken from it below stay usable while the other members are torn down.
    activationLog_ = std::make_unique<ActivationLog>(ActivationLog::Environment{
        environment.scheduler, environment.storageFiles(), [clock = &environment.clock] { return clock->now(); },
        environment.mode().backgroundTest(), SystemJournal::write});
    services_.diagnosticsDirectory = [log = activationLog_.get()](const std::string& dataDirectory) {
        log->setDirectory(zavorovu::paths::join(dataDirectory, "Diagnostics"));
    };
    services_.flushDiagnostics = [log = activationLog_.get()] { log->flush(); };
    // The folder name is read now and kept in the hook, since inputs is gone when the checks run.
    // Without a bundle it stays empty, and dataDirectory falls back to the default name.
    services_.runSelfChecks = [&environment, folderName = inputs.bundle ? inputs.bundle->infoString(
                                                                              ProductIdentity::dataDirectoryNameKey)
                                                                        : std::nullopt] {
        return DisplayDockBackendChecks::run({environment.storeEnvironment(), environment.dataDirectory(folderName)});
    };
    // Only stored here; startSwitcher passes on whatever is stored at the moment it builds the
    // switcher, so the anchor has to be given before that.
    services_.switcherCoachAnchor = [this](std::function<std::optional<CoachMark::Anchor>()> anchor) {
        switcherCoachAnchor_ = std::move(anchor);
    };
    // The callbacks are copied out of inputs. For desktopIcons the copy must come here, because
    // the Dock windows' factory further down moves the original away.
    services_.startSwitcher = [this, &environment, platform = &inputs.platform, openbox = inputs.openboxConfig,
                               windowManager = inputs.windowManager, icons = inputs.desktopIcons](
                                  DockStore& store, RuntimeService& runtime, WindowActions* actions) {
        // Its commands share the Docks' table of window actions, or it does not start.
        if (!actions) return;
        // settledMemory_ does not exist yet when this hook is written. The callback below reaches
        // it through this when an opening ends, long after the constructor has made it. On a
        // repeated start the new switcher is complete before the assignment destroys the old one.
        switcher_ = std::make_unique<SwitcherComposition>(
            SwitcherComposition::Inputs{
                *platform, environment.scheduler, environment.mode().backgroundTest(), activationLog_->recorder(),
                openbox, windowManager, QCoreApplication::applicationFilePath().toStdString(),
                [icons, background = environment.mode().backgroundTest()]() -> std::unique_ptr<platform::IconProvider> {
                    // Unlike the Dock windows' factory below, nothing simulated stands in here:
                    // without a maker the switcher gets a null provider.
                    if (!icons) return nullptr;
                    return icons(background);
                },
                switcherCoachAnchor_,
                // What an opening took (its window's buffer, cards, titles, pictures) goes
                // back once the switcher let go of it.
                [this] { settledMemory_->returnNow(); }},
            store, runtime, *actions);
    };
    // The switcher is stopped but not destroyed, so the status and choose hooks still reach it
    // afterwards.
    services_.stopSwitcher = [this] {
        if (switcher_) switcher_->stop();
    };
    services_.switcherStatus = [this]() -> GeneralPaneRules::SwitcherStatus {
        // Before startSwitcher has run, or when it had no window actions and did not start, the
        // settings pane gets an empty status.
        if (!switcher_) return {};
        const SwitcherSettingsStatus status = switcher_->status();
        return {status.pendingCommand, status.unavailable, status.taken, status.takeover,
                switcherShortcutText(switcher_->optionShortcut())};
    };
    services_.chooseSwitcher = [this](const std::optional<std::string>& value) {
        if (switcher_) switcher_->choose(value);
    };
    // Site icons of link items, from launch on; a background test never reaches out.
    services_.startSiteIconRefresh = [this, &environment](DockStore& store) {
        store.sweepIcons();
        // The network module, with the system's certificates, opens at the first download,
        // never at launch, where it would hold back the first window.
        if (!httpClient_)
            httpClient_ = std::make_unique<ModuleHttpClient>(
                environment.scheduler,
                ModuleHttpClient::placesFor(platform::Bundle::executableDirectory().value_or(".")),
                [](const std::string& reason) { std::fputs(("wharfline: " + reason + "\n").c_str(), stderr); });
        // httpClient_ is looked up through this at each download and is already set by then,
        // because the block above runs before the loader is handed on.
        SiteIconRefresh::Loader loader =
            [this, scheduler = &environment.scheduler,
             background = environment.mode().backgroundTest()](std::string url) -> platform::Task<std::string> {
            // The refusal is a cancelled task and not an empty string, so a caller cannot take it
            // for a finished download.
            if (background) return refusedDownload();
            // There is no co_await in this lambda, so it is an ordinary function that hands on a
            // task, and its captures are read before it returns.
            return DockStore::downloadImage(*scheduler, *httpClient_, std::move(url));
        };
        // A repeated start replaces this object but keeps the HTTP client. It is shared because
        // the store is given it as well.
        siteIcons_ = std::make_shared<SiteIconRefresh>(
            store, environment.scheduler, [clock = &environment.clock] { return clock->now(); }, std::move(loader));
        store.setFaviconRefresh(siteIcons_);
        siteIcons_->reconcile(store.config());
    };
    // Shuts the refresh down but keeps the object, which is released with the composition or by
    // another start.
    services_.stopIconDownloads = [this](DockStore&) {
        if (siteIcons_) siteIcons_->shutdown();
    };
    // The application's own preference files, beside its configuration.
    preferences_ = std::make_unique<platform::FilePreferenceDomains>(
        environment.storageFiles(),
        zavorovu::paths::join(
            environment.dataDirectory(inputs.bundle ? inputs.bundle->infoString(ProductIdentity::dataDirectoryNameKey)
                                                    : std::nullopt),
            "Preferences"));
    minimizeToApplication_ = std::make_unique<MinimizeToApplicationSetting>(
        preferences_->domain("windows"), environment.scheduler, environment.mode().backgroundTest());
    services_.minimizeToApplication = minimizeToApplication_.get();
    // refresh comes before enabled, so the answer is the value that this read has just brought in
    // and not one left from an earlier call.
    runtimeInjections_.readMinimizeToApplication = [setting = minimizeToApplication_.get()] {
        setting->refresh();
        return setting->enabled();
    };
    // Hooks that capture this shared pointer keep the bundle alive after inputs has ended.
    const std::shared_ptr<const platform::Bundle> bundle = inputs.bundle;
    coordinators_ = std::make_unique<DockWindowsFactory>(
        environment.mode().displayReview(),
        [bundle](const std::string& key) {
            // Values for the Dock windows pass through usableInfo, while the delegate's bundleInfo
            // below hands out the raw ones.
            return ProductIdentity::usableInfo(bundle ? bundle->infoString(key) : std::nullopt);
        },
        environment.storageFiles(),
        // The desktop's icon theme; a headless test run has the simulated icons.
        [desktopIcons =
             std::move(inputs.desktopIcons)](bool backgroundTest) -> std::unique_ptr<platform::IconProvider> {
            // Past this line backgroundTest is false, so the desktop's maker is never asked for a
            // provider for a background test.
            if (backgroundTest || !desktopIcons) return std::make_unique<platform::sim::SimIcons>();
            return desktopIcons(backgroundTest);
        });
    coordinators_->setHomeFolder(environment.launch.homeFolder());
    // What drawing the pictures freed goes back to the system once they have all come.
    settledMemory_ = std::make_unique<SettledMemory>(environment.scheduler, platform::x11::returnFreedMemory);
    // settledMemory_ is declared before coordinators_ and so is destroyed after it, which keeps
    // this raw pointer good for the factory's whole life.
    coordinators_->setPicturesSettled([settled = settledMemory_.get()] { settled->burstEnded(); });
    coordinators_->setDragSource(inputs.dragSource);
    // "Minimize using" sets the animation of the window manager that runs, where it has one.
    if (!environment.mode().backgroundTest())
        coordinators_->setMinimizeEffect(
            std::make_shared<WindowManagerMinimizeEffect>(WindowManagerMinimizeEffect::Desktop{
                inputs.windowManager, inputs.openboxConfig,
                WindowManagerMinimizeEffect::kwinConfigFile(
                    [&environment](const char* name) { return environment.launch.variable(name); }),
                WindowManagerMinimizeEffect::reconfigureOpenboxNow, WindowManagerMinimizeEffect::reconfigureKWinNow}));
    // Files dropped on a Dock's Trash go to the user's home Trash.
    coordinators_->setTrash([trash = linuxUninstallOperations(environment, {}).trash](const std::string& path) {
        // Only the trash function is kept from the uninstall operations. Its result becomes an
        // errno-like answer in which an empty optional means the file was moved.
        const DirectUninstall::TrashResult result = trash(path);
        switch (result.outcome) {
            case DirectUninstall::TrashOutcome::moved: return std::optional<int>();
            case DirectUninstall::TrashOutcome::missing: return std::optional<int>(ENOENT);
            case DirectUninstall::TrashOutcome::failed: break;
        }
        // A failure always carries a code other than zero: a result with code 13 returns 13, one
        // with code 0 returns EIO.
        return std::optional<int>(result.code ? result.code : EIO);
    });
    coordinators_->setTrashFolder(FreedesktopTrash::homeTrash(environment.launch));
    // The desktop's applications for Open With, read when first asked for.
    coordinators_->setApplicationsFor([&environment, catalog = std::shared_ptr<DesktopApplicationCatalog>()](
                                          const std::string& path) mutable {
        // The catalog lives in the lambda's own capture, hence the mutable. It is built once and
        // then reused; copies of the function made after that share it, while a copy made before
        // the first call would build its own.
        if (!catalog)
            catalog = DesktopApplicationCatalog::fromEnvironment(
                [&environment](const char* name) { return environment.launch.variable(name); }, environment.fileSystem);
        return catalog->applicationsFor(path);
    });
    coordinators_->setLog(activationLog_->recorder());
    runtimeInjections_.log = activationLog_->recorder();
    // Has to run after the factory exists, because it hands the previews to it, and before the
    // delegate is built, because it fills a hook in services_.
    makeWindowPreviews(environment, inputs.platform);
    // Minimized windows' pictures, read from what the desktop kept of them.
    thumbnailQueue_ =
        std::make_unique<platform::ThreadedSerialQueue>(environment.scheduler, MinimizedWindowThumbnails::queueLabel);
    // Holds a reference to the queue made just above. The queue is declared first in the class, so
    // it is destroyed after the object that uses it.
    thumbnails_ = std::make_unique<MinimizedWindowThumbnails>(MinimizedWindowThumbnails::Environment{
        environment.scheduler, *thumbnailQueue_, inputs.platform.offscreenContents(),
        environment.mode().backgroundTest(), activationLog_->recorder()});
    runtimeInjections_.syncThumbnails = [thumbnails = thumbnails_.get()](const std::vector<WindowInfo>& windows,
                                                                         bool shown) {
        thumbnails->sync(windows, shown);
    };
    coordinators_->setMinimizedPictures(thumbnails_.get());
    // The hover's frame trace, asked for on the command line.
    DockFrameTrace::Environment trace;
    trace.backgroundTest = environment.mode().backgroundTest();
    // The bundle's root is the parent of its resources: /opt/dock/Resources gives /opt/dock.
    // Without a bundle the field keeps its default.
    if (bundle) trace.bundle = bundle->resourcesDirectory().parent_path().string();
    trace.arguments = environment.launch.arguments;
    trace.currentDirectory = environment.launch.workingDirectory;
    trace.version = WHARFLINE_BUILD_VERSION;
    // "0" stands in both for a missing bundle and for a bundle without a version.
    trace.build = (bundle ? bundle->infoString("CFBundleVersion") : std::nullopt).value_or("0");
    trace.pid = static_cast<long>(::getpid());
    frameTraceQueue_ =
        std::make_unique<platform::ThreadedSerialQueue>(environment.scheduler, DockFrameTrace::queueLabel);
    frameTrace_ = std::make_unique<DockFrameTrace>(std::move(trace), environment.storageFiles(), environment.scheduler,
                                                   *frameTraceQueue_, SystemJournal::write);
    // Without a destination the factory gets no trace hook at all, so no summary is ever handed to
    // save.
    if (frameTrace_->destination())
        coordinators_->setFrameTrace(
            [trace = frameTrace_.get()](const nlohmann::json& summary) { trace->save(summary); });

    const ProductIdentity::BundleInfo bundleInfo = [bundle](const std::string& key) {
        return bundle ? bundle->infoString(key) : std::nullopt;
    };
    // The session bus is asked for when this is called, not here, so building the composition
    // needs no bus. Without a connection the caller gets nothing.
    const auto automationBus = [busName = QString::fromStdString(inputs.busName)]() -> std::optional<AutomationBus> {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) return std::nullopt;
        return AutomationBus{bus, busName};
    };
    platform::Scheduler& scheduler = environment.scheduler;
    // The values are positional and must keep the order that AppDelegate::Environment expects. By
    // this point the two hook tables are filled and the factory is set up.
    delegate_ = std::make_unique<AppDelegate>(AppDelegate::Environment{
        environment,
        inputs.platform,
        inputs.host,
        services_,
        *coordinators_,
        [&scheduler](const std::string& label) -> std::shared_ptr<platform::SerialQueue> {
            // Each call makes a new queue; asking twice with the same label does not share one.
            return std::make_shared<platform::ThreadedSerialQueue>(scheduler, label);
        },
        [&environment] { return std::make_shared<QtOpenPanel>(environment.fileSystem); },
        [] { return std::make_shared<LauncherEntryBadges>(QDBusConnection::sessionBus()); },
        [&environment] {
            // The clock counts seconds from the reference date, so the offset turns them into Unix
            // seconds, and Qt wants whole milliseconds: 1700000000.25 becomes 1700000000250. The
            // cast drops any finer fraction. Since the time comes from the environment's clock, a
            // test's clock decides the text.
            const double unix = environment.clock.now() + zavorovu::referenceDateUnixSeconds;
            return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(unix * 1000))
                .toLocalTime()
                .time()
                .toString(Qt::TextDate)
                .toStdString();
        },
        bundle ? bundle->infoString(ProductIdentity::dataDirectoryNameKey) : std::nullopt,
        inputs.urlScheme,
        inputs.log,
        {},
        bundleInfo,
        automationBus,
        displayName(bundle.get()),
        true,
        true,
        runtimeInjections_,
        // The application that opens folders, as this desktop names it.
        [&launch = environment.launch]() -> std::optional<std::string> {
            // Looked up afresh at each call, so a changed default is seen without a restart. No
            // file manager found gives an empty answer.
            const auto found = platform::x11::defaultFileManager(platform::x11::XdgBaseDirectories::fromEnvironment(
                [&launch](const char* name) { return launch.variable(name); }));
            return found ? std::optional(found->id) : std::nullopt;
        }});
}

// Collects the controller's collaborators field by field and moves them into it at the end, so a
// field set after that move would not reach it. previewQueue_ must be made first, because its
// pointer is one of them.
void ApplicationComposition::makeWindowPreviews(const ApplicationEnvironment& environment,
                                                platform::Platform& platform) {
    const bool background = environment.mode().backgroundTest();
    previewQueue_ = std::make_unique<platform::ThreadedSerialQueue>(environment.scheduler, previewQueueLabel);
    WindowPreviewController::Environment previews;
    previews.scheduler = &environment.scheduler;
    previews.queue = previewQueue_.get();
    previews.capture = &platform.windowCapture();
    // The capture fixes which object is asked, but the position is read anew at each call; the two
    // hooks for the displays work the same way.
    previews.pointer = [pointer = &platform.pointerInput()] { return pointer->location(); };
    previews.screens = [displays = &platform.displays()] { return displays->screens(); };
    previews.flip = [displays = &platform.displays()] { return displays->coordinateFlip(); };
    // In a background test both the panel maker and the title measure stay unset, so no real
    // window can come from here.
    if (!background) {
        previews.makePanel = [displays = &platform.displays(), appearance = &platform.appearance()] {
            return std::make_unique<WindowPreviewPanel>(*displays, *appearance);
        };
        previews.titleLine = WindowPreviewPanel::titleLine;
    }
    previews.instance = [workspace = &platform.workspace()](std::int32_t pid) -> std::optional<std::string> {
        // Null entries and terminated applications are passed over, so a pid whose only entry has
        // ended gives no key, just like an unknown pid.
        for (const auto& application : workspace->runningApplications())
            if (application && application->pid() == pid && !application->isTerminated())
                return applicationInstanceKey(*application);
        return std::nullopt;
    };
    // An application on this desktop is its desktop entry, however many processes run it.
    previews.applicationPIDs = [workspace = &platform.workspace()](std::int32_t pid) {
        // Seeded with the pid asked for, so the set is never empty. For pid 42, whose application
        // also runs as 57, it is {42, 57}; when no further process is found, it is {42}.
        std::set<std::int32_t> pids{pid};
        for (const auto& process : applicationProcesses(*workspace, workspace->runningApplication(pid)))
            pids.insert(process->pid());
        return pids;
    };
    previews.log = SystemJournal::write;
    previews.backgroundTest = background;
    previews_ = std::make_unique<WindowPreviewController>(std::move(previews));
    services_.refreshWindowPreviews = [controller =
                                           previews_.get()](const std::map<std::string, std::string>& preferences) {
        controller->refresh(preferences);
    };
    // previews_ is declared before coordinators_ and so outlives the factory that keeps this
    // pointer.
    coordinators_->setWindowPreviews(previews_.get());
}

ApplicationComposition::~ApplicationComposition() {
    // The delegate's services go before the factory and the hooks they were built from.
    delegate_.reset();
    // Left to the implicit order it would go only after the Dock windows and the previews, since
    // it is declared before them. Here settledMemory_, which its callback uses, still exists.
    switcher_.reset();
}

std::set<std::string> ApplicationComposition::defaults() const {
    std::set<std::string> found;
    // A hook counts as a default when its std::function is empty, so each call passes the negated
    // hook.
    const auto note = [&found](bool isDefault, const char* name) {
        if (isDefault) found.insert(name);
    };
    note(!services_.runSelfChecks, "shell.runSelfChecks");
    note(!services_.refreshWindowPreviews, "shell.refreshWindowPreviews");
    note(!services_.startSwitcher, "shell.startSwitcher");
    note(!services_.stopSwitcher, "shell.stopSwitcher");
    note(!services_.switcherCoachAnchor, "shell.switcherCoachAnchor");
    note(!services_.startSiteIconRefresh, "shell.startSiteIconRefresh");
    note(!services_.stopIconDownloads, "shell.stopIconDownloads");
    // The inventory and the window read are replaced only by checks and fixtures: the
    // model's own readers are the real ones.
    note(!runtimeInjections_.readShowRecents, "runtime.readShowRecents");
    // The constructor assigns neither this hook, nor the one above, nor the one below. They are
    // the three entries of compositionDefaults, and the names must be spelled as they are there
    // for a comparison to match.
    note(!runtimeInjections_.readRecentApplications, "runtime.readRecentApplications");
    note(!runtimeInjections_.bundleIdentifierAt, "runtime.bundleIdentifierAt");
    note(!runtimeInjections_.readMinimizeToApplication, "runtime.readMinimizeToApplication");
    note(!runtimeInjections_.syncThumbnails, "runtime.syncThumbnails");
    note(!runtimeInjections_.log, "runtime.log");
    // Null until start-up has built the Dock windows; until then the set holds only shell and
    // runtime names.
    if (const DockCoordination* coordinator = delegate_->coordinator())
        for (const std::string& name : coordinator->defaults()) found.insert(name);
    return found;
}

}  // namespace veskadock
