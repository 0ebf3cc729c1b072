/*
 * Covers the detection of a system Dock that hides on the same edge as one of the application's
 * own Docks, and the warning that follows. Table tests check the pure steps: which display holds
 * the system Dock, which Docks are candidates, and when a warning may be offered. The fixture runs
 * SystemDockConflictMonitor against simulated preferences, accessibility and displays. There
 * update() starts the reads, each result goes through the changed callback into the published
 * conflict, and offer() opens a panel. The last test builds the real Qt panel.
 */
#include "VeskaDock/systemdock/SystemDockConflictMonitor.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QWidget>

#include "Platform/Bundle.h"
#include "Platform/SerialQueue.h"
#include "Platform/sim/Desktop.h"
#include "Platform/sim/SimPreferences.h"
#include "VeskaDock/docks/DockCoordinator.h"
#include "VeskaDockApp/store/DockStoreTestSupport.h"
#include "ZavoRovu/localization/Localization.h"

namespace veskadock {
namespace {

namespace ax = platform::ax;
using zavorovu::Edge;
using zavorovu::Rect;
using Conflict = SystemDockConflict;
const std::string dockDomain = "com.apple.dock";

// Asks for the display whose edge the system Dock sits on, given the frame of one of its tiles.
// Coordinates run downwards here, so a bottom edge is y plus height.
TEST(SystemDockConflictHost, HostTable) {
    // Window-server space: two displays side by side, a third below the right one.
    const std::map<std::string, Rect> screens = {
        {"A", {0, 0, 1000, 800}}, {"B", {1000, 0, 1000, 800}}, {"C", {1000, 800, 1000, 600}}};
    struct Case {
        const char* name;
        Rect tile;
        Edge edge;
        std::optional<std::string> host;
    };
    // The limit is 32 points: a tile at y 720 and 48 high ends at 768, which is 32 short of 800
    // and accepted, while 719.5 leaves 32.5. The right tile at 976 reaches over the line between A
    // and B, and it belongs to A because B's own right edge is far off at 2000.
    const std::vector<Case> cases = {
        {"a bottom tile of the left display", {400, 752, 48, 48}, Edge::bottom, "A"},
        {"a bottom tile of the lower display", {1400, 1352, 48, 48}, Edge::bottom, "C"},
        {"its near side 32 points above the bottom still counts", {400, 720, 48, 48}, Edge::bottom, "A"},
        {"32.5 points", {400, 719.5, 48, 48}, Edge::bottom, std::nullopt},
        {"a left tile", {0, 300, 48, 48}, Edge::left, "A"},
        {"a right tile of B", {1952, 300, 48, 48}, Edge::right, "B"},
        {"a right tile of A, at B's left edge", {976, 300, 48, 48}, Edge::right, "A"},
        {"the middle outside every display", {400, 2000, 48, 48}, Edge::bottom, std::nullopt},
        {"top", {400, 0, 48, 48}, Edge::top, std::nullopt},
        {"floating", {400, 752, 48, 48}, Edge::floating, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Conflict::hostOf(c.tile, c.edge, screens), c.host);
    }
    // Two qualify: the nearer one holds it.
    EXPECT_EQ(Conflict::hostOf({400, 790, 48, 48}, Edge::bottom, {{"A", {0, 0, 1000, 800}}, {"D", {0, 800, 1000, 40}}}),
              "D");
    // A display whose bottom lies as far from the tile as another's: no host.
    EXPECT_EQ(Conflict::hostOf({400, 796, 48, 48}, Edge::bottom, {{"A", {0, 0, 1000, 800}}, {"D", {0, 800, 1000, 40}}}),
              std::nullopt);
}

// Sets up two displays and a system Dock that hides at the bottom of the right one, with a monitor
// that make() creates for each test. Reports, offered keys and panels are recorded, so tests can
// check both what happened and how often.
class SystemDockConflictTest : public test::DockStoreTest {
protected:
    // A panel that records what the monitor does with it.
    struct Recorded {
        SystemDockConflictPanelModel model;
        std::optional<Rect> frame;
        bool front = false;
        bool closed = false;
    };
    // The monitor owns the panel while the test shares the record. The record therefore outlives
    // the panel and can still be read once it has closed.
    class RecordingPanel final : public SystemDockConflictPanel {
    public:
        explicit RecordingPanel(std::shared_ptr<Recorded> record) : record_(std::move(record)) {}
        // Narrower than the least width and without a height, so placing the panel has to fall
        // back on both of the model's own values.
        std::pair<double, double> intrinsicSize() const override { return {280, 0}; }
        void setFrame(const Rect& frame) override { record_->frame = frame; }
        void orderFront() override { record_->front = true; }
        void close() override { record_->closed = true; }

    private:
        std::shared_ptr<Recorded> record_;
    };

    SystemDockConflictTest() {
        desktop.displays().addDisplay(platform::Screen{.name = "Left", .frame = {0, 0, 1000, 800}});
        desktop.displays().addDisplay(platform::Screen{.name = "Right", .frame = {1000, 0, 1000, 800}});
        domains.setStored(dockDomain, "autohide", platform::PreferenceValue{true});
        platform::sim::Desktop::ApplicationSetup setup;
        setup.bundleIdentifier = "com.apple.dock";
        setup.name = "Dock";
        setup.activationPolicy = platform::ActivationPolicy::prohibited;
        systemDock = desktop.launch(setup);
        const ax::Element list =
            desktop.addElement(desktop.accessibility().applicationElement(systemDock->pid()),
                               {.attributes = {{std::string(ax::attribute::role), std::string(ax::role::list)}}});
        firstTile = desktop.addElement(list, {});
        // The tile ends at 752 + 48 = 800, exactly on the bottom of the right display.
        placeTile({1400, 752, 48, 48});
    }

    // Moves the system Dock by overriding its first tile's position and size. The monitor does not
    // notice until its next read.
    void placeTile(const Rect& frame) {
        desktop.overrideAttribute(firstTile, std::string(ax::attribute::position),
                                  ax::Value{ax::Point{frame.x, frame.y}});
        desktop.overrideAttribute(firstTile, std::string(ax::attribute::size), ax::Value{ax::Size{frame.w, frame.h}});
    }
    // The name of a screen also serves as its id, so the conflicts below carry the same word
    // twice.
    std::vector<DisplayInfo> displays() {
        std::vector<DisplayInfo> result;
        for (const auto& screen : desktop.displays().screens())
            result.push_back(DisplayInfo{screen.name, screen.name, screen.frame, screen.frame, 1, screen.number,
                                         screen.name == "Left"});
        return result;
    }
    // Replaces any earlier monitor. The parameter systemDock hides the member of the same name
    // here: false gives the monitor no preference domain, which stands for a platform without a
    // system Dock.
    SystemDockConflictMonitor& make(bool systemDock = true, bool backgroundTest = false) {
        monitor = std::make_unique<SystemDockConflictMonitor>(SystemDockConflictMonitor::Environment{
            scheduler,
            [this](const std::string& label) {
                labels.push_back(label);
                return std::make_shared<platform::InlineSerialQueue>(scheduler, label);
            },
            systemDock ? &domains.domain(dockDomain) : nullptr, &desktop.accessibility(), &desktop.workspace(),
            [this](const SystemDockConflictPanelModel& model) {
                panels.push_back(std::make_shared<Recorded>(Recorded{model, std::nullopt, false, false}));
                return std::make_unique<RecordingPanel>(panels.back());
            },
            backgroundTest});
        // Does what the owner of the monitor has to do: a report updates the published conflict,
        // and a returned key names the Dock entry that should now offer the warning.
        monitor->changed = [this](const std::optional<Conflict>& conflict) {
            reports.push_back(conflict);
            if (auto key = SystemDockConflicts::report(conflict, published, *monitor)) offered.push_back(*key);
        };
        return *monitor;
    }
    std::map<std::string, Rect> screens() { return SystemDockConflicts::screens(displays(), desktop.displays()); }
    // Counts position reads only, as the sign that a tile's frame was really asked for.
    std::size_t tileReads() {
        std::size_t count = 0;
        for (const auto& call : desktop.calls().callsTo("Accessibility", "attribute"))
            if (call.argument.ends_with(std::string(" ") + std::string(ax::attribute::position))) ++count;
        return count;
    }

    // This id sorts before the next one, which the expected order of the candidates depends on.
    const zavorovu::Uuid one = *zavorovu::Uuid::parse("00000000-0000-0000-0000-00000000000A");
    const zavorovu::Uuid two = *zavorovu::Uuid::parse("00000000-0000-0000-0000-00000000000B");
    const Conflict bottomRight{two, "Right", "Right", Edge::bottom};
    const Conflict bottomLeft{one, "Left", "Left", Edge::bottom};

    platform::sim::Desktop desktop{scheduler};
    platform::sim::CallLog log{scheduler};
    platform::sim::SimPreferenceDomains domains{log};
    platform::RunningApplicationPtr systemDock;
    ax::Element firstTile;
    std::vector<std::string> labels;
    std::vector<std::shared_ptr<Recorded>> panels;
    std::vector<std::optional<Conflict>> reports;
    std::optional<Conflict> published;
    std::vector<std::string> offered;
    std::unique_ptr<SystemDockConflictMonitor> monitor;
};

// Checks which pairs of Dock and display can clash with the system Dock at all, before anything is
// read from it.
TEST_F(SystemDockConflictTest, CandidateTable) {
    writeSettled(settledConfig(1));
    auto store = makeStore();
    zavorovu::AppConfig config = store->config();
    ASSERT_GE(config.docks.size(), 1u);
    zavorovu::DockConfig base = config.docks.front();
    base.behavior.autoHide = true;
    base.enabled = true;
    base.placement.edge = Edge::bottom;
    // Copies the base Dock, which hides by itself at the bottom, so each Dock below differs only
    // in its id and its one change.
    const auto dock = [&](zavorovu::Uuid id, auto&& change) {
        zavorovu::DockConfig result = base;
        result.id = id;
        change(result);
        return result;
    };
    const zavorovu::Uuid three = *zavorovu::Uuid::parse("00000000-0000-0000-0000-00000000000C");
    const zavorovu::Uuid four = *zavorovu::Uuid::parse("00000000-0000-0000-0000-00000000000D");
    const zavorovu::Uuid five = *zavorovu::Uuid::parse("00000000-0000-0000-0000-00000000000E");
    // Two stands before one on purpose, so an unsorted result would fail. Dock one has a placement
    // of its own for the right display and must appear there with the right edge, but with the
    // common bottom edge on the left display.
    config.docks = {
        dock(two, [](auto&) {}),
        dock(one, [](auto& d) { d.screenPlacements["Right"] = zavorovu::Placement{.edge = Edge::right}; }),
        dock(three, [](auto& d) { d.behavior.autoHide = false; }),
        dock(four, [](auto& d) { d.placement.edge = Edge::top; }),
        dock(five, [](auto& d) { d.placement.edge = Edge::floating; }),
    };
    const std::set<zavorovu::Uuid> refused = {};
    const auto allowed = [&](const zavorovu::DockConfig& d) { return !refused.contains(d.id); };
    // Right comes before Left for both Docks, and the result has to keep that order within each
    // Dock. The last two entries name a display and a Dock that do not exist.
    const std::vector<SystemDockConflicts::Entry> entries = {
        {two, "Right"}, {two, "Left"},   {one, "Right"},
        {one, "Left"},  {three, "Left"}, {four, "Left"},
        {five, "Left"}, {two, "Gone"},   {zavorovu::Uuid::random(), "Left"}};
    EXPECT_EQ(SystemDockConflicts::candidates(config, false, allowed, entries, displays()),
              (std::vector<Conflict>{{one, "Right", "Right", Edge::right},
                                     {one, "Left", "Left", Edge::bottom},
                                     {two, "Right", "Right", Edge::bottom},
                                     {two, "Left", "Left", Edge::bottom}}))
        << "sorted by Dock id, each Dock's entries in the order gathered; a display's own placement wins; no "
           "Dock that shows always, on the top edge, floating, on a display that is gone or unknown";
    EXPECT_TRUE(SystemDockConflicts::candidates(config, true, allowed, entries, displays()).empty())
        << "the system Dock kept hidden";
    // Of the four candidates above, refusing Dock one takes away two and leaves both entries of
    // Dock two.
    EXPECT_EQ(SystemDockConflicts::candidates(
                  config, false, [&](const zavorovu::DockConfig& d) { return d.id != one; }, entries, displays())
                  .size(),
              2u)
        << "a Dock that may not show now";
}

TEST_F(SystemDockConflictTest, ReadOutcomes) {
    struct Case {
        const char* name;
        std::function<void()> setUp;
        std::vector<Conflict> candidates;
        std::optional<Conflict> expected;
        // Tells whether the read should get as far as a tile's position. Preferences, missing
        // trust or the lack of a matching candidate must end it earlier, which spares the slow
        // accessibility calls.
        bool readsTiles;
    };
    const std::vector<Conflict> both = {bottomLeft, bottomRight};
    // An absent orientation counts as bottom, but an unknown word gives no edge at all. Auto-hide
    // must be a real boolean, so the integer 1 does not count. The row that quits the system Dock
    // has to stay last, because nothing launches it again.
    const std::vector<Case> cases = {
        {"the system Dock hides on the bottom of the right display", [] {}, both, bottomRight, true},
        {"orientation absent is the bottom", [this] { domains.setStored(dockDomain, "orientation", std::nullopt); },
         both, bottomRight, true},
        {"the system Dock does not auto-hide",
         [this] { domains.setStored(dockDomain, "autohide", platform::PreferenceValue{false}); }, both, std::nullopt,
         false},
        {"auto-hide of another kind",
         [this] { domains.setStored(dockDomain, "autohide", platform::PreferenceValue{std::int64_t{1}}); }, both,
         std::nullopt, false},
        {"an orientation that is no edge",
         [this] { domains.setStored(dockDomain, "orientation", platform::PreferenceValue{std::string("middle")}); },
         both, std::nullopt, false},
        {"no candidate on the system Dock's edge",
         [this] { domains.setStored(dockDomain, "orientation", platform::PreferenceValue{std::string("left")}); }, both,
         std::nullopt, false},
        {"not trusted", [this] { desktop.setTrusted(false); }, both, std::nullopt, false},
        {"the system Dock on the left display, where a candidate sits",
         [this] {
             placeTile({400, 752, 48, 48});
         },
         both, bottomLeft, true},
        {"the system Dock on a display without a candidate", [] {}, {bottomLeft}, std::nullopt, true},
        {"a tile of no size",
         [this] {
             placeTile({1400, 752, 0, 48});
         },
         both, std::nullopt, true},
        {"a system Dock too slow for the time-outs", [this] { desktop.setResponseTime(systemDock->pid(), 0.05); }, both,
         std::nullopt, false},
        {"no system Dock", [this] { desktop.quit(systemDock); }, both, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Changes made by one row last into the next, so the settings, the trust, the response
        // time and the tile are all put back first.
        domains.setStored(dockDomain, "autohide", platform::PreferenceValue{true});
        domains.setStored(dockDomain, "orientation", platform::PreferenceValue{std::string("bottom")});
        desktop.setTrusted(true);
        desktop.setResponseTime(systemDock->pid(), 0.001);
        placeTile({1400, 752, 48, 48});
        c.setUp();
        make();
        // Drops the reports of earlier rows, so that the count below belongs to this row alone.
        reports.clear();
        const std::size_t before = tileReads();
        monitor->update(c.candidates, screens());
        scheduler.runPending();
        // A read without a conflict reports too, with nullopt. Silence would leave an old conflict
        // published.
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports.front(), c.expected);
        EXPECT_EQ(tileReads() > before, c.readsTiles);
        monitor->stop();
    }
    EXPECT_EQ(labels.front(), "zidiv.edadadova.native-dock-conflict");
}

// Follows one monitor through repeated offers, the panel's lifetime, a move of the system Dock,
// and a stop and restart. Each part builds on the panels and the clock left by the one before.
TEST_F(SystemDockConflictTest, ThePanelIsShownOncePerEdge) {
    auto store = makeStore();
    make();
    monitor->update({bottomLeft, bottomRight}, screens());
    scheduler.runPending();
    ASSERT_EQ(published, bottomRight);
    // Both frames are in screen space, where y grows upwards, so the Dock's upper side lies at 60.
    const Rect anchor{1300, 0, 400, 60};
    const Rect visible{1000, 0, 1000, 775};
    // The coordinator offers at every report and after every layout of the entry.
    for (int tick = 0; tick < 4; ++tick) {
        monitor->offer(*published, *store, anchor, visible, 3);
        // Each turn lets one more read happen. With the read before the loop this makes five
        // reports.
        scheduler.advance(SystemDockConflictMonitor::interval);
    }
    EXPECT_EQ(reports.size(), 5u) << "every read reports";
    EXPECT_EQ(offered.size(), 5u);
    ASSERT_EQ(panels.size(), 1u) << "once per display edge";
    EXPECT_TRUE(panels[0]->front);
    EXPECT_EQ(panels[0]->model.collection, 3u);
    EXPECT_EQ(panels[0]->model.title, zavorovu::L("系统 Dock 与 VeskaDock 重叠"));
    EXPECT_NE(panels[0]->model.message.find("Right"), std::string::npos);
    ASSERT_TRUE(panels[0]->frame);
    // The recording panel asks for 280, so the least width takes over.
    EXPECT_EQ(panels[0]->frame->w, SystemDockConflictPanelModel::width) << "at least 315 wide";
    EXPECT_EQ(panels[0]->frame->h, SystemDockConflictPanelModel::fallbackHeight);
    EXPECT_EQ(panels[0]->frame->y, 61) << "1 point above a bottom Dock";
    // The warning is centred on the Dock: 1300 + 400 / 2 = 1500.
    EXPECT_EQ(panels[0]->frame->midX(), anchor.midX());

    // The panel opened in the first turn of the loop, so four intervals of its life are already
    // spent. This stops 0.01 s short of the end, and the next step passes it.
    scheduler.advance(SystemDockConflictPanelModel::lifetime - 4 * SystemDockConflictMonitor::interval - 0.01);
    EXPECT_FALSE(panels[0]->closed);
    scheduler.advance(0.02);
    EXPECT_TRUE(panels[0]->closed) << "it closes by itself after 12 s";

    monitor->offer(bottomRight, *store, anchor, visible, 3);
    EXPECT_EQ(panels.size(), 1u) << "never again for that edge";
    monitor->offer(Conflict{two, "Right", "Right", Edge::right}, *store, anchor, visible, 3);
    EXPECT_EQ(panels.size(), 2u) << "another edge of the display is warned about";

    // The system Dock moves to the left display, and the next regular read finds it there.
    placeTile({400, 752, 48, 48});
    scheduler.advance(SystemDockConflictMonitor::interval);
    EXPECT_EQ(published, bottomLeft);
    EXPECT_TRUE(panels[1]->closed) << "a change of the published conflict closes the warning";

    monitor->update({}, {});
    EXPECT_FALSE(monitor->isWatching());
    EXPECT_EQ(reports.back(), std::nullopt) << "stopping clears the published conflict";
    EXPECT_EQ(published, std::nullopt);
    // The tile still lies on the left display, so the restarted monitor finds that conflict again.
    monitor->update({bottomLeft, bottomRight}, screens());
    scheduler.runPending();
    monitor->offer(bottomLeft, *store, anchor, visible, 3);
    monitor->offer(bottomRight, *store, anchor, visible, 3);
    // Only the offer for the left display opens a panel. The right bottom edge was warned about
    // before the stop, and that memory survives.
    EXPECT_EQ(panels.size(), 3u) << "what was shown is kept across a stop";
}

TEST_F(SystemDockConflictTest, OneReadAtATime) {
    // Holds the read back until drain(), so it stays in flight while updates and ticks arrive.
    auto queue = std::make_shared<platform::InlineSerialQueue>(scheduler, "conflict",
                                                               platform::InlineSerialQueue::Mode::onDrain);
    // The panel factory is left empty, because this test makes no offer. The changed callback also
    // only records here, so the published conflict of the fixture plays no part.
    monitor = std::make_unique<SystemDockConflictMonitor>(
        SystemDockConflictMonitor::Environment{scheduler,
                                               [&](const std::string&) { return queue; },
                                               &domains.domain(dockDomain),
                                               &desktop.accessibility(),
                                               &desktop.workspace(),
                                               {},
                                               false});
    monitor->changed = [this](const std::optional<Conflict>& conflict) { reports.push_back(conflict); };
    monitor->update({bottomRight}, screens());
    monitor->update({bottomRight}, screens());
    // Three ticks pass while the first read still waits in the queue. None of them may add a
    // second read.
    scheduler.advance(3 * SystemDockConflictMonitor::interval);
    EXPECT_EQ(monitor->reads(), 1) << "an unchanged input is not asked again, a tick waits for the read";
    // Draining performs the read, and the scheduler then carries its result to the callback. Both
    // are needed before a report appears.
    queue->drain();
    scheduler.runPending();
    EXPECT_EQ(reports, (std::vector<std::optional<Conflict>>{bottomRight}));
    // The added candidate makes this a new input, so a new read is requested, and stop() comes
    // before it can run.
    monitor->update({bottomRight, bottomLeft}, screens());
    monitor->stop();
    queue->drain();
    scheduler.runPending();
    EXPECT_EQ(reports.back(), std::nullopt) << "a read in flight at the stop publishes nothing";
    // One report comes from the finished read and one from the stop. A third would be the late
    // result of the second read.
    EXPECT_EQ(reports.size(), 2u);
}

// Checks what the three buttons of the warning do to the stored configuration.
TEST_F(SystemDockConflictTest, Remedies) {
    zavorovu::AppConfig config = settledConfig(2);
    writeSettled(config);
    auto store = makeStore();
    const zavorovu::Uuid first = store->config().docks[0].id;
    const zavorovu::Uuid second = store->config().docks[1].id;
    make();
    // Offers a conflict and calls the chosen action on the newest recorded panel. The model can
    // still be read after the action closes that panel, because the record is shared with the
    // test.
    const auto press = [&](const Conflict& conflict, const std::string& button) {
        monitor->offer(conflict, *store, {100, 0, 400, 60}, {0, 0, 1000, 775}, 0);
        const auto& model = panels.back()->model;
        (button == "hide" ? model.hide : button == "move" ? model.move : model.close)();
        EXPECT_TRUE(panels.back()->closed) << button << " closes the panel";
    };
    // Moving leads away from the shared edge: from the bottom to the left, and from either side to
    // the bottom. It is written as a placement for this display alone.
    press(Conflict{first, "Left", "Left", Edge::bottom}, "move");
    EXPECT_EQ(store->config().docks[0].screenPlacements.at("Left").edge, Edge::left);
    press(Conflict{second, "Right", "Right", Edge::left}, "move");
    EXPECT_EQ(store->config().docks[1].screenPlacements.at("Right").edge, Edge::bottom);
    press(Conflict{second, "Left", "Left", Edge::right}, "move");
    EXPECT_EQ(store->config().docks[1].screenPlacements.at("Left").edge, Edge::bottom);
    // Neither the moves above nor the plain close below may switch on the hiding of the system
    // Dock. Only the hide button does that.
    EXPECT_FALSE(store->hidesMacOSDock());
    press(Conflict{first, "Right", "Right", Edge::bottom}, "close");
    EXPECT_FALSE(store->hidesMacOSDock());
    press(Conflict{first, "Right", "Right", Edge::left}, "hide");
    EXPECT_TRUE(store->hidesMacOSDock());
}

TEST_F(SystemDockConflictTest, InertWithoutASystemDockOrInTheBackgroundTest) {
    // The first pass has no system Dock. The second has one but runs as the background test, since
    // the same flag is passed for both arguments.
    for (const bool systemDockThere : {false, true}) {
        make(systemDockThere, systemDockThere);
        monitor->update({bottomRight}, screens());
        // Lets enough time go by for a timer to show itself, so the zero reads mean that nothing
        // was started.
        scheduler.advance(5);
        EXPECT_FALSE(monitor->isWatching());
        EXPECT_TRUE(reports.empty());
        EXPECT_EQ(monitor->reads(), 0);
    }
}

// Checks the conditions under which a Dock entry may show the warning. Only the first row meets
// them all.
TEST(SystemDockConflictOffer, OfferTable) {
    const zavorovu::Uuid dock = *zavorovu::Uuid::parse("00000000-0000-0000-0000-00000000000B");
    const Conflict conflict{dock, "Right", "Right", Edge::bottom};
    const std::vector<DisplayInfo> displays = {
        DisplayInfo{"Right", "Right", {1000, 0, 1000, 800}, {1000, 0, 1000, 775}, 1, 2, false}};
    const std::string key = DockCoordinator::entryKey(dock, "Right");
    // The entry that qualifies: its panel is visible and slid in, it was last placed at the bottom
    // edge, it has a resting frame, and its collection is 5.
    const SystemDockConflicts::OfferEntry shown{true, true, Edge::bottom, {1300, 0, 400, 60}, 5};
    // Copies the good entry and spoils one field, so a failing row points at a single condition.
    const auto with = [&](auto&& change) {
        SystemDockConflicts::OfferEntry entry = shown;
        change(entry);
        return std::optional(entry);
    };
    struct Case {
        const char* name;
        std::string key;
        bool hides;
        bool missionControl;
        std::optional<Conflict> published;
        std::optional<SystemDockConflicts::OfferEntry> entry;
        bool offers;
    };
    const std::vector<Case> cases = {
        {"on screen and slid in", key, false, false, conflict, shown, true},
        {"the system Dock kept hidden", key, true, false, conflict, shown, false},
        {"Mission Control", key, false, true, conflict, shown, false},
        {"nothing published", key, false, false, std::nullopt, shown, false},
        {"another entry", DockCoordinator::entryKey(dock, "Left"), false, false, conflict, shown, false},
        {"no entry", key, false, false, conflict, std::nullopt, false},
        {"not visible", key, false, false, conflict, with([](auto& e) { e.panelVisible = false; }), false},
        {"not slid in", key, false, false, conflict, with([](auto& e) { e.revealed = false; }), false},
        {"not placed yet", key, false, false, conflict, with([](auto& e) { e.lastPlacementEdge.reset(); }), false},
        {"placed on another edge", key, false, false, conflict, with([](auto& e) { e.lastPlacementEdge = Edge::left; }),
         false},
        {"its display is gone", key, false, false, Conflict{dock, "Gone", "Gone", Edge::bottom}, shown, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The offer depends only on these arguments, so no monitor or store is needed here.
        const auto offer = SystemDockConflicts::offer(c.key, c.hides, c.missionControl, c.published, c.entry, displays);
        ASSERT_EQ(offer.has_value(), c.offers);
        if (offer) {
            // The warning is anchored to the resting frame and kept within the visible frame,
            // which is 775 high and not the full 800. The collection is passed on unchanged.
            EXPECT_EQ(offer->anchor, shown.restingFrame);
            EXPECT_EQ(offer->screen, displays[0].visibleFrame);
            EXPECT_EQ(offer->collection, 5u);
        }
    }
}

// Builds the real panel with translated texts, then checks its place on the screen, its buttons
// and its removal.
TEST_F(SystemDockConflictTest, TheQtPanel) {
    // In English, from the bundle beside the executables.
    const auto resources = std::filesystem::path(VESKADOCK_EXECUTABLE).parent_path() / "Resources";
    // Stops the test here if the texts are not in place, since the comparisons below could not
    // hold without them.
    ASSERT_TRUE(std::filesystem::exists(resources / "en.lproj" / "Localizable.strings"));
    zavorovu::installLocalizationResources(
        std::make_shared<platform::Bundle>(resources, platform::Bundle::Environment{{"LANGUAGE", "en"}}));
    SystemDockConflictPanelModel model = SystemDockConflictPanelModel::make(bottomRight, 0);
    // The title and the message are already in the model, so the translations can go again before
    // they reach other tests.
    zavorovu::installLocalizationResources(nullptr);
    EXPECT_EQ(model.title, "System Dock overlaps Wharfline");
    EXPECT_EQ(model.message,
              "Both Docks automatically hide on the same edge of Right. The system Dock may cover Wharfline.");
    int closes = 0, hides = 0;
    // Replaces the actions made by the model with counters, before the panel is built from it.
    model.close = [&] { ++closes; };
    model.hide = [&] { ++hides; };
    auto panel = makeQtConflictPanel(model, desktop.displays());
    const auto [width, height] = panel->intrinsicSize();
    EXPECT_GT(height, 60) << "every line of the message shows";
    // Uses the size the panel asks for, so this height comes from the wrapped message and not from
    // the fallback.
    const Rect frame =
        SystemDockConflictPanelModel::frame({1300, 0, 400, 60}, {1000, 0, 1000, 775}, Edge::bottom, width, height);
    panel->setFrame(frame);
    panel->orderFront();
    QWidget* widget = nullptr;
    // The panel does not hand out its widget, so it is looked up by object name among the visible
    // top-level windows.
    for (QWidget* each : QApplication::topLevelWidgets())
        if (each->objectName() == "systemDockConflict" && each->isVisible()) widget = each;
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->width(), 315);
    // Screen space y 61 is window-server y 800 − 61 − height.
    EXPECT_EQ(widget->geometry().bottom() + 1, 800 - 61);
    EXPECT_FALSE(widget->testAttribute(Qt::WA_WState_Hidden));
    // The warning must not take the keyboard away from the application in use.
    EXPECT_TRUE(widget->windowFlags() & Qt::WindowDoesNotAcceptFocus);
    // Saving a picture does not create its folder, so the folder is made first.
    QDir().mkpath(WHARFLINE_RENDER_DIR);
    widget->grab().save(QString(WHARFLINE_RENDER_DIR) + "/system-dock-conflict.png");
    widget->findChild<QToolButton*>("close")->click();
    widget->findChild<QPushButton*>("hide")->click();
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(hides, 1);
    panel->close();
    // A widget that is deleted later waits for an event loop, and none is running here. Sending
    // the pending deletions by hand makes the check below see the final state.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (QWidget* each : QApplication::topLevelWidgets()) EXPECT_NE(each->objectName(), "systemDockConflict");
}

}  // namespace
}  // namespace veskadock
