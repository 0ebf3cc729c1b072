/*
 * Checks how output readings from RandR and screen readings from Qt are merged into one display
 * snapshot, and how two snapshots are compared to tell what happened to each display. The helpers
 * build made-up readings, so no X server is needed; each test passes them to makeSnapshot and
 * looks at the resulting screens, online list, identities and mirror sets. Readings have y growing
 * downwards in device pixels, while snapshot frames have y growing upwards from the primary
 * display's bottom-left corner with sizes in points. Most expected numbers follow from that flip.
 */
#include "Platform/linux/DisplayLayout.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace platform::x11 {
namespace {

using zavorovu::Rect;
using zavorovu::Uuid;
using enum DisplayChange;

using Change = std::pair<DisplayNumber, DisplayChanges>;

// Changes are compared as text so that a failed check prints readable flags. The text keeps the
// order of the list, so the order in which displays are reported is checked too.
std::string describe(const std::vector<Change>& changes) {
    std::string text;
    for (const auto& [display, flags] : changes)
        text += std::to_string(display) + ":" + platform::describe(flags) + " ";
    return text.empty() ? "nothing" : text;
}

std::vector<std::uint8_t> edid(std::uint8_t serial) {
    // A header, a maker and product code and a serial number: enough to tell monitors apart.
    std::vector<std::uint8_t> bytes{0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x10, 0xAC, 0x40, 0xA0};
    // Pads to 128 bytes, the size of one EDID block. Byte 12 lies past the twelve written above,
    // so it exists only after this resize.
    bytes.resize(128, 0);
    bytes[12] = serial;
    return bytes;
}

// Builds a connected output. A crtc of 0 stands for one that is plugged in but switched off, and
// the edid stays empty unless a test sets it, so identity then comes from the name and the size in
// millimetres.
OutputReading output(DisplayNumber id, std::string name, Rect frame, std::uint32_t crtc) {
    return {.id = id,
            .name = std::move(name),
            .connected = true,
            .crtc = crtc,
            .frame = frame,
            .widthMillimetres = 530,
            .heightMillimetres = 300,
            .refreshRate = 59.93};
}

OutputReading unplugged(DisplayNumber id, std::string name) {
    return {.id = id, .name = std::move(name), .connected = false};
}

// The screen as Qt shows an output: its top-left corner in device pixels, its size in
// points.
QtScreenReading qtScreen(const OutputReading& output, double scale = 1, double refreshRate = 59.93) {
    // Only the size is divided by the scale: 2560x1440 at x 2560 and scale 2 becomes 1280x720,
    // still at x 2560. Tests that want a panel shrink availableGeometry afterwards.
    const Rect geometry{output.frame.x, output.frame.y, output.frame.w / scale, output.frame.h / scale};
    return {.name = output.name,
            .geometry = geometry,
            .availableGeometry = geometry,
            .devicePixelRatio = scale,
            .refreshRate = refreshRate};
}

// Gives Qt's view when it agrees with RandR: one screen at scale 1 for each online output, in
// output order.
std::vector<QtScreenReading> qtScreens(const std::vector<OutputReading>& outputs) {
    std::vector<QtScreenReading> screens;
    for (const auto& output : outputs)
        if (output.online()) screens.push_back(qtScreen(output, 1, output.refreshRate));
    return screens;
}

std::vector<DisplayNumber> numbers(const std::vector<Screen>& screens) {
    std::vector<DisplayNumber> found;
    for (const auto& screen : screens) found.push_back(screen.number);
    return found;
}

std::vector<Rect> frames(const std::vector<Screen>& screens) {
    std::vector<Rect> found;
    for (const auto& screen : screens) found.push_back(screen.frame);
    return found;
}

TEST(DisplayUuid, IsANameBasedUuidOfTheEdidThatStaysTheSame) {
    const Uuid monitor = displayUuid(edid(1), "DP-1", 530, 300);
    // Stored in configurations, so it must not change from one release to the next.
    EXPECT_EQ(monitor.text(), "211BBD6B-0199-578B-952A-DAA716149A59");
    // The high four bits of byte 6 hold the version and the top two bits of byte 8 the variant. In
    // the text above these bytes are 57 and 95, which give 5 and 0x95 & 0xC0 = 0x80.
    EXPECT_EQ(monitor.bytes()[6] >> 4, 5) << "version";
    EXPECT_EQ(monitor.bytes()[8] & 0xC0, 0x80) << "variant";

    // With an EDID present, neither the connector name nor the size may enter the hash; here both
    // differ and the result must not.
    EXPECT_EQ(displayUuid(edid(1), "HDMI-2", 0, 0), monitor) << "the monitor keeps its identity on another connector";
    EXPECT_NE(displayUuid(edid(2), "DP-1", 530, 300), monitor) << "another monitor of the same model";
}

// Without an EDID, the same name and size must give the same UUID again, and a change in either
// must give another. Width and height are not interchangeable: 530x300 and 300x530 differ.
TEST(DisplayUuid, WithoutAnEdidIsTheConnectorAndThePhysicalSize) {
    const Uuid dummy = displayUuid({}, "DUMMY0", 0, 0);
    EXPECT_EQ(displayUuid({}, "DUMMY0", 0, 0), dummy);
    EXPECT_EQ(dummy.bytes()[6] >> 4, 5);
    EXPECT_NE(displayUuid({}, "DUMMY1", 0, 0), dummy);
    EXPECT_NE(displayUuid({}, "DUMMY0", 530, 300), dummy);
    EXPECT_NE(displayUuid({}, "DUMMY0", 530, 300), displayUuid({}, "DUMMY0", 300, 530));
    // The bytes of a connector name never pass for an EDID.
    EXPECT_NE(displayUuid({}, "", 0, 0), displayUuid({0, 0, 0, 0, 0, 0, 0, 0}, "", 0, 0));
}

// A frame's new y is the primary's bottom edge minus the frame's own bottom edge, both measured
// downwards, and x is counted from the primary's left edge. An 800 high display with its top at 0
// beside a 1080 high primary gets 1080 - 800 = 280.
TEST(DisplaySnapshot, FlipsFramesIntoScreenSpaceAboutThePrimaryDisplaysBottom) {
    struct Case {
        std::string what;
        std::vector<OutputReading> outputs;
        std::optional<DisplayNumber> primary;
        std::vector<Rect> frames;  // primary first
    };
    // In the third case the primary's bottom is at 2160, so the display above gets 2160 - 1080 =
    // 1080. In the fourth the lower display's bottom is at 2520, giving 1440 - 2520 = -1080. In
    // the last, the origin moves to the right display, so the left one gets x 0 - 1920 = -1920 and
    // y 800 - 1080 = -280.
    const std::vector<Case> cases{
        {"one display", {output(70, "DP-1", {0, 0, 1920, 1080}, 1)}, 70, {{0, 0, 1920, 1080}}},
        {"a smaller display on the right, tops aligned",
         {output(70, "DP-1", {0, 0, 1920, 1080}, 1), output(71, "DP-2", {1920, 0, 1280, 800}, 2)},
         70,
         {{0, 0, 1920, 1080}, {1920, 280, 1280, 800}}},
        {"a display above the primary one",
         {output(70, "DP-1", {0, 1080, 1920, 1080}, 1), output(71, "DP-2", {0, 0, 1920, 1080}, 2)},
         70,
         {{0, 0, 1920, 1080}, {0, 1080, 1920, 1080}}},
        {"a display below the primary one",
         {output(70, "DP-1", {0, 0, 2560, 1440}, 1), output(71, "DP-2", {320, 1440, 1920, 1080}, 2)},
         70,
         {{0, 0, 2560, 1440}, {320, -1080, 1920, 1080}}},
        {"the primary display right of another is the origin",
         {output(70, "DP-1", {0, 0, 1920, 1080}, 1), output(71, "DP-2", {1920, 0, 1280, 800}, 2)},
         71,
         {{0, 0, 1280, 800}, {-1920, -280, 1920, 1080}}},
    };
    for (const auto& c : cases) {
        const auto snapshot = makeSnapshot(c.outputs, c.primary, qtScreens(c.outputs));
        EXPECT_EQ(frames(snapshot.screens), c.frames) << c.what;
    }
}

TEST(DisplaySnapshot, TakesQtsScreenParametersAndRandrsIdentities) {
    const std::vector<OutputReading> outputs{output(70, "DP-1", {0, 0, 2560, 1440}, 1),
                                             output(71, "DP-2", {2560, 0, 1920, 1080}, 2)};
    // Scale 2 makes the 2560x1440 mode 1280x720 points. The rate differs from the 59.93 in the
    // RandR reading, so the expected 144 shows that Qt's value is used, rounded to a whole number.
    auto built = qtScreen(outputs[0], 2, 143.86);
    // A panel along the bottom edge.
    built.availableGeometry = {0, 0, 1280, 700};
    const auto snapshot = makeSnapshot(outputs, 70, {built, qtScreen(outputs[1])});

    ASSERT_EQ(snapshot.screens.size(), 2u);
    // The work area covers the top 700 of 720 points. Once flipped, the 20 points left for the
    // panel lie below it, hence a visible y of 20.
    EXPECT_EQ(snapshot.screens[0], (Screen{.number = 70,
                                           .uuid = displayUuid({}, "DP-1", 530, 300),
                                           .unit = 0,
                                           .name = "DP-1",
                                           .frame = {0, 0, 1280, 720},
                                           .visibleFrame = {0, 20, 1280, 700},
                                           .backingScale = 2,
                                           .maximumFramesPerSecond = 144}));
    // The flip uses the primary's height in points, not pixels: 720 - 1080 = -360. The x stays at
    // 2560, since positions are not scaled.
    EXPECT_EQ(snapshot.screens[1].frame, (Rect{2560, -360, 1920, 1080}));
    EXPECT_EQ(snapshot.screens[1].maximumFramesPerSecond, 60);
}

// The two lists differ in order: screens starts with the primary display and continues in output
// order, while online keeps output order throughout. Both must hold the same displays, whichever
// of them Qt shows.
TEST(DisplaySnapshot, ListsTheOnlineOutputsPrimaryFirst) {
    struct Case {
        std::string what;
        std::vector<OutputReading> outputs;
        std::optional<DisplayNumber> primary;
        std::vector<std::string> qtScreens;  // Qt's order
        std::vector<DisplayNumber> screens;
        std::vector<DisplayNumber> online;
    };
    const auto left = output(70, "DP-1", {0, 0, 1920, 1080}, 1);
    const auto middle = output(71, "DP-2", {1920, 0, 1920, 1080}, 2);
    const auto right = output(72, "DP-3", {3840, 0, 1920, 1080}, 3);
    // Connected but without a CRTC, so it is offline, even when it is named as the primary output
    // or Qt still has a screen for it.
    auto off = output(73, "DP-4", {}, 0);
    // Still driven by a CRTC after its cable was pulled: it shows nothing.
    auto drivenUnplugged = output(75, "DP-6", {5760, 0, 1920, 1080}, 5);
    // Being driven is not enough to be online: this output keeps CRTC 5 and a frame, and still
    // must not appear.
    drivenUnplugged.connected = false;
    const std::vector<Case> cases{
        {"the server's primary output, then output order",
         {left, middle, right},
         71,
         {"DP-2", "DP-1", "DP-3"},
         {71, 70, 72},
         {70, 71, 72}},
        {"Qt's order does not matter", {left, middle, right}, 70, {"DP-3", "DP-1", "DP-2"}, {70, 71, 72}, {70, 71, 72}},
        {"without a primary output, the output of Qt's first screen",
         {left, middle, right},
         std::nullopt,
         {"DP-3", "DP-1", "DP-2"},
         {72, 70, 71},
         {70, 71, 72}},
        {"a primary output that is off counts as none", {left, middle, off}, 73, {"DP-2", "DP-1"}, {71, 70}, {70, 71}},
        {"without Qt's screens, the first online output", {off, middle, left}, std::nullopt, {}, {71, 70}, {71, 70}},
        {"connected and off, unplugged, or unplugged while still driven, is offline",
         {left, off, unplugged(74, "DP-5"), drivenUnplugged},
         70,
         {"DP-1", "DP-6"},
         {70},
         {70}},
        {"a screen Qt still shows for an output that is off is gone", {left, off}, 70, {"DP-1", "DP-4"}, {70}, {70}},
        {"an output Qt does not show yet is there", {left, middle}, 70, {"DP-1"}, {70, 71}, {70, 71}},
        {"nothing online", {off, unplugged(74, "DP-5")}, std::nullopt, {"DP-4"}, {}, {}},
    };
    for (const auto& c : cases) {
        std::vector<QtScreenReading> qt;
        for (const auto& name : c.qtScreens) {
            // The screens are made from names alone, so a case can give Qt an order of its own,
            // leave out an online output or keep one that is off. The frame is copied from the
            // output of that name, so both sources agree on geometry.
            QtScreenReading screen{.name = name, .refreshRate = 60};
            for (const auto& output : c.outputs)
                if (output.name == name) screen.geometry = screen.availableGeometry = output.frame;
            qt.push_back(screen);
        }
        const auto snapshot = makeSnapshot(c.outputs, c.primary, qt);
        EXPECT_EQ(numbers(snapshot.screens), c.screens) << c.what;
        std::vector<DisplayNumber> online;
        for (const auto& display : snapshot.online) online.push_back(display.number);
        EXPECT_EQ(online, c.online) << c.what;
    }
}

TEST(DisplaySnapshot, AScreenQtDoesNotShowYetComesFromRandr) {
    // Its rate differs from the primary's, so the 75 expected below can come only from this
    // reading.
    auto later = output(71, "DP-2", {1920, 0, 1280, 800}, 2);
    later.refreshRate = 74.97;
    const auto primary = output(70, "DP-1", {0, 0, 1920, 1080}, 1);
    const auto snapshot = makeSnapshot({primary, later}, 70, {qtScreen(primary, 2)});
    ASSERT_EQ(snapshot.screens.size(), 2u);
    // In points of the primary display's scale.
    EXPECT_EQ(snapshot.screens[1], (Screen{.number = 71,
                                           .uuid = displayUuid({}, "DP-2", 530, 300),
                                           .name = "DP-2",
                                           .frame = {1920, 140, 640, 400},
                                           .visibleFrame = {1920, 140, 640, 400},
                                           .backingScale = 2,
                                           .maximumFramesPerSecond = 75}));
}

TEST(DisplaySnapshot, AScreenQtHasNotCaughtUpWithComesFromRandr) {
    // RandR has a new mode for the primary display and has moved the other one left;
    // Qt still shows the old layout, with a panel on the primary display.
    auto primary = output(70, "DP-1", {0, 0, 1280, 800}, 1);
    primary.refreshRate = 74.97;
    const auto other = output(71, "DP-2", {1280, 0, 1920, 1080}, 2);
    // Name and scale fit, but 1920x1080 does not match RandR's 1280x800. That mismatch marks the
    // reading as out of date, so its work area and rate must be dropped along with its geometry.
    const QtScreenReading stalePrimary{.name = "DP-1",
                                       .geometry = {0, 0, 1920, 1080},
                                       .availableGeometry = {0, 0, 1920, 1040},
                                       .devicePixelRatio = 1,
                                       .refreshRate = 59.93};
    // Only the position is out of date here: the size matches, but Qt has x 1920 where RandR has
    // 1280.
    const QtScreenReading staleOther{.name = "DP-2",
                                     .geometry = {1920, 0, 1920, 1080},
                                     .availableGeometry = {1920, 0, 1920, 1080},
                                     .devicePixelRatio = 1,
                                     .refreshRate = 59.93};
    const auto snapshot = makeSnapshot({primary, other}, 70, {stalePrimary, staleOther});
    ASSERT_EQ(snapshot.screens.size(), 2u);
    EXPECT_EQ(snapshot.screens[0].frame, (Rect{0, 0, 1280, 800}));
    EXPECT_EQ(snapshot.screens[0].visibleFrame, (Rect{0, 0, 1280, 800})) << "Qt's work area is of the old mode";
    EXPECT_EQ(snapshot.screens[0].maximumFramesPerSecond, 75);
    // The flip must use the primary's new height as well: 800 - 1080 = -280. The old height of
    // 1080 would give 0.
    EXPECT_EQ(snapshot.screens[1].frame, (Rect{1280, -280, 1920, 1080}));
}

// Monitors with the same EDID share a UUID, so the unit number is what tells them apart. It counts
// up from 0 separately for each identity.
TEST(DisplaySnapshot, NumbersUnitsOfIdenticalMonitorsInOutputOrder) {
    auto first = output(70, "DP-1", {1920, 0, 1920, 1080}, 1);
    auto second = output(71, "DP-2", {0, 0, 1920, 1080}, 2);
    auto other = output(72, "DP-3", {3840, 0, 1920, 1080}, 3);
    auto third = output(73, "DP-4", {5760, 0, 1920, 1080}, 4);
    auto switchedOff = output(69, "DP-0", {}, 0);
    // The switched-off output has the same EDID and comes first in the list, which shows that
    // outputs that are offline use up no unit number.
    first.edid = second.edid = third.edid = switchedOff.edid = edid(7);
    other.edid = edid(8);
    const std::vector<OutputReading> outputs{switchedOff, first, second, other, third};
    // The primary display is the second of its kind; units follow the outputs.
    const auto snapshot = makeSnapshot(outputs, 71, qtScreens(outputs));

    std::map<DisplayNumber, std::uint32_t> units;
    for (const auto& screen : snapshot.screens) units[screen.number] = screen.unit;
    // Outputs 70, 71 and 73 share one EDID and get 0, 1 and 2. Output 72 has another and starts at
    // 0 again, without leaving a gap in the first count.
    EXPECT_EQ(units, (std::map<DisplayNumber, std::uint32_t>{{70, 0}, {71, 1}, {72, 0}, {73, 2}}));
    // The primary, 71, comes first, so the screens run 71, 70, 72, 73: the first two are of the
    // same model and the third is the other one.
    EXPECT_EQ(snapshot.screens[0].uuid, snapshot.screens[1].uuid);
    EXPECT_NE(snapshot.screens[0].uuid, snapshot.screens[2].uuid);
}

// Mirroring is decided by equal position and size, not by a shared CRTC: two CRTCs set to the same
// area also count, but a shared corner alone does not. A display in no set is its own primary.
TEST(DisplaySnapshot, OutputsShowingOneAreaFormAMirrorSet) {
    struct Case {
        std::string what;
        std::vector<OutputReading> outputs;
        DisplayNumber primary;
        // For each online output: whether in a mirror set, and the set's primary display.
        std::vector<DisplaySnapshot::Display> displays;
    };
    const Rect area{0, 0, 1920, 1080};
    // The set is led by the primary display if it is a member, else by the lowest number. In the
    // third case 72 is listed before 71, yet 71 leads, so list order does not decide.
    const std::vector<Case> cases{
        {"two outputs on one CRTC",
         {output(70, "DP-1", area, 1), output(71, "DP-2", area, 1), output(72, "DP-3", {1920, 0, 1920, 1080}, 2)},
         70,
         {{70, 70, true}, {71, 70, true}, {72, 72, false}}},
        {"two CRTCs set to one position and size",
         {output(70, "DP-1", area, 1), output(71, "DP-2", area, 2)},
         71,
         {{70, 71, true}, {71, 71, true}}},
        {"the primary display outside the set: the lowest output leads",
         {output(70, "DP-1", {1920, 0, 1920, 1080}, 1), output(72, "DP-3", area, 3), output(71, "DP-2", area, 2)},
         70,
         {{70, 70, false}, {72, 71, true}, {71, 71, true}}},
        {"one position, another size, is no mirror",
         {output(70, "DP-1", area, 1), output(71, "DP-2", {0, 0, 1280, 800}, 2)},
         70,
         {{70, 70, false}, {71, 71, false}}},
    };
    for (const auto& c : cases) {
        const auto snapshot = makeSnapshot(c.outputs, c.primary, qtScreens(c.outputs));
        EXPECT_EQ(snapshot.online, c.displays) << c.what;
    }
    // mirrors() names the display being copied, so it is empty for the leader of the set even
    // though that one is in the set too.
    const auto mirrored = makeSnapshot(cases[0].outputs, 70, qtScreens(cases[0].outputs));
    EXPECT_EQ(mirrored.find(71)->mirrors(), 70u);
    EXPECT_EQ(mirrored.find(70)->mirrors(), std::nullopt);
    EXPECT_EQ(frames(mirrored.screens)[1], frames(mirrored.screens)[0]) << "a mirror has the frame it shows";
}

// An empty output list means Qt is the only source. Numbers then follow Qt's order from 1, the
// first screen serves as the primary for the flip (1080 - 800 = 280), and a rate of 0 is replaced
// by 60.
TEST(DisplaySnapshot, WithoutRandrTheScreensAreQtsNumberedFromOne) {
    const std::vector<QtScreenReading> qt{
        {.name = "screen", .geometry = {0, 0, 1920, 1080}, .availableGeometry = {0, 0, 1920, 1080}, .refreshRate = 60},
        {.name = "other",
         .geometry = {1920, 0, 1280, 800},
         .availableGeometry = {1920, 0, 1280, 800},
         .refreshRate = 0}};
    const auto snapshot = makeSnapshot({}, std::nullopt, qt);
    EXPECT_EQ(numbers(snapshot.screens), (std::vector<DisplayNumber>{1, 2}));
    EXPECT_EQ(frames(snapshot.screens), (std::vector<Rect>{{0, 0, 1920, 1080}, {1920, 280, 1280, 800}}));
    EXPECT_EQ(snapshot.screens[1].maximumFramesPerSecond, 60) << "an unknown rate";
    EXPECT_EQ(snapshot.online.size(), 2u);
}

// Each case changes one thing between two layouts and lists the flags expected for each display,
// in order. Displays that did not change must be missing from the list, and the display that is
// primary afterwards comes before the others.
TEST(DisplayChanges, DiffsTwoSnapshotsIntoWhatHappenedToEachDisplay) {
    const auto primary = output(70, "DP-1", {0, 0, 1920, 1080}, 1);
    const auto right = output(71, "DP-2", {1920, 0, 1920, 1080}, 2);
    auto smaller = right;
    smaller.frame = {1920, 0, 1280, 800};
    auto moved = right;
    // This local hides the enumerator of the same name brought in by the using declaration, which
    // is why the cases below write DisplayChange::moved in full.
    moved.frame = {1920, 200, 1920, 1080};
    auto mirroring = right;
    // Taking the primary's frame is enough to form a mirror set, though the CRTC numbers still
    // differ.
    mirroring.frame = primary.frame;
    auto faster = right;
    faster.refreshRate = 143.9;
    auto off = right;
    off.crtc = 0;
    auto primaryOff = primary;
    primaryOff.crtc = 0;

    // One side of a comparison. The defaults make 70 the primary and leave the second display
    // unscaled, so a case states only what it changes.
    struct Layout {
        std::vector<OutputReading> outputs;
        DisplayNumber primary = 70;
        double secondScale = 1;
    };
    struct Case {
        std::string what;
        Layout before;
        Layout after;
        std::vector<Change> changes;
    };
    // Flags follow the flipped frames, not the raw readings. The smaller mode keeps its top at 0,
    // but its y goes from 0 to 1080 - 800 = 280, so it counts as moved. Scale 2 makes 1080 pixels
    // 540 points and y 540, with the same effect. A new rate alone is setMode without
    // desktopShapeChanged. Mirroring shifts x from 1920 to 0, yet is reported as mirror and not as
    // moved. A primary that is unplugged gets setMain together with removed, and is listed last.
    const std::vector<Case> cases{
        {"nothing", {{primary, right}}, {{primary, right}}, {}},
        {"plugged in", {{primary, off}}, {{primary, right}}, {{71, added | desktopShapeChanged}}},
        {"unplugged", {{primary, right}}, {{primary, off}}, {{71, removed | desktopShapeChanged}}},
        {"moved", {{primary, right}}, {{primary, moved}}, {{71, DisplayChange::moved | desktopShapeChanged}}},
        {"a smaller mode, tops aligned, so its bottom moved up",
         {{primary, right}},
         {{primary, smaller}},
         {{71, DisplayChange::moved | setMode | desktopShapeChanged}}},
        {"a faster refresh", {{primary, right}}, {{primary, faster}}, {{71, setMode}}},
        {"another scale: the same pixels are fewer points",
         {{primary, right}},
         {{primary, right}, 70, 2},
         {{71, DisplayChange::moved | setMode | desktopShapeChanged}}},
        {"another primary display moves both, as the origin goes with it",
         {{primary, right}, 70},
         {{primary, right}, 71},
         {{71, DisplayChange::moved | setMain | desktopShapeChanged},
          {70, DisplayChange::moved | setMain | desktopShapeChanged}}},
        {"another primary display of another size moves the other one in screen space",
         {{primary, smaller}, 70},
         {{primary, smaller}, 71},
         {{71, DisplayChange::moved | setMain | desktopShapeChanged},
          {70, DisplayChange::moved | setMain | desktopShapeChanged}}},
        {"the primary display unplugged",
         {{primary, right}, 70},
         {{primaryOff, right}, 71},
         {{71, DisplayChange::moved | setMain | desktopShapeChanged}, {70, removed | setMain | desktopShapeChanged}}},
        {"mirrored", {{primary, right}}, {{primary, mirroring}}, {{71, mirror | desktopShapeChanged}}},
        {"unmirrored", {{primary, mirroring}}, {{primary, right}}, {{71, unmirror | desktopShapeChanged}}},
    };
    // Qt's screens are derived from the same outputs, so both sources agree and the differences
    // come only from the layouts. The second scale applies to DP-2 alone.
    const auto snapshotOf = [](const Layout& layout) {
        std::vector<QtScreenReading> qt;
        for (const auto& output : layout.outputs)
            if (output.online())
                qt.push_back(qtScreen(output, output.name == "DP-2" ? layout.secondScale : 1, output.refreshRate));
        return makeSnapshot(layout.outputs, layout.primary, qt);
    };
    for (const auto& c : cases) {
        EXPECT_EQ(describe(changesBetween(snapshotOf(c.before), snapshotOf(c.after))), describe(c.changes)) << c.what;
    }
}

// A panel that takes 40 points changes the visible frame, so the screens compare as unequal, but
// frame, mode and primary stay as they were. The list of changes must therefore be empty, and
// callers that need the work area have to compare the screens themselves.
TEST(DisplayChanges, AChangeOfTheVisibleFrameAloneCallsNoCallback) {
    const auto primary = output(70, "DP-1", {0, 0, 1920, 1080}, 1);
    auto withPanel = qtScreen(primary);
    withPanel.availableGeometry = {0, 0, 1920, 1040};
    const auto before = makeSnapshot({primary}, 70, {qtScreen(primary)});
    const auto after = makeSnapshot({primary}, 70, {withPanel});
    EXPECT_NE(before.screens, after.screens);
    EXPECT_TRUE(changesBetween(before, after).empty());
}

}  // namespace
}  // namespace platform::x11
