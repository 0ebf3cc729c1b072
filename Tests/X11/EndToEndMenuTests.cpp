// The Docks' menus and what their rows do.

#include "X11/EndToEndFixture.h"
#include "X11/EndToEndMenuFixture.h"

namespace platform::test {
namespace {

// A folder item is shown by the desktop's file manager through its bus interface: the
// call carries the folder's URI to the file manager's name and path.
TEST_F(EndToEndTest, OpenInFileManagerOfAFolderItemAsksTheFileManagerOnTheSessionBusToShowIt) {
    veskadock::testing::PrivateSessionBus bus;
    ASSERT_TRUE(bus.isRunning()) << "dbus-daemon did not start";
    const std::string folder = directory.path().toStdString() + "/home/Old Downloads";
    std::filesystem::create_directories(folder);
    RecordingFileManager files;
    QDBusConnection fileManager = bus.connect(QStringLiteral("file manager"));
    ASSERT_TRUE(fileManager.registerService(QStringLiteral("org.freedesktop.FileManager1")));
    ASSERT_TRUE(fileManager.registerVirtualObject(QStringLiteral("/"), &files, QDBusConnection::SubPath));

    zavorovu::AppConfig config(uuids);
    zavorovu::DockConfig main = dock("Main", zavorovu::Edge::bottom, displayID("DUMMY0"));
    main.items.emplace_back(zavorovu::ItemKind::folder, "Downloads", folder, zavorovu::ItemsMode::separate, uuids);
    config.docks.push_back(std::move(main));
    config.docks.push_back(dock("Side", zavorovu::Edge::left, displayID("DUMMY1")));
    writeConfig(config);
    const std::map<std::string, Resting> expected = expectedLayout(written);
    const Resting& resting = expected.at("Main");
    ASSERT_EQ(resting.icons.size(), apps.size() + 1);

    movePointer({960, 540});
    launch(bus.address());
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually(
        "dock-shown", [&] { return shows(resting.frame); }, 15));
    // A click opens the folder's own browser; its menu's last row, "Open in File Manager",
    // hands it to the file manager.
    const Rect icon = resting.icons.back();
    const std::vector<Rect> before = viewableWindows();
    movePointer({icon.midX(), icon.midY()});
    ASSERT_TRUE(waitUntil([&] { return pointerTakenByApplication(); }, 10)) << describeWindows();
    XcbConnection& connection = desktop.connection();
    xcb_test_fake_input(connection.raw(), XCB_BUTTON_PRESS, 3, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    xcb_test_fake_input(connection.raw(), XCB_BUTTON_RELEASE, 3, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    ASSERT_TRUE(connection.sync());
    std::optional<Rect> menu;
    // The tallest new window, once it has settled: the item's name label may come up too,
    // and the menu may still be laying itself out.
    ASSERT_TRUE(eventually(
        "menu-shown",
        [&] {
            const std::optional<Rect> previous = menu;
            menu.reset();
            for (const Rect& window : viewableWindows())
                if (std::find(before.begin(), before.end(), window) == before.end() && (!menu || window.h > menu->h))
                    menu = window;
            return menu && previous && *menu == *previous && menu->h > 100;
        },
        10));
    click({menu->midX(), primaryRoot.h - (menu->maxY() - 16)});
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually(
        "folder-shown", [&] { return !files.calls.empty(); }, 15))
        << "the application said: " << application.readAllStandardError().toStdString();
    const QDBusMessage& call = files.calls.front();
    EXPECT_EQ(call.path(), QStringLiteral("/org/freedesktop/FileManager1"));
    EXPECT_EQ(call.interface(), QStringLiteral("org.freedesktop.FileManager1"));
    EXPECT_EQ(call.member(), QStringLiteral("ShowFolders"));
    ASSERT_EQ(call.arguments().size(), 2);
    EXPECT_EQ(call.arguments()[0].toStringList(),
              QStringList{QUrl::fromLocalFile(QString::fromStdString(folder)).toString(QUrl::FullyEncoded)});
    EXPECT_EQ(files.calls.size(), 1u) << "one call for one choice";
    terminate();
}

INSTANTIATE_TEST_SUITE_P(Layouts, EndToEndMenuTest,
                         ::testing::Values(DisplayLayout::secondRight, DisplayLayout::secondLeftLower),
                         [](const auto& info) { return describe(info.param); });

TEST_P(EndToEndMenuTest, ASecondaryClickOnADocksBackgroundOpensItsMenuBesideTheClickAndAChosenEntryActs) {
    writeConfig(standardConfig());
    const std::map<std::string, Resting> expected = expectedLayout(written);
    const Resting& side = expected.at("Side");
    const Resting& main = expected.at("Main");
    ASSERT_EQ(side.icons.size(), apps.size());
    movePointer({960, 540});
    launch();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually(
        "icons-drawn",
        [&] {
            const QImage shot = grabScreen();
            return iconsDrawn(shot, side, zavorovu::Edge::left) && iconsDrawn(shot, main, zavorovu::Edge::bottom);
        },
        15));

    // The side Dock hugs the left edge of the second display: the bubble opens to its
    // right, inside that display, its tail at the click.
    std::vector<Rect> before = viewableWindows();
    const zavorovu::Point at = besideIcons(side, true);
    clickWith(at, 3);
    if (HasFatalFailure()) return;
    std::vector<Rect> bubble;
    ASSERT_TRUE(eventually("menu-shown", [&] { return !(bubble = newWindows(before)).empty(); }));
    screenshot("side-menu");
    ASSERT_EQ(bubble.size(), 1u) << describeWindows();
    const Rect clickRoot = onRoot({at.x, at.y, 0, 0});
    EXPECT_TRUE(covers(secondRoot, bubble.front())) << "not clipped at the display's edge";
    EXPECT_GE(bubble.front().minX(), onRoot(side.frame).maxX()) << "right of the Dock";
    EXPECT_LE(bubble.front().minY(), clickRoot.y);
    EXPECT_GE(bubble.front().maxY(), clickRoot.y) << "beside the click";
    EXPECT_GE(bubble.front().w, 180);

    // Up from nothing highlights the last entry, "Add Separator"; Return chooses it.
    const std::size_t dividersBefore = dividers(written.docks[1]);
    key(0xff52);
    key(0xff0d);
    if (HasFatalFailure()) return;
    EXPECT_TRUE(eventually("menu-closed", [&] { return newWindows(before).empty(); }));
    EXPECT_TRUE(eventually("separator-saved", [&] {
        const auto saved = savedConfig();
        return saved.docks.size() == 3 && dividers(saved.docks[1]) == dividersBefore + 1;
    }));
    EXPECT_EQ(dividers(savedConfig().docks[0]), dividers(written.docks[0])) << "only the clicked Dock";

    // The grip of the primary display's Dock: the Dock's operations, above it.
    X11TestClient client;
    client.open("below", 300, 200, "Below");
    ASSERT_EQ(client.command("move below " + std::to_string(int(primaryRoot.x) + 800) + " 300"), "ok");
    std::optional<Rect> clientWindow;
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto windows = viewableWindowsOf(desktop.connection(), client.pid());
            if (windows.empty() || !covers(primaryRoot, windows.front().root)) return false;
            clientWindow = windows.front().root;
            return true;
        },
        10));
    before = viewableWindows();
    clickWith(besideIcons(main, false), 3);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually("main-menu-shown", [&] { return !(bubble = newWindows(before)).empty(); }));
    screenshot("main-menu");
    EXPECT_TRUE(covers(primaryRoot, bubble.front())) << "on the primary display";
    EXPECT_LE(bubble.front().maxY(), onRoot(main.frame).minY()) << "above the Dock";

    // A click in another application closes the menu and reaches that application.
    XcbConnection& connection = desktop.connection();
    xcb_test_fake_input(connection.raw(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, connection.root(),
                        static_cast<std::int16_t>(clientWindow->midX()),
                        static_cast<std::int16_t>(clientWindow->midY()), 0);
    xcb_test_fake_input(connection.raw(), XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    xcb_test_fake_input(connection.raw(), XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    ASSERT_TRUE(connection.sync());
    EXPECT_TRUE(eventually("closed-by-click", [&] { return newWindows(before).empty(); }));
    EXPECT_TRUE(waitUntil([&] { return client.command("clicks below").rfind("clicks 1 ", 0) == 0; }, 5))
        << client.command("clicks below");
    terminate();
    std::ifstream log(root() + "/Diagnostics/activation.log");
    std::stringstream lines;
    lines << log.rdbuf();
    EXPECT_NE(lines.str().find("menu-shown frame="), std::string::npos) << lines.str();
    EXPECT_NE(lines.str().find("menu-close reason=chosen"), std::string::npos) << lines.str();
    EXPECT_NE(lines.str().find("menu-close reason=global-click"), std::string::npos) << lines.str();
}

TEST_P(EndToEndMenuTest, TheOverflowControlOfAFullDockShowsItsHiddenItems) {
    zavorovu::AppConfig config = standardConfig();
    // The three applications many times over: more than the display holds.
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
    // The bar of the full Dock, at rest on the primary display.
    Rect bar{};
    ASSERT_TRUE(eventually(
        "bar-at-rest",
        [&] {
            for (const Rect& window : viewableWindows())
                if (covers(primaryRoot, window) && window.w > 1000) bar = window;
            return bar.w > 1000;
        },
        15));
    QImage shot;
    const std::vector<Rect> browser = openOverflow(bar);
    ASSERT_EQ(browser.size(), 1u) << "the overflow browser opened; " << describeWindows();
    {
        const auto dropdowns =
            viewableWindowsOfType(desktop.connection(), application.processId(), {"_NET_WM_WINDOW_TYPE_DROPDOWN_MENU"});
        ASSERT_EQ(dropdowns.size(), 1u) << "the overflow browser is a drop-down menu for the desktop";
        EXPECT_EQ(windowTypesOf(desktop.connection(), dropdowns.front().window),
                  std::vector<std::string>{"_NET_WM_WINDOW_TYPE_DROPDOWN_MENU"});
    }
    const Rect popover = browser.front();
    EXPECT_EQ(popover.w, 400);
    EXPECT_TRUE(covers(primaryRoot, popover));
    EXPECT_LE(popover.maxY(), bar.minY() + 1) << "above the bar";
    // Its entries are the applications' icons, each in its colour.
    ASSERT_TRUE(eventually("entries-drawn", [&] {
        shot = grabScreen();
        std::set<std::size_t> colours;
        for (double y = popover.minY() + 50; y < popover.maxY() - 20; y += 6)
            for (double x = popover.minX() + 20; x < popover.maxX() - 20; x += 6)
                for (std::size_t index = 0; index < apps.size(); ++index)
                    if (near(shot.pixelColor(int(x), int(y)), apps[index].second)) colours.insert(index);
        return colours.size() == apps.size();
    }));
    screenshot("overflow-browser");

    // An entry is clicked as the bar's icon would be: its application starts.
    for (const auto& [id, colour] : apps) ASSERT_TRUE(processesOfClass(id).empty());
    XcbConnection& connection = desktop.connection();
    const ViewRect first = DockOverflowBrowser::entryFrame(0);
    xcb_test_fake_input(
        connection.raw(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, connection.root(),
        static_cast<std::int16_t>(popover.minX() + DockOverflowBrowser::padding + first.x + first.w / 2),
        static_cast<std::int16_t>(popover.minY() + DockOverflowBrowser::gridTop + DockOverflowBrowser::cellSide / 2),
        0);
    xcb_test_fake_input(connection.raw(), XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    xcb_test_fake_input(connection.raw(), XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    ASSERT_TRUE(connection.sync());
    EXPECT_TRUE(eventually(
        "entry-launched",
        [&] {
            for (const auto& [id, colour] : apps)
                for (const pid_t pid : processesOfClass(id)) launched.push_back(pid);
            return !launched.empty();
        },
        15));
    terminate();
}

// The settings row of a Dock's menu (of its grip) opens the settings window.
TEST_P(EndToEndMenuTest, TheSettingsRowOfADocksMenuOpensTheSettingsWindow) {
    writeConfig(standardConfig());
    const std::map<std::string, Resting> expected = expectedLayout(written);
    const Resting& main = expected.at("Main");
    movePointer({960, 540});
    launch();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually(
        "icons-drawn", [&] { return iconsDrawn(grabScreen(), main, zavorovu::Edge::bottom); }, 15));
    EXPECT_FALSE(shellWindowShown());

    const std::vector<Rect> before = viewableWindows();
    clickWith(besideIcons(main, false), 3);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually("menu-shown", [&] { return !newWindows(before).empty(); }));
    // Beside its icons is the grip, whose menu holds the Dock's operations: down from
    // nothing highlights the first, "Edit Dock", and once more "Manage This Dock…".
    for (int step = 0; step < 2; ++step) key(0xff54);
    key(0xff0d);
    if (HasFatalFailure()) return;
    EXPECT_TRUE(eventually("settings-window", [&] { return shellWindowShown(); })) << logged();
    screenshot("settings-window");
    terminate();
}

// The settings row of a Dock's menu opens the window on that Dock's display, wherever
// the pointer went meanwhile.
TEST_P(EndToEndMenuTest, TheSettingsWindowOpensOnTheDisplayOfTheDockThatAsked) {
    writeConfig(standardConfig());
    const std::map<std::string, Resting> expected = expectedLayout(written);
    const Resting& side = expected.at("Side");
    movePointer({960, 540});
    launch();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually(
        "icons-drawn", [&] { return iconsDrawn(grabScreen(), side, zavorovu::Edge::left); }, 15));

    const std::vector<Rect> before = viewableWindows();
    // The side Dock's grip stands above its first icon.
    const auto highest = std::max_element(side.icons.begin(), side.icons.end(),
                                          [](const Rect& a, const Rect& b) { return a.maxY() < b.maxY(); });
    clickWith({highest->midX(), (highest->maxY() + side.frame.maxY()) / 2}, 3);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually("menu-shown", [&] { return !newWindows(before).empty(); }));
    // Keys before the menu holds the keyboard would go elsewhere.
    ASSERT_TRUE(eventually("menu-takes-keys", [&] { return keyboardHeldElsewhere(desktop.connection()); }));
    // The pointer goes over to the primary display before the row is chosen by its keys.
    movePointer({primaryRoot.midX(), primaryRoot.midY()});
    for (int step = 0; step < 2; ++step) key(0xff54);
    key(0xff0d);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually("settings-window", [&] { return shellWindowShown(); })) << logged();
    std::optional<ProcessWindow> shell;
    EXPECT_TRUE(eventually("on-the-docks-display",
                           [&] {
                               shell = shellWindow();
                               if (!shell) return false;
                               const double x = shell->root.midX();
                               const double y = shell->root.midY();
                               return x >= secondRoot.minX() && x < secondRoot.maxX() && y >= secondRoot.minY() &&
                                      y < secondRoot.maxY();
                           }))
        << logged()
        << (shell ? "its middle at " + std::to_string(shell->root.midX()) + ", " + std::to_string(shell->root.midY())
                  : std::string("no window"));
    screenshot("settings-window-on-the-docks-display");
    terminate();
}

}  // namespace
}  // namespace platform::test
