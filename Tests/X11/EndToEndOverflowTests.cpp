// The overflow browser's entries as a user meets them.

#include "X11/EndToEndFixture.h"
#include "X11/EndToEndMenuFixture.h"

namespace platform::test {
namespace {

// A bottom Dock of the three applications 34 times over, far more than the display holds,
// with its overflow browser open: the popover, in root pixels.
class EndToEndOverflowTest : public EndToEndMenuTest {
protected:
    std::optional<Rect> openFullDocksOverflow() {
        zavorovu::AppConfig config = standardConfig();
        zavorovu::DockConfig& main = config.docks[0];
        const std::vector<zavorovu::DockItem> three = main.items;
        for (const auto& item : three) itemNames.insert(item.name);
        for (int copy = 0; copy < 33; ++copy)
            for (const auto& item : three)
                main.items.emplace_back(zavorovu::ItemKind::app, item.name, item.target,
                                        zavorovu::ItemsMode::separate, uuids);
        writeConfig(config);
        movePointer({960, 540});
        launch();
        if (HasFatalFailure()) return std::nullopt;
        Rect bar{};
        if (!eventually(
                "bar-at-rest",
                [&] {
                    for (const Rect& window : viewableWindows())
                        if (covers(primaryRoot, window) && window.w > 1000) bar = window;
                    return bar.w > 1000;
                },
                15))
            return std::nullopt;
        const std::vector<Rect> browser = openOverflow(bar);
        if (browser.size() != 1) return std::nullopt;
        return browser.front();
    }

    // The middle of an entry's icon in root pixels, and as the pointer helpers take it
    // (screen space: y upwards from the primary display's foot).
    static zavorovu::Point entryOnRoot(const Rect& popover, std::size_t index) {
        const ViewRect entry = DockOverflowBrowser::entryFrame(index);
        return {popover.minX() + DockOverflowBrowser::padding + entry.x + entry.w / 2,
                popover.minY() + DockOverflowBrowser::gridTop + entry.y + DockOverflowBrowser::cellSide / 2};
    }
    zavorovu::Point onScreen(zavorovu::Point root) {
        const Rect origin = onRoot({0, 0, 0, 0});
        return {root.x - origin.x, origin.y - root.y};
    }

    std::set<std::string> itemNames;
};

INSTANTIATE_TEST_SUITE_P(Layouts, EndToEndOverflowTest, ::testing::Values(DisplayLayout::secondRight),
                         [](const auto& info) { return describe(info.param); });

// A right click on an entry of the overflow browser opens that item's own menu above the
// entry, as its icon's menu on the bar would open; Escape closes it.
TEST_P(EndToEndOverflowTest, ARightClickOnAnOverflowEntryOpensItsItemsMenu) {
    const auto opened = openFullDocksOverflow();
    ASSERT_TRUE(opened) << "the overflow browser opened; " << describeWindows();
    const Rect popover = *opened;
    // The second entry of the first row.
    const auto [x, y] = entryOnRoot(popover, 1);
    clickWith(onScreen({x, y}), 3);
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

// Resting on an entry shows the item's name label above its icon, as on the bar; the
// label goes when the pointer leaves the entry, and with the popover.
TEST_P(EndToEndOverflowTest, AnOverflowEntryShowsItsNameLabelWhileThePointerRestsOnIt) {
    const auto opened = openFullDocksOverflow();
    ASSERT_TRUE(opened) << "the overflow browser opened; " << describeWindows();
    const Rect popover = *opened;
    const auto labels = [&] {
        std::vector<ProcessWindow> found;
        for (const ProcessWindow& window : viewableWindowsOf(desktop.connection(), application.processId()))
            if (itemNames.contains(titleOf(window.window))) found.push_back(window);
        return found;
    };
    ASSERT_TRUE(labels().empty()) << "no label before the pointer is on an entry";
    const zavorovu::Point entry = entryOnRoot(popover, 4);
    movePointer(onScreen(entry));
    std::vector<ProcessWindow> shown;
    ASSERT_TRUE(eventually("label-shown", [&] { return (shown = labels()).size() == 1; }));
    screenshot("overflow-entry-label");
    const Rect label = shown.front().root;
    EXPECT_LE(label.maxY(), entry.y) << "above the entry's icon";
    EXPECT_GE(label.maxY(), entry.y - DockOverflowBrowser::cellSide) << "near it";
    EXPECT_LE(label.minX(), entry.x);
    EXPECT_GE(label.maxX(), entry.x) << "over its middle";

    // Off the entries, onto the popover's title.
    movePointer(onScreen({popover.minX() + DockOverflowBrowser::padding + 4,
                          popover.minY() + DockOverflowBrowser::padding + 4}));
    EXPECT_TRUE(eventually("label-gone", [&] { return labels().empty(); }));

    movePointer(onScreen(entry));
    ASSERT_TRUE(eventually("label-again", [&] { return labels().size() == 1; }));
    key(0xff1b);
    if (HasFatalFailure()) return;
    EXPECT_TRUE(eventually("popover-closed", [&] { return newWindows().empty(); }));
    EXPECT_TRUE(eventually("label-gone-with-it", [&] { return labels().empty(); }));
    terminate();
}

}  // namespace
}  // namespace platform::test
