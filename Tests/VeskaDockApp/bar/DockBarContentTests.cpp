#include "VeskaDock/bar/DockBarContent.h"

#include "VeskaDock/docks/PanelGeometry.h"
#include "VeskaDockApp/bar/DockBarContentTestSupport.h"

namespace veskadock::test {
namespace {

TEST_F(DockBarContentTest, ThePointerOverAnIconMagnifiesItInTheHoverEnvelopeUntilItReallyLeaves) {
    startWith({});
    ASSERT_EQ(coordinator->entries().size(), 1u);
    DockPanel& panel = *only().panel;
    ASSERT_EQ(panel.content(), &bar());
    ASSERT_TRUE(window(keys().front()).isVisible());
    const std::vector<Rect> resting = iconRects();
    ASSERT_EQ(resting.size(), 3u);
    EXPECT_EQ(bar().presentedPlateScreenFrame(), panel.requestedLogicalFrame()) << "the plate is the Dock's frame";
    EXPECT_FALSE(only().hover->retainsEnvelope());

    mouse = {resting[0].midX(), resting[0].midY()};
    bar().hover()->pointerMoved(mouse);
    settle();
    const std::vector<Rect> grown = iconRects();
    EXPECT_GT(grown[0].w, resting[0].w + 20);
    EXPECT_DOUBLE_EQ(grown[0].minY(), resting[0].minY()) << "away from the bottom edge";
    EXPECT_TRUE(only().hover->retainsEnvelope());
    const DockHoverPose pose = only().hover->pose();
    EXPECT_GT(pose.length, pose.restingLength);
    EXPECT_GT(pose.crossSize, pose.iconSize);
    ASSERT_TRUE(panel.hoverEnvelope()) << "the panel took its larger canvas";
    EXPECT_TRUE(panel.requestedLogicalFrame()->w > resting.back().maxX() - resting.front().minX());
    // The window takes input only over the plate and the magnified icons.
    ASSERT_TRUE(window(keys().front()).inputRegion());
    EXPECT_EQ(window(keys().front()).inputRegion(), bar().hoverInputBounds());
    EXPECT_TRUE(bar().containsHoverInput(mouse));
    EXPECT_FALSE(bar().containsHoverInput({grown[0].minX() - 60, grown[0].maxY() - 2}));

    // The secondary-click log names what a point hits; the plate's empty areas take nothing.
    EXPECT_EQ(bar().hitTest({grown[0].midX(), grown[0].maxY() - 2}).view, "StripCell");
    const Rect grip = bar().view().chromeScreenFrames().front();
    EXPECT_EQ(bar().hitTest({grip.midX(), grip.midY()}).view, "DragGripView");
    const Rect plate = *bar().presentedPlateScreenFrame();
    EXPECT_EQ(bar().hitTest({grown[1].midX(), plate.minY() + 1}).view, "");
    const auto counters = bar().presentationDiagnostics();
    EXPECT_EQ(counters.at("fixedCanvasActive"), 1);
    EXPECT_EQ(counters.at("compositorCells"), 3);
    EXPECT_GE(counters.at("poseCommits"), 1);
    EXPECT_EQ(counters.at("hostSizeCommits"), panel.sizeCommits());

    // A move over the layer-drawn icons is the hover's, through the panel.
    const Point next{grown[1].midX(), grown[1].midY()};
    ASSERT_TRUE(bar().view().strip()->model().cells()[1]->usesLayerPose);
    platform::PointerEvent moved;
    moved.type = platform::PointerEventType::mouseMoved;
    moved.location = next;
    EXPECT_TRUE(panel.sendEvent(moved));
    EXPECT_EQ(bar().hover()->pointer(), next.x - *bar().view().restingStripCenter());
    settle();  // posed on the next frame

    // A leave the window reports while the pointer is still over the icons changes nothing.
    mouse = next;
    const zavorovu::MagnifiedStrip held = bar().view().pose();
    bar().hover()->pointerMoved(std::nullopt);
    settle();
    EXPECT_EQ(bar().view().pose(), held);
    EXPECT_TRUE(panel.hoverEnvelope());

    // A leave whose pointer was only known late: it stopped outside, and no event follows.
    bar().hover()->pointerMoved(next);
    bar().hover()->pointerMoved(std::nullopt);
    mouse = {next.x, next.y + 400};
    settle(DockPointerTracker::leaveRecheckDelay * 2 + easing);
    EXPECT_EQ(bar().view().pose(), bar().view().restingPose()) << "the Dock stayed magnified";
    settle();
    EXPECT_FALSE(panel.hoverEnvelope());

    // Known later still: past the first look again, within the last. The pointer comes
    // back over the resting icon, then goes up the one it magnified.
    const auto overTheIcon = [&] {
        bar().hover()->pointerMoved(Point{resting[1].midX(), resting[1].midY()});
        settle();
        bar().hover()->pointerMoved(next);
        settle();
    };
    overTheIcon();
    mouse = next;
    bar().hover()->pointerMoved(std::nullopt);
    settle(DockPointerTracker::leaveRecheckDelay * 3);
    ASSERT_NE(bar().view().pose(), bar().view().restingPose()) << "the known place still says over the icons";
    mouse = {next.x, next.y + 400};
    settle(DockPointerTracker::leaveRecheckDelay * 2 + easing);
    EXPECT_EQ(bar().view().pose(), bar().view().restingPose()) << "the Dock stayed magnified";
    settle();

    // Away from the Dock, it rests and the window shrinks back.
    overTheIcon();
    mouse = {next.x, next.y + 400};
    bar().hover()->pointerMoved(std::nullopt);
    settle();
    EXPECT_EQ(bar().view().pose(), bar().view().restingPose());
    EXPECT_FALSE(only().hover->retainsEnvelope());
    EXPECT_FALSE(panel.hoverEnvelope());
    EXPECT_EQ(iconRects(), resting);
}

TEST_F(DockBarContentTest, WhileTheDockIsDraggedThePointerMagnifiesNothing) {
    startWith({});
    const std::vector<Rect> resting = iconRects();
    only().state->isMoving = true;
    mouse = {resting[0].midX(), resting[0].midY()};
    bar().hover()->pointerMoved(mouse);
    settle();
    EXPECT_EQ(bar().view().pose(), bar().view().restingPose());
    EXPECT_FALSE(only().panel->hoverEnvelope());
    only().state->isMoving = false;
    bar().hover()->pointerMoved(mouse);
    settle();
    EXPECT_GT(iconRects()[0].w, resting[0].w + 20);
}

// Hover over the icons counts only where the coordinator lets it: not while a popover of
// the panel is open or the desktop's pointer rules block the Dock, though neither holds
// the pose itself.
TEST_F(DockBarContentTest, ThePointerMagnifiesNothingWhereTheCoordinatorRefusesIconHover) {
    startWith({});
    const std::vector<Rect> resting = iconRects();
    ASSERT_EQ(resting.size(), 3u);
    const DockConfig dock = store->config().docks.front();
    PanelState& state = *only().state;
    struct Case {
        const char* name;
        std::function<std::function<void()>()> refuse;  // returns what lets it go again
    };
    const Case cases[] = {
        {"a popover is open",
         [&]() -> std::function<void()> {
             const auto token = state.beginPopover(dock);
             EXPECT_TRUE(token);
             return [&, token] { state.endPopover(*token, dock); };
         }},
        {"the desktop blocks the pointer",
         [&]() -> std::function<void()> {
             state.setDesktopPointerBlocked(true);
             return [&] { state.setDesktopPointerBlocked(false); };
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto allow = c.refuse();
        settle();
        mouse = {resting[0].midX(), resting[0].midY()};
        bar().hover()->pointerMoved(mouse);
        settle();
        EXPECT_EQ(bar().view().pose(), bar().view().restingPose());
        EXPECT_FALSE(hover().tracker().inside());
        EXPECT_FALSE(hover().controller().holds()) << "refused, not held";
        allow();
        settle();
        bar().hover()->pointerMoved(mouse);
        settle();
        EXPECT_GT(iconRects()[0].w, resting[0].w + 20);
        mouse = {-1000, -1000};
        bar().hover()->pointerMoved(std::nullopt);
        settle();
        ASSERT_EQ(bar().view().pose(), bar().view().restingPose());
    }
}

// A window that moves under a resting pointer has the pointer judged again: where hover no
// longer counts, the Dock lets go of its magnification without a pointer event.
TEST_F(DockBarContentTest, AMoveOfThePanelWindowJudgesTheRestingPointerAgain) {
    startWith({});
    const std::vector<Rect> resting = iconRects();
    bool permitted = true;
    hover().setPointerPermission([&](Point) { return permitted; });
    mouse = {resting[0].midX(), resting[0].midY()};
    bar().hover()->pointerMoved(mouse);
    settle();
    ASSERT_GT(iconRects()[0].w, resting[0].w + 20);

    permitted = false;
    settle();
    ASSERT_GT(iconRects()[0].w, resting[0].w + 20) << "nothing asked yet";
    RecordingPanelWindow& shown = window(keys().front());
    Rect moved = shown.frame();
    moved.x += 1;
    shown.setFrame(moved);
    settle();
    EXPECT_EQ(bar().view().pose(), bar().view().restingPose());
    EXPECT_FALSE(hover().tracker().inside());
}

// Moves come faster than the display refreshes: the first starts the easing, the others
// only mark the target stale, and each frame lays out once for the newest pointer and
// paints once. The easing reaches the newest pointer's pose, and then the frames stop and
// nothing runs for the resting pointer.
TEST_F(DockBarContentTest, MovesWithinOneRefreshMakeAtMostOnePoseAndOnePaintAFrameForTheNewestPointer) {
    startWith({});
    const std::vector<Rect> resting = iconRects();
    ASSERT_EQ(resting.size(), 3u);
    DockBarView& view = bar().view();
    view.show();
    int stripPaints = 0, barPaints = 0;
    EventCounter stripCounter(QEvent::Paint, stripPaints), barCounter(QEvent::Paint, barPaints);
    view.strip()->installEventFilter(&stripCounter);
    view.installEventFilter(&barCounter);
    QApplication::processEvents();
    // Showing the view tells of the pointer's arrival where Qt has its cursor; it goes.
    scheduler.advance(0);
    bar().hover()->pointerMoved(std::nullopt);
    settle();
    QApplication::processEvents();
    ASSERT_EQ(view.pose(), view.restingPose());
    ASSERT_EQ(desktop.frameClock().runningCount(), 0u) << "a resting Dock runs no frames";
    const std::size_t pending = scheduler.pendingCount();
    const int commits = view.poseCommits();

    struct Sweep {
        const char* name;
        std::vector<std::size_t> icons;  // the icon each move goes to, in order
    };
    for (const Sweep& sweep :
         {Sweep{"one move", {2}}, Sweep{"five moves", {0, 1, 2, 1, 0}}, Sweep{"back and forth", {2, 0, 2, 0, 1}}}) {
        SCOPED_TRACE(sweep.name);
        stripPaints = barPaints = 0;
        const int before = view.poseCommits();
        const auto layouts = hover().controller().layoutEvaluations();
        for (const std::size_t icon : sweep.icons) {
            mouse = {resting[icon].midX(), resting[icon].midY()};
            bar().hover()->pointerMoved(mouse);
            // As the event loop does between two events from the server.
            QApplication::processEvents();
        }
        EXPECT_EQ(view.poseCommits(), before) << "no pose before the frame";
        EXPECT_EQ(stripPaints + barPaints, 0);
        EXPECT_LE(hover().controller().layoutEvaluations() - layouts, 2) << "the moves after the first lay out nothing";
        ASSERT_TRUE(hover().controller().easing());
        int frames = 0;
        while (hover().controller().easing() && frames < 120) {
            stripPaints = barPaints = 0;
            const int posed = view.poseCommits();
            const auto laid = hover().controller().layoutEvaluations();
            scheduler.advance(frame);
            EXPECT_EQ(desktop.frameClock().tickAll(), 1);
            QApplication::processEvents();
            ++frames;
            EXPECT_LE(view.poseCommits(), posed + 1) << "frame " << frames;
            EXPECT_LE(hover().controller().layoutEvaluations() - laid, 1) << "frame " << frames;
            EXPECT_LE(stripPaints, 1) << "one paint a frame";
            EXPECT_LE(barPaints, 1);
        }
        EXPECT_GT(frames, 3) << "the pose eased over several frames";
        EXPECT_LT(frames, 60) << "and came to rest within a second";
        const std::vector<Rect> posed = iconRects();
        const std::size_t last = sweep.icons.back();
        for (std::size_t i = 0; i < posed.size(); ++i) {
            if (i == last) continue;
            EXPECT_GT(posed[last].w, posed[i].w) << "the newest pointer's icon is the largest";
        }

        // The pose is reached: no pose, no paint, and no frames.
        stripPaints = barPaints = 0;
        const int reached = view.poseCommits();
        EXPECT_GT(reached, before + 3);
        EXPECT_EQ(desktop.frameClock().tickAll(), 0);
        QApplication::processEvents();
        EXPECT_EQ(view.poseCommits(), reached);
        EXPECT_EQ(stripPaints + barPaints, 0);
        EXPECT_EQ(desktop.frameClock().runningCount(), 0u);
    }

    // The pointer leaves: the Dock eases back to rest, and nothing is left running.
    mouse = {resting[0].midX(), resting[0].midY() + 400};
    bar().hover()->pointerMoved(std::nullopt);
    EXPECT_TRUE(hover().controller().easing());
    settle();
    EXPECT_EQ(view.pose(), view.restingPose());
    EXPECT_GT(view.poseCommits(), commits);
    const int rested = view.poseCommits();
    settle(10);
    EXPECT_EQ(view.poseCommits(), rested) << "no poses while the pointer is away";
    EXPECT_EQ(desktop.frameClock().runningCount(), 0u);
    EXPECT_LE(scheduler.pendingCount(), pending) << "the hover leaves no work behind";
    view.strip()->removeEventFilter(&stripCounter);
    view.removeEventFilter(&barCounter);
}

// A move and a leave before the frame: the leave wins, and no frame poses anything.
TEST_F(DockBarContentTest, ALeaveBeforeTheFrameDropsTheMoveItFollows) {
    startWith({});
    const std::vector<Rect> resting = iconRects();
    mouse = {resting[1].midX(), resting[1].midY()};
    bar().hover()->pointerMoved(mouse);
    ASSERT_TRUE(hover().controller().easing());
    mouse = {resting[1].midX(), resting[1].midY() + 400};
    bar().hover()->pointerMoved(std::nullopt);
    EXPECT_FALSE(hover().controller().easing());
    EXPECT_EQ(desktop.frameClock().runningCount(), 0u);
    desktop.frameClock().tickAll();
    EXPECT_EQ(bar().view().pose(), bar().view().restingPose());
    EXPECT_EQ(iconRects(), resting);
}

// Drags that carry files go to the bar's own file targets; an item dragged in the
// application goes to the whole bar's zone.
TEST_F(DockBarContentTest, FileDragsGoToTheFileTargetsAndItemDragsToTheWholeBar) {
    const auto windows = test::windowActions(scheduler, platform, fileSystem, directory);
    NativeCellActivation activation(scheduler, platform.workspace(), platform.windowServer(), fileSystem, directory,
                                    *windows);
    std::unique_ptr<StoreDockDrops> drops;
    entryParts = [&](const std::string& key, DockPanel& panel, PanelState& state) {
        if (!drops)
            drops = std::make_unique<StoreDockDrops>(*store, activation, fileSystem,
                                                     StoreDockDrops::FileWork{scheduler, nullptr, {}});
        DockBarServices services{scheduler, platform.appearance(),   *store, *runtime, *displays,
                                 &cache,    [this] { return mouse; }};
        services.drops = drops.get();
        services.frameClock = &desktop.frameClock();
        return DockBarContent::makeParts(services, key, panel, state);
    };
    startWith({});
    std::vector<std::string> events;
    store->editing().setDockEditTrace(
        [&](const std::string& event, const std::map<std::string, std::string>&) { events.push_back(event); });
    DockBarView& view = bar().view();
    const auto drag = [&](QMimeData& data) {
        QDragEnterEvent enter(QPoint(4, 4), Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QCoreApplication::sendEvent(&view, &enter);
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(&view, &leave);
    };

    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QString::fromStdString(path("a.txt")))});
    drag(files);
    EXPECT_TRUE(events.empty()) << "files are not the whole bar's";

    QMimeData item;
    item.setText(QString::fromStdString("veskadock:" + store->config().docks[0].items[0].id.text()));
    drag(item);
    EXPECT_NE(std::find(events.begin(), events.end(), "drop-target-entered"), events.end())
        << "an item dragged in the application is";
    coordinator.reset();  // before the drops it was given
}

// X11's drop carries no position: Qt hands over the last one, relative to the window as
// it stood then. A Dock that grew under the still pointer after answering must take the
// drop where the pointer is, on the icon that answered, not where the old position falls
// in the grown window.
TEST_F(DockBarContentTest, AFileDropLandsOnTheIconThatAnsweredThoughTheDockGrewSince) {
    const auto windows = test::windowActions(scheduler, platform, fileSystem, directory);
    NativeCellActivation activation(scheduler, platform.workspace(), platform.windowServer(), fileSystem, directory,
                                    *windows);
    std::vector<std::string> trashed;
    std::unique_ptr<StoreDockDrops> drops;
    entryParts = [&](const std::string& key, DockPanel& panel, PanelState& state) {
        if (!drops)
            drops = std::make_unique<StoreDockDrops>(
                *store, activation, fileSystem,
                StoreDockDrops::FileWork{scheduler, nullptr, [&](const std::string& path) -> std::optional<int> {
                                             trashed.push_back(path);
                                             return std::nullopt;
                                         }});
        DockBarServices services{scheduler, platform.appearance(),   *store, *runtime, *displays,
                                 &cache,    [this] { return mouse; }};
        services.drops = drops.get();
        services.frameClock = &desktop.frameClock();
        return DockBarHover::makeParts(services, DockHoverServices{desktop.displays()}, key, panel, state);
    };
    startWith([&](DockConfig& d) {
        d.items.emplace_back(ItemKind::trash, "Trash", "", zavorovu::ItemsMode::separate, uuids);
    });
    // The bars go before the drops they were given, however the test ends.
    const std::shared_ptr<void> bars(nullptr, [this](void*) { coordinator.reset(); });
    write("a.txt", "a");
    DockBarView& view = bar().view();
    // The tests' panel windows hold no Qt window: the bar stands on its own, shown.
    view.show();
    const Rect resting = view.panel()->view;
    const Rect trash = iconRects().back();
    const Point over{trash.midX(), trash.midY()};
    const QPointF local(over.x - resting.minX(), resting.maxY() - over.y);
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QString::fromStdString(path("a.txt")))});
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(local.toPoint(), offered, &files, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &enter);
    ASSERT_TRUE(enter.isAccepted());
    EXPECT_EQ(enter.dropAction(), Qt::CopyAction) << "the Trash takes the file, its source keeps nothing back";

    // The pointer stands still over the Trash and magnifies it: the window grows.
    mouse = over;
    bar().hover()->pointerMoved(mouse);
    settle();
    const Rect grown = view.panel()->view;
    ASSERT_NE(grown, resting);
    const Point stale{grown.minX() + local.x(), grown.maxY() - local.y()};
    const Rect magnified = iconRects().back();
    ASSERT_FALSE(stale.x >= magnified.minX() && stale.x < magnified.maxX() && stale.y >= magnified.minY() &&
                 stale.y < magnified.maxY())
        << "the old position read in the grown window falls off the Trash";

    QDropEvent drop(local, offered, &files, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &drop);
    EXPECT_TRUE(drop.isAccepted());
    scheduler.advance(0);
    EXPECT_EQ(trashed, std::vector<std::string>{path("a.txt")});
    EXPECT_EQ(store->config().docks[0].items.size(), 4u) << "nothing was pinned instead";
}

// A drag of the whole Dock by its floating grip, begun while files hover an icon, takes
// the icon's drop highlight away: the Dock under the pointer is no drop target now.
TEST_F(DockBarContentTest, AGripDragOfTheDockDropsTheIconsFileDropHighlight) {
    const auto windows = test::windowActions(scheduler, platform, fileSystem, directory);
    NativeCellActivation activation(scheduler, platform.workspace(), platform.windowServer(), fileSystem, directory,
                                    *windows);
    std::unique_ptr<StoreDockDrops> drops;
    entryParts = [&](const std::string& key, DockPanel& panel, PanelState& state) {
        if (!drops)
            drops = std::make_unique<StoreDockDrops>(*store, activation, fileSystem,
                                                     StoreDockDrops::FileWork{scheduler, nullptr, {}});
        DockBarServices services{scheduler, platform.appearance(),   *store, *runtime, *displays,
                                 &cache,    [this] { return mouse; }};
        services.drops = drops.get();
        services.frameClock = &desktop.frameClock();
        return DockBarHover::makeParts(services, DockHoverServices{desktop.displays()}, key, panel, state);
    };
    startWith([&](DockConfig& d) {
        d.items.emplace_back(ItemKind::trash, "Trash", "", zavorovu::ItemsMode::separate, uuids);
    });
    const std::shared_ptr<void> bars(nullptr, [this](void*) { coordinator.reset(); });
    write("a.txt", "a");
    DockBarView& view = bar().view();
    view.show();
    const Rect resting = view.panel()->view;
    const Rect trash = iconRects().back();
    const QPointF local(trash.midX() - resting.minX(), resting.maxY() - trash.midY());
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QString::fromStdString(path("a.txt")))});
    QDragEnterEvent enter(local.toPoint(), Qt::CopyAction | Qt::MoveAction, &files, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &enter);
    ASSERT_TRUE(bar().fileDropHover().target()) << "the Trash is highlighted for the files";

    only().grip->moving(true);
    EXPECT_TRUE(only().state->isMoving);
    EXPECT_FALSE(bar().fileDropHover().target());
    only().grip->moving(false);
    EXPECT_FALSE(only().state->isMoving);
}

// While an icon of a Dock bound to one display is armed for removal, every bar draws
// without it: its own Dock's and those of the other single-display Docks that share its
// items, whose copies go with it. Once disarmed, all of them show it again.
TEST_F(DockBarContentTest, WhileAnIconIsRemovedTheBarsOfItsSharedCopiesHoldThemBack) {
    std::shared_ptr<DockIconResizing> resizing;
    entryParts = [&](const std::string& key, DockPanel& panel, PanelState& state) {
        if (!resizing) resizing = std::make_shared<DockIconResizing>(*store, scheduler);
        DockBarServices services{scheduler, platform.appearance(),   *store, *runtime, *displays,
                                 &cache,    [this] { return mouse; }};
        services.frameClock = &desktop.frameClock();
        services.presentedDock = [&resizing](const DockConfig& dock) { return resizing->dockForPresentation(dock); };
        return DockBarHover::makeParts(services, DockHoverServices{desktop.displays()}, key, panel, state);
    };
    const auto shape = [this](const char* display) {
        return [this, display](DockConfig& d) {
            d.displayIDs = {display};
            for (int i = 0; i < 3; ++i) {
                const std::string path = "/apps/" + std::to_string(i) + ".desktop";
                icons.setSource(path, {{}, "red"});
                zavorovu::DockItem item(ItemKind::app, "App " + std::to_string(i), path, zavorovu::ItemsMode::shared,
                                        uuids);
                item.options[std::string(zavorovu::sharedKeyOption)] = "k" + std::to_string(i);
                d.items.push_back(item);
            }
        };
    };
    zavorovu::AppConfig config = configWith({shape("A"), shape("B")});
    config.itemsMode = zavorovu::ItemsMode::shared;
    start(config.validated());
    settle();
    const std::string a = key(0, "A"), b = key(1, "B");
    ASSERT_TRUE(coordinator->entry(a) && coordinator->entry(b));
    const auto drawn = [&](const std::string& k) {
        std::vector<std::string> keys;
        for (const auto& cell : dynamic_cast<DockBarContent&>(*entry(k).content).view().strip()->model().cells())
            keys.push_back(zavorovu::sharedIdentity(cell->entry.item).value_or("?"));
        return keys;
    };
    const std::vector<std::string> all{"k0", "k1", "k2"};
    ASSERT_EQ(drawn(a), all);
    ASSERT_EQ(drawn(b), all);

    const zavorovu::DockConfig& dragged = store->config().docks[0];
    store->editing().setDockDirectRemoval(DockDirectRemoval{dragged.id, dragged.items[1].id, "k1"});
    settle();
    EXPECT_EQ(drawn(a), (std::vector<std::string>{"k0", "k2"})) << "its own Dock";
    EXPECT_EQ(drawn(b), (std::vector<std::string>{"k0", "k2"})) << "the copy on the other display's Dock";

    store->editing().setDockDirectRemoval(std::nullopt);
    settle();
    EXPECT_EQ(drawn(a), all);
    EXPECT_EQ(drawn(b), all);
    EXPECT_EQ(store->config().docks[1].items.size(), 3u) << "nothing was removed";
}

TEST_F(DockBarContentTest, TheFoldedControlExpandsTheDockAndTheCollapseControlFoldsItAgain) {
    startWith([](DockConfig& d) { d.behavior.collapse = true; });
    PanelState& state = *only().state;
    auto collapsed = [&] { return state.isCollapsed(store->config().docks.front(), false); };
    ASSERT_TRUE(collapsed()) << "a collapsible Dock starts folded";
    ASSERT_TRUE(bar().view().foldedControl()->isVisibleTo(&bar().view()));
    bar().view().foldedControl()->click();
    settle();
    EXPECT_FALSE(collapsed());
    ASSERT_TRUE(bar().view().collapseControl()->isVisibleTo(&bar().view())) << "the bar with its collapse control";
    bar().view().collapseControl()->click();
    settle();
    EXPECT_TRUE(collapsed());
}

// The grip's drag is the panel state's: while it moves the Dock, nothing else takes the
// pointer, and the coordinator hears where it was let go.
TEST_F(DockBarContentTest, DraggingTheGripMovesTheDockThroughThePanelState) {
    startWith({});
    DockCoordinator::Entry& entry = only();
    std::vector<std::string> heard;
    entry.grip->dragged = [&](const Rect&, const Point&) { heard.push_back("dragged"); };
    entry.grip->moved = [&](const Rect&, const Point&) { heard.push_back("moved"); };
    DragGripView& grip = *bar().view().grip();
    ASSERT_TRUE(grip.isVisibleTo(&bar().view()));
    auto send = [&](QEvent::Type type, QPointF global) {
        QMouseEvent event(type, QPointF(1, 1), QPointF(1, 1), global, Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&grip, &event);
    };
    send(QEvent::MouseButtonPress, {100, 100});
    send(QEvent::MouseMove, {140, 60});
    EXPECT_TRUE(entry.state->isMoving);
    EXPECT_EQ(entry.state->dragHandleAtEnd, bar().view().handleAtEnd());
    send(QEvent::MouseMove, {180, 40});
    send(QEvent::MouseButtonRelease, {180, 40});
    EXPECT_FALSE(entry.state->isMoving);
    EXPECT_FALSE(entry.state->dragHandleAtEnd);
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.back(), "moved");
    EXPECT_NE(std::find(heard.begin(), heard.end(), "dragged"), heard.end());

    // A cancelled drag ends the move without placing the Dock.
    heard.clear();
    send(QEvent::MouseButtonPress, {100, 100});
    send(QEvent::MouseMove, {140, 60});
    ASSERT_TRUE(entry.state->isMoving);
    entry.grip->cancel(false);
    EXPECT_FALSE(entry.state->isMoving);
    send(QEvent::MouseButtonRelease, {140, 60});
    EXPECT_EQ(std::find(heard.begin(), heard.end(), "moved"), heard.end());
}

TEST_F(DockBarContentTest, TheBarIsSizedForTheEntriesItShows) {
    for (const char* name : {"one", "two"}) {
        const auto app = desktop.launch({.bundlePath = std::string("/apps/") + name + ".desktop", .name = name});
        desktop.openWindow({.pid = app->pid(), .bounds = {10, 10, 400, 300}});
    }
    shownItems = [this](const DockConfig& dock, const DisplayInfo& display) {
        return DockBarContent::shownItems(*runtime, dock, display, {display}, false);
    };
    startWith([this](DockConfig& d) {
        d.items.emplace_back(ItemKind::runningApps, "Running", "", zavorovu::ItemsMode::separate, uuids);
    });
    runtime->refreshApps();
    settle();
    const auto& cells = bar().view().strip()->model().cells();
    int running = 0;
    for (const auto& cell : cells) running += cell->entry.dynamic && cell->entry.item.kind == ItemKind::app;
    ASSERT_EQ(running, 2) << "the group shows both applications";
    const Rect frame = *only().panel->requestedLogicalFrame();
    EXPECT_NEAR(frame.w, bar().view().fit().barLength, 1) << "the plate holds every entry";
    const Rect strip = *bar().view().presentedStripScreenFrame();
    EXPECT_GE(strip.minX(), frame.minX());
    EXPECT_LE(strip.maxX(), frame.maxX() + 0.01);
}

// An application that comes into the group of running applications widens the Dock: the
// canvas its icons then magnify in holds the whole magnified Dock, and so does the window's
// input, however late the widened Dock came to rest.
TEST_F(DockBarContentTest, ADockWidenedByAJoiningApplicationMagnifiesWithinItsCanvas) {
    shownItems = [this](const DockConfig& dock, const DisplayInfo& display) {
        return DockBarContent::shownItems(*runtime, dock, display, {display}, false);
    };
    startWith([this](DockConfig& d) {
        d.items.emplace_back(ItemKind::runningApps, "Running", "", zavorovu::ItemsMode::separate, uuids);
    });
    const Rect narrow = only().state->restingFrame;
    const auto app = desktop.launch({.bundlePath = "/apps/joining.desktop", .name = "Joining"});
    desktop.openWindow({.pid = app->pid(), .bounds = {10, 10, 400, 300}});
    runtime->refreshApps();
    settle();
    const Rect wide = only().state->restingFrame;
    ASSERT_GT(wide.w, narrow.w + 20) << "the Dock made room for the application";

    // Over the first icon the Dock grows most beyond its far end.
    const std::vector<Rect> resting = iconRects();
    ASSERT_FALSE(resting.empty());
    mouse = {resting[0].midX(), resting[0].midY()};
    bar().hover()->pointerMoved(mouse);
    settle();
    DockPanel& panel = *only().panel;
    ASSERT_TRUE(panel.hoverEnvelope());
    ASSERT_TRUE(panel.requestedLogicalFrame());
    EXPECT_GT(iconRects()[0].w, resting[0].w + 20) << "magnified";
    EXPECT_TRUE(panelGeometry::contains(*panel.hoverEnvelope(), *panel.requestedLogicalFrame()))
        << "canvas " << panel.hoverEnvelope()->x << "+" << panel.hoverEnvelope()->w << ", magnified Dock "
        << panel.requestedLogicalFrame()->x << "+" << panel.requestedLogicalFrame()->w;
    ASSERT_TRUE(bar().hoverInputBounds());
    EXPECT_TRUE(panelGeometry::contains(window(keys().front()).frame(), *bar().hoverInputBounds()))
        << "the window takes input over every magnified icon";
}

// The desktop's file manager runs as the file-manager item: the group of running
// applications beside it does not show it a second time.
TEST_F(DockBarContentTest, TheRunningFileManagerShowsAsItsItemOnly) {
    fileManager = "org.example.Files.desktop";
    for (const char* name : {"Files", "Editor"}) {
        const auto app = desktop.launch({.bundlePath = std::string("/apps/org.example.") + name + ".desktop",
                                         .bundleIdentifier = std::string("org.example.") + name + ".desktop",
                                         .name = name});
        desktop.openWindow({.pid = app->pid(), .bounds = {10, 10, 400, 300}});
    }
    shownItems = [this](const DockConfig& dock, const DisplayInfo& display) {
        return DockBarContent::shownItems(*runtime, dock, display, {display}, false);
    };
    startWith([this](DockConfig& d) {
        d.items.emplace_back(ItemKind::finder, "Finder", "", zavorovu::ItemsMode::separate, uuids);
        d.items.emplace_back(ItemKind::runningApps, "Running", "", zavorovu::ItemsMode::separate, uuids);
    });
    runtime->refreshApps();
    settle();
    std::vector<std::string> running;
    for (const auto& cell : bar().view().strip()->model().cells())
        if (cell->entry.dynamic && cell->entry.item.kind == ItemKind::app) running.push_back(cell->entry.item.name);
    EXPECT_EQ(running, std::vector<std::string>{"Editor"});
}

// As the application ends, each entry's panel and its state go before its bar: an icon's
// departure under way then ends without reaching either, and the bar leaves the quits
// that follow to the runtime alone.
TEST_F(DockBarContentTest, TheDocksEndingDuringAnIconsDepartureReachNeitherPanelNorState) {
    std::vector<platform::RunningApplicationPtr> apps;
    for (const char* name : {"one", "two"}) {
        apps.push_back(desktop.launch({.bundlePath = std::string("/apps/") + name + ".desktop", .name = name}));
        desktop.openWindow({.pid = apps.back()->pid(), .bounds = {10, 10, 400, 300}});
    }
    shownItems = [this](const DockConfig& dock, const DisplayInfo& display) {
        return DockBarContent::shownItems(*runtime, dock, display, {display}, false);
    };
    startWith([this](DockConfig& d) {
        d.style.magnification = false;
        d.items.emplace_back(ItemKind::runningApps, "Running", "", zavorovu::ItemsMode::separate, uuids);
    });
    runtime->refreshApps();
    settle();
    const auto runs = [this](std::int32_t pid) {
        return std::ranges::any_of(runtime->running(), [pid](const auto& app) { return app->pid() == pid; });
    };
    // Shown as a window of its own: the departure draws only on a bar on screen.
    bar().view().show();
    desktop.quit(apps[0]);
    settle(0.1);
    ASSERT_TRUE(bar().motion()->departure().running()) << "the icon is leaving its bar";
    ASSERT_TRUE(runs(apps[0]->pid())) << "the runtime waits for the departure";

    coordinator.reset();
    settle(RuntimeService::departureDelay);
    EXPECT_FALSE(runs(apps[0]->pid())) << "the runtime's wait still ends";
    desktop.quit(apps[1]);
    scheduler.advance(0);
    EXPECT_TRUE(runtime->departing().empty()) << "no bar is left to animate a quit";
    EXPECT_FALSE(runs(apps[1]->pid())) << "the quit is taken at once";
}

// While a quitting icon leaves, the pose holds still and only the pointer is recorded;
// once it is gone the pose settles at once where the pointer is.
TEST_F(DockBarContentTest, AnIconsDepartureHoldsThePoseAndItSettlesWhereThePointerIsAfterwards) {
    std::vector<platform::RunningApplicationPtr> apps;
    for (const char* name : {"one", "two"}) {
        apps.push_back(desktop.launch({.bundlePath = std::string("/apps/") + name + ".desktop", .name = name}));
        desktop.openWindow({.pid = apps.back()->pid(), .bounds = {10, 10, 400, 300}});
    }
    shownItems = [this](const DockConfig& dock, const DisplayInfo& display) {
        return DockBarContent::shownItems(*runtime, dock, display, {display}, false);
    };
    startWith([this](DockConfig& d) {
        d.items.emplace_back(ItemKind::runningApps, "Running", "", zavorovu::ItemsMode::separate, uuids);
    });
    runtime->refreshApps();
    settle();
    bar().view().show();
    const std::vector<Rect> resting = iconRects();
    ASSERT_GE(resting.size(), 5u);
    mouse = {resting[0].midX(), resting[0].midY()};
    bar().hover()->pointerMoved(mouse);
    settle();
    const zavorovu::MagnifiedStrip before = hover().controller().pose();
    ASSERT_NE(before, bar().view().restingPose());

    desktop.quit(apps[1]);
    settle(0.1);
    ASSERT_TRUE(bar().motion()->departure().running());
    EXPECT_TRUE(hover().controller().holds());
    mouse = {resting[2].midX(), resting[2].midY()};
    bar().hover()->pointerMoved(mouse);
    settle(0.1);
    EXPECT_EQ(hover().controller().pose(), before) << "held while the icon leaves";
    EXPECT_FALSE(hover().controller().easing());

    settle(2);
    ASSERT_FALSE(bar().motion()->departure().running());
    EXPECT_FALSE(hover().controller().holds());
    EXPECT_FALSE(hover().controller().easing()) << "settled, not eased";
    const auto& items = hover().controller().pose().items;
    ASSERT_EQ(items.size(), resting.size() - 1);
    EXPECT_GT(items[2].scale, items[0].scale) << "magnified where the pointer went during the departure";
}

}  // namespace
}  // namespace veskadock::test
