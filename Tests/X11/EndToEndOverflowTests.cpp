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
        barFrame = bar;
        return browser.front();
    }

    void button(std::uint8_t type) {
        XcbConnection& connection = desktop.connection();
        xcb_test_fake_input(connection.raw(), type, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        ASSERT_TRUE(connection.sync());
    }

    // Keeps moving the pointer about a screen point until the condition holds: a drag
    // hears of the pointer from its moves.
    ::testing::AssertionResult holdAt(const std::string& what, zavorovu::Point at, std::function<bool()> condition) {
        int step = 0;
        return eventually(what, [&] {
            movePointer({at.x + step++ % 3, at.y});
            return condition();
        });
    }

    std::vector<zavorovu::Uuid> savedItems() {
        try {
            std::vector<zavorovu::Uuid> ids;
            for (const auto& item : savedConfig().docks.at(0).items) ids.push_back(item.id);
            return ids;
        } catch (const std::exception&) {
            return {};
        }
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
    // The bar's window, in root pixels.
    Rect barFrame{};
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

// An entry pressed in the overflow browser and dragged onto the bar opens a gap there as
// an icon dragged along the bar does, and let go in it the item moves there; another entry
// dragged off the Docks and the popover and held there shows "Remove", and let go there
// it is gone from config.json; one let go on another entry goes before that entry's item.
TEST_P(EndToEndOverflowTest, AnOverflowEntryDraggedOntoTheBarOrAnotherEntryMovesThereAndOneHeldOffEveryDockGoes) {
    const auto opened = openFullDocksOverflow();
    ASSERT_TRUE(opened) << "the overflow browser opened; " << describeWindows();
    // The bar's icons as drawn along its middle row, in screen space.
    const QImage drawn = grabScreen();
    std::vector<Rect> icons;
    {
        const int row = static_cast<int>(barFrame.midY());
        int start = -1;
        QColor run;
        for (int x = static_cast<int>(barFrame.minX()); x <= static_cast<int>(barFrame.maxX()); ++x) {
            const QColor c = drawn.pixelColor(x, row);
            const bool coloured = std::any_of(apps.begin(), apps.end(), [&](const auto& app) { return near(c, app.second); });
            if (coloured && start < 0) {
                start = x;
                run = c;
            } else if (start >= 0 && (!coloured || !near(c, run))) {
                const zavorovu::Point foot = onScreen({double(start), barFrame.maxY()});
                icons.push_back({foot.x, foot.y, double(x - start), barFrame.h});
                start = coloured ? x : -1;
                run = c;
            }
        }
    }
    const std::size_t fits = icons.size();
    ASSERT_GE(fits, 3u);
    std::vector<zavorovu::Uuid> order;
    for (const zavorovu::DockItem& item : written.docks[0].items) order.push_back(item.id);
    ASSERT_GT(order.size(), fits + 4);
    const QColor second = apps[1].second;

    // The first entry, pressed and pulled a few points, then over the bar's second icon.
    const zavorovu::Point first = onScreen(entryOnRoot(*opened, 0));
    movePointer(first);
    ASSERT_TRUE(eventually("over-the-entry", [&] { return pointerTakenByApplication(); }));
    button(XCB_BUTTON_PRESS);
    for (double rise : {2.0, 5.0, 9.0}) movePointer({first.x, first.y + rise});
    const Rect slot = icons[1];
    ASSERT_TRUE(holdAt("gap-opened", {slot.minX() + 2, slot.midY()}, [&] {
        return !near(pixelAt(grabScreen(), {slot.midX(), slot.midY()}), second);
    })) << "the second icon made room";
    screenshot("overflow-entry-over-the-bar");
    button(XCB_BUTTON_RELEASE);
    std::vector<zavorovu::Uuid> moved = order;
    moved.erase(moved.begin() + static_cast<std::ptrdiff_t>(fits));
    moved.insert(moved.begin() + 1, order[fits]);
    EXPECT_TRUE(eventually("moved-and-saved", [&] { return savedItems() == moved; }))
        << "config.json has the item second on its Dock";
    EXPECT_TRUE(eventually("drawn-there", [&] {
        return near(pixelAt(grabScreen(), {slot.midX(), slot.midY()}), apps[fits % apps.size()].second);
    }));

    // The overflow now begins with the item the move pushed off the bar.
    std::vector<Rect> shown = newWindows();
    if (shown.size() != 1) shown = openOverflow(barFrame);
    ASSERT_EQ(shown.size(), 1u) << describeWindows();
    const Rect popover = shown.front();
    const zavorovu::Point pushed = onScreen(entryOnRoot(popover, 0));
    movePointer(pushed);
    ASSERT_TRUE(eventually("over-the-entry-again", [&] { return pointerTakenByApplication(); }));
    button(XCB_BUTTON_PRESS);
    for (double rise : {2.0, 5.0, 9.0}) movePointer({pushed.x + rise, pushed.y});
    // Beside the popover, clear of it, well above the Dock.
    const zavorovu::Point zone = onScreen({popover.minX() - 160, popover.minY() + 60});
    const auto labelAbove = [&] {
        const Rect pointer = onRoot({zone.x, zone.y, 0, 0});
        for (const Rect& label : popUps({"_NET_WM_WINDOW_TYPE_TOOLTIP"}))
            if (label.maxY() <= pointer.y - 30 && label.minX() < pointer.x && label.maxX() > pointer.x) return true;
        return false;
    };
    ASSERT_TRUE(holdAt("armed", zone, labelAbove)) << describeWindows();
    screenshot("overflow-entry-remove-label");
    button(XCB_BUTTON_RELEASE);
    std::vector<zavorovu::Uuid> removed = moved;
    removed.erase(removed.begin() + static_cast<std::ptrdiff_t>(fits));
    EXPECT_TRUE(eventually("removed-and-saved", [&] { return savedItems() == removed; }))
        << "config.json has the Dock without the item";

    // Within the grid: the first entry let go on the fifth goes before that one's item.
    shown = newWindows();
    if (shown.size() != 1) shown = openOverflow(barFrame);
    ASSERT_EQ(shown.size(), 1u) << describeWindows();
    const Rect grid = shown.front();
    const zavorovu::Point lifted = onScreen(entryOnRoot(grid, 0));
    const zavorovu::Point onto = entryOnRoot(grid, 4);
    movePointer(lifted);
    ASSERT_TRUE(eventually("over-the-grid", [&] { return pointerTakenByApplication(); }));
    button(XCB_BUTTON_PRESS);
    for (double rise : {2.0, 5.0, 9.0}) movePointer({lifted.x + rise, lifted.y});
    // The dragged icon's window has come to the pointer over the fifth entry.
    ASSERT_TRUE(holdAt("over-the-fifth-entry", onScreen(onto), [&] {
        for (const Rect& window : viewableWindows())
            if (window.w < DockOverflowBrowser::cellSide && window.minX() <= onto.x + 3 && window.maxX() >= onto.x &&
                window.minY() <= onto.y && window.maxY() >= onto.y)
                return true;
        return false;
    })) << describeWindows();
    button(XCB_BUTTON_RELEASE);
    std::vector<zavorovu::Uuid> regrouped = removed;
    const zavorovu::Uuid leading = regrouped[fits];
    regrouped.erase(regrouped.begin() + static_cast<std::ptrdiff_t>(fits));
    regrouped.insert(regrouped.begin() + static_cast<std::ptrdiff_t>(fits + 3), leading);
    EXPECT_TRUE(eventually("regrouped-and-saved", [&] { return savedItems() == regrouped; }))
        << "config.json has the item before the fifth entry's";
    movePointer({960, 540});
    terminate();
}

}  // namespace
}  // namespace platform::test
