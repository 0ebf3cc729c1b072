// Editing a Dock in place and dropping files on it, as a user does.

#include <chrono>

#include "X11/EndToEndDropFixture.h"
#include "X11/EndToEndFixture.h"

namespace platform::test {
namespace {

// ---- Editing in place ---------------------------------------------------------------------

class EndToEndEditingTest : public EndToEndDropTest {
protected:
    // The application's viewable window whose title starts so, if one shows.
    xcb_window_t windowTitled(const std::string& start) {
        for (const ProcessWindow& window : viewableWindowsOf(desktop.connection(), application.processId()))
            if (titleOf(window.window).rfind(start, 0) == 0) return window.window;
        return XCB_WINDOW_NONE;
    }

    // The application's viewable windows of the tooltip type: the "Remove" label and the
    // name labels.
    std::vector<Rect> tooltips() { return popUps({"_NET_WM_WINDOW_TYPE_TOOLTIP"}); }
    // The menus that show now.
    std::vector<Rect> menus() { return popUps({"_NET_WM_WINDOW_TYPE_POPUP_MENU"}); }

    std::vector<zavorovu::Uuid> savedItems(std::size_t dock) {
        zavorovu::SequentialUuidGenerator unused;
        try {
            const zavorovu::AppConfig saved = zavorovu::decodeAppConfig(readConfig(), unused);
            std::vector<zavorovu::Uuid> ids;
            for (const auto& item : saved.docks.at(dock).items) ids.push_back(item.id);
            return ids;
        } catch (const std::exception&) {
            return {};
        }
    }

    // Presses an icon and pulls it a few points up, past the drag distance.
    void pressAndLift(const Rect& icon) {
        movePointer({icon.midX(), icon.midY()});
        ASSERT_TRUE(eventually("over-the-dock", [&] { return pointerTakenByApplication(); }));
        pressAndMove({{icon.midX(), icon.midY() + 2}, {icon.midX(), icon.midY() + 5}, {icon.midX(), icon.midY() + 9}});
    }

    // Drags the file from the helper's window onto `onto` until the Dock answers a copy,
    // then holds the pointer still there for a second, no position coming meanwhile, and
    // lets go; what the source was told in the end.
    std::string dropHeldStill(const std::string& file, zavorovu::Point onto, const std::string& shot) {
        std::string failure;
        const auto client = startDrag({file}, "wharfline-e2e-files", {}, failure);
        if (!client) return failure;
        const bool answered = proposes(*client, onto, "copy", "drop-copy");
        waitUntil([] { return false; }, 1.0);
        screenshot(shot);
        const std::string result = letGo(*client);
        return answered ? result : "never proposed copy; " + result;
    }

    // The cursor the server draws now, as XFixes shows it; null when it cannot tell.
    QImage cursorImage() {
        XcbConnection& connection = desktop.connection();
        const auto version = connection.reply<xcb_xfixes_query_version_reply_t>(
            xcb_xfixes_query_version(connection.raw(), 4, 0).sequence);
        if (!version) return {};
        const auto shown = connection.reply<xcb_xfixes_get_cursor_image_reply_t>(
            xcb_xfixes_get_cursor_image(connection.raw()).sequence);
        if (!shown || shown->width == 0 || shown->height == 0) return {};
        QImage image(shown->width, shown->height, QImage::Format_ARGB32_Premultiplied);
        const std::uint32_t* pixels = xcb_xfixes_get_cursor_image_cursor_image(shown.get());
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, pixels[y * image.width() + x]);
        return image;
    }

    // The disc of the removal cursor: grey inside a white ring, below right of the tip.
    bool showsRemovalCursor() {
        const QImage shown = cursorImage();
        if (shown.width() != 32 || shown.height() != 32) return false;
        const QColor disc = QColor::fromRgba(shown.pixel(22, 19));
        return disc.alpha() == 255 && std::abs(disc.red() - 90) < 12 && std::abs(disc.green() - 90) < 12;
    }

    // Keeps moving the pointer about `at` until the condition holds: the drag hears of
    // the pointer from its moves.
    ::testing::AssertionResult holdAt(const std::string& what, zavorovu::Point at, std::function<bool()> condition) {
        int step = 0;
        return eventually(what, [&] {
            movePointer({at.x + step++ % 3, at.y});
            return condition();
        });
    }

    // A secondary click at a point of a Dock, then the menu that opens holding the keyboard
    // (keys sent before it holds it would go elsewhere).
    void openMenuAt(zavorovu::Point at) {
        XcbConnection& connection = desktop.connection();
        movePointer(at);
        ASSERT_TRUE(eventually("over-the-dock", [&] { return pointerTakenByApplication(); }));
        xcb_test_fake_input(connection.raw(), XCB_BUTTON_PRESS, 3, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        xcb_test_fake_input(connection.raw(), XCB_BUTTON_RELEASE, 3, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        ASSERT_TRUE(connection.sync());
        ASSERT_TRUE(eventually("menu-shown", [&] { return !menus().empty(); }));
        ASSERT_TRUE(eventually("menu-holds-the-keyboard", [&] { return keyboardHeldElsewhere(connection); }));
    }

    // "Rearrange Icons" of the side Dock's background menu (three entries up from its
    // end); the editing panel's title once it shows.
    std::string rearrangeSideDock(const Resting& side) {
        const auto lowest = std::min_element(side.icons.begin(), side.icons.end(),
                                             [](const Rect& a, const Rect& b) { return a.minY() < b.minY(); });
        openMenuAt({lowest->midX(), (lowest->minY() + side.frame.minY()) / 2});
        if (HasFatalFailure()) return {};
        for (int up = 0; up < 3; ++up) key(0xff52);
        key(0xff0d);
        if (HasFatalFailure()) return {};
        const std::string title = localized("正在编辑 · ") + "Side";
        EXPECT_TRUE(eventually("editing-panel", [&] { return windowTitled(title) != XCB_WINDOW_NONE; })) << logged();
        EXPECT_TRUE(eventually("menu-gone", [&] { return menus().empty(); }));
        return title;
    }
};

// An icon dragged up off its Dock and held in the removal zone shows "Remove" over the
// pointer; let go there it is gone from the Dock and from config.json. The same drag
// with Escape pressed before the release leaves it where it was.
TEST_F(EndToEndEditingTest, AnIconHeldInTheRemovalZoneIsRemovedOnReleaseButNotAfterEscape) {
    writeConfig(standardConfig());
    const Resting main = expectedLayout(written).at("Main");
    ASSERT_EQ(main.icons.size(), apps.size());
    const std::vector<zavorovu::Uuid> order = [&] {
        std::vector<zavorovu::Uuid> ids;
        for (const zavorovu::DockItem& item : written.docks[0].items) ids.push_back(item.id);
        return ids;
    }();
    movePointer({960, 540});
    launch();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually(
        "icons-drawn", [&] { return iconsDrawn(grabScreen(), main, zavorovu::Edge::bottom); }, 15));
    // 145 pt above the Dock's foot is the zone's edge; well past it, clear of every Dock.
    const zavorovu::Point zone{main.icons[0].midX(), main.frame.minY() + 260};
    auto labelAbove = [&](zavorovu::Point at) {
        const Rect pointer = onRoot({at.x, at.y, 0, 0});
        for (const Rect& label : tooltips())
            if (label.maxY() <= pointer.y - 30 && label.minX() < pointer.x && label.maxX() > pointer.x) return true;
        return false;
    };

    // Escape, then the release: nothing changes.
    pressAndLift(main.icons[0]);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(holdAt("armed-before-escape", zone, [&] { return labelAbove(zone); }));
    key(0xff1b);
    if (HasFatalFailure()) return;
    EXPECT_TRUE(eventually("label-gone-at-escape", [&] { return !labelAbove(zone); }));
    button(XCB_BUTTON_RELEASE);
    if (HasFatalFailure()) return;
    movePointer({960, 540});
    EXPECT_TRUE(eventually("back-in-place", [&] { return iconsDrawn(grabScreen(), main, zavorovu::Edge::bottom); }));
    // Long enough for a removal to be saved, had there been one.
    waitUntil([] { return false; }, 1.5);
    EXPECT_EQ(savedItems(0), order) << "Escape keeps the item";

    // Held there and let go: removed.
    pressAndLift(main.icons[0]);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(holdAt("armed", zone, [&] { return labelAbove(zone); }));
    screenshot("remove-label");
    button(XCB_BUTTON_RELEASE);
    if (HasFatalFailure()) return;
    EXPECT_TRUE(eventually("removed-and-saved", [&] {
        return savedItems(0) == std::vector<zavorovu::Uuid>{order[1], order[2]};
    })) << "config.json has the Dock without the item";
    EXPECT_TRUE(eventually("label-gone", [&] { return !labelAbove(zone); }));
    movePointer({960, 540});
    screenshot("removed");
    terminate();
}

// "Rearrange Icons" from a Dock's background menu opens the editing panel beside the
// Dock; while it is open an icon dragged onto the desktop is removed at once, and Return
// ends editing.
TEST_F(EndToEndEditingTest, RearrangeIconsShowsTheEditingPanelAndReturnEndsEditing) {
    writeConfig(standardConfig());
    const std::map<std::string, Resting> expected = expectedLayout(written);
    const Resting& side = expected.at("Side");
    ASSERT_EQ(side.icons.size(), apps.size());
    std::vector<zavorovu::Uuid> order;
    for (const zavorovu::DockItem& item : written.docks[1].items) order.push_back(item.id);
    movePointer({960, 540});
    launch();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually(
        "icons-drawn", [&] { return iconsDrawn(grabScreen(), side, zavorovu::Edge::left); }, 15));

    // The background below the lowest icon of the side Dock; up three entries from the
    // end is "Rearrange Icons".
    const auto lowest = std::min_element(side.icons.begin(), side.icons.end(),
                                         [](const Rect& a, const Rect& b) { return a.minY() < b.minY(); });
    const zavorovu::Point background{lowest->midX(), (lowest->minY() + side.frame.minY()) / 2};
    movePointer(background);
    ASSERT_TRUE(eventually("over-the-dock", [&] { return pointerTakenByApplication(); }));
    XcbConnection& connection = desktop.connection();
    xcb_test_fake_input(connection.raw(), XCB_BUTTON_PRESS, 3, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    xcb_test_fake_input(connection.raw(), XCB_BUTTON_RELEASE, 3, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    ASSERT_TRUE(connection.sync());
    ASSERT_TRUE(eventually("menu-shown", [&] { return !menus().empty(); }));
    for (int up = 0; up < 3; ++up) key(0xff52);
    screenshot("menu");
    key(0xff0d);
    if (HasFatalFailure()) return;

    const std::string title = localized("正在编辑 · ") + "Side";
    xcb_window_t panel = XCB_WINDOW_NONE;
    ASSERT_TRUE(eventually("editing-panel", [&] { return (panel = windowTitled(title)) != XCB_WINDOW_NONE; }))
        << logged();
    // To the right of the Dock, at its vertical middle, 300 x 64.
    const auto frame = [&]() -> std::optional<Rect> {
        for (const ProcessWindow& window : viewableWindowsOf(connection, application.processId()))
            if (window.window == panel) return window.root;
        return std::nullopt;
    }();
    ASSERT_TRUE(frame);
    const Rect dockRoot = onRoot(side.frame);
    EXPECT_NEAR(frame->w, 300, 1);
    EXPECT_NEAR(frame->h, 64, 1);
    EXPECT_NEAR(frame->minX(), dockRoot.maxX() + 12, 2) << "12 pt right of the Dock";
    EXPECT_NEAR(frame->midY(), dockRoot.midY(), 2);
    screenshot("editing-panel");

    // An icon dragged well off the Docks and let go at once: removed.
    const Rect icon = side.icons[2];
    pressAndLift(icon);
    if (HasFatalFailure()) return;
    const zavorovu::Point away{icon.maxX() + 500, icon.midY()};
    for (double t : {0.3, 0.6, 1.0}) movePointer({icon.midX() + (away.x - icon.midX()) * t, icon.midY()});
    EXPECT_TRUE(holdAt("dragged-away", away, [&] { return near(pixelAt(grabScreen(), away), apps[2].second); }));
    button(XCB_BUTTON_RELEASE);
    if (HasFatalFailure()) return;
    EXPECT_TRUE(eventually("removed-while-editing", [&] {
        return savedItems(1) == std::vector<zavorovu::Uuid>{order[0], order[1]};
    }));
    EXPECT_NE(windowTitled(title), XCB_WINDOW_NONE) << "still editing";

    key(0xff0d);
    if (HasFatalFailure()) return;
    EXPECT_TRUE(eventually("editing-ended", [&] { return windowTitled(title) == XCB_WINDOW_NONE; })) << logged();
    terminate();
}

// A file dragged from another program onto the empty part of a Dock (a spacer, which
// takes no files) becomes its item, and config.json keeps it.
TEST_F(EndToEndEditingTest, AFileDroppedOnTheDocksEmptyPartIsAddedToIt) {
    const std::string file = directory.path().toStdString() + "/home/notes.txt";
    std::filesystem::create_directories(directory.path().toStdString() + "/home");
    std::ofstream(file) << "notes";
    zavorovu::AppConfig config = standardConfig();
    config.docks[1].items.emplace_back(zavorovu::ItemKind::spacer, "", "", zavorovu::ItemsMode::separate, uuids);
    writeConfig(config);
    const Resting side = expectedLayout(written).at("Side");
    ASSERT_EQ(side.icons.size(), apps.size() + 1);
    movePointer({960, 540});
    launch();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually(
        "icons-drawn",
        [&] {
            return iconsDrawn(grabScreen(), {side.frame, {side.icons.begin(), side.icons.end() - 1}},
                              zavorovu::Edge::left);
        },
        15));
    // The spacer's room: between the last application's icon and the Dock's foot.
    const Rect last = side.icons[apps.size() - 1];
    const zavorovu::Point spacer{last.midX(), (last.minY() + side.frame.minY()) / 2};
    EXPECT_EQ(dropFiles({file}, spacer, "copy"), "dragged copy");
    zavorovu::SequentialUuidGenerator unused;
    EXPECT_TRUE(eventually("pinned", [&] {
        try {
            const zavorovu::AppConfig saved = zavorovu::decodeAppConfig(readConfig(), unused);
            const auto& items = saved.docks.at(1).items;
            return items.size() == apps.size() + 2 &&
                   std::any_of(items.begin(), items.end(), [&](const zavorovu::DockItem& item) {
                       return item.kind == zavorovu::ItemKind::file && item.target.ends_with("notes.txt");
                   });
        } catch (const std::exception&) {
            return false;
        }
    })) << logged();
    EXPECT_TRUE(std::filesystem::exists(file)) << "pinning leaves the file where it is";
    movePointer({960, 540});
    screenshot("pinned");
    terminate();
}

// ---- Drops on the icons -------------------------------------------------------------------

// A file dragged onto an icon of a magnifying Dock and held there still after the Dock
// answered: no new position comes, since the pointer did not move, and the drop is taken
// where the last one was. Let go then, the file goes into the folder that answered, read
// and checked again after the drop returned.
TEST_F(EndToEndEditingTest, AFileHeldStillOnAnIconAfterTheDockAnsweredGoesToThatIcon) {
    const std::string home = directory.path().toStdString() + "/home";
    const std::string folder = home + "/Documents", downloads = home + "/Downloads";
    std::filesystem::create_directories(folder);
    std::filesystem::create_directories(downloads);
    std::ofstream(downloads + "/notes.txt") << "notes";
    writeConfig(standardConfig());
    // Set after the migrations, which give a new configuration the platform's look.
    written.docks[0].items.emplace_back(zavorovu::ItemKind::folder, "Documents", folder, zavorovu::ItemsMode::separate,
                                        uuids);
    written.docks[0].style.magnification = true;
    written.docks[0].style.magnificationScale = 2;
    written = written.validated();
    writeDataFolder(root(), written);
    const Resting main = expectedLayout(written).at("Main");
    ASSERT_EQ(main.icons.size(), apps.size() + 1);
    const zavorovu::Point onFolder{main.icons.back().midX(), main.icons.back().midY()};
    movePointer({960, 540});
    launch();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually(
        "icons-drawn",
        [&] {
            return iconsDrawn(grabScreen(), {main.frame, {main.icons.begin(), main.icons.end() - 1}},
                              zavorovu::Edge::bottom);
        },
        15));

    EXPECT_EQ(dropHeldStill(downloads + "/notes.txt", onFolder, "held-still"), "dragged copy") << logged();
    EXPECT_TRUE(eventually("moved-in", [&] { return std::filesystem::exists(folder + "/notes.txt"); })) << logged();
    EXPECT_EQ(contents(folder + "/notes.txt"), "notes");
    EXPECT_FALSE(std::filesystem::exists(downloads + "/notes.txt"));
    terminate();
}

// An icon armed in the removal zone shows the removal cursor, a pointer with a disc and
// bar below it, and not the cursor of a refused drop: let go there and the icon goes.
TEST_F(EndToEndEditingTest, AnIconArmedInTheRemovalZoneShowsTheRemovalCursor) {
    writeConfig(standardConfig());
    const Resting main = expectedLayout(written).at("Main");
    ASSERT_EQ(main.icons.size(), apps.size());
    movePointer({960, 540});
    launch();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually(
        "icons-drawn", [&] { return iconsDrawn(grabScreen(), main, zavorovu::Edge::bottom); }, 15));
    const zavorovu::Point zone{main.icons[0].midX(), main.frame.minY() + 260};
    const auto showsRemoval = [&] { return showsRemovalCursor(); };
    pressAndLift(main.icons[0]);
    if (HasFatalFailure()) return;
    const zavorovu::Point above{main.icons[0].midX(), main.frame.maxY() + 60};
    movePointer(above);
    waitUntil([] { return false; }, 0.5);
    EXPECT_FALSE(showsRemoval()) << "not yet in the zone";
    ASSERT_TRUE(holdAt("armed-cursor", zone, showsRemoval)) << logged();
    cursorImage().save(QString::fromStdString(std::string(artifacts) + "/" + testName() + "-cursor.png"));
    button(XCB_BUTTON_RELEASE);
    if (HasFatalFailure()) return;
    EXPECT_TRUE(eventually("removed", [&] { return savedItems(0).size() == apps.size() - 1; }));
    movePointer({960, 540});
    EXPECT_TRUE(eventually("cursor-back", [&] { return !showsRemoval(); }));
    terminate();
}

// An icon dragged off its Dock onto another program's window that takes files hands it
// nothing (a file manager would copy or move the user's file): the program takes no drop,
// and the icon, held there in the removal zone, goes as anywhere off the Docks.
TEST_F(EndToEndEditingTest, AnIconDraggedOntoAnotherProgramHandsItNothingAndGoes) {
    writeConfig(standardConfig());
    const Resting main = expectedLayout(written).at("Main");
    ASSERT_EQ(main.icons.size(), apps.size());
    std::vector<zavorovu::Uuid> order;
    for (const zavorovu::DockItem& item : written.docks[0].items) order.push_back(item.id);
    X11TestClient client("wharfline-e2e-receiver");
    const std::uint32_t window = client.open("receiver", 360, 240, "Receiver");
    ASSERT_EQ(client.command("accept receiver"), "ok");
    ASSERT_EQ(client.command("move receiver 200 120"), "ok");
    XcbConnection& connection = desktop.connection();
    auto middle = [&]() -> std::optional<zavorovu::Point> {
        const auto corner = connection.reply<xcb_translate_coordinates_reply_t>(
            xcb_translate_coordinates(connection.raw(), window, connection.root(), 0, 0).sequence);
        // Where it was moved to, give or take the window manager's frame.
        if (!corner || std::abs(corner->dst_x - 200) > 40 || std::abs(corner->dst_y - 120) > 60) return std::nullopt;
        return zavorovu::Point{corner->dst_x + 180.0, corner->dst_y + 120.0};
    };
    ASSERT_TRUE(eventually("receiver-placed", [&] { return middle().has_value(); }));
    movePointer({960, 540});
    launch();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually(
        "icons-drawn", [&] { return iconsDrawn(grabScreen(), main, zavorovu::Edge::bottom); }, 15));
    const auto onto = middle();
    ASSERT_TRUE(onto);
    // Root pixels to the screen space the helpers move the pointer in (y grows upwards).
    const Rect origin = onRoot({0, 0, 0, 0});
    const zavorovu::Point target{onto->x - origin.x, origin.y - onto->y};

    const Rect icon = main.icons[0];
    pressAndLift(icon);
    if (HasFatalFailure()) return;
    // In steps, as a hand moves it: the drag follows each one.
    for (int step = 1; step <= 12; ++step) {
        const double t = step / 12.0;
        movePointer({icon.midX() + (target.x - icon.midX()) * t, icon.midY() + (target.y - icon.midY()) * t});
        waitUntil([] { return false; }, 0.02);
    }
    EXPECT_TRUE(
        holdAt("over-the-receiver", target, [&] { return near(pixelAt(grabScreen(), target), apps[0].second); }));
    screenshot("dragged-onto-receiver");
    ASSERT_TRUE(holdAt("armed-over-the-receiver", target, [&] { return showsRemovalCursor(); })) << logged();
    button(XCB_BUTTON_RELEASE);
    if (HasFatalFailure()) return;
    EXPECT_TRUE(eventually("removed", [&] { return savedItems(0).size() == order.size() - 1; })) << logged();
    EXPECT_EQ(savedItems(0), std::vector<zavorovu::Uuid>(order.begin() + 1, order.end()));
    EXPECT_EQ(client.command("received receiver"), "received none") << "the program was handed nothing";
    movePointer({960, 540});
    terminate();
}

// While a Dock is edited, an icon's secondary click opens the editing menu instead of
// the item's own: "Remove This Item" takes the item off and editing goes on, "Done
// Editing" ends it.
TEST_F(EndToEndEditingTest, AnIconsMenuWhileEditingRemovesTheItemOrEndsEditing) {
    writeConfig(standardConfig());
    const std::map<std::string, Resting> expected = expectedLayout(written);
    const Resting& side = expected.at("Side");
    ASSERT_EQ(side.icons.size(), apps.size());
    std::vector<zavorovu::Uuid> order;
    for (const zavorovu::DockItem& item : written.docks[1].items) order.push_back(item.id);
    movePointer({960, 540});
    launch();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually(
        "icons-drawn", [&] { return iconsDrawn(grabScreen(), side, zavorovu::Edge::left); }, 15));
    const std::string title = rearrangeSideDock(side);
    if (HasFatalFailure() || title.empty()) return;

    // The last icon's menu: its middle row removes it.
    const Rect last = side.icons[2];
    openMenuAt({last.midX(), last.midY()});
    if (HasFatalFailure()) return;
    screenshot("editing-item-menu");
    for (int up = 0; up < 2; ++up) key(0xff52);
    key(0xff0d);
    if (HasFatalFailure()) return;
    EXPECT_TRUE(eventually("removed-from-the-menu", [&] {
        return savedItems(1) == std::vector<zavorovu::Uuid>{order[0], order[1]};
    }));
    EXPECT_NE(windowTitled(title), XCB_WINDOW_NONE) << "still editing";
    ASSERT_TRUE(eventually("menu-gone-again", [&] { return menus().empty(); }));

    // The first icon's menu, where the Dock without the item shows it: its last row ends
    // editing.
    zavorovu::AppConfig shorter = written;
    shorter.docks[1].items.pop_back();
    const Rect first = expectedLayout(shorter).at("Side").icons.at(0);
    openMenuAt({first.midX(), first.midY()});
    if (HasFatalFailure()) return;
    key(0xff52);
    key(0xff0d);
    if (HasFatalFailure()) return;
    EXPECT_TRUE(eventually("editing-ended", [&] { return windowTitled(title) == XCB_WINDOW_NONE; })) << logged();
    EXPECT_EQ(savedItems(1), (std::vector<zavorovu::Uuid>{order[0], order[1]})) << "nothing else removed";
    terminate();
}

// While a Dock is edited, Return pressed during an icon's drag ends editing (the drag
// holds the pointer, so the editing panel hears no key); let go clear of the Docks
// afterwards, the icon stays.
TEST_F(EndToEndEditingTest, ReturnDuringAnIconsDragEndsEditingAndTheReleaseKeepsTheIcon) {
    writeConfig(standardConfig());
    const std::map<std::string, Resting> expected = expectedLayout(written);
    const Resting& side = expected.at("Side");
    ASSERT_EQ(side.icons.size(), apps.size());
    std::vector<zavorovu::Uuid> order;
    for (const zavorovu::DockItem& item : written.docks[1].items) order.push_back(item.id);
    movePointer({960, 540});
    launch();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually(
        "icons-drawn", [&] { return iconsDrawn(grabScreen(), side, zavorovu::Edge::left); }, 15));
    const std::string title = rearrangeSideDock(side);
    if (HasFatalFailure() || title.empty()) return;

    const Rect icon = side.icons[2];
    pressAndLift(icon);
    if (HasFatalFailure()) return;
    const zavorovu::Point away{icon.maxX() + 500, icon.midY()};
    for (double t : {0.3, 0.6, 1.0}) movePointer({icon.midX() + (away.x - icon.midX()) * t, icon.midY()});
    EXPECT_TRUE(holdAt("dragged-away", away, [&] { return near(pixelAt(grabScreen(), away), apps[2].second); }));
    key(0xff0d);
    if (HasFatalFailure()) return;
    EXPECT_TRUE(eventually("editing-ended-during-the-drag", [&] { return windowTitled(title) == XCB_WINDOW_NONE; }))
        << logged();
    screenshot("return-during-drag");
    button(XCB_BUTTON_RELEASE);
    if (HasFatalFailure()) return;
    movePointer({960, 540});
    EXPECT_TRUE(eventually("back-in-place", [&] { return iconsDrawn(grabScreen(), side, zavorovu::Edge::left); }));
    // Once the application has quit, a removal would have been saved.
    terminate();
    EXPECT_EQ(savedItems(1), order) << "the release after Return keeps the icon";
}

// An icon of an edited Dock let go over another window of the application.

// While a Dock is edited, an icon dragged off it and let go over the application's own
// settings window stays: the window guards it as the Docks do. Let go clear of every
// window of the application, it goes.
TEST_F(EndToEndEditingTest, AnIconLetGoOverTheSettingsWindowWhileEditingStays) {
    writeConfig(standardConfig());
    const std::map<std::string, Resting> expected = expectedLayout(written);
    const Resting& side = expected.at("Side");
    ASSERT_EQ(side.icons.size(), apps.size());
    std::vector<zavorovu::Uuid> order;
    for (const zavorovu::DockItem& item : written.docks[1].items) order.push_back(item.id);
    movePointer({960, 540});
    launch();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually(
        "icons-drawn", [&] { return iconsDrawn(grabScreen(), side, zavorovu::Edge::left); }, 15));
    const std::string title = rearrangeSideDock(side);
    if (HasFatalFailure() || title.empty()) return;

    // The Dock's background menu again: four rows up from its end is "Dock Settings…".
    const std::vector<Rect> before = viewableWindows();
    const auto lowest = std::min_element(side.icons.begin(), side.icons.end(),
                                         [](const Rect& a, const Rect& b) { return a.minY() < b.minY(); });
    openMenuAt({lowest->midX(), (lowest->minY() + side.frame.minY()) / 2});
    if (HasFatalFailure()) return;
    for (int up = 0; up < 4; ++up) key(0xff52);
    key(0xff0d);
    if (HasFatalFailure()) return;
    const auto settingsWindow = [&]() -> std::optional<Rect> {
        for (const Rect& window : viewableWindows())
            if (window.w > 400 && window.h > 300 && std::find(before.begin(), before.end(), window) == before.end())
                return window;
        return std::nullopt;
    };
    // The window maps where it last stood before it moves to the asking Dock's display and
    // takes its fitted frame: the frame that stays half a second.
    std::optional<Rect> settings;
    auto since = std::chrono::steady_clock::now();
    ASSERT_TRUE(eventually("settings-window-in-place", [&] {
        const std::optional<Rect> now = settingsWindow();
        if (now != settings) {
            settings = now;
            since = std::chrono::steady_clock::now();
        }
        return settings && std::chrono::steady_clock::now() - since > std::chrono::milliseconds(500);
    })) << logged();
    ASSERT_TRUE(eventually("menu-gone", [&] { return tooltips().empty(); }));
    ASSERT_NE(windowTitled(title), XCB_WINDOW_NONE) << "still editing";
    screenshot("settings-and-editing");

    // Root pixels to the screen space the pointer helpers take (y grows upwards).
    const Rect origin = onRoot({0, 0, 0, 0});
    const zavorovu::Point over{settings->midX() - origin.x, origin.y - settings->midY()};
    const Rect icon = side.icons[2];
    pressAndLift(icon);
    if (HasFatalFailure()) return;
    for (int step = 1; step <= 12; ++step) {
        const double t = step / 12.0;
        movePointer({icon.midX() + (over.x - icon.midX()) * t, icon.midY() + (over.y - icon.midY()) * t});
        waitUntil([] { return false; }, 0.02);
    }
    EXPECT_TRUE(holdAt("over-the-settings", over, [&] { return near(pixelAt(grabScreen(), over), apps[2].second); }));
    ASSERT_EQ(settingsWindow(), settings) << "the settings window stayed under the icon";
    screenshot("dragged-over-the-settings");
    button(XCB_BUTTON_RELEASE);
    if (HasFatalFailure()) return;
    movePointer({960, 540});
    EXPECT_TRUE(eventually("back-in-place", [&] { return iconsDrawn(grabScreen(), side, zavorovu::Edge::left); }))
        << logged();
    // Long enough for a removal to be saved, had there been one.
    waitUntil([] { return false; }, 1.5);
    EXPECT_EQ(savedItems(1), order) << "the settings window keeps the icon";
    terminate();
}

// A drop on an item that takes no files, as a user makes it.

// A file dragged from another program onto a file item of a Dock is taken by the Dock
// only to be refused there: nothing is added or handed anywhere, and the locked-Dock hint
// shows beside the Dock, saying how to keep files in it.
TEST_F(EndToEndEditingTest, AFileDroppedOnAFileItemShowsTheLockedDockHint) {
    const std::string home = directory.path().toStdString() + "/home";
    std::filesystem::create_directories(home);
    const std::string pinned = home + "/pinned.txt", dropped = home + "/dropped.txt";
    std::ofstream(pinned) << "pinned";
    std::ofstream(dropped) << "dropped";
    zavorovu::AppConfig config = standardConfig();
    config.docks[1].items.emplace_back(zavorovu::ItemKind::file, std::string("Pinned"), pinned,
                                       zavorovu::ItemsMode::separate, uuids);
    writeConfig(config);
    const Resting side = expectedLayout(written).at("Side");
    ASSERT_EQ(side.icons.size(), apps.size() + 1);
    movePointer({960, 540});
    launch();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually(
        "icons-drawn",
        [&] {
            return iconsDrawn(grabScreen(), {side.frame, {side.icons.begin(), side.icons.end() - 1}},
                              zavorovu::Edge::left);
        },
        15));
    const std::size_t before = written.docks[1].items.size();
    const Rect file = side.icons.back();
    // The Dock takes the drag there, so that the drop comes to it.
    dropFiles({dropped}, {file.midX(), file.midY()}, "copy");
    const std::string title = localized("Dock 内容已锁定");
    EXPECT_TRUE(eventually("hint-shown", [&] { return windowTitled(title) != XCB_WINDOW_NONE; })) << logged();
    screenshot("locked-hint");
    EXPECT_EQ(savedItems(1).size(), before) << "nothing added";
    EXPECT_TRUE(std::filesystem::exists(dropped));
    EXPECT_EQ(contents(pinned), "pinned") << "the file item's file is untouched";
    movePointer({960, 540});
    terminate();
}

}  // namespace
}  // namespace platform::test
