/*
 * Checks how notch Docks share the screen edges. An alignment is snapped to one of three slots per
 * edge: start, middle or end. NotchSlots::occupied tells whether another Dock in the configuration
 * holds a slot on a display the two have in common, and allocating moves a notch Dock to the first
 * free slot or throws a ConfigError when there is none. Allocation returns a changed copy and does
 * not add it to the configuration.
 */
#include <gtest/gtest.h>

#include "ZavoRovu/model/ConfigError.h"
#include "ZavoRovu/operations/NotchSlots.h"
#include "ZavoRovu/operations/OperationsTestSupport.h"

#include <cmath>
#include <limits>

using namespace zavorovu;
using opstest::makeDock;

TEST(NotchSlots, AlignmentsSnapToThreeSlots) {
    // Both inner bounds belong to the middle slot: 0.25 and 0.75 give 0.5, while 0.2499 gives 0
    // and 0.7501 gives 1. Values outside the range from 0 to 1 end up in the nearest outer slot.
    const std::pair<double, double> cases[] = {{-1, 0},     {0, 0},      {0.2499, 0}, {0.25, 0.5}, {0.5, 0.5},
                                               {0.75, 0.5}, {0.7501, 1}, {1, 1},      {3, 1}};
    for (auto [alignment, slot] : cases) EXPECT_EQ(NotchSlots::slot(alignment), slot) << alignment;
    EXPECT_EQ(NotchSlots::slot(std::numeric_limits<double>::quiet_NaN()), 0.5);
}

namespace {

struct NotchFixture {
    SequentialUuidGenerator uuids;
    AppConfig config{uuids};

    // The returned reference points into config.docks, so adding another Dock may invalidate it.
    // Finish using it before the next call.
    DockConfig& addNotch(std::vector<std::string> displays, Edge edge, double alignment) {
        DockConfig dock = makeDock(uuids, "Notch", std::move(displays));
        dock.style.notch = true;
        dock.placement.edge = edge;
        dock.placement.alignment = alignment;
        config.docks.push_back(dock);
        return config.docks.back();
    }

    // Builds a Dock that is not yet part of the configuration. The separate placement for D9 is
    // there so that a test can see whether allocation removes it.
    DockConfig newNotch(std::vector<std::string> displays, Edge edge, double alignment) {
        DockConfig dock = makeDock(uuids, "New", std::move(displays));
        dock.style.notch = true;
        dock.placement.edge = edge;
        dock.placement.alignment = alignment;
        dock.screenPlacements["D9"] = dock.placement;
        return dock;
    }
};

}  // namespace

TEST(NotchSlots, WhoHoldsASlot) {
    NotchFixture f;
    // Alignment 0.9 snaps to slot 1, so this Dock holds the end of the bottom edge. The entry for
    // D2 below additionally gives it the start of the top edge, since 0.1 snaps to 0.
    DockConfig& other = f.addNotch({"D1"}, Edge::bottom, 0.9);
    other.screenPlacements["D2"] = Placement{.edge = Edge::top, .alignment = 0.1};
    const DockConfig mine = f.newNotch({"D1"}, Edge::bottom, 0.5);

    EXPECT_TRUE(NotchSlots::occupied(1, Edge::bottom, mine, f.config));
    // The requested alignment is snapped too: 0.8 becomes slot 1 and meets the other Dock's 0.9
    // there.
    EXPECT_TRUE(NotchSlots::occupied(0.8, Edge::bottom, mine, f.config));
    EXPECT_FALSE(NotchSlots::occupied(0.5, Edge::bottom, mine, f.config));
    EXPECT_FALSE(NotchSlots::occupied(1, Edge::top, mine, f.config));
    // Every placement of the other Dock counts, whichever display it is for.
    EXPECT_TRUE(NotchSlots::occupied(0, Edge::top, mine, f.config));
    // A Dock never blocks itself.
    EXPECT_FALSE(NotchSlots::occupied(1, Edge::bottom, f.config.docks[0], f.config));

    struct Case {
        const char* name;
        std::vector<std::string> otherDisplays;
        std::vector<std::string> mineDisplays;
        bool enabled;
        bool notch;
        bool expected;
    };
    // Two Docks compete only if they may appear on the same display. An empty list means the
    // primary display, and it conflicts with any named display, just as * does. Disabled Docks and
    // those without a notch hold no slot.
    const Case cases[] = {
        {"common display", {"D1", "D2"}, {"D2"}, true, true, true},
        {"no common display", {"D1"}, {"D2"}, true, true, false},
        {"other on all displays", {"*"}, {"D2"}, true, true, true},
        {"other on the primary display", {}, {"D2"}, true, true, true},
        {"mine on all displays", {"D1"}, {"D3", "*"}, true, true, true},
        {"mine on the primary display", {"D1"}, {}, true, true, true},
        {"other disabled", {"D1"}, {"D1"}, false, true, false},
        {"other not a notch", {"D1"}, {"D1"}, true, false, false},
    };
    for (const auto& c : cases) {
        // other refers to the Dock inside f.config, so these assignments change the configuration
        // that occupied reads. All rows set the same three fields, so nothing is left over from
        // the previous one.
        other.displayIDs = c.otherDisplays;
        other.enabled = c.enabled;
        other.style.notch = c.notch;
        DockConfig probe = mine;
        probe.displayIDs = c.mineDisplays;
        EXPECT_EQ(NotchSlots::occupied(1, Edge::bottom, probe, f.config), c.expected) << c.name;
    }
}

TEST(NotchSlots, AllocationTriesOwnSlotThenStartMiddleEndThenTheOtherEdges) {
    struct Case {
        const char* name;
        std::vector<std::pair<Edge, double>> held;  // other notch Docks on display D1
        Edge edge;
        double alignment;
        Edge expectedEdge;
        double expectedAlignment;
    };
    // An alignment of 0.8 asks for slot 1. If that is held, 0 and then 0.5 are tried on the same
    // edge before moving to the next, where the Dock's own slot again comes first: with the bottom
    // full, it lands on the top at 1. Top is tried before bottom, and a floating Dock goes
    // straight to the edges.
    const Case cases[] = {
        {"own slot free, snapped", {}, Edge::bottom, 0.3, Edge::bottom, 0.5},
        {"own slot held", {{Edge::bottom, 1}}, Edge::bottom, 0.8, Edge::bottom, 0},
        {"start held too", {{Edge::bottom, 1}, {Edge::bottom, 0}}, Edge::bottom, 0.8, Edge::bottom, 0.5},
        {"bottom full goes to the top",
         {{Edge::bottom, 1}, {Edge::bottom, 0}, {Edge::bottom, 0.5}},
         Edge::bottom,
         0.8,
         Edge::top,
         1},
        {"top then bottom",
         {{Edge::left, 0.5}, {Edge::left, 0}, {Edge::left, 1}, {Edge::top, 0}, {Edge::top, 0.5}, {Edge::top, 1}},
         Edge::left,
         0.5,
         Edge::bottom,
         0.5},
        {"floating is never tried", {}, Edge::floating, 0.1, Edge::top, 0},
    };
    for (const auto& c : cases) {
        NotchFixture f;
        for (auto [edge, alignment] : c.held) f.addNotch({"D1"}, edge, alignment);
        const DockConfig mine = f.newNotch({"D1"}, c.edge, c.alignment);
        const DockConfig placed = NotchSlots::allocating(mine, f.config);
        EXPECT_EQ(placed.placement.edge, c.expectedEdge) << c.name;
        EXPECT_EQ(placed.placement.alignment, c.expectedAlignment) << c.name;
        // The placement for D9 has to go, since it could otherwise put the Dock somewhere other
        // than the slot just chosen.
        EXPECT_TRUE(placed.screenPlacements.empty()) << c.name;
        // Putting back the two fields that allocation may change must give the original Dock,
        // which shows that its id, style and everything else were kept.
        DockConfig rest = placed;
        rest.placement = mine.placement;
        rest.screenPlacements = mine.screenPlacements;
        EXPECT_EQ(rest, mine) << c.name;
    }
}

TEST(NotchSlots, AFullScreenRefusesAndOtherDocksPassThrough) {
    NotchFixture f;
    // Four edges with three slots each make twelve Docks. They are on all displays, so they block
    // every slot for the new Dock on D1.
    for (Edge edge : {Edge::bottom, Edge::top, Edge::left, Edge::right}) {
        for (double slot : {0.0, 0.5, 1.0}) f.addNotch({"*"}, edge, slot);
    }
    const DockConfig mine = f.newNotch({"D1"}, Edge::bottom, 0.5);
    try {
        NotchSlots::allocating(mine, f.config);
        // Reached only if allocation returns, so a missing exception does not pass unnoticed.
        FAIL() << "a thirteenth notch Dock found a slot";
    } catch (const ConfigError& error) {
        EXPECT_EQ(error.message(), "当前屏幕的 Notch 位置已满，请先调整现有 Dock");
    }

    DockConfig plain = mine;
    // Without a notch the Dock needs no slot. It comes back unchanged, placement for D9 included,
    // even though all the slots are taken.
    plain.style.notch = false;
    EXPECT_EQ(NotchSlots::allocating(plain, f.config), plain);
}
