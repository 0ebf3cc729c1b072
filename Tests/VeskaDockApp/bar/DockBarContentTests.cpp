#include "VeskaDock/bar/DockBarContent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>

#include "../docks/DockCoordinatorTestSupport.h"
#include "Platform/sim/SimIcons.h"
#include "VeskaDock/activation/NativeCellActivation.h"
#include "VeskaDock/artwork/IconCache.h"
#include "VeskaDock/bar/BarMotionWiring.h"
#include "VeskaDock/bar/CollapseControlView.h"
#include "VeskaDock/bar/DragGripView.h"
#include "VeskaDock/bar/StoreDockDrops.h"
#include "VeskaDock/hover/DockBarHover.h"
#include "VeskaDock/hover/DockIconResizing.h"
#include "VeskaDock/store/DockEditState.h"
#include "VeskaDock/strip/DockStripView.h"
#include "VeskaDockApp/activation/WindowActionsTestSupport.h"
#include "ZavoRovu/operations/DisplayItemSynchronization.h"

namespace veskadock::test {
namespace {

using zavorovu::DockConfig;
using zavorovu::ItemKind;
using zavorovu::Point;
using zavorovu::Rect;

// Counts the events of one type an object gets.
class EventCounter final : public QObject {
public:
    EventCounter(QEvent::Type type, int& count) : type_(type), count_(count) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == type_) ++count_;
        return false;
    }

private:
    QEvent::Type type_;
    int& count_;
};

// An item menu that records its openings.
class RecordingAnchor final : public DockMenuAnchor {
public:
    RecordingAnchor(std::vector<std::string>& opened, std::string entry) : opened_(opened), entry_(std::move(entry)) {}
    bool openMenu(const platform::PointerEvent& event, std::optional<Point> at) override {
        EXPECT_FALSE(at) << "at the icon, not at the press";
        EXPECT_EQ(event.type, platform::PointerEventType::leftMouseDown);
        opened_.push_back(entry_);
        return true;
    }

private:
    std::vector<std::string>& opened_;
    std::string entry_;
};

// The bars of the coordinator's entries on the simulated desktop, with the pointer where
// the test puts it and a frame of the display every sixtieth of a second.
class DockBarContentTest : public DockCoordinatorTest {
protected:
    DockBarContentTest() {
        icons.setColor("red", Qt::red);
        entryParts = [this](const std::string& key, DockPanel& panel, PanelState& state) {
            DockBarServices services{scheduler, platform.appearance(),   *store, *runtime, *displays,
                                     &cache,    [this] { return mouse; }};
            services.itemDrag = [this](const ItemDragRequest& request) {
                ++drags;
                return itemDrag ? itemDrag(request) : DockDirectDrag::Outcome::cancelled;
            };
            services.frameClock = &desktop.frameClock();
            if (recordMenus)
                services.itemMenuAnchor = [this](DockBarContent&, const std::string& entry) {
                    return std::make_unique<RecordingAnchor>(openedMenus, entry);
                };
            if (removable) {
                services.itemRemoval.dockFrames = [this] {
                    std::vector<Rect> frames;
                    for (const std::string& key : keys()) frames.push_back(entry(key).state->restingFrame);
                    return frames;
                };
                services.itemRemoval.leftButtonDown = [this] { return buttonDown; };
                services.itemRemoval.applicationWindows = [this] { return applicationWindows; };
                services.itemRemoval.removalLabel = [this](std::optional<Point> at) { label = at; };
                services.removalShrink = [this](const QImage& image, Point at, double size) {
                    shrinks.push_back({at, size});
                    EXPECT_FALSE(image.isNull()) << "the icon as it was shown";
                };
                services.itemRemoval.escape = [this](std::function<void()> pressed) -> std::function<void()> {
                    escape = std::move(pressed);
                    return [this] { escape = nullptr; };
                };
                services.itemRemoval.finishKeys = [this](std::function<void()> pressed) -> std::function<void()> {
                    finish = std::move(pressed);
                    return [this] { finish = nullptr; };
                };
            }
            return DockBarHover::makeParts(services, DockHoverServices{desktop.displays()}, key, panel, state);
        };
    }

    void startWith(const std::function<void(DockConfig&)>& change) {
        start(configWith({[&](DockConfig& d) {
            d.displayIDs = {"A"};
            d.style.magnification = true;
            d.style.magnificationScale = 2;
            for (int i = 0; i < 3; ++i) {
                const std::string path = "/apps/" + std::to_string(i) + ".desktop";
                icons.setSource(path, {{}, "red"});
                d.items.emplace_back(ItemKind::app, "App " + std::to_string(i), path, zavorovu::ItemsMode::separate,
                                     uuids);
            }
            if (change) change(d);
        }}));
        settle();
    }

    // Virtual time, and the display's frames in it.
    void settle(double seconds = 2) {
        const double end = scheduler.uptime() + seconds;
        while (scheduler.uptime() + frame < end) {
            scheduler.advance(frame);
            desktop.frameClock().tickAll();
        }
        if (end > scheduler.uptime()) scheduler.advance(end - scheduler.uptime());
    }
    static constexpr double frame = 1.0 / 60;
    // Time enough for the pose to ease all the way to where it goes.
    static constexpr double easing = 0.5;

    DockCoordinator::Entry& only() { return entry(keys().front()); }
    // The entries the bar's primary clicks reach, in order.
    void recordClicks(std::vector<std::string>& clicks) {
        bar().view().activatePrimary = [&clicks](const DockRenderedItem& entry, PrimaryActivation,
                                                 platform::ModifierFlags) { clicks.push_back(entry.id); };
    }
    DockBarContent& bar() { return dynamic_cast<DockBarContent&>(*only().content); }
    DockBarHover& hover() { return dynamic_cast<DockBarHover&>(*only().hover); }

    std::vector<Rect> iconRects() {
        std::vector<Rect> rects;
        const auto frame = bar().view().presentedStripScreenFrame();
        if (!frame) return rects;
        for (const auto& cell : bar().view().strip()->model().cells())
            rects.push_back(StripCellGeometry::toScreen(*frame, cell->presentedRect));
        return rects;
    }

    // A left-button event on the bar at a screen point.
    void send(QEvent::Type type, Point at, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        const Rect& view = bar().view().panel()->view;
        const QPointF local(at.x - view.minX(), view.maxY() - at.y);
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, local, local, button, held, modifiers);
        QApplication::sendEvent(&bar().view(), &event);
    }
    std::vector<zavorovu::Uuid> itemIDs() const { return itemsOf(store->config().docks.front()); }
    static std::vector<zavorovu::Uuid> itemsOf(const DockConfig& dock) {
        std::vector<zavorovu::Uuid> ids;
        for (const auto& item : dock.items) ids.push_back(item.id);
        return ids;
    }

    std::function<DockDirectDrag::Outcome(const ItemDragRequest&)> itemDrag;
    // Where removed icons vanished, and their sizes.
    std::vector<std::pair<Point, double>> shrinks;
    int drags = 0;
    // The desktop of the removal zone, when the test gives one.
    bool removable = false;
    // Items have menus, and the entries whose menus opened are listed.
    bool recordMenus = false;
    std::vector<std::string> openedMenus;
    bool buttonDown = true;
    // The application's other windows on screen.
    std::vector<Rect> applicationWindows;
    std::optional<Point> label;
    std::function<void()> escape;
    // Return or keypad Enter pressed, while a drag watches them.
    std::function<void()> finish;
    platform::sim::SimIcons icons;
    platform::InlineSerialQueue iconQueue{scheduler, "bar.icons"};
    IconCache cache{icons, scheduler, iconQueue};
    Point mouse{-1000, -1000};
};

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

// Without magnification, so that the icons stay where they rest under the pointer.
void unmagnified(DockConfig& dock) { dock.style.magnification = false; }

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

TEST_F(DockBarContentTest, APressOnAnIconClicksUnlessItMovesFarEnoughToDragTheIcon) {
    startWith(unmagnified);
    const std::vector<Rect> rects = iconRects();
    ASSERT_EQ(rects.size(), 3u);
    std::vector<std::string> clicks;
    recordClicks(clicks);
    const std::string first = bar().view().strip()->model().cells().front()->entry.id;
    struct Case {
        const char* what;
        double moved;
        bool clicks;
        int drags;
    };
    for (const Case& c :
         {Case{"no movement", 0, true, 0}, Case{"3 points", 3, true, 0}, Case{"4 points", 4, false, 1}}) {
        SCOPED_TRACE(c.what);
        clicks.clear();
        drags = 0;
        const Point at{rects[0].midX(), rects[0].midY()};
        mouse = at;
        send(QEvent::MouseButtonPress, at);
        if (c.moved > 0) {
            mouse = {at.x, at.y + c.moved};
            send(QEvent::MouseMove, mouse);
            mouse = {at.x, at.y + c.moved / 2};
            send(QEvent::MouseMove, mouse);
        }
        send(QEvent::MouseButtonRelease, mouse);
        EXPECT_EQ(drags, c.drags);
        EXPECT_EQ(clicks, c.clicks ? std::vector<std::string>{first} : std::vector<std::string>{});
        settle();
        EXPECT_FALSE(store->editing().dockEditSession()) << "no session is left open";
    }

    // While the Dock is edited explicitly the icon drags as well, in that session.
    clicks.clear();
    drags = 0;
    const auto editing = store->beginDockEditing(store->config().docks.front().id, "A", false);
    ASSERT_TRUE(editing);
    send(QEvent::MouseButtonPress, {rects[0].midX(), rects[0].midY()});
    send(QEvent::MouseMove, {rects[0].midX(), rects[0].midY() + 6});
    send(QEvent::MouseMove, {rects[0].midX(), rects[0].midY() + 12});
    send(QEvent::MouseButtonRelease, {rects[0].midX(), rects[0].midY()});
    EXPECT_EQ(drags, 1);
    EXPECT_TRUE(clicks.empty());
    settle();
    EXPECT_EQ(store->editing().dockEditSession(), editing) << "the explicit session goes on";
    store->finishDockEditing(*editing);

    // A drag the bar does not start (another Dock's session is open) still lets the press click.
    drags = 0;
    store->editing().setDockEditSession(DockEditSession{zavorovu::Uuid::random(), "A", false, {}});
    send(QEvent::MouseButtonPress, {rects[0].midX(), rects[0].midY()});
    send(QEvent::MouseMove, {rects[0].midX(), rects[0].midY() + 6});
    send(QEvent::MouseMove, {rects[0].midX(), rects[0].midY() + 12});
    send(QEvent::MouseButtonRelease, {rects[0].midX(), rects[0].midY()});
    EXPECT_EQ(drags, 0);
    EXPECT_EQ(clicks, std::vector<std::string>{first});
    store->editing().setDockEditSession(std::nullopt);

    // A Control press is the item's menu's: it does not drag either.
    send(QEvent::MouseButtonPress, {rects[0].midX(), rects[0].midY()}, Qt::MetaModifier);
    send(QEvent::MouseMove, {rects[0].midX(), rects[0].midY() + 6}, Qt::MetaModifier);
    send(QEvent::MouseButtonRelease, {rects[0].midX(), rects[0].midY() + 6}, Qt::MetaModifier);
    EXPECT_EQ(drags, 0);
}

// A press held half a second on an icon without moving opens the icon's menu, and its
// release clicks nothing; let go sooner, or moved off the spot first, it clicks.
TEST_F(DockBarContentTest, APressHeldStillOnAnIconOpensItsMenuInsteadOfClicking) {
    recordMenus = true;
    startWith(unmagnified);
    const std::vector<Rect> rects = iconRects();
    ASSERT_EQ(rects.size(), 3u);
    std::vector<std::string> clicks;
    recordClicks(clicks);
    const std::string second = bar().view().strip()->model().cells().at(1)->entry.id;
    struct Case {
        const char* what;
        double moved;  // before the wait, then back
        double held;
        bool menu;
    };
    for (const Case& c :
         {Case{"held still", 0, 0.5, true}, Case{"let go sooner", 0, 0.45, false},
          Case{"a tremble within 3 points", 2.5, 0.6, true}, Case{"moved 3.5 points first", 3.5, 0.6, false}}) {
        SCOPED_TRACE(c.what);
        clicks.clear();
        openedMenus.clear();
        const Point at{rects[1].midX(), rects[1].midY()};
        mouse = at;
        send(QEvent::MouseButtonPress, at);
        if (c.moved > 0) {
            send(QEvent::MouseMove, {at.x + c.moved, at.y});
            send(QEvent::MouseMove, at);
        }
        scheduler.advance(c.held);
        EXPECT_EQ(openedMenus, c.menu ? std::vector<std::string>{second} : std::vector<std::string>{});
        send(QEvent::MouseButtonRelease, at);
        EXPECT_EQ(clicks, c.menu ? std::vector<std::string>{} : std::vector<std::string>{second});
        EXPECT_EQ(drags, 0);
        scheduler.advance(1);
        EXPECT_EQ(openedMenus.size(), c.menu ? 1u : 0u) << "one menu per press";
        settle();
    }
}

TEST_F(DockBarContentTest, AnIconDraggedAlongItsDockOpensTheGapAndMovesWhereItIsLetGo) {
    startWith(unmagnified);
    const std::vector<Rect> rects = iconRects();
    ASSERT_EQ(rects.size(), 3u);
    const std::vector<zavorovu::Uuid> order = itemIDs();
    const zavorovu::Uuid dockID = store->config().docks.front().id;
    StripModel& strip = bar().view().strip()->model();
    const std::string dragged = strip.cells().front()->entry.id;
    const std::size_t steps = store->undoStack().size();

    itemDrag = [&](const ItemDragRequest& request) {
        // A quiet session arranges the Dock while the drag runs.
        const auto& session = store->editing().dockEditSession();
        EXPECT_TRUE(session && session->quiet && session->dock == dockID);
        EXPECT_EQ(request.start.edit, (DockEditDragPayload{store->editing().dockEditRevision(), dockID, order[0]}));
        EXPECT_EQ(request.start.internal, zavorovu::InternalDragPayload::item(order[0]));
        EXPECT_EQ(request.source, &bar().view());
        EXPECT_FALSE(request.image.isNull()) << "the icon's picture goes with the pointer";
        EXPECT_EQ(strip.dragEntryID, dragged);
        // Past the last icon: the others close the dragged icon's place, easing there.
        mouse = {rects[2].maxX() + 10, rects[2].midY() + 40};
        scheduler.advance(1.0 / 60);
        EXPECT_EQ(strip.dragInsertion, 2);
        EXPECT_TRUE(strip.dragAnimating());
        scheduler.advance(1);
        const double pitch = rects[1].midX() - rects[0].midX();
        EXPECT_NEAR(strip.dragOffsets[strip.cells()[1]->entry.id], -pitch, 0.01);
        EXPECT_NEAR(strip.dragOffsets[strip.cells()[2]->entry.id], -pitch, 0.01);
        EXPECT_TRUE(strip.cells().front()->hidden) << "the dragged icon is not drawn in its place";
        // Back between the first two places: the gap opens at the second.
        mouse = {rects[0].maxX() + 2, rects[1].midY()};
        scheduler.advance(1);
        EXPECT_EQ(strip.dragInsertion, 1);
        EXPECT_NEAR(strip.dragOffsets[strip.cells()[1]->entry.id], -pitch, 0.01);
        EXPECT_EQ(strip.dragOffsets.count(strip.cells()[2]->entry.id), 0u);
        EXPECT_EQ(itemIDs(), order) << "nothing moves before the drop";
        return DockDirectDrag::Outcome::droppedOnItsDock;
    };
    const Point at{rects[0].midX(), rects[0].midY()};
    mouse = at;
    send(QEvent::MouseButtonPress, at);
    mouse = {at.x + 5, at.y};
    send(QEvent::MouseMove, mouse);
    ASSERT_EQ(drags, 1);
    EXPECT_EQ(itemIDs(), (std::vector<zavorovu::Uuid>{order[1], order[0], order[2]})) << "in the gap";
    EXPECT_EQ(store->undoStack().size(), steps + 1) << "one undo step";
    EXPECT_TRUE(store->editing().dockEditSession()) << "the session outlasts the drag";
    scheduler.advance(DockDirectDrag::sessionGrace);
    EXPECT_FALSE(store->editing().dockEditSession());
    send(QEvent::MouseButtonRelease, mouse);
    settle();
    EXPECT_FALSE(strip.dragEntryID);
    for (const auto& cell : strip.cells()) EXPECT_FALSE(cell->hidden);
}

// An icon's drag in the explicit session holds the bar's one lease; its start and its end
// each take the Dock's name labels away (a label shown meanwhile goes at the end).
TEST_F(DockBarContentTest, AnEditDragHoldsOneLeaseWhoseStartAndEndDismissTheNameLabels) {
    startWith({});
    const std::vector<Rect> resting = iconRects();
    ASSERT_EQ(resting.size(), 3u);
    const auto editing = store->beginDockEditing(store->config().docks.front().id, "A", false);
    ASSERT_TRUE(editing);
    const auto showName = [&] {
        DockNameCoordinator::Request name;
        name.owner = "App 0";
        name.name = "App 0";
        name.icon = resting[0];
        hover().names().present(name);
        return hover().names().owner().has_value();
    };
    ASSERT_TRUE(showName()) << "a name label is up before the drag";

    mouse = {resting[0].midX(), resting[0].midY()};
    std::optional<zavorovu::Uuid> lease;
    itemDrag = [&](const ItemDragRequest&) {
        lease = bar().directDrag()->lease();
        EXPECT_TRUE(lease);
        EXPECT_FALSE(hover().names().owner()) << "the drag's start dismisses the name labels";
        // A second drag of the same bar is refused while this one runs.
        const int before = drags;
        send(QEvent::MouseButtonPress, {resting[1].midX(), resting[1].midY()});
        send(QEvent::MouseMove, {resting[1].midX() + 12, resting[1].midY()});
        send(QEvent::MouseButtonRelease, {resting[1].midX() + 12, resting[1].midY()});
        EXPECT_EQ(drags, before);
        EXPECT_EQ(bar().directDrag()->lease(), lease) << "the running drag keeps its lease";
        EXPECT_TRUE(showName());
        return DockDirectDrag::Outcome::cancelled;
    };
    send(QEvent::MouseButtonPress, mouse);
    send(QEvent::MouseMove, {mouse.x + 6, mouse.y});
    ASSERT_EQ(drags, 1);
    EXPECT_TRUE(lease);
    EXPECT_FALSE(bar().directDrag()->lease()) << "the lease ends with the drag";
    EXPECT_FALSE(hover().names().owner()) << "the drag's end dismisses the name labels";
    EXPECT_EQ(store->editing().dockEditSession(), editing);
    EXPECT_EQ(itemsOf(store->config().docks.front()).size(), 3u) << "let go on its Dock: nothing removed";

    // The next drag takes a fresh lease.
    std::optional<zavorovu::Uuid> next;
    itemDrag = [&](const ItemDragRequest&) {
        next = bar().directDrag()->lease();
        return DockDirectDrag::Outcome::cancelled;
    };
    send(QEvent::MouseButtonRelease, {mouse.x + 6, mouse.y});
    settle();
    send(QEvent::MouseButtonPress, mouse);
    send(QEvent::MouseMove, {mouse.x + 6, mouse.y});
    ASSERT_EQ(drags, 2);
    ASSERT_TRUE(next);
    EXPECT_NE(*next, *lease);
}

// A drag whose lease its own start ends never runs, and is ended once.
TEST_F(DockBarContentTest, AnEditDragWhoseStartEndsTheSessionDoesNotRun) {
    startWith({});
    const zavorovu::Uuid dockID = store->config().docks.front().id;
    const auto editing = store->beginDockEditing(dockID, "A", false);
    ASSERT_TRUE(editing);
    int runs = 0;
    std::vector<zavorovu::Uuid> began, ended;
    DockDirectDrag::Hooks hooks;
    hooks.run = [&](const DockDirectDrag::Start&) { ++runs; };
    hooks.leaseBegan = [&](const zavorovu::Uuid& id) {
        began.push_back(id);
        store->finishDockEditing(*editing);
    };
    hooks.leaseEnded = [&](const zavorovu::Uuid& id) { ended.push_back(id); };
    DockDirectDrag drag(*store, scheduler, bar().view().strip()->model(), std::move(hooks));
    const DockRenderedItem entry = bar().view().strip()->model().cells().front()->entry;

    EXPECT_FALSE(drag.begin(dockID, "A", entry));
    EXPECT_EQ(runs, 0);
    ASSERT_EQ(began.size(), 1u);
    EXPECT_EQ(ended, began) << "ended once, with the same lease";
    EXPECT_FALSE(drag.running());
    EXPECT_FALSE(drag.lease());
    EXPECT_FALSE(store->editing().directDragRunning());
    EXPECT_FALSE(store->editing().dockEditSession());
}

TEST_F(DockBarContentTest, AnIconLetGoOutsideItsDockOrCancelledStaysWhereItWas) {
    startWith(unmagnified);
    const std::vector<Rect> rects = iconRects();
    ASSERT_EQ(rects.size(), 3u);
    const std::vector<zavorovu::Uuid> order = itemIDs();
    StripModel& strip = bar().view().strip()->model();
    for (const DockDirectDrag::Outcome outcome :
         {DockDirectDrag::Outcome::cancelled, DockDirectDrag::Outcome::droppedElsewhere}) {
        const std::size_t steps = store->undoStack().size();
        std::optional<DockEditSession> during;
        itemDrag = [&](const ItemDragRequest&) {
            during = store->editing().dockEditSession();
            // Let go far above the Dock, past its last icon.
            mouse = {rects[2].maxX() + 10, rects[2].midY() + 300};
            scheduler.advance(0.5);
            return outcome;
        };
        const Point at{rects[0].midX(), rects[0].midY()};
        mouse = at;
        send(QEvent::MouseButtonPress, at);
        send(QEvent::MouseMove, {at.x, at.y + 8});
        send(QEvent::MouseButtonRelease, mouse);
        ASSERT_TRUE(during);
        EXPECT_EQ(itemIDs(), order);
        EXPECT_EQ(store->undoStack().size(), steps);
        // A drop another Dock took is applied later, in the session it carries.
        EXPECT_EQ(store->editing().dockEditSession(), during);
        EXPECT_TRUE(strip.cells().front()->hidden) << "shown again once the icons eased back";
        scheduler.advance(DockDirectDrag::sessionGrace);
        EXPECT_FALSE(store->editing().dockEditSession());
        settle();
        EXPECT_FALSE(strip.cells().front()->hidden);
        EXPECT_TRUE(strip.dragOffsets.empty());
    }
}

// An icon dragged off its bottom Dock: removed only when the pointer rested in the zone
// (145 pt above the Dock's foot, clear of every Dock) for 0.3 s with the button held, and
// the button then went up there; never after Escape or when the drag ended with the
// button still held; always by the pointer in the explicit session, which Escape, Return
// and Enter end (a quiet drag hears only Escape).
TEST_F(DockBarContentTest, AnIconHeldInTheRemovalZoneGoesWhenLetGoThereAndNeverAfterEscape) {
    removable = true;
    startWith(unmagnified);
    const std::vector<Rect> rects = iconRects();
    ASSERT_EQ(rects.size(), 3u);
    const Rect dock = only().state->restingFrame;
    const zavorovu::Uuid dockID = store->config().docks.front().id;
    const Point zone{dock.midX(), dock.minY() + 200};
    // The settings window, say, well above the Dock and the zone.
    const Rect settings{dock.midX() - 100, dock.maxY() + 300, 200, 150};
    applicationWindows = {settings};
    struct Case {
        const char* name;
        bool explicitSession;
        double rest;     // seconds in the zone before the release
        bool escaped;    // Escape during the rest
        bool stillHeld;  // the drag ended with the button down
        Point release;
        bool removed;
        bool reduceMotion = false;
        bool finished = false;  // Return or Enter during the rest
    };
    const std::vector<Case> cases{
        {"held long enough", false, 0.35, false, false, zone, true},
        {"held long enough, with reduced motion", false, 0.35, false, false, zone, true, true},
        {"let go too soon", false, 0.2, false, false, zone, false},
        {"Escape first", false, 0.35, true, false, zone, false},
        {"the drag gave up with the button held", false, 0.35, false, true, zone, false},
        {"armed, then back near the Dock", false, 0.35, false, false, {dock.midX(), dock.maxY() + 20}, false},
        {"explicit: let go clear of the Docks at once", true, 0, false, false, {dock.midX(), dock.maxY() + 30}, true},
        {"explicit: let go within 24 pt of the Dock", true, 0, false, false, {dock.midX(), dock.maxY() + 20}, false},
        {"explicit: Escape first", true, 0, true, false, zone, false},
        {"explicit: Return first", true, 0, false, false, {dock.midX(), dock.maxY() + 30}, false, false, true},
        {"explicit: let go over the application's own window",
         true,
         0,
         false,
         false,
         {settings.midX(), settings.midY()},
         false},
        {"explicit: let go within 24 pt of that window",
         true,
         0,
         false,
         false,
         {settings.midX(), settings.maxY() + 20},
         false},
        {"explicit: let go clear of that window", true, 0, false, false, {settings.midX(), settings.maxY() + 30}, true},
        {"quiet: Return is none of its keys", false, 0.35, false, false, zone, true, false, true},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        std::optional<DockEditSession> editing;
        if (each.explicitSession) editing = store->beginDockEditing(dockID, "A", false);
        store->mutate([&](zavorovu::AppConfig& config) { config.reduceMotion = each.reduceMotion; });
        shrinks.clear();
        const std::vector<zavorovu::Uuid> before = itemIDs();
        bool armed = false;
        double dragged = 0;
        itemDrag = [&](const ItemDragRequest& request) {
            dragged = request.image.deviceIndependentSize().width();
            buttonDown = true;
            mouse = zone;
            scheduler.advance(frame);
            if (each.escaped && escape) escape();
            if (each.finished) {
                EXPECT_EQ(finish != nullptr, each.explicitSession) << "Return is watched in the open session only";
                if (finish) finish();
            }
            scheduler.advance(each.rest);
            armed = store->editing().dockDirectRemoval().has_value();
            if (armed) {
                EXPECT_EQ(store->editing().dockDirectRemoval()->item, before[0]);
                EXPECT_EQ(label, std::optional(zone)) << "the label over the pointer";
            }
            EXPECT_EQ(request.cursor && request.cursor->removing(), armed) << "the removal cursor while armed";
            mouse = each.release;
            scheduler.advance(frame);
            if (!(each.release == zone)) {
                EXPECT_FALSE(request.cursor && request.cursor->removing()) << "back to the drag's own";
            }
            buttonDown = each.stillHeld;
            return DockDirectDrag::Outcome::cancelled;
        };
        mouse = {rects[0].midX(), rects[0].midY()};
        send(QEvent::MouseButtonPress, mouse);
        send(QEvent::MouseMove, {mouse.x, mouse.y + 8});
        send(QEvent::MouseButtonRelease, mouse);
        ASSERT_EQ(itemIDs().size() + (each.removed ? 1 : 0), before.size());
        if (each.removed) {
            EXPECT_EQ(itemIDs(), (std::vector<zavorovu::Uuid>{before[1], before[2]}));
        }
        // A removed icon vanishes where it was let go, at its size, unless motion is reduced.
        if (each.removed && !each.reduceMotion) {
            ASSERT_EQ(shrinks.size(), 1u);
            EXPECT_EQ(shrinks.front().first, each.release);
            EXPECT_GT(dragged, 0);
            EXPECT_NEAR(shrinks.front().second, dragged, 0.5) << "at the size it was dragged";
        } else {
            EXPECT_TRUE(shrinks.empty());
        }
        EXPECT_FALSE(store->editing().dockDirectRemoval());
        EXPECT_FALSE(label) << "the label hides";
        if (!each.explicitSession) {
            EXPECT_EQ(armed, each.rest >= 0.3 && !each.escaped);
        }
        scheduler.advance(DockDirectDrag::sessionGrace);
        // The explicit session goes on after its drag, unless Escape, Return or Enter
        // ended it; the quiet one ends.
        EXPECT_EQ(store->editing().dockEditSession(),
                  each.escaped || (each.finished && each.explicitSession) ? std::nullopt : editing);
        EXPECT_FALSE(finish) << "the watch ends with the drag";
        if (editing) store->finishDockEditing(*editing);
        // Put back what went, for the next case.
        if (itemIDs().size() < 3)
            store->edit(dockID, [this](DockConfig& d) {
                d.items.emplace_back(ItemKind::app, "App", "/apps/0.desktop", zavorovu::ItemsMode::separate, uuids);
            });
        settle();
    }
}

}  // namespace
}  // namespace veskadock::test
