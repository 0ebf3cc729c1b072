// The overflow browser's entries as a user meets them.

#include "X11/EndToEndFixture.h"
#include "X11/EndToEndMenuFixture.h"

namespace platform::test {
namespace {

// A right click on an entry of the overflow browser opens that item's own menu above the
// entry, as its icon's menu on the bar would open; Escape closes it.
TEST_P(EndToEndMenuTest, ARightClickOnAnOverflowEntryOpensItsItemsMenu) {
    zavorovu::AppConfig config = standardConfig();
    zavorovu::DockConfig& main = config.docks[0];
    const std::vector<zavorovu::DockItem> three = main.items;
    for (int copy = 0; copy < 33; ++copy)
        for (const auto& item : three)
            main.items.emplace_back(zavorovu::ItemKind::app, item.name, item.target, zavorovu::ItemsMode::separate,
                                    uuids);
    writeConfig(config);
    movePointer({960, 540});
    launch();
    if (HasFatalFailure()) return;
    Rect bar{};
    ASSERT_TRUE(eventually(
        "bar-at-rest",
        [&] {
            for (const Rect& window : viewableWindows())
                if (covers(primaryRoot, window) && window.w > 1000) bar = window;
            return bar.w > 1000;
        },
        15));
    const std::vector<Rect> browser = openOverflow(bar);
    ASSERT_EQ(browser.size(), 1u) << "the overflow browser opened; " << describeWindows();
    const Rect popover = browser.front();
    // The second entry of the first row, in root pixels; the screen space the pointer
    // helpers take has y upwards from the primary display's foot.
    const ViewRect second = DockOverflowBrowser::entryFrame(1);
    const double x = popover.minX() + DockOverflowBrowser::padding + second.x + second.w / 2;
    const double y = popover.minY() + DockOverflowBrowser::gridTop + second.y + DockOverflowBrowser::cellSide / 2;
    const Rect origin = onRoot({0, 0, 0, 0});
    clickWith({x - origin.x, origin.y - y}, 3);
    if (HasFatalFailure()) return;
    std::vector<Rect> shown;
    ASSERT_TRUE(eventually("entry-menu-shown", [&] { return (shown = newWindows()).size() == 2; }))
        << describeWindows();
    screenshot("overflow-entry-menu");
    const auto bubble = std::find_if(shown.begin(), shown.end(), [&](const Rect& r) { return !(r == popover); });
    ASSERT_NE(bubble, shown.end());
    EXPECT_TRUE(covers(primaryRoot, *bubble));
    EXPECT_LE(bubble->minX(), x) << "beside the entry";
    EXPECT_GE(bubble->maxX(), x);
    EXPECT_LE(bubble->maxY(), y - DockOverflowBrowser::cellSide / 2 + 2) << "above the entry, where its tail points";
    key(0xff1b);
    if (HasFatalFailure()) return;
    EXPECT_TRUE(eventually("menu-closed", [&] { return newWindows().size() <= 1; }));
    terminate();
    std::ifstream log(root() + "/Diagnostics/activation.log");
    std::stringstream lines;
    lines << log.rdbuf();
    EXPECT_NE(lines.str().find("menu-shown frame="), std::string::npos) << lines.str();
}

}  // namespace
}  // namespace platform::test
