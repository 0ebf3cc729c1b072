#include "X11/EndToEndFixture.h"

namespace platform::test {
namespace {

// ---- The stack browser's file verbs ------------------------------------------------------

// A list browser of a folder item "Names" with the files given, each holding its own name.
class EndToEndBrowserFilesTest : public EndToEndTest {
protected:
    std::string folder;
    // The session bus the application is started on; none when empty.
    QString sessionBus;

    // Starts the application with the folder's item on the Main Dock and opens its
    // browser; the browser's frame on the root.
    std::optional<Rect> openBrowser(const std::vector<std::string>& names, const char* layout = "list") {
        folder = directory.path().toStdString() + "/home/Names";
        std::filesystem::create_directories(folder);
        for (const std::string& name : names) std::ofstream(folder + "/" + name) << name;
        zavorovu::AppConfig config = standardConfig();
        zavorovu::DockItem item(zavorovu::ItemKind::folder, "Names", folder, zavorovu::ItemsMode::separate, uuids);
        item.options = {{"layout", layout}};
        config.docks[0].items.push_back(std::move(item));
        // The switcher's tip, which would come up over the browser, was shown before.
        config.preferences.insert_or_assign("displaySwitcherCoachShown", "1");
        writeConfig(config);
        const Resting main = expectedLayout(written).at("Main");
        const Rect icon = main.icons.back();
        movePointer({960, 540});
        launch(sessionBus);
        if (HasFatalFailure()) return std::nullopt;
        if (!eventually(
                "dock-shown", [&] { return shows(main.frame); }, 15))
            return std::nullopt;
        click({icon.midX(), icon.midY()});
        if (HasFatalFailure()) return std::nullopt;
        // Where it has settled, the same over a few looks: the window manager may show it
        // elsewhere a moment before it stands above its icon.
        std::optional<Rect> browser;
        int steady = 0;
        if (!eventually(
                "browser-listed",
                [&] {
                    const std::optional<Rect> previous = std::exchange(browser, browserFrame("Names"));
                    steady = browser && previous && *browser == *previous ? steady + 1 : 0;
                    return browser && browser->h > 450 && steady >= 3;
                },
                15))
            return std::nullopt;
        return browser;
    }

    // The screen point of a list row, counted from 0, in the browser's frame on the root.
    // The middle of a list row: 42 points each, the first from 96 points below the top.
    zavorovu::Point row(const Rect& browser, int index) const {
        return {browser.minX() + 80, primaryRoot.h - (browser.minY() + 117 + 42 * index)};
    }

    // A secondary click on a row: the row's menu; its frame on the root.
    std::optional<Rect> menuOn(zavorovu::Point point) {
        XcbConnection& connection = desktop.connection();
        const std::vector<Rect> before = viewableWindows();
        movePointer(point);
        if (!waitUntil([&] { return pointerTakenByApplication(); }, 10)) return std::nullopt;
        xcb_test_fake_input(connection.raw(), XCB_BUTTON_PRESS, 3, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        xcb_test_fake_input(connection.raw(), XCB_BUTTON_RELEASE, 3, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        if (!connection.sync()) return std::nullopt;
        // Where it has settled: a menu read while it still takes its size or place puts the
        // click on another row.
        std::optional<Rect> menu;
        const bool settled = eventually(
            "menu-shown",
            [&] {
                const std::optional<Rect> previous = std::exchange(menu, std::nullopt);
                for (const Rect& window : viewableWindows())
                    if (std::find(before.begin(), before.end(), window) == before.end()) menu = window;
                return menu && previous && *menu == *previous;
            },
            10);
        return settled ? menu : std::nullopt;
    }

    // The screen point of a row of a menu of `rows` rows of one height.
    zavorovu::Point menuRow(const Rect& menu, int index, int rows) const {
        return {menu.midX(), primaryRoot.h - (menu.minY() + menu.h * (index + 0.5) / rows)};
    }

    static std::string contentsOf(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::set<std::string> namesInFolder() const {
        std::set<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) found.insert(entry.path().filename());
        return found;
    }
};

// Return on a selected row of the list opens a name field over it: a name another file
// has is refused, and that file is never replaced; the name typed over the selected base
// name renames the file.
TEST_F(EndToEndBrowserFilesTest, ReturnRenamesTheSelectedFileAndNeverReplacesAnother) {
    const auto browser = openBrowser({"a.txt", "b.txt"});
    ASSERT_TRUE(browser);
    click(row(*browser, 0));
    if (HasFatalFailure()) return;
    // "a" is selected in the field: typing replaces it, the extension stays.
    key(0xff0d);  // Return
    if (HasFatalFailure()) return;
    key('b');
    if (HasFatalFailure()) return;
    screenshot("browser-rename-field");
    key(0xff0d);
    if (HasFatalFailure()) return;
    // Refused: the list stays as it was, a.txt still selected.
    key(0xff0d);
    if (HasFatalFailure()) return;
    key('z');
    if (HasFatalFailure()) return;
    key(0xff0d);
    if (HasFatalFailure()) return;
    // Renames run one after the other: once this one has happened, the refused one has
    // had its turn.
    EXPECT_TRUE(eventually(
        "renamed",
        [&] {
            return namesInFolder() == std::set<std::string>{"b.txt", "z.txt"};
        },
        10));
    std::ifstream z(folder + "/z.txt"), b(folder + "/b.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(z), {}), "a.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(b), {}), "b.txt") << "the refused name replaced nothing";
    screenshot("browser-renamed");
    EXPECT_TRUE(browserFrame("Names").has_value()) << "the browser stays open";
    terminate();
}

// The menu's Move to Trash asks in the browser; the files go to the Trash only once the
// question is answered, and only the one asked about.
TEST_F(EndToEndBrowserFilesTest, MoveToTrashAsksInTheBrowserAndMovesOnlyTheSelectedFile) {
    const auto browser = openBrowser({"a.txt", "b.txt"});
    ASSERT_TRUE(browser);
    const auto menu = menuOn(row(*browser, 0));
    ASSERT_TRUE(menu);
    screenshot("browser-menu");
    // Open, Open With…, Get Info, Tags…, Preview, Show in File Manager, Copy, Cut, Copy
    // Path, Duplicate, Share…, Rename…, Compress, Move to Trash…, Paste.
    click(menuRow(*menu, 13, 15));
    if (HasFatalFailure()) return;
    std::optional<Rect> asking;
    EXPECT_TRUE(eventually(
        "question-asked",
        [&] {
            asking = browserFrame("Names");
            return asking && asking->h > browser->h;
        },
        10))
        << "the question shows in the browser, which grows by its row";
    screenshot("browser-trash-question");
    EXPECT_EQ(namesInFolder(), (std::set<std::string>{"a.txt", "b.txt"})) << "nothing moves before the answer";
    key(0xff0d);  // Return: the Move button has the focus
    if (HasFatalFailure()) return;
    const std::string trash = directory.path().toStdString() + "/home/share/Trash/files";
    EXPECT_TRUE(eventually(
        "trashed", [&] { return std::filesystem::exists(trash + "/a.txt"); }, 10));
    EXPECT_EQ(namesInFolder(), std::set<std::string>{"b.txt"});
    terminate();
}

// Control-C puts the selected file on the desktop's clipboard; Control-V pastes it into
// the folder shown, where it lands beside itself as a copy, the original untouched, and
// the browser stays open with the message in it.
TEST_F(EndToEndBrowserFilesTest, CopyAndPasteKeysCopyTheSelectedFileIntoTheFolderShown) {
    const auto browser = openBrowser({"a.txt"});
    ASSERT_TRUE(browser);
    click(row(*browser, 0));
    if (HasFatalFailure()) return;
    type({0xffe3, 'c'});  // Control-C
    if (HasFatalFailure()) return;
    type({0xffe3, 'v'});  // Control-V
    if (HasFatalFailure()) return;
    // The copy's name is the duplicate name of the desktop's language.
    EXPECT_TRUE(eventually(
        "pasted", [&] { return namesInFolder().size() == 2 && namesInFolder().contains("a.txt"); }, 10));
    for (const std::string& name : namesInFolder()) {
        std::ifstream file(folder + "/" + name);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "a.txt") << name;
    }
    EXPECT_TRUE(browserFrame("Names").has_value()) << "the browser stays open";
    screenshot("browser-pasted");
    terminate();
}

// ---- Files dragged out of the stack browser and dropped into it ---------------------------

// A list browser beside a helper window at the top left of the screen, clear of it.
class EndToEndBrowserDragTest : public EndToEndBrowserFilesTest {
protected:
    std::unique_ptr<X11TestClient> client;
    // The helper window's frame on the root, and the window.
    Rect helper;
    xcb_window_t helperWindow = XCB_WINDOW_NONE;

    void openHelper() {
        client = std::make_unique<X11TestClient>("wharfline-e2e-files");
        const std::uint32_t window = client->open("files", 300, 200, "Files");
        helperWindow = window;
        ASSERT_EQ(client->command("move files 40 40"), "ok");
        XcbConnection& connection = desktop.connection();
        ASSERT_TRUE(eventually("helper-moved", [&] {
            const auto corner = connection.reply<xcb_translate_coordinates_reply_t>(
                xcb_translate_coordinates(connection.raw(), window, connection.root(), 0, 0).sequence);
            if (!corner || corner->dst_x > 200 || corner->dst_y > 200) return false;
            helper = {double(corner->dst_x), double(corner->dst_y), 300, 200};
            return true;
        }));
    }

    // A root point as a screen point.
    zavorovu::Point screenAt(double x, double y) const { return {x, primaryRoot.h - y}; }

    void button(std::uint8_t type) {
        XcbConnection& connection = desktop.connection();
        xcb_test_fake_input(connection.raw(), type, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        ASSERT_TRUE(connection.sync());
    }
};

// A file dragged from the browser onto another application's window arrives there as a
// copy of the file it is, even where that application would rather move it (as a file
// manager does on one file system): the file stays in the folder, and the browser stays
// open.
TEST_F(EndToEndBrowserDragTest, AFileDraggedOutArrivesInAnotherApplicationAsACopy) {
    openHelper();
    if (HasFatalFailure()) return;
    ASSERT_EQ(client->command("accept files move"), "ok");
    const auto browser = openBrowser({"a b.txt", "c.txt"});
    ASSERT_TRUE(browser);
    ASSERT_GT(browser->minX(), helper.maxX()) << "the browser is clear of the helper";
    const zavorovu::Point from = row(*browser, 0);
    movePointer(from);
    ASSERT_TRUE(waitUntil([&] { return pointerTakenByApplication(); }, 10));
    button(XCB_BUTTON_PRESS);
    if (HasFatalFailure()) return;
    // Past the drag distance, then over to the helper in steps, as a hand moves.
    for (int step = 1; step <= 4; ++step) movePointer({from.x + 6 * step, from.y});
    const zavorovu::Point onto = screenAt(helper.midX(), helper.midY());
    int wiggle = 0;
    for (int step = 1; step <= 10; ++step)
        movePointer({from.x + (onto.x - from.x) * step / 10, from.y + (onto.y - from.y) * step / 10});
    const bool over = eventually("over-helper", [&] {
        movePointer({onto.x + wiggle++ % 3, onto.y});
        return client->command("hovered files") == "hovered yes";
    });
    screenshot("dragged-over-helper");
    button(XCB_BUTTON_RELEASE);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(over) << "the drag reached the helper window";
    std::string received;
    EXPECT_TRUE(
        eventually("received", [&] { return (received = client->command("received files")) != "received none"; }));
    EXPECT_EQ(received, "received copy file://" +
                            QUrl::toPercentEncoding(QString::fromStdString(folder + "/a b.txt"), "/").toStdString());
    EXPECT_EQ(namesInFolder(), (std::set<std::string>{"a b.txt", "c.txt"})) << "nothing left the folder";
    EXPECT_TRUE(browserFrame("Names").has_value()) << "the browser stays open";
    terminate();
}

// A file dragged from another application into the browser is copied into the folder it
// shows; the dragged file stays where it was, and the browser stays open for more.
TEST_F(EndToEndBrowserDragTest, AFileDroppedInIsCopiedIntoTheFolderShown) {
    openHelper();
    if (HasFatalFailure()) return;
    const std::string elsewhere = directory.path().toStdString() + "/home/Downloads";
    std::filesystem::create_directories(elsewhere);
    std::ofstream(elsewhere + "/report.txt") << "report";
    const auto browser = openBrowser({"a.txt"});
    ASSERT_TRUE(browser);
    ASSERT_GT(browser->minX(), helper.maxX()) << "the browser is clear of the helper";
    ASSERT_EQ(
        client->command("drag files " +
                        QByteArray::fromStdString(elsewhere + "/report.txt").toPercentEncoding("/").toStdString()),
        "ok");
    movePointer(screenAt(helper.minX() + 40, helper.minY() + 40));
    button(XCB_BUTTON_PRESS);
    if (HasFatalFailure()) return;
    if (!waitUntil([&] { return client->command("dragged") == "dragged running"; })) {
        button(XCB_BUTTON_RELEASE);
        FAIL() << "no drag started";
    }
    // Below the one row: a drop beside the entries, into the folder shown.
    const zavorovu::Point onto = row(*browser, 4);
    int wiggle = 0;
    const bool proposed = eventually("drop-copy", [&] {
        movePointer({onto.x + wiggle++ % 3, onto.y});
        return client->command("target") == "target copy";
    });
    screenshot("dropping-into-browser");
    button(XCB_BUTTON_RELEASE);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(proposed) << "the browser offered a copy";
    std::string result;
    waitUntil([&] { return (result = client->command("dragged")) != "dragged running"; }, 10);
    EXPECT_EQ(result, "dragged copy");
    EXPECT_TRUE(eventually(
        "copied", [&] { return namesInFolder().contains("report.txt"); }, 10));
    EXPECT_EQ(contentsOf(folder + "/report.txt"), "report");
    EXPECT_TRUE(std::filesystem::exists(elsewhere + "/report.txt")) << "the dropped file stays where it was";
    EXPECT_TRUE(eventually(
        "still-open", [&] { return browserFrame("Names").has_value(); }, 2));
    screenshot("dropped-into-browser");
    terminate();
}

// A picture in the folder shows as itself in the browser, not as a file icon.
TEST_F(EndToEndBrowserFilesTest, APictureInTheFolderShowsItsOwnPicture) {
    folder = directory.path().toStdString() + "/home/Names";
    std::filesystem::create_directories(folder);
    QImage red(64, 64, QImage::Format_RGB32);
    red.fill(QColor(230, 20, 20));
    ASSERT_TRUE(red.save(QString::fromStdString(folder + "/red.png")));
    const auto browser = openBrowser({"notes.txt"});
    ASSERT_TRUE(browser);
    // Rows by name: notes.txt, then red.png; its icon at the row's left.
    const auto redAtIcon = [&] {
        const QImage screen = grabScreen();
        const int y = int(browser->minY() + 117 + 42);
        for (int x = int(browser->minX()); x < int(browser->minX()) + 70; ++x) {
            const QColor seen = screen.pixelColor(x, y);
            if (seen.red() > 200 && seen.green() < 60 && seen.blue() < 60) return true;
        }
        return false;
    };
    EXPECT_TRUE(eventually("picture-shown", redAtIcon, 10));
    screenshot("browser-picture");
    terminate();
}

// Get Info in a row's menu opens the sheet of that file over the browser; Escape closes
// the sheet, and the browser stays open.
TEST_F(EndToEndBrowserFilesTest, GetInfoOpensTheSheetOfTheFileOverTheBrowser) {
    const auto browser = openBrowser({"a.txt", "b.txt"});
    ASSERT_TRUE(browser);
    const auto menu = menuOn(row(*browser, 0));
    ASSERT_TRUE(menu);
    const std::vector<Rect> before = viewableWindows();
    const QImage earlier = grabScreen();
    // Open, Open With…, Get Info, …
    click(menuRow(*menu, 2, 15));
    if (HasFatalFailure()) return;
    std::optional<Rect> sheet;
    // Once the file is read, the sheet grows to hold every row of it.
    EXPECT_TRUE(eventually("sheet-shown", [&] {
        sheet.reset();
        for (const Rect& window : viewableWindows())
            if (std::find(before.begin(), before.end(), window) == before.end() && window.w > 400 && window.h > 300)
                sheet = window;
        return sheet.has_value();
    }));
    ASSERT_TRUE(sheet);
    // Drawn: the screen there is no longer what it was (the browser's empty rows).
    const QRect inside(int(sheet->x) + 10, int(sheet->y) + 10, int(sheet->w) - 20, int(sheet->h) - 20);
    EXPECT_TRUE(eventually("sheet-drawn", [&] { return grabScreen().copy(inside) != earlier.copy(inside); }));
    screenshot("browser-get-info");
    key(0xff1b);  // Escape
    if (HasFatalFailure()) return;
    EXPECT_TRUE(eventually("sheet-closed", [&] {
        const std::vector<Rect> now = viewableWindows();
        return std::find(now.begin(), now.end(), *sheet) == now.end();
    }));
    EXPECT_TRUE(browserFrame("Names").has_value()) << "the browser stays open";
    terminate();
}

// Copy To… in the Actions menu asks for a folder in a chooser, which leaves the browser
// open; the folder typed there gets a copy of the selected file, the original stays.
TEST_F(EndToEndBrowserFilesTest, CopyToCopiesTheSelectedFileIntoTheFolderChosen) {
    const auto browser = openBrowser({"a.txt"});
    ASSERT_TRUE(browser);
    std::filesystem::create_directory(folder + "/dest");
    click(row(*browser, 0));
    if (HasFatalFailure()) return;
    // The Actions button at the footer's right, its menu: Open, Copy To…, Remove Reference,
    // Move to Trash….
    const zavorovu::Point actions{browser->maxX() - 57, primaryRoot.h - (browser->maxY() - 110)};
    const std::vector<Rect> before = viewableWindows();
    click(actions);
    if (HasFatalFailure()) return;
    std::optional<Rect> menu;
    ASSERT_TRUE(eventually("actions-menu", [&] {
        for (const Rect& window : viewableWindows())
            if (std::find(before.begin(), before.end(), window) == before.end()) menu = window;
        return menu.has_value();
    }));
    screenshot("browser-actions-menu");
    click(menuRow(*menu, 1, 4));
    if (HasFatalFailure()) return;
    std::optional<Rect> chooser;
    EXPECT_TRUE(eventually("chooser-shown", [&] {
        chooser.reset();
        for (const Rect& window : viewableWindows())
            if (std::find(before.begin(), before.end(), window) == before.end() && window.w > 300 && window.h > 200)
                chooser = window;
        return chooser.has_value();
    }));
    screenshot("browser-copy-to-chooser");
    ASSERT_TRUE(chooser);
    EXPECT_TRUE(browserFrame("Names").has_value()) << "the chooser leaves the browser open";
    // The chooser starts in the folder shown; its name field takes the folder's name.
    for (const char letter : std::string("dest")) {
        key(static_cast<xcb_keysym_t>(letter));
        if (HasFatalFailure()) return;
    }
    key(0xff0d);  // Return
    if (HasFatalFailure()) return;
    EXPECT_TRUE(eventually(
        "copied", [&] { return std::filesystem::exists(folder + "/dest/a.txt"); }, 10));
    EXPECT_EQ(contentsOf(folder + "/dest/a.txt"), "a.txt");
    EXPECT_EQ(contentsOf(folder + "/a.txt"), "a.txt") << "the original stays";
    terminate();
}

// The stack browser held on its Dock.

// The browser of a folder lives as long as its Dock shows: the hot key that hides every
// Dock closes it too.
TEST_F(EndToEndBrowserFilesTest, TheBrowserClosesWhenItsDockIsHidden) {
    const auto browser = openBrowser({"a.txt"});
    ASSERT_TRUE(browser);
    screenshot("browser-open");
    // Off the Dock, so that no icon is magnified or named under the pointer.
    movePointer({960, 540});
    const auto browserShown = [&] {
        for (const Rect& window : viewableWindows())
            if (covers(window, *browser)) return true;
        return false;
    };
    // Control, Alt, Super and D: show or hide every Dock.
    type({0xffe3, 0xffe9, 0xffeb, 0x64});
    if (HasFatalFailure()) return;
    EXPECT_TRUE(eventually("browser-closed", [&] { return !browserShown(); })) << logged();
    terminate();
}

// ---- The stack browser's verbs on names that are no text, and the desktop's services ----

// A browser opened while another application's window has the keyboard.
class EndToEndBrowserWindowsTest : public EndToEndBrowserDragTest {
protected:
    // The window that has the keyboard now.
    xcb_window_t focused() {
        XcbConnection& connection = desktop.connection();
        const auto reply =
            connection.reply<xcb_get_input_focus_reply_t>(xcb_get_input_focus(connection.raw()).sequence);
        return reply ? reply->focus : xcb_window_t(XCB_WINDOW_NONE);
    }

    std::optional<xcb_window_t> browserWindow() {
        for (const ProcessWindow& window : viewableWindowsOf(desktop.connection(), application.processId()))
            if (titleOf(window.window) == "Names") return window.window;
        return std::nullopt;
    }

    bool keyboardInBrowser() {
        const auto window = browserWindow();
        return window && focused() == *window;
    }

    // The helper takes the keyboard, as a window the user clicks does.
    void helperTakesTheKeyboard() {
        ASSERT_EQ(client->command("activate files"), "ok");
        ASSERT_TRUE(eventually("helper-focused", [&] { return focused() == helperWindow; }));
    }

    // Where a window stands among the root's children, bottom first: its own place, or
    // that of the frame around it.
    std::optional<std::size_t> stackingPlace(xcb_window_t window) {
        XcbConnection& connection = desktop.connection();
        auto tree =
            connection.reply<xcb_query_tree_reply_t>(xcb_query_tree(connection.raw(), connection.root()).sequence);
        if (!tree) return std::nullopt;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        const int count = xcb_query_tree_children_length(tree.get());
        for (int index = 0; index < count; ++index) {
            if (children[index] == window) return std::size_t(index);
            auto inner =
                connection.reply<xcb_query_tree_reply_t>(xcb_query_tree(connection.raw(), children[index]).sequence);
            if (!inner) continue;
            const xcb_window_t* below = xcb_query_tree_children(inner.get());
            for (int at = 0; at < xcb_query_tree_children_length(inner.get()); ++at)
                if (below[at] == window) return std::size_t(index);
        }
        return std::nullopt;
    }

    // A window of the application's that came up since `before`, at least that large.
    std::optional<ProcessWindow> newWindow(const std::vector<Rect>& before, double width, double height) {
        for (const ProcessWindow& window : viewableWindowsOf(desktop.connection(), application.processId()))
            if (std::find(before.begin(), before.end(), window.root) == before.end() && window.root.w > width &&
                window.root.h > height)
                return window;
        return std::nullopt;
    }
};

// The keyboard is the browser's once its information sheet closes, though another
// application had it before, and again when the browser is clicked after another window
// took it: Delete then asks about the browser's own selection.
TEST_F(EndToEndBrowserWindowsTest, TheBrowserHasTheKeyboardAfterItsSheetClosesAndWhenClicked) {
    openHelper();
    if (HasFatalFailure()) return;
    helperTakesTheKeyboard();
    if (HasFatalFailure()) return;
    const auto browser = openBrowser({"a.txt", "b.txt"});
    ASSERT_TRUE(browser);
    ASSERT_TRUE(eventually("keyboard-at-open", [&] { return keyboardInBrowser(); })) << "focus on " << focused();
    const auto menu = menuOn(row(*browser, 0));
    ASSERT_TRUE(menu);
    const std::vector<Rect> before = viewableWindows();
    // Open, Open With…, Get Info, …
    click(menuRow(*menu, 2, 15));
    if (HasFatalFailure()) return;
    std::optional<ProcessWindow> sheet;
    ASSERT_TRUE(eventually("sheet-shown", [&] { return (sheet = newWindow(before, 400, 300)).has_value(); }));
    // An Escape pressed before the sheet has the keyboard goes to the browser, and closes it.
    ASSERT_TRUE(eventually("keyboard-in-sheet", [&] { return focused() == sheet->window; })) << "focus on " << focused();
    key(0xff1b);  // Escape: the sheet closes
    if (HasFatalFailure()) return;
    EXPECT_TRUE(eventually("sheet-closed", [&] {
        const std::vector<Rect> now = viewableWindows();
        return std::find(now.begin(), now.end(), sheet->root) == now.end();
    }));
    EXPECT_TRUE(eventually("keyboard-back", [&] { return keyboardInBrowser(); })) << "focus on " << focused();
    // Held, not only given for a moment: the window manager's own hand-over comes meanwhile.
    EXPECT_FALSE(waitUntil([&] { return !keyboardInBrowser(); }, 1.5)) << "focus on " << focused();
    key(0xffff);  // Delete
    if (HasFatalFailure()) return;
    std::optional<Rect> asking;
    ASSERT_TRUE(eventually("question-asked", [&] {
        asking = browserFrame("Names");
        return asking && asking->h > browser->h;
    })) << "the browser asks about its own selection";
    screenshot("browser-keys-after-sheet");

    helperTakesTheKeyboard();
    if (HasFatalFailure()) return;
    click(row(*asking, 1));
    if (HasFatalFailure()) return;
    EXPECT_TRUE(eventually("keyboard-taken", [&] { return keyboardInBrowser(); })) << "focus on " << focused();
    EXPECT_EQ(namesInFolder(), (std::set<std::string>{"a.txt", "b.txt"}));
    terminate();
}

// Copy To…'s chooser comes up above the browser, which stays open behind it; closed, it
// gives the browser the keyboard back.
TEST_F(EndToEndBrowserWindowsTest, TheCopyToChooserComesAboveTheBrowserAndGivesTheKeyboardBack) {
    openHelper();
    if (HasFatalFailure()) return;
    helperTakesTheKeyboard();
    if (HasFatalFailure()) return;
    const auto browser = openBrowser({"a.txt"});
    ASSERT_TRUE(browser);
    ASSERT_TRUE(eventually("keyboard-at-open", [&] { return keyboardInBrowser(); })) << "focus on " << focused();
    click(row(*browser, 0));
    if (HasFatalFailure()) return;
    // The Actions button at the footer's right, its menu: Open, Copy To…, Remove Reference,
    // Move to Trash….
    const zavorovu::Point actions{browser->maxX() - 57, primaryRoot.h - (browser->maxY() - 110)};
    const std::vector<Rect> before = viewableWindows();
    click(actions);
    if (HasFatalFailure()) return;
    std::optional<Rect> menu;
    ASSERT_TRUE(eventually("actions-menu", [&] {
        for (const Rect& window : viewableWindows())
            if (std::find(before.begin(), before.end(), window) == before.end()) menu = window;
        return menu.has_value();
    }));
    click(menuRow(*menu, 1, 4));
    if (HasFatalFailure()) return;
    std::optional<ProcessWindow> chooser;
    ASSERT_TRUE(eventually("chooser-shown", [&] { return (chooser = newWindow(before, 300, 200)).has_value(); }));
    const auto browserID = browserWindow();
    ASSERT_TRUE(browserID) << "the browser stays open";
    std::optional<std::size_t> chooserPlace, browserPlace;
    EXPECT_TRUE(eventually("chooser-above", [&] {
        chooserPlace = stackingPlace(chooser->window);
        browserPlace = stackingPlace(*browserID);
        return chooserPlace && browserPlace && *chooserPlace > *browserPlace;
    }));
    screenshot("chooser-above-browser");
    key(0xff1b);  // Escape: the chooser closes
    if (HasFatalFailure()) return;
    EXPECT_TRUE(eventually("chooser-closed", [&] { return !newWindow(before, 300, 200).has_value(); }));
    EXPECT_TRUE(eventually("keyboard-back", [&] { return keyboardInBrowser(); })) << "focus on " << focused();
    terminate();
}

// Whether the process has `soname` mapped (its file is the soname or a version below it).
bool mapsLibrary(qint64 pid, const std::string& soname) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    for (std::string line; std::getline(maps, line);) {
        const std::size_t at = line.rfind("/" + soname);
        const std::size_t end = at + soname.size() + 1;
        if (at != std::string::npos && (end == line.size() || line[end] == '.')) return true;
    }
    return false;
}

// Compress on a file whose name is no text makes the archive, the name kept as its bytes,
// and the application goes on running. libarchive is opened by the first Compress only.
TEST_F(EndToEndBrowserFilesTest, CompressKeepsANameThatIsNoText) {
    const std::string name = "\xe9t\xe9.txt";
    const auto browser = openBrowser({name});
    ASSERT_TRUE(browser);
    EXPECT_FALSE(mapsLibrary(application.processId(), "libarchive.so.13"));
    const auto menu = menuOn(row(*browser, 0));
    ASSERT_TRUE(menu);
    // Open, Open With…, Get Info, Tags…, Preview, Show in File Manager, Copy, Cut, Copy
    // Path, Duplicate, Share…, Rename…, Compress, Move to Trash…, Paste.
    click(menuRow(*menu, 12, 15));
    if (HasFatalFailure()) return;
    const std::string archive = folder + "/\xe9t\xe9.zip";
    EXPECT_TRUE(eventually(
        "compressed", [&] { return std::filesystem::exists(archive); }, 10));
    EXPECT_TRUE(eventually("written", [&] {
        return veskadock::test::zipNames(contentsOf(archive)) ==
               std::optional(std::vector<veskadock::test::ZipName>{{name, false}});
    }));
    EXPECT_TRUE(mapsLibrary(application.processId(), "libarchive.so.13"));
    EXPECT_EQ(application.state(), QProcess::Running);
    terminate();
}

// A file that cannot go to the Trash says why: here the Trash is a file, not a folder.
TEST_F(EndToEndBrowserFilesTest, AFailedMoveToTrashTellsTheReason) {
    const std::string share = directory.path().toStdString() + "/home/share";
    std::filesystem::create_directories(share);
    std::ofstream(share + "/Trash") << "not a folder";
    const auto browser = openBrowser({"a.txt"});
    ASSERT_TRUE(browser);
    const auto menu = menuOn(row(*browser, 0));
    ASSERT_TRUE(menu);
    click(menuRow(*menu, 13, 15));
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually(
        "question-asked",
        [&] {
            const auto asking = browserFrame("Names");
            return asking && asking->h > browser->h;
        },
        10));
    key(0xff0d);  // Return: the Move button has the focus
    if (HasFatalFailure()) return;
    const std::string told = "Message: a.txt：" + zavorovu::errnoText(ENOTDIR);
    EXPECT_TRUE(eventually("told", [&] { return logged().find(told) != std::string::npos; })) << logged();
    EXPECT_EQ(namesInFolder(), std::set<std::string>{"a.txt"});
    terminate();
}

// Show in File Manager asks the file manager on the session bus to show the entry, selected
// in its folder.
TEST_F(EndToEndBrowserFilesTest, ShowInFileManagerAsksTheFileManagerToSelectTheEntry) {
    veskadock::testing::PrivateSessionBus bus;
    ASSERT_TRUE(bus.isRunning()) << "dbus-daemon did not start";
    RecordingFileManager files;
    QDBusConnection fileManager = bus.connect(QStringLiteral("file manager"));
    ASSERT_TRUE(fileManager.registerService(QStringLiteral("org.freedesktop.FileManager1")));
    ASSERT_TRUE(fileManager.registerVirtualObject(QStringLiteral("/"), &files, QDBusConnection::SubPath));
    sessionBus = bus.address();
    const auto browser = openBrowser({"a b.txt", "c.txt"});
    ASSERT_TRUE(browser);
    const auto menu = menuOn(row(*browser, 0));
    ASSERT_TRUE(menu);
    // Open, Open With…, Get Info, Tags…, Preview, Show in File Manager, …
    click(menuRow(*menu, 5, 15));
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually("shown", [&] { return !files.calls.empty(); }));
    const QDBusMessage& call = files.calls.front();
    EXPECT_EQ(call.interface(), QStringLiteral("org.freedesktop.FileManager1"));
    EXPECT_EQ(call.member(), QStringLiteral("ShowItems"));
    ASSERT_EQ(call.arguments().size(), 2);
    EXPECT_EQ(
        call.arguments()[0].toStringList(),
        QStringList{QUrl::fromLocalFile(QString::fromStdString(folder + "/a b.txt")).toString(QUrl::FullyEncoded)});
    EXPECT_EQ(files.calls.size(), 1u) << "one call for one choice";
    terminate();
}

// The Share row opens the desktop's ways to share: an e-mail, and each device KDE Connect
// reaches. Choosing the device sends it the selected file through the daemon's share
// interface, as the escaped address of its bytes.
TEST_F(EndToEndBrowserFilesTest, TheShareRowSendsTheSelectedFileToADeviceNearby) {
    veskadock::testing::PrivateSessionBus bus;
    ASSERT_TRUE(bus.isRunning()) << "dbus-daemon did not start";
    struct Daemon final : QDBusVirtualObject {
        std::vector<QDBusMessage> shares;
        QString introspect(const QString&) const override { return {}; }
        bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
            QDBusMessage reply = message.createReply();
            if (message.member() == "deviceNames")
                reply << QVariantMap{{QStringLiteral("0f1e2d"), QStringLiteral("Pixel")}};
            else if (message.member() == "shareUrls")
                shares.push_back(message);
            connection.send(reply);
            return true;
        }
    } daemon;
    QDBusConnection link = bus.connect(QStringLiteral("kdeconnectd"));
    ASSERT_TRUE(link.registerService(QStringLiteral("org.kde.kdeconnect")));
    ASSERT_TRUE(link.registerVirtualObject(QStringLiteral("/modules/kdeconnect"), &daemon, QDBusConnection::SubPath));
    sessionBus = bus.address();
    const auto browser = openBrowser({"a b.txt", "c.txt"});
    ASSERT_TRUE(browser);
    const auto menu = menuOn(row(*browser, 0));
    ASSERT_TRUE(menu);
    const std::vector<Rect> before = viewableWindows();
    // Open, Open With…, Get Info, Tags…, Preview, Show in File Manager, Copy, Cut, Copy
    // Path, Duplicate, Share…, …
    click(menuRow(*menu, 10, 15));
    if (HasFatalFailure()) return;
    // Settled with both rows, Email and Pixel: the device joins the submenu once the daemon
    // answered, which it does here only as this test waits.
    std::optional<Rect> services;
    ASSERT_TRUE(eventually("share-submenu", [&] {
        const std::optional<Rect> previous = std::exchange(services, std::nullopt);
        for (const Rect& window : viewableWindows())
            if (std::find(before.begin(), before.end(), window) == before.end()) services = window;
        return services && previous && *services == *previous && services->h > 1.7 * menu->h / 15;
    }));
    click(menuRow(*services, 1, 2));
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually("shared-with-the-device", [&] { return !daemon.shares.empty(); }));
    const QDBusMessage& share = daemon.shares.front();
    EXPECT_EQ(share.path(), "/modules/kdeconnect/devices/0f1e2d/share");
    ASSERT_FALSE(share.arguments().isEmpty());
    EXPECT_EQ(share.arguments().front().toStringList(),
              QStringList{QString::fromStdString("file://" + folder + "/a%20b.txt")});
    EXPECT_EQ(daemon.shares.size(), 1u);
    terminate();
}

// A text file dragged from the browser onto Mousepad's text area opens there, as a drag
// from a file manager does: the editor reads the drag's file addresses with the copy it is
// offered, and shows the file in a tab named after it. The file stays in the folder. The
// editor asks for the files only after the drop, so the drag must still serve them then.
TEST_F(EndToEndBrowserDragTest, AFileDraggedOntoATextEditorOpensInIt) {
    veskadock::testing::PrivateSessionBus editorBus;
    ASSERT_TRUE(editorBus.isRunning()) << "dbus-daemon did not start";
    const auto browser = openBrowser({"agenda.txt", "c.txt"});
    ASSERT_TRUE(browser);

    // Mousepad of its own: its settings in memory, its session on the test's bus.
    const std::string home = directory.path().toStdString() + "/editor-home";
    const OwnMousepad editor(home, editorBus.address());
    ASSERT_TRUE(editor.started) << "mousepad is installed by scripts/setup";
    std::vector<xcb_window_t> windows;
    ASSERT_TRUE(eventually(
        "editor-window", [&] { return !(windows = windowsOfClass("Mousepad")).empty(); }, 20));
    // The client window: the one the window manager lists.
    xcb_window_t window = XCB_WINDOW_NONE;
    ASSERT_TRUE(waitUntil([&] {
        for (const x11::ClientWindow& client : desktop.clientWindows().windows())
            if (client.pid == editor.processId()) window = client.id;
        return window != XCB_WINDOW_NONE;
    }));
    XcbConnection& connection = desktop.connection();
    connection.sendRootMessage(window, connection.ewmh()->_NET_MOVERESIZE_WINDOW,
                               1 | XCB_EWMH_MOVERESIZE_WINDOW_X | XCB_EWMH_MOVERESIZE_WINDOW_Y |
                                   XCB_EWMH_MOVERESIZE_WINDOW_WIDTH | XCB_EWMH_MOVERESIZE_WINDOW_HEIGHT | (2 << 12),
                               40, 40, 500, 400);
    connection.flush();
    std::optional<Rect> frame;
    ASSERT_TRUE(eventually("editor-placed", [&] {
        frame = frameOnRoot(window);
        return frame && frame->maxX() < browser->minX() && std::abs(frame->w - 500) < 40;
    }));
    const auto titled = [&](const std::string& name) {
        const auto read = desktop.clientWindows().window(window);
        return read && read->name.find(name) != std::string::npos;
    };
    ASSERT_FALSE(titled("agenda.txt"));

    const zavorovu::Point from = row(*browser, 0);
    movePointer(from);
    ASSERT_TRUE(waitUntil([&] { return pointerTakenByApplication(); }, 10));
    button(XCB_BUTTON_PRESS);
    if (HasFatalFailure()) return;
    for (int step = 1; step <= 4; ++step) movePointer({from.x + 6 * step, from.y});
    // The middle of the text area, below the menu and tool bars.
    const zavorovu::Point onto = screenAt(frame->midX(), frame->minY() + frame->h * 0.6);
    for (int step = 1; step <= 10; ++step)
        movePointer({from.x + (onto.x - from.x) * step / 10, from.y + (onto.y - from.y) * step / 10});
    // Moves over it, each a round trip to the server, so the editor has answered the drag's
    // position by the release.
    for (int wiggle = 0; wiggle < 30; ++wiggle) movePointer({onto.x + wiggle % 3, onto.y});
    screenshot("dragged-over-editor");
    button(XCB_BUTTON_RELEASE);
    if (HasFatalFailure()) return;
    const auto title = [&] {
        const auto read = desktop.clientWindows().window(window);
        return read ? read->name : std::string();
    };
    EXPECT_TRUE(eventually(
        "opened-in-the-editor", [&] { return titled("agenda.txt"); }, 15))
        << "the editor's title: " << title();
    screenshot("opened-in-the-editor");
    EXPECT_EQ(namesInFolder(), (std::set<std::string>{"agenda.txt", "c.txt"})) << "nothing left the folder";
    terminate();
}

}  // namespace
}  // namespace platform::test
