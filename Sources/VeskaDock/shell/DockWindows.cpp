/*
 * Builds the Docks' windows, menus, bars and stack browsers around one DockCoordinator and answers
 * the shell's questions about them. The constructor of CoordinatedDockWindows makes the parts in
 * member order, hands them to the coordinator, and then attaches the parts that need the finished
 * coordinator. Clicks come back through callbacks: one on a folder or stack item reaches
 * StackBrowsers, a secondary click outside a bubble reaches the menu of the panel under it. Member
 * order is also the lifetime rule, since what the coordinator's parts use is declared before it
 * and so destroyed after it. A background test gets null in place of several desktop services and
 * opens no browser.
 */
#include "VeskaDock/shell/DockWindows.h"

#include <typeinfo>

#include "Platform/linux/DetachedProcess.h"
#include "VeskaDock/browser/ArchiveLibrary.h"
#include "VeskaDock/browser/DBusThumbnailer.h"
#include "VeskaDock/browser/DesktopShareService.h"
#include "VeskaDock/shell/DockWindowsParts.h"

namespace veskadock {

using namespace dockwindows;

namespace {

// Whether a part the coordinator holds is its own do-nothing default, not one it was given.
template <class Base, class Held>
bool isDefault(const std::shared_ptr<Held>& part) {
    // The dynamic type is compared, so an object of exactly Base counts as the default and an
    // object of a class derived from Base counts as given. The null test comes first because
    // typeid on a null pointer's target throws.
    return !part || typeid(*part) == typeid(Base);
}

// The stack browser of a folder or stack item, one open at a time, with the parts the
// browsers share; the shelf deletes every browser before those parts go.
class StackBrowsers {
public:
    using ApplicationsFor = std::function<std::vector<std::string>(const std::string&)>;

    // The file system, the icon cache and the nearby devices are borrowed and have to outlive this
    // object. CoordinatedDockWindows sees to the last two by declaring artwork_ and actions_
    // before stacks_.
    StackBrowsers(const DockCoordinatorFactory::Services& services, zavorovu::FileSystem& fileSystem, IconCache* icons,
                  ApplicationsFor applicationsFor, const DockWindowsFactory::Trash& trash, NearbyDevices* nearby)
        : services_(services),
          fileSystem_(fileSystem),
          icons_(icons),
          applicationsFor_(std::move(applicationsFor)),
          sharing_([](const std::vector<std::string>& argv) { return platform::x11::startDetachedProcess(argv, {}); },
                   nearby, [&store = services.store](const std::string& message) { store.setMessage(message); }),
          shelf_(services.scheduler) {
        // The file verbs run on the one file queue; without one the menu offers only Open.
        if (services.fileQueue)
            actions_ = std::make_unique<FileActions>(services.store, *services.fileQueue, ArchiveLibrary::system(),
                                                     [trash](const std::string& path) -> std::optional<int> {
                                                         // Without a Trash function the answer is an error
                                                         // number. An empty optional would tell the caller
                                                         // that the path had gone to the Trash.
                                                         return trash ? trash(path) : std::optional<int>(ENOTSUP);
                                                     });
    }
    // A destructor's body runs before its members are destroyed, so the browser is hidden while
    // the clipboard, the sharing and the shelf it was given still exist.
    ~StackBrowsers() { closeOpen(); }

    // The file verbs, which the Trash item's menu also empties the Trash through.
    FileActions* fileActions() const { return actions_.get(); }

    using ApplicationRows = decltype(StackBrowserView::Services::applicationRows);
    // The new-window rows of a browser entry in the browsers' context menus.
    void setApplicationRows(ApplicationRows rows) { applicationRows_ = std::move(rows); }
    // An empty function here is what makes defaults() report "stacks.applicationRows".
    const ApplicationRows& applicationRows() const { return applicationRows_; }

    // Looks for the first entry with a visible panel whose Dock holds the item by its id, opens
    // the browser against that bar and returns. When no entry passes every test, nothing opens and
    // the caller is not told.
    void open(const zavorovu::DockItem& item, DockCoordinator& coordinator) {
        if (services_.backgroundTest) return;
        // Closed before a panel is looked for, so the earlier browser goes even when the search
        // below finds no place for a new one.
        closeOpen();
        platform::Platform& platform = services_.platform;
        for (const auto& [key, entry] : coordinator.entries()) {
            if (!entry.panel || !entry.panel->window().isVisible()) continue;
            const zavorovu::DockConfig* dock = findDock(services_.store.config(), entry.dockID);
            // The Dock is looked up in the stored configuration, so an entry whose Dock is no
            // longer there is passed over like one that lacks the item.
            if (!dock || std::none_of(dock->items.begin(), dock->items.end(),
                                      [&](const zavorovu::DockItem& each) { return each.id == item.id; }))
                continue;
            // Panel content of another type gives null here, which leaves the plate empty and
            // passes the entry over.
            auto* bar = dynamic_cast<DockBarContent*>(entry.content.get());
            const auto plate = bar ? bar->view().plateScreenFrame() : std::nullopt;
            if (!plate) continue;
            // The pointer may be up to 40 above or below the plate and still count as on the bar,
            // but it gets no such allowance sideways. With a plate from x 400 to 1000 and y 1000
            // to 1064, a pointer at (520, 970) is on the bar, while (520, 950) and (1000, 1030)
            // are not.
            const zavorovu::Point pointer = platform.pointerInput().location();
            // The cell the click landed on: under the pointer when it is on this bar.
            const bool onBar = pointer.x >= plate->minX() && pointer.x < plate->maxX() &&
                               pointer.y >= plate->minY() - 40 && pointer.y < plate->maxY() + 40;
            StackBrowserView::Placement placement;
            placement.edge = bar->view().edge();
            // On the bar the anchor is a strip 2 wide around the pointer and as high as the plate:
            // a pointer at x 520 over a plate at y 1000 with height 64 gives {519, 1000, 2, 64}.
            // Off the bar the whole plate is the anchor, so the browser still has something to
            // open against.
            placement.anchor = onBar ? zavorovu::Rect{pointer.x - 1, plate->minY(), 2, plate->h} : *plate;
            // The anchor's midpoint decides the display. The upper bounds are exclusive, so of two
            // displays meeting at x 1920 a midpoint of exactly 1920 belongs to the right one. If
            // no display contains the midpoint, the area keeps its initial value.
            for (const auto& display : services_.displays.displays())
                if (const zavorovu::Rect& f = display.frame;
                    placement.anchor.midX() >= f.minX() && placement.anchor.midX() < f.maxX() &&
                    placement.anchor.midY() >= f.minY() && placement.anchor.midY() < f.maxY())
                    placement.area = display.visibleFrame;
            // One clipboard and one cut for every browser, so a cut survives the browser.
            if (!pasteboard_ && QGuiApplication::clipboard())
                pasteboard_ = std::make_unique<QtPasteboard>(*QGuiApplication::clipboard());
            StackBrowserView::Services made{
                services_.store,      services_.scheduler, shelf_.listing(), shelf_.watcher(),
                platform.workspace(), platform.displays(), fileSystem_,      icons_,
                actions_.get(),       applicationsFor_,    applicationRows_};
            // Null when the application had no clipboard to wrap. The next open tries again, since
            // the wrapper is made only while there is none.
            made.pasteboard = pasteboard_.get();
            made.cutSession = &shelf_.cutSession();
            made.pointer = &platform.pointerInput();
            made.thumbnailQueue = &shelf_.thumbnails();
            made.thumbnailCache = thumbnailCache();
            // Asked for by the first browser: the service's signals are subscribed to on the
            // session bus, round trips that the start need not wait for.
            if (!thumbnailer_)
                thumbnailer_ = std::make_unique<DBusThumbnailer>(QDBusConnection::sessionBus(), services_.scheduler);
            made.thumbnailer = thumbnailer_.get();
            made.bus = &platform.applicationBus();
            made.sharing = &sharing_;
            // The callback lets the browser end itself. deleteLater leaves the deletion to the
            // event loop, so a browser that calls this from its own code can finish first, and
            // clearing open_ keeps closeOpen from touching it again.
            open_ = new StackBrowserView(made, item, entry.dockID, placement, entry.state.get(), [this] {
                if (open_) open_->deleteLater();
                open_ = nullptr;
            });
            // Given to the shelf before it is shown, so the browser has an owner even if the event
            // loop never gets to its deferred deletion.
            shelf_.keep(open_);
            open_->show();
            open_->raise();
            open_->activateWindow();
            return;
        }
    }

private:
    // The desktop's cache of file pictures: $XDG_CACHE_HOME, else ~/.cache.
    static std::string thumbnailCache() {
        // Only absolute paths count, as the XDG base directory rules ask. With
        // XDG_CACHE_HOME=cache and HOME=/home/u the result is /home/u/.cache; with neither
        // variable absolute it is empty.
        if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && cache[0] == '/') return cache;
        if (const char* home = std::getenv("HOME"); home && home[0] == '/') return std::string(home) + "/.cache";
        return {};
    }

    // open_ is cleared before the browser is hidden, so if hiding it sets off its closing
    // callback, that callback finds no open browser and does not ask for the deletion a second
    // time.
    void closeOpen() {
        if (!open_) return;
        StackBrowserView* browser = open_;
        open_ = nullptr;
        browser->hide();
        browser->deleteLater();
    }

    // A copy, because open() needs the services on later clicks, long after the constructor's
    // argument.
    DockCoordinatorFactory::Services services_;
    zavorovu::FileSystem& fileSystem_;
    IconCache* icons_;
    // Empty until setApplicationRows is called, which the owner does at the end of its
    // constructor. Browsers are handed what is here when they open.
    ApplicationRows applicationRows_;
    ApplicationsFor applicationsFor_;
    // Null when the services have no file queue, so fileActions() and the browsers' services have
    // to allow for null.
    std::unique_ptr<FileActions> actions_;
    std::unique_ptr<QtPasteboard> pasteboard_;
    DesktopShareService sharing_;
    std::unique_ptr<DBusThumbnailer> thumbnailer_;
    // After the file verbs, the clipboard, the sharing and the thumbnailer: its browsers go first.
    StackBrowserShelf shelf_;
    // A QPointer turns null by itself when the browser is deleted elsewhere, for example by the
    // event loop or the shelf, so the tests of open_ never meet a dangling pointer.
    QPointer<StackBrowserView> open_;
};

// Members are built in the order of their declaration, whatever the order of the constructor's
// list, and later ones read earlier ones: stacks_ takes the cache of artwork_, the menus take
// actions_ and stacks_, bars_ takes the menus, and coordinator_ takes bars_. Moving a declaration
// can therefore make an initializer read a member that does not exist yet.
class CoordinatedDockWindows final : public DockCoordination {
public:
    // Several callbacks capture this while coordinator_ and stacks_ are still unbuilt. That holds
    // as long as they are only stored during construction and first called afterwards, so no part
    // may call them from its own constructor.
    CoordinatedDockWindows(const DockCoordinatorFactory::Services& services, bool displayReview,
                           const DockWindowsFactory::BundleInfo& bundleInfo, const zavorovu::StorageFiles& files,
                           const DockWindowsFactory::IconsMaker& makeIcons, const std::string& homeFolder,
                           const DockWindowsFactory::Trash& trash, const std::string& trashFolder,
                           const DockWindowsFactory::Log& log,
                           const std::function<void(const nlohmann::json&)>& frameTrace,
                           const StackBrowsers::ApplicationsFor& applicationsFor, WindowPreviewController* previews,
                           MinimizedWindowPictures* minimizedPictures,
                           const std::function<std::optional<platform::DragSource>()>& dragSource,
                           const std::shared_ptr<MinimizeEffectSetting>& minimizeEffect,
                           const std::function<void()>& picturesSettled)
        : store_(services.store),
          runtime_(services.runtime),
          backgroundTest_(services.backgroundTest),
          systemDock_(std::make_shared<SystemDockController>(SystemDockController::Environment{
              services.store, services.scheduler, files, nullptr, nullptr, &services.displays, services.backgroundTest,
              trashFolder, std::make_shared<QtFolderChanges>(), volumeTrashes(files, trashFolder)})),
          artwork_(services, makeIcons, files.fileSystem()),
          actions_(services, files, homeFolder, trash, log,
                   [this](const zavorovu::DockItem& item) { return openStackBrowser(item); }),
          stacks_(services, files.fileSystem(), artwork_.cache.get(), applicationsFor, trash, actions_.nearby.get()),
          newWindows_(services, actions_, bundleInfo),
          menus_(BubbleMenuServices{
              services.scheduler, services.backgroundTest ? nullptr : &services.platform.pointerInput(), log,
              QtBubbleMenuPanel::measure,
              services.backgroundTest ? nullptr
                                      : BarMenus::desktopSurfaces(services.platform.appearance(), services.scheduler,
                                                                  services.platform.displays()),
              [this](const platform::PointerEvent& event) { return openMenuAt(event); },
              services.backgroundTest
                  ? nullptr
                  : escapeHotKey(services.platform.globalHotKeys(), platform::hotKeySignature("VSKM"))}),
          barMenus_(menus_, BarMenus::Services{services.store, services.displays,
                                               [this](const std::string& display) {
                                                   // onManage is read at the moment of the click, so a
                                                   // handler set later through setOnManage is found
                                                   // without rebuilding the menus. Until one is set the
                                                   // choice does nothing.
                                                   if (coordinator_.onManage) coordinator_.onManage(display);
                                               },
                                               minimizeEffect}),
          recentlyUsed_(recentlyUsed(services.scheduler, services.backgroundTest)),
          itemMenus_(
              menus_, barMenus_,
              withMenuBar(
                  withBrowserRows(
                      ItemMenus::Services{
                          services.store, services.runtime, services.platform.workspace(), actions_.cells,
                          actions_.activation, services.permissions, homeFolder, services.backgroundTest, copyText,
                          emptyTrash(stacks_.fileActions(), trashFolder, volumeTrashes(files, trashFolder),
                                     services.backgroundTest),
                          [this](const std::string& display) {
                              if (coordinator_.onManage) coordinator_.onManage(display);
                          },
                          &files.fileSystem(), programSearchPath(), recentlyUsed_.get(),
                          &services.platform.applicationBus(), installedIdentifier,
                          [] {
                              // Looked up at each call from the environment's base directories, so
                              // a change of the default file manager is seen without a restart. No
                              // file manager found gives an empty optional.
                              const auto found = platform::x11::defaultFileManager(
                                  platform::x11::XdgBaseDirectories::fromEnvironment(environmentVariable));
                              return found ? std::optional(found->file) : std::nullopt;
                          }},
                      newWindows_),
                  services)),
          bars_(withMinimizedPictures(
              withNewWindows(withItemRemoval(withMenus(barServices(services, artwork_.cache.get(), actions_, frameTrace,
                                                                   dragSource, log),
                                                       barMenus_, itemMenus_, services, overflow_),
                                             services, [this] { return visibleDockFrames(); }),
                             newWindows_.openings),
              minimizedPictures)),
          trashGiven_(static_cast<bool>(trash)),
          panelOptions_(panelOptions(services.platform)),
          gripTitle_(gripTitle(bundleInfo)),
          reservation_(services, files),
          coordinator_(DockCoordinatorEnvironment{
                           services.scheduler, services.platform, services.store, services.displays, services.runtime,
                           services.permissions,
                           [displays = &services.platform.displays(), options = panelOptions_](
                               const std::string&, const std::string& title) -> std::unique_ptr<PanelWindow> {
                               // Each window starts from its own copy of the shared options,
                               // because the title differs from window to window and the options
                               // are moved into the panel.
                               QtPanelWindow::Options made = options;
                               made.title = QString::fromStdString(title);
                               return std::make_unique<QtPanelWindow>(*displays, std::move(made));
                           },
                           services.backgroundTest, displayReview,
                           [workspace = &services.platform.workspace()] {
                               return workspace->accessibilityDisplayShouldReduceMotion();
                           },
                           bundleInfo,
                           [spaces = services.spaces](PanelWindow& window, std::uint64_t space) {
                               // Without a spaces service this answers false and no pinning is
                               // tried.
                               return spaces && pinToSpace(*spaces, window, space);
                           },
                           log,
                           [workspace = &services.platform.workspace()] {
                               const auto front = workspace->frontmostApplication();
                               // Compares process ids, so the application counts as in front
                               // whichever of its windows has the focus. No frontmost application
                               // counts as another one.
                               return front && front->pid() == static_cast<std::int32_t>(::getpid());
                           }},
                       withBubbles(partsWithGrip(services, displayReview, systemDock_, bars_, files,
                                                 reservation_.engine, previews),
                                   newWindows_)),
          picturesSettled_(static_cast<bool>(picturesSettled)) {
        // The cache can be null, in which case there are no pictures to wait for and nobody is
        // told.
        if (artwork_.cache) artwork_.cache->whenDrained(picturesSettled);
        if (previews) wirePreviews(*previews, services);
        // The editing part and both bubbles went into the coordinator's own constructor, so they
        // could not be given the coordinator then. They are attached here, once it is complete.
        // The cast leaves an editing part of another type, such as the do-nothing default,
        // unattached.
        if (auto* editing = dynamic_cast<DockEditingPart*>(coordinator_.parts().editing.get()))
            editing->attach(coordinator_);
        newWindows_.bubble->attach(coordinator_);
        newWindows_.dropBubble->attach(coordinator_);
        // Name clashes of drops into folders are asked one at a time, centred on the display
        // the drop came from; headless, every clash cancels the rest of its drop.
        if (!services.backgroundTest)
            services.store.drops().folderConflicts().setPresenter(
                services.scheduler, [displays = &services.displays, screens = &services.platform.displays()](
                                        const zavorovu::Uuid& id, const DockFolderConflict& conflict,
                                        const std::optional<WindowOpeningOrigin>& origin,
                                        std::function<void(const DockFolderDecision&)> answer) {
                    // The area is worked out when a clash is asked about, not when the presenter
                    // is set, so it follows displays that have been added, moved or removed in
                    // between.
                    return makeQtFolderConflictPrompt(id, conflict, folderConflictArea(*displays, *screens, origin),
                                                      std::move(answer));
                });
        // Done here because the rows come from newWindows_, which is built after stacks_ and so
        // could not be passed to its constructor. No browser can be open yet, so none misses them.
        stacks_.setApplicationRows(browserRowsInMenus(newWindows_));
    }

    // The coordinator's parts, the hover grip's window titled with the product's name.
    DockCoordinatorParts partsWithGrip(const DockCoordinatorFactory::Services& services, bool displayReview,
                                       std::shared_ptr<SystemDockControl> systemDock, const DockBarServices& bars,
                                       const zavorovu::StorageFiles& files, ReservationEngine& engine,
                                       WindowPreviewController* previews) {
        // Runs inside the initializer of coordinator_, so it may use only members declared before
        // that one. gripTitle_ and menus_ are; coordinator_ itself must not be read here.
        return coordinatorParts(services, displayReview, std::move(systemDock), bars, files, engine, gripTitle_,
                                previews, &menus_);
    }

    void reconcile() override { coordinator_.reconcile(); }
    void visibilityPass() override { coordinator_.visibility(); }
    const WakeRecovery& wakeRecovery() const override { return coordinator_.wakeRecovery(); }
    // Replaces the handler that the bar menus and the item menus look up when they are used, so
    // both follow the newest one.
    void setOnManage(std::function<void(const std::string&)> onManage) override {
        coordinator_.onManage = std::move(onManage);
    }
    void shutdown() override { coordinator_.shutdown(); }
    WindowActions* windowActions() override { return &actions_.windowActions; }
    bool showsNoticeBesideDock() const override {
        const DockCoordinatorParts& parts = coordinator_.parts();
        // Either bubble may be missing. One that names a Dock counts as showing its notice, and
        // the first such bubble settles the answer.
        for (const auto& bubble : {parts.windowOpeningBubble, parts.applicationDropBubble})
            if (bubble && bubble->dock()) return true;
        return false;
    }
    // Answers for the first visible panel of the Dock, and with nothing when the Dock has none.
    // The logical frame is passed on only for a panel with a viewport. A Dock no longer in the
    // stored configuration is treated as sitting at the bottom edge.
    std::optional<CoachMark::Anchor> dockFrame(const zavorovu::Uuid& dockID) override {
        for (const auto& [key, entry] : coordinator_.entries()) {
            if (entry.dockID != dockID || !entry.panel || !entry.panel->window().isVisible()) continue;
            const DockPanel& panel = *entry.panel;
            const zavorovu::DockConfig* dock = findDock(store_.config(), dockID);
            return CoachMark::Anchor{
                CoachMark::anchorFrame(panel.window().frame(),
                                       panel.hasViewport() ? std::optional(panel.logicalFrame()) : std::nullopt,
                                       panel.slideFrame()),
                dock ? dock->placement.edge : zavorovu::Edge::bottom};
        }
        return std::nullopt;
    }

    // Reports the screen edges the Docks of one display take up, as one edge and frame for each
    // Dock that passes the tests. A visible bottom Dock resting at 600 by 64 is reported as the
    // bottom edge with that frame, while an auto-hiding or floating one is left out because it
    // claims no lasting space.
    std::vector<zavorovu::EdgeReservation> shellReservations(const std::string& displayID) const override {
        std::vector<zavorovu::EdgeReservation> found;
        for (const auto& [key, entry] : coordinator_.entries()) {
            if (entry.displayID != displayID || !entry.state || !entry.state->panelVisible()) continue;
            const zavorovu::DockConfig* dock = findDock(store_.config(), entry.dockID);
            if (!dock || dock->behavior.autoHide) continue;
            // The edge and the frame both come from the entry's state, so they describe the Dock
            // as it was last placed. The resting frame is used, and one without width or height is
            // skipped, as it covers nothing.
            const std::optional<zavorovu::Placement>& placement = entry.state->lastPlacement;
            const zavorovu::Rect frame = entry.state->restingFrame;
            if (!placement || placement->edge == zavorovu::Edge::floating || frame.w <= 0 || frame.h <= 0) continue;
            found.push_back({placement->edge, frame});
        }
        return found;
    }

    // Only an EventTrailPart keeps events that can be read back. With any other trail, or none,
    // the list is empty.
    std::vector<zavorovu::DiagnosticEvent> diagnosticEvents() const override {
        const auto* trail = dynamic_cast<const EventTrailPart*>(coordinator_.parts().trail.get());
        return trail ? trail->trail().recentEvents() : std::vector<zavorovu::DiagnosticEvent>{};
    }

    std::vector<QImage> runningSamples() override {
        if (backgroundTest_ || !artwork_.cache) return {};
        // The first two other applications, and of those the pictures there are.
        std::vector<QImage> found;
        // Counts applications, not pictures, so fewer than two pictures may come back. With this
        // application, A without a bundle path, B and C running in that order, A and B are taken,
        // only B can give a picture, and C is not looked at.
        std::size_t taken = 0;
        for (const RuntimeService::Application& application : runtime_.running()) {
            if (taken == 2) break;
            if (!application || application->pid() == static_cast<std::int32_t>(::getpid())) continue;
            ++taken;
            const auto path = application->bundlePath();
            if (!path || path->empty()) continue;
            // A picture the cache does not have at this moment is left out; the loop does not wait
            // for it.
            if (const Picture picture = artwork_.cache->image(*path, false, 64)) found.push_back(*picture);
        }
        return found;
    }

    // Gives a null QImage when there is no cache, when the cache has no picture, or for a kind not
    // listed in the switch, so the caller has to test for null.
    QImage itemPicture(const zavorovu::DockItem& item) override {
        if (!artwork_.cache) return {};
        IconCache& cache = *artwork_.cache;
        // Only the calls that take a size get this one. Folder, stack and link pictures come in
        // the size the cache chooses.
        constexpr int pixels = 64;
        Picture picture;
        switch (item.kind) {
            case zavorovu::ItemKind::app:
            case zavorovu::ItemKind::file: picture = cache.image(item.target, false, pixels); break;
            case zavorovu::ItemKind::folder: picture = cache.folder(item.target, std::nullopt); break;
            case zavorovu::ItemKind::folderStack: picture = cache.stack(item); break;
            case zavorovu::ItemKind::link: picture = cache.linkImage(item.target); break;
            case zavorovu::ItemKind::finder: picture = cache.fileManager(pixels); break;
            case zavorovu::ItemKind::trash: picture = cache.trash(false, pixels); break;
            default: break;
        }
        return picture ? *picture : QImage();
    }

    // This pointer and the one to the reservation engine below point into this object, so callers
    // may use them only while it lives.
    SystemDockTermination* systemDock() override { return systemDock_.get(); }
    ReservationTermination* reservation() override { return &reservation_.engine; }
    std::optional<SystemDockMenuItem> systemDockMenuItem() const override { return systemDock_->statusMenuItem(); }

    // Names every checked part that is missing or still its do-nothing default, and every checked
    // function that was not supplied. An empty list means that all of the wiring checked here is
    // in place. A new hook goes unnoticed until it gets a line of its own.
    std::vector<std::string> defaults() const override {
        std::vector<std::string> found;
        // The parameter hides the isDefault template inside this lambda only. The calls below
        // stand outside it and still reach the template.
        const auto note = [&found](bool isDefault, const char* name) {
            if (isDefault) found.emplace_back(name);
        };
        const DockCoordinatorParts& parts = coordinator_.parts();
        note(isDefault<SystemDockControl>(parts.systemDock), "coordinator.systemDock");
        note(isDefault<DesktopPresentationSource>(parts.presentation), "coordinator.presentation");
        note(isDefault<WindowOverlapWatch>(parts.windowOverlap), "coordinator.windowOverlap");
        note(isDefault<ScreenReservation>(parts.reservation), "coordinator.reservation");
        note(isDefault<DockEditingPresentation>(parts.editing), "coordinator.editing");
        note(isDefault<DockFeedbackBubble>(parts.windowOpeningBubble), "coordinator.windowOpeningBubble");
        note(isDefault<DockFeedbackBubble>(parts.applicationDropBubble), "coordinator.applicationDropBubble");
        note(isDefault<DockPointerTracking>(parts.pointer), "coordinator.pointer");
        note(isDefault<DockDiagnosticTrail>(parts.trail), "coordinator.trail");
        note(isDefault<DockPerformanceSampler>(parts.performance), "coordinator.performance");
        note(!parts.shownItems, "coordinator.shownItems");
        const DockCoordinatorEnvironment& environment = coordinator_.environment();
        note(!environment.systemReduceMotion, "coordinator.systemReduceMotion");
        note(!environment.bundleInfo, "coordinator.bundleInfo");
        note(!environment.pinToSpace, "coordinator.pinToSpace");
        note(!environment.log, "coordinator.log");
        note(!environment.frontIsSelf, "coordinator.frontIsSelf");
        note(!panelOptions_.compositorRunning, "panel.compositorRunning");
        note(!bars_.icons, "bar.icons");
        // Asked only when there is a cache, so a run without pictures is not also reported for a
        // lister it could not have.
        note(artwork_.cache && !artwork_.cache->listsStacks(), "artwork.stackLister");
        note(!picturesSettled_, "artwork.picturesSettled");
        note(!bars_.mouseLocation, "bar.mouseLocation");
        note(!bars_.cellActions, "bar.cellActions");
        note(!bars_.drops, "bar.drops");
        note(!bars_.screens, "bar.screens");
        note(!bars_.itemDrag, "bar.itemDrag");
        note(!bars_.itemRemoval.dockFrames, "bar.itemRemoval");
        note(!bars_.overflowShown, "bar.overflowShown");
        note(!bars_.menuAnchor, "bar.menuAnchor");
        note(!bars_.itemMenuAnchor, "bar.itemMenuAnchor");
        note(!bars_.openNewWindow, "bar.openNewWindow");
        note(!bars_.fileManagerDrag, "bar.fileManagerDrag");
        note(!bars_.dropCatalog, "bar.dropCatalog");
        note(!bars_.log, "bar.log");
        const ItemMenus::Services& items = itemMenus_.services();
        // Three hooks share one name, and the name is reported as soon as one of the three is
        // missing.
        note(!items.bundleIdentifierAt || !items.profileRead || !items.openBrowserWindow, "itemMenus.browserRows");
        note(!items.menuBar || !items.menuReads, "itemMenus.menuBar");
        note(!stacks_.applicationRows(), "stacks.applicationRows");
        note(!bars_.minimizedPictures, "bar.minimizedPictures");
        // Read from a flag, because the function itself was handed on during construction and is
        // not kept here. picturesSettled_ serves the same purpose.
        note(!trashGiven_, "drops.trash");
        const DockCellActions::Hooks& cells = actions_.cells.hooks();
        note(!cells.log, "cells.log");
        note(!cells.message, "cells.message");
        note(!cells.beginBounce, "cells.beginBounce");
        note(!cells.endBounce, "cells.endBounce");
        note(!cells.openStack, "cells.openStack");
        return found;
    }

private:
    // A click on a preview brings its window forward through the window actions; the
    // previews follow the stored preferences as they change.
    void wirePreviews(WindowPreviewController& previews, const DockCoordinatorFactory::Services& services) {
        previews_ = &previews;
        // The lambda holds pointers to the two parts of actions_ that it needs. A preview brings
        // its own record of the window, so a WindowInfo is filled from it, with the one title
        // serving as both the shown and the native title.
        previews.setRaise([cells = &actions_.cells,
                           activation = &actions_.activation](const WindowPreviewController::Opened& opened) {
            WindowInfo window;
            window.id = opened.window;
            window.pid = opened.pid;
            window.title = opened.title;
            window.nativeTitle = opened.title;
            window.bounds = opened.frame;
            window.onScreen = true;
            cells->performWindowAction(activation->raise(window));
        });
        // previewsContext_ is the receiver, so Qt drops the connection when that member is
        // destroyed. The slot runs only on later changes; connecting does not refresh the
        // previews.
        QObject::connect(&services.store, &DockStore::configChanged, &previewsContext_,
                         [&previews](const zavorovu::AppConfig& config) { previews.refresh(config.preferences); });
    }

    // The resting frames of the Docks on screen now.
    std::vector<zavorovu::Rect> visibleDockFrames() const {
        // A Dock counts only when its window is visible and its state says the panel is shown. An
        // entry without a panel or a state is left out.
        std::vector<zavorovu::Rect> frames;
        for (const auto& [key, entry] : coordinator_.entries())
            if (entry.panel && entry.state && entry.panel->window().isVisible() && entry.state->panelVisible())
                frames.push_back(entry.state->restingFrame);
        return frames;
    }

    // A click on a folder or stack item: its browser opens beside the cell under the pointer,
    // on the panel the item sits in.
    platform::Task<WindowActionResult> openStackBrowser(zavorovu::DockItem item) {
        // The item is taken by value so that the coroutine has its own copy, whatever becomes of
        // the caller's. The result is performed even when no browser opened, as in a background
        // test.
        stacks_.open(item, coordinator_);
        co_return WindowActionResult::performed();
    }

    // A secondary click outside an open bubble, on one of the Dock panels: that panel's menu.
    bool openMenuAt(const platform::PointerEvent& event) {
        // The first visible panel under the point decides alone. If it has no menu anchor there,
        // the answer is false and the remaining panels are not tried.
        for (const auto& [key, entry] : coordinator_.entries()) {
            if (!entry.panel || !entry.panel->window().isVisible()) continue;
            const zavorovu::Rect frame = entry.panel->window().frame();
            const zavorovu::Point at = event.location;
            // The right and bottom bounds are exclusive: for a frame from x 100 to 700, a click at
            // 100 is inside and one at 700 is outside.
            if (at.x < frame.minX() || at.x >= frame.maxX() || at.y < frame.minY() || at.y >= frame.maxY()) continue;
            DockMenuAnchor* anchor = entry.panel->secondaryMenuAnchor(at);
            return anchor && anchor->openMenu(event, at);
        }
        return false;
    }

    DockStore& store_;
    RuntimeService& runtime_;
    bool backgroundTest_;
    // The lifetime of the previews' connection to the store.
    QObject previewsContext_;
    WindowPreviewController* previews_ = nullptr;
    std::shared_ptr<SystemDockController> systemDock_;
    // Before the coordinator: its bars use the cache to the end.
    BarArtwork artwork_;
    // Its openStack callback leads to stacks_ and coordinator_, both built later, and is meant for
    // clicks that come once construction is over.
    BarActions actions_;
    // After artwork_ and actions_, whose cache and nearby devices it borrows, so it is destroyed
    // before them.
    StackBrowsers stacks_;
    NewWindowParts newWindows_;
    // Before the bars, which hold their menus' anchors.
    BubbleMenus menus_;
    // Keeps to the order menus_, barMenus_, itemMenus_, as each is built from the ones before it.
    BarMenus barMenus_;
    std::unique_ptr<RecentlyUsedDocuments> recentlyUsed_;
    ItemMenus itemMenus_;
    // Absent from the constructor's list, so this initializer makes it, just in time for bars_,
    // which is built from it next.
    std::shared_ptr<OverflowBrowsers> overflow_ = std::make_shared<OverflowBrowsers>();
    DockBarServices bars_;
    bool trashGiven_;
    // Kept for two uses: the window maker copies it for each panel, and defaults() checks it for
    // the compositor test.
    QtPanelWindow::Options panelOptions_;
    std::string gripTitle_;
    // Before the coordinator, whose reservation part drives it to the end.
    ReservationParts reservation_;
    // Destroyed before everything above it, so its panels and parts can still use the bars, menus,
    // cache and reservation engine while they go. A member it depends on must not be declared
    // below it.
    DockCoordinator coordinator_;
    bool picturesSettled_;
};

}  // namespace

// Reads the factory's settings as they stand at this call, so the setters have to be called first.
// The previews and the minimized pictures are passed as bare pointers, which the windows do not
// own.
std::unique_ptr<DockCoordination> DockWindowsFactory::make(const Services& services) {
    return std::make_unique<CoordinatedDockWindows>(
        services, displayReview_, bundleInfo_, files_, makeIcons_, homeFolder_, trash_, trashFolder_, log_, frameTrace_,
        applicationsFor_, previews_, minimizedPictures_, dragSource_, minimizeEffect_, picturesSettled_);
}

}  // namespace veskadock
