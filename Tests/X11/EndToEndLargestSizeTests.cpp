// Docks of many items at the largest icon size, on every edge of both displays: each
// stays on its display, and its plate lies under every one of its icons.

#include "X11/EndToEndFixture.h"

namespace platform::test {
namespace {

class EndToEndLargestSizeTest : public EndToEndTest, public ::testing::WithParamInterface<zavorovu::Edge> {
protected:
    // Four of each application: more than either display holds at the largest size.
    zavorovu::DockConfig crowded(const std::string& name, const std::string& display) {
        zavorovu::DockConfig made = dock(name, GetParam(), display);
        const auto items = made.items;
        for (int copy = 1; copy < 4; ++copy)
            for (const zavorovu::DockItem& item : items)
                made.items.emplace_back(item.kind, item.name, item.target, zavorovu::ItemsMode::separate, uuids);
        return made;
    }

    // The point in the margin beside an icon, between it and the outer side of the Dock.
    static zavorovu::Point margin(const Resting& dock, const Rect& icon) {
        switch (GetParam()) {
            case zavorovu::Edge::left: return {(dock.frame.minX() + icon.minX()) / 2, icon.midY()};
            case zavorovu::Edge::right: return {(dock.frame.maxX() + icon.maxX()) / 2, icon.midY()};
            case zavorovu::Edge::top: return {icon.midX(), (dock.frame.maxY() + icon.maxY()) / 2};
            default: return {icon.midX(), (dock.frame.minY() + icon.minY()) / 2};
        }
    }

    // The point one pixel inside the display's edge the Dock stands on, level with the icon.
    static zavorovu::Point edgeward(const Rect& icon, const Rect& display) {
        switch (GetParam()) {
            case zavorovu::Edge::left: return {display.minX() + 1.5, icon.midY()};
            case zavorovu::Edge::right: return {display.maxX() - 1.5, icon.midY()};
            case zavorovu::Edge::top: return {icon.midX(), display.maxY() - 1.5};
            default: return {icon.midX(), display.minY() + 1.5};
        }
    }

    // What is wrong with the Dock as `shot` shows it, the desktop without it being
    // `bare`; empty when each application's icon is drawn in its colour and every item
    // has the plate beside it.
    std::string fault(const QImage& shot, const QImage& bare, const Resting& dock, const zavorovu::DockConfig& config,
                      const Rect& display) {
        if (dock.icons.size() != config.items.size())
            return "the layout has " + std::to_string(dock.icons.size()) + " icons";
        const bool vertical = GetParam() == zavorovu::Edge::left || GetParam() == zavorovu::Edge::right;
        for (std::size_t index = 0; index < dock.icons.size(); ++index) {
            const Rect& icon = dock.icons[index];
            const std::string which = "item " + std::to_string(index);
            const zavorovu::DockItem& item = config.items[index];
            const auto app =
                std::find_if(apps.begin(), apps.end(), [&](const auto& each) { return item.name == each.first; });
            if (app != apps.end() && !near(pixelAt(shot, {icon.midX(), icon.midY()}), app->second))
                return which + " is not drawn";
            // The icon ends inside its display, with the plate between it and the edge.
            const zavorovu::Point outer = edgeward(icon, display);
            if (app != apps.end() && near(pixelAt(shot, outer), app->second)) return which + " runs into the edge";
            const zavorovu::Point beside = margin(dock, icon);
            if (near(pixelAt(shot, beside), pixelAt(bare, beside))) return which + " has no plate beside it";
            if (index > 0) {
                const Rect& before = dock.icons[index - 1];
                const double gap = vertical ? std::max(before.minY() - icon.maxY(), icon.minY() - before.maxY())
                                            : std::max(icon.minX() - before.maxX(), before.minX() - icon.maxX());
                if (gap < 0) return which + " overlaps the one before it";
            }
        }
        return {};
    }
};

INSTANTIATE_TEST_SUITE_P(Edges, EndToEndLargestSizeTest,
                         ::testing::Values(zavorovu::Edge::left, zavorovu::Edge::right, zavorovu::Edge::bottom,
                                           zavorovu::Edge::top),
                         [](const auto& info) { return std::string(zavorovu::rawValue(info.param)); });

TEST_P(EndToEndLargestSizeTest, EachDocksPlateLiesUnderAllItsIconsOnBothDisplays) {
    zavorovu::AppConfig config(uuids);
    config.docks.push_back(crowded("Main", displayID("DUMMY0")));
    config.docks.push_back(crowded("Side", displayID("DUMMY1")));
    writeConfig(config);
    // After the one-time migration to the native look, which sets the size back.
    for (zavorovu::DockConfig& dock : written.docks) {
        dock.style.iconSize = zavorovu::DockStyle::iconSizeMaximum;
        dock.style.magnification = true;
        dock.style.magnificationScale = 2;
        dock.items.insert(dock.items.begin() + 3, zavorovu::DockItem(zavorovu::ItemKind::divider, std::nullopt, "",
                                                                     zavorovu::ItemsMode::separate, uuids));
        dock.items.emplace_back(zavorovu::ItemKind::trash, std::nullopt, "", zavorovu::ItemsMode::separate, uuids);
    }
    written = written.validated();
    writeDataFolder(root(), written);
    const std::map<std::string, Resting> expected = expectedLayout(written);
    ASSERT_EQ(expected.size(), 2u);
    const Resting& main = expected.at("Main");
    const Resting& side = expected.at("Side");
    EXPECT_TRUE(covers(primaryRoot, onRoot(main.frame)));
    EXPECT_TRUE(covers(secondRoot, onRoot(side.frame)));

    movePointer({primaryRoot.midX(), primaryRoot.midY()});
    const QImage bare = grabScreen();
    launch();
    if (HasFatalFailure()) return;
    QImage shot;
    std::string faults;
    const bool drawn = eventually("icons-on-their-plates", [&] {
        shot = grabScreen();
        faults = fault(shot, bare, main, written.docks[0], screenNamed("DUMMY0")->frame);
        if (faults.empty()) faults = fault(shot, bare, side, written.docks[1], screenNamed("DUMMY1")->frame);
        return faults.empty();
    });
    screenshot("largest-size-" + std::string(zavorovu::rawValue(GetParam())));
    EXPECT_TRUE(drawn) << faults << "; " << describeWindows();
    terminate();
}

}  // namespace
}  // namespace platform::test
