#include <gtest/gtest.h>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QUrl>

#include "Platform/Bundle.h"
#include "Platform/Displays.h"
#include "Platform/Platform.h"
#include "Platform/QtScheduler.h"
#include "Platform/ReportedFailures.h"
#include "Platform/linux/ProcessInfo.h"
#include "Platform/linux/X11Desktop.h"
#include "Platform/linux/XcbConnection.h"
#include "X11/EndToEndEvidence.h"
#include "X11/RunningApplicationFixture.h"
#include "X11/X11DataFolder.h"
#include "X11/X11Layout.h"
#include "X11/X11Leftovers.h"
#include "X11/X11Observation.h"
#include "X11/X11TestClient.h"
#include "ZavoRovu/model/ConfigCoding.h"

namespace platform::test {
namespace {

using x11::XcbConnection;
using zavorovu::DockItem;
using zavorovu::ItemKind;
using zavorovu::Rect;

// Key symbols the menus are driven with.
namespace keys {
constexpr xcb_keysym_t up = 0xff52;
constexpr xcb_keysym_t down = 0xff54;
constexpr xcb_keysym_t right = 0xff53;
constexpr xcb_keysym_t enter = 0xff0d;
constexpr xcb_keysym_t escape = 0xff1b;
constexpr xcb_keysym_t altLeft = 0xffe9;
constexpr xcb_keysym_t d = 0x64;
constexpr xcb_keysym_t c = 0x63;
constexpr xcb_keysym_t n = 0x6e;
}  // namespace keys

// The menus of a Dock's items as a user meets them: the application runs as its own
// process on a data folder of the test's, with one Dock on each display of the fixture;
// the test finds the items by the flat colour of their icons on the screen, opens their
// menus with the right button, chooses rows with the keyboard, and reads what happened
// from the X server and the saved configuration.
class ItemMenuEndToEndTest : public RunningApplicationTest {
protected:
    static inline const QColor appColour{230, 150, 20};
    static inline const QColor fileColour{20, 160, 150};
    static inline const QColor folderColour{210, 40, 90};
    static constexpr const char* appClass = "e2e-menu-amber";

    Rect primaryRoot{0, 0, 1920, 1080};
    Rect secondRoot{1920, 0, 1280, 800};

    ItemMenuEndToEndTest() {
        EXPECT_TRUE(xrandr({"--output", "DUMMY1", "--mode", "1280x800", "--pos", "1920x0"}));
        EXPECT_TRUE(waitUntil([&] { return !displayID("DUMMY1").empty(); }, 10)) << "DUMMY1 is plugged";
        entry = writeClientEntry(appClass, "Amber", appColour, "--window Amber");
        file = directory.path().toStdString() + "/notes.txt";
        std::ofstream(file) << "notes\n";
        folder = directory.path().toStdString() + "/Papers";
        std::filesystem::create_directories(folder);
        flatIcon(fileColour, directory.path().toStdString() + "/file-icon.png");
        flatIcon(folderColour, directory.path().toStdString() + "/folder-icon.png");
    }

    ~ItemMenuEndToEndTest() override {
        XcbConnection& connection = desktop.connection();
        for (const xcb_keysym_t held : {keys::altLeft})
            if (const auto code = keycodeOf(connection, held))
                xcb_test_fake_input(connection.raw(), XCB_KEY_RELEASE, *code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(connection.raw(), XCB_BUTTON_RELEASE, 3, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        connection.sync();
    }

    static void flatIcon(const QColor& colour, const std::string& path) {
        QImage icon(64, 64, QImage::Format_ARGB32);
        icon.fill(colour);
        icon.save(QString::fromStdString(path));
    }

    // A Dock of the application, the file and the folder (each with its own icon).
    zavorovu::DockConfig dock(const std::string& name, zavorovu::Edge edge, const std::string& display) {
        zavorovu::DockConfig made(name, uuids);
        made.placement.edge = edge;
        made.displayIDs = {display};
        made.items.emplace_back(ItemKind::app, std::string("Amber"), entry, zavorovu::ItemsMode::separate, uuids);
        DockItem notes(ItemKind::file, std::string("Notes"), file, zavorovu::ItemsMode::separate, uuids);
        notes.icon = directory.path().toStdString() + "/file-icon.png";
        made.items.push_back(notes);
        DockItem papers(ItemKind::folder, std::string("Papers"), folder, zavorovu::ItemsMode::separate, uuids);
        papers.icon = directory.path().toStdString() + "/folder-icon.png";
        made.items.push_back(papers);
        return made;
    }

    // "Main" at the bottom of the primary display, "Side" at the left edge of DUMMY1.
    void writeConfig() {
        zavorovu::AppConfig config(uuids);
        config.docks.push_back(dock("Main", zavorovu::Edge::bottom, displayID("DUMMY0")));
        config.docks.push_back(dock("Side", zavorovu::Edge::left, displayID("DUMMY1")));
        written = savedForm(config);
        writeDataFolder(root(), written);
    }

    zavorovu::AppConfig saved() {
        std::ifstream in(root() + "/config.json", std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        zavorovu::SequentialUuidGenerator unused;
        try {
            return zavorovu::decodeAppConfig(bytes.str(), unused);
        } catch (...) {
            // Caught between its write and rename: read again.
            return zavorovu::AppConfig(unused);
        }
    }

    void launch() { startApplication(launchEnvironment(true)); }

    // The pixels of one colour inside an area of the root: their bounding box, when enough
    // of them are there to be an icon.
    static std::optional<Rect> painted(const QImage& shot, const Rect& area, const QColor& colour) {
        return evidence::painted(shot, area, colour);
    }

    // Where an icon is drawn on one display once it rests there (the Dock slides in at
    // first): whole, and where it was at the last look.
    std::optional<Rect> icon(const Rect& display, const QColor& colour, const std::string& what) {
        std::optional<Rect> found, last;
        EXPECT_TRUE(eventually(
            what,
            [&] {
                last = std::exchange(found, painted(grab(), display, colour));
                return found && found->h >= found->w * 0.8 && found->w >= found->h * 0.8 && last &&
                       std::abs(last->x - found->x) < 1 && std::abs(last->y - found->y) < 1;
            },
            15));
        return found;
    }

    // The application's menus that show now.
    std::vector<ProcessWindow> bubbleWindows() {
        return viewableWindowsOfType(desktop.connection(), application.processId(), {"_NET_WM_WINDOW_TYPE_POPUP_MENU"});
    }
    std::vector<Rect> bubbles() { return framesOf(bubbleWindows()); }

    // Whether the open bubble holds the keyboard.

    void key(xcb_keysym_t keysym, std::uint8_t type) {
        XcbConnection& connection = desktop.connection();
        const auto code = keycodeOf(connection, keysym);
        ASSERT_TRUE(code) << keysym;
        xcb_test_fake_input(connection.raw(), type, *code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        ASSERT_TRUE(connection.sync());
    }
    void press(std::initializer_list<xcb_keysym_t> symbols) {
        for (const xcb_keysym_t symbol : symbols) {
            key(symbol, XCB_KEY_PRESS);
            key(symbol, XCB_KEY_RELEASE);
        }
    }

    // A right click at the middle of an icon (root pixels), the pointer at rest over the
    // Dock first; then the bubble that opens.
    std::optional<Rect> openMenu(const Rect& at, const std::string& what) {
        XcbConnection& connection = desktop.connection();
        xcb_test_fake_input(connection.raw(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, connection.root(),
                            static_cast<std::int16_t>(at.midX()), static_cast<std::int16_t>(at.midY()), 0);
        EXPECT_TRUE(connection.sync());
        EXPECT_TRUE(waitUntil([&] { return pointerTakenBy(connection, application.processId()); }, 10))
            << "the Dock takes the pointer";
        xcb_test_fake_input(connection.raw(), XCB_BUTTON_PRESS, 3, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        xcb_test_fake_input(connection.raw(), XCB_BUTTON_RELEASE, 3, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        EXPECT_TRUE(connection.sync());
        std::vector<Rect> shown;
        if (!eventually(what, [&] { return (shown = bubbles()).size() == 1; })) return std::nullopt;
        EXPECT_TRUE(eventually(what + "-keyboard", [&] { return keyboardHeldElsewhere(desktop.connection()); }));
        return shown.front();
    }

    bool closed() {
        return waitUntil([&] { return bubbles().empty(); }, 10);
    }

    static bool covers(const Rect& outer, const Rect& inner) {
        return outer.minX() <= inner.minX() && outer.maxX() >= inner.maxX() && outer.minY() <= inner.minY() &&
               outer.maxY() >= inner.maxY();
    }

    bool hidden(xcb_window_t window) {
        XcbConnection& connection = desktop.connection();
        auto reply = connection.property(window, connection.ewmh()->_NET_WM_STATE, XCB_ATOM_ATOM);
        const auto values = reply ? XcbConnection::values32(reply.get()) : std::vector<std::uint32_t>{};
        return std::find(values.begin(), values.end(), connection.ewmh()->_NET_WM_STATE_HIDDEN) != values.end();
    }

    std::optional<std::uint32_t> activeWindow() {
        XcbConnection& connection = desktop.connection();
        auto reply = connection.property(connection.root(), connection.ewmh()->_NET_ACTIVE_WINDOW, XCB_ATOM_WINDOW);
        const auto values = reply ? XcbConnection::values32(reply.get()) : std::vector<std::uint32_t>{};
        if (values.empty()) return std::nullopt;
        return values.front();
    }

    // The process has ended (it may wait to be reaped by its parent).
    static bool ended(std::int32_t pid) { return !x11::process::startTicks(pid).has_value(); }

    // Where the tail of a bubble drawn into `after` points, along the side that faces a
    // Dock at `edge`: the middle of the narrow run of what changed since `before` in the
    // band of the window that only the tail reaches (root pixels; x for a horizontal Dock,
    // y for a vertical one). None while something wider (a name label) shows there.
    static std::optional<double> tailTip(const QImage& before, const QImage& after, const Rect& bubble,
                                         zavorovu::Edge edge) {
        constexpr int band = 3, widest = 20;
        const bool horizontal = edge == zavorovu::Edge::bottom || edge == zavorovu::Edge::top;
        const int along0 = int(horizontal ? bubble.minX() : bubble.minY());
        const int along1 = int(horizontal ? bubble.maxX() : bubble.maxY()) - 1;
        const int outer = edge == zavorovu::Edge::bottom ? int(bubble.maxY()) - 1
                          : edge == zavorovu::Edge::top  ? int(bubble.minY())
                          : edge == zavorovu::Edge::left ? int(bubble.minX())
                                                         : int(bubble.maxX()) - 1;
        const int inward = edge == zavorovu::Edge::bottom || edge == zavorovu::Edge::right ? -1 : 1;
        const auto changed = [&](int along, int across) {
            const int x = horizontal ? along : across, y = horizontal ? across : along;
            if (x < 0 || y < 0 || x >= after.width() || y >= after.height()) return false;
            const QColor a = after.pixelColor(x, y), b = before.pixelColor(x, y);
            // The bubble's light plate only: the icon under an open menu dims as well, and its
            // darker pixels along the band are no part of the tail.
            return qGray(a.rgb()) >= 150 &&
                   std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) >= 24;
        };
        std::optional<double> tip;
        for (int depth = 0; depth < band; ++depth) {
            const int across = outer + inward * depth;
            for (int along = along0; along <= along1; ++along) {
                if (!changed(along, across)) continue;
                int end = along;
                while (end + 1 <= along1 && changed(end + 1, across)) ++end;
                if (end - along + 1 > widest) return std::nullopt;
                if (!tip) tip = (along + end) / 2.0;
                along = end;
            }
        }
        return tip;
    }

    std::string entry;
    std::string file;
    std::string folder;
    zavorovu::AppConfig written{uuids};
};

// The running client's item on either display lists its windows beside the icon, inside
// that display; a window row brings it forward, Hide and Show act on every window of it,
// and Quit closes them so that the client ends.
TEST_F(ItemMenuEndToEndTest, ARunningApplicationsMenuListsItsWindowsAndItsRowsActOnThem) {
    X11TestClient client(appClass, {"--exit-when-closed"});
    const std::uint32_t notes = client.open("notes", 320, 200, "Notes");
    const std::uint32_t draft = client.open("draft", 320, 200, "Draft");
    writeConfig();
    minimizeIntoApplications(root());
    launch();
    if (HasFatalFailure()) return;
    const auto sideIcon = icon(secondRoot, appColour, "side-icon-drawn");
    const auto mainIcon = icon(primaryRoot, appColour, "main-icon-drawn");
    ASSERT_TRUE(sideIcon && mainIcon);

    // At the left edge of DUMMY1 the bubble opens to the icon's right, inside DUMMY1.
    auto bubble = openMenu(*sideIcon, "side-menu-shown");
    ASSERT_TRUE(bubble);
    screenshot("side-item-menu");
    EXPECT_TRUE(covers(secondRoot, *bubble)) << "on the Dock's display, not clipped";
    EXPECT_GE(bubble->minX(), sideIcon->maxX() - 2) << "beside the icon";
    EXPECT_LE(bubble->minX(), sideIcon->maxX() + 80) << "near it";
    EXPECT_LE(bubble->minY(), sideIcon->midY());
    EXPECT_GE(bubble->maxY(), sideIcon->midY());
    // Typing picks the row of that title: "Draft" comes forward.
    press({keys::d, keys::enter});
    if (HasFatalFailure()) return;
    EXPECT_TRUE(closed());
    EXPECT_TRUE(eventually("draft-active", [&] { return activeWindow() == draft; }));

    // On the primary display the bubble stands above the bottom Dock.
    bubble = openMenu(*icon(primaryRoot, appColour, "main-icon-again"), "main-menu-shown");
    ASSERT_TRUE(bubble);
    screenshot("main-item-menu");
    EXPECT_TRUE(covers(primaryRoot, *bubble));
    EXPECT_LE(bubble->maxY(), mainIcon->minY() + 2) << "above the icon";
    EXPECT_LE(bubble->minX(), mainIcon->midX());
    EXPECT_GE(bubble->maxX(), mainIcon->midX());
    // The last row is Quit, the one before it Hide.
    press({keys::up, keys::up, keys::enter});
    if (HasFatalFailure()) return;
    EXPECT_TRUE(closed());
    EXPECT_TRUE(eventually("hidden", [&] { return hidden(notes) && hidden(draft); }));

    // Hidden, the same row reads Show.
    bubble = openMenu(*icon(primaryRoot, appColour, "main-icon-hidden"), "menu-of-hidden");
    ASSERT_TRUE(bubble);
    press({keys::up, keys::up, keys::enter});
    if (HasFatalFailure()) return;
    EXPECT_TRUE(eventually("shown-again", [&] { return !hidden(notes) && !hidden(draft); }));

    bubble = openMenu(*icon(primaryRoot, appColour, "main-icon-shown"), "menu-to-quit");
    ASSERT_TRUE(bubble);
    press({keys::up, keys::enter});
    if (HasFatalFailure()) return;
    EXPECT_TRUE(eventually("client-ended", [&] { return ended(client.pid()); }));
}

// Force Quit, the Alt alternate of Quit, ends a client that refuses to close.
TEST_F(ItemMenuEndToEndTest, ForceQuitEndsAnApplicationThatRefusesToClose) {
    X11TestClient client(appClass, {"--ignore-close"});
    const std::uint32_t window = client.open("main", 320, 200, "Stubborn");
    writeConfig();
    launch();
    if (HasFatalFailure()) return;
    const auto at = icon(primaryRoot, appColour, "icon-drawn");
    ASSERT_TRUE(at);
    ASSERT_TRUE(openMenu(*at, "menu-shown"));
    press({keys::up, keys::enter});
    if (HasFatalFailure()) return;
    EXPECT_TRUE(closed());

    // By the time the next menu is open the close has long been asked for, and refused.
    // (Alt with the right button is the window manager's own resize: Alt goes down once
    // the menu is open, and its alternates show.)
    const auto bubble = openMenu(*icon(primaryRoot, appColour, "icon-again"), "second-menu-shown");
    ASSERT_TRUE(bubble);
    EXPECT_FALSE(ended(client.pid())) << "Quit was refused";
    EXPECT_FALSE(viewableWindowsOf(desktop.connection(), client.pid()).empty()) << "its window stays";
    const QRect drawn(int(bubble->x), int(bubble->y), int(bubble->w), int(bubble->h));
    const QImage before = grab().copy(drawn);
    key(keys::altLeft, XCB_KEY_PRESS);
    EXPECT_TRUE(eventually("alternates-shown", [&] { return grab().copy(drawn) != before; }));
    screenshot("alternates");
    // Alt stays down until the outcome shows: the menu reads the keyboard's state as it
    // handles each key, which may be later than the keys were sent.
    press({keys::up, keys::enter});
    if (HasFatalFailure()) return;
    EXPECT_TRUE(eventually("force-quit", [&] { return ended(client.pid()); }));
    key(keys::altLeft, XCB_KEY_RELEASE);
    (void)window;
}

// "Show All Windows", above Hide and Quit in a running application's menu, brings the
// application forward as opening its icon does: its window, behind another program's,
// becomes the active one.
TEST_F(ItemMenuEndToEndTest, ShowAllWindowsBringsTheApplicationsWindowsForward) {
    X11TestClient client(appClass);
    const std::uint32_t notes = client.open("notes", 320, 200, "Notes");
    ASSERT_TRUE(eventually("notes-active-first", [&] { return activeWindow() == notes; }));
    // Another program's window over it takes the focus.
    QProcess other;
    other.start("xev", {"-name", "Cover", "-geometry", "500x400+0+0"});
    ASSERT_TRUE(other.waitForStarted());
    const std::unique_ptr<QProcess, void (*)(QProcess*)> ends(&other, [](QProcess* process) {
        process->kill();
        process->waitForFinished();
    });
    ASSERT_TRUE(eventually("cover-active", [&] {
        const auto active = activeWindow();
        return active && *active != notes && *active != XCB_WINDOW_NONE;
    }));
    writeConfig();
    launch();
    if (HasFatalFailure()) return;
    const auto at = icon(primaryRoot, appColour, "icon-drawn");
    ASSERT_TRUE(at);
    ASSERT_TRUE(openMenu(*at, "menu-shown"));
    screenshot("show-all-windows");
    press({keys::up, keys::up, keys::up, keys::enter});
    if (HasFatalFailure()) return;
    EXPECT_TRUE(closed());
    EXPECT_TRUE(eventually("notes-active", [&] { return activeWindow() == notes; }));
    EXPECT_FALSE(hidden(notes));
}

// Remove from Dock takes the item off its Dock and out of the saved configuration; the
// other Dock keeps its own.
TEST_F(ItemMenuEndToEndTest, RemoveFromDockTakesTheItemOffAndTheSavedConfigurationShowsItGone) {
    writeConfig();
    const zavorovu::Uuid removed = written.docks[0].items[1].id;
    launch();
    if (HasFatalFailure()) return;
    const auto at = icon(primaryRoot, fileColour, "file-icon-drawn");
    ASSERT_TRUE(at);
    const auto bubble = openMenu(*at, "file-menu-shown");
    ASSERT_TRUE(bubble);
    screenshot("file-item-menu");
    EXPECT_TRUE(covers(primaryRoot, *bubble));
    // The last row: Remove from Dock.
    press({keys::up, keys::enter});
    if (HasFatalFailure()) return;
    EXPECT_TRUE(closed());
    EXPECT_TRUE(eventually("saved-without-it", [&] {
        const zavorovu::AppConfig now = saved();
        if (now.docks.size() != 2) return false;
        const auto& items = now.docks[0].items;
        return items.size() == 2 &&
               std::none_of(items.begin(), items.end(), [&](const DockItem& item) { return item.id == removed; });
    }));
    EXPECT_EQ(saved().docks[1].items.size(), 3u) << "the other Dock keeps its own";
    EXPECT_TRUE(eventually("icon-gone", [&] { return !painted(grab(), primaryRoot, fileColour); }));
    EXPECT_TRUE(painted(grab(), secondRoot, fileColour)) << "still on the other Dock";
}

// A row of an item's menu changes the item in the saved configuration: the folder's sort
// order, and "Copy to All Displays" of the application's Options.
TEST_F(ItemMenuEndToEndTest, ChoicesOfTheFolderMenuAndTheOptionsSubmenuChangeTheSavedConfiguration) {
    writeConfig();
    const zavorovu::Uuid papers = written.docks[1].items[2].id;
    launch();
    if (HasFatalFailure()) return;
    const auto folderIcon = icon(secondRoot, folderColour, "folder-icon-drawn");
    ASSERT_TRUE(folderIcon);
    const auto bubble = openMenu(*folderIcon, "folder-menu-shown");
    ASSERT_TRUE(bubble);
    screenshot("folder-item-menu");
    EXPECT_TRUE(covers(secondRoot, *bubble)) << "a tall menu stays inside the smaller display";
    // The first row is the checked sort by name, the next by the date added.
    press({keys::down, keys::down, keys::enter});
    if (HasFatalFailure()) return;
    EXPECT_TRUE(eventually("sort-saved", [&] {
        const zavorovu::AppConfig now = saved();
        for (const auto& dock : now.docks)
            for (const DockItem& item : dock.items)
                if (item.id == papers) return item.options.contains("sort") && item.options.at("sort") == "added";
        return false;
    }));

    // The application's Options: Remove from Dock, Show in Finder, then Copy to All Displays.
    const auto appIcon = icon(primaryRoot, appColour, "app-icon-drawn");
    ASSERT_TRUE(appIcon);
    ASSERT_TRUE(openMenu(*appIcon, "app-menu-shown"));
    press({keys::up, keys::up, keys::right});
    if (HasFatalFailure()) return;
    EXPECT_TRUE(eventually("options-open", [&] { return bubbles().size() == 2; }));
    screenshot("options-submenu");
    press({keys::down, keys::down, keys::enter});
    if (HasFatalFailure()) return;
    EXPECT_TRUE(eventually("copied-to-side", [&] {
        const zavorovu::AppConfig now = saved();
        if (now.docks.size() != 2) return false;
        const auto& items = now.docks[1].items;
        return items.size() == 4 && std::count_if(items.begin(), items.end(), [&](const DockItem& item) {
                                        return item.kind == ItemKind::app && item.target == entry;
                                    }) == 2;
    }));
}

// The processes whose command line holds `word`, for ending those the application started.
std::vector<pid_t> processesWith(const std::string& word) {
    std::vector<pid_t> found;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ignored)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        std::ifstream in(entry.path() / "cmdline", std::ios::binary);
        std::string line;
        try {
            line.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        } catch (const std::ios_base::failure&) {
            continue;  // it ended while being read (ESRCH)
        }
        if (line.find(word) != std::string::npos) found.push_back(static_cast<pid_t>(std::stoi(name)));
    }
    return found;
}

std::vector<std::string> lines(const std::string& path) {
    std::vector<std::string> read;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) read.push_back(line);
    return read;
}

// A running application's menu lists the documents it recently used, as the desktop's
// recently-used list has them, and its entry's own actions; a document row opens that
// document with the application (the file its argument), an action row runs the action.
TEST_F(ItemMenuEndToEndTest, ARecentDocumentAndAnActionOfTheEntryOpenThroughItsExec) {
    const std::string opened = directory.path().toStdString() + "/opened.txt";
    const std::string composed = directory.path().toStdString() + "/composed.txt";
    std::ofstream(entry) << "[Desktop Entry]\nType=Application\nName=Amber\nExec=" WHARFLINE_X11_CLIENT << " --class "
                         << appClass << " --window Amber --record-arguments " << opened << " %f\nIcon=" << appClass
                         << "\nStartupWMClass=" << appClass
                         << "\nMimeType=text/markdown;\nActions=compose;\n\n[Desktop Action compose]\nName=Compose\n"
                         << "Exec=" WHARFLINE_X11_CLIENT " --class " << appClass
                         << " --window Compose --record-arguments " << composed << " --compose\n";
    // Amber's notes; a picture of another application; a document of Amber's that is gone.
    const std::string share = home() + "/share";
    std::filesystem::create_directories(share);
    const auto url = [](const std::string& path) {
        return QUrl::fromLocalFile(QString::fromStdString(path)).toString(QUrl::FullyEncoded).toStdString();
    };
    const auto bookmark = [](const std::string& href, const std::string& type, const std::string& name) {
        return "<bookmark href=\"" + href +
               "\" added=\"2026-03-01T10:00:00Z\" modified=\"2026-03-01T10:00:00Z\" visited=\"2026-03-01T10:00:00Z\">"
               "<info><metadata owner=\"http://freedesktop.org\"><mime:mime-type type=\"" +
               type + "\"/><bookmark:applications><bookmark:application name=\"" + name + "\" exec=\"'" + name +
               " %u'\" modified=\"2026-03-01T10:00:00Z\" count=\"1\"/>"
               "</bookmark:applications></metadata></info></bookmark>\n";
    };
    const std::string picture = directory.path().toStdString() + "/photo.png";
    std::ofstream(picture) << "png";
    std::ofstream(share + "/recently-used.xbel")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\" "
           "xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\" "
           "xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
        << bookmark(url(file), "text/plain", "Amber") << bookmark(url(picture), "image/png", "Viewer")
        << bookmark(url(directory.path().toStdString() + "/gone.txt"), "text/plain", "Amber") << "</xbel>\n";

    X11TestClient client(appClass);
    client.open("main", 320, 200, "Amber");
    writeConfig();
    launch();
    if (HasFatalFailure()) return;
    struct Ending {
        std::string word;
        ~Ending() {
            for (const pid_t pid : processesWith(word)) ::kill(pid, SIGTERM);
        }
    } ending{directory.path().toStdString()};
    const auto appIcon = icon(primaryRoot, appColour, "app-icon-drawn");
    ASSERT_TRUE(appIcon);

    ASSERT_TRUE(openMenu(*appIcon, "menu-with-documents"));
    screenshot("recent-documents-menu");
    // Typing picks the row of that title: the notes.
    press({keys::n, keys::enter});
    if (HasFatalFailure()) return;
    EXPECT_TRUE(closed());
    ASSERT_TRUE(eventually(
        "document-opened",
        [&] {
            const auto arguments = lines(opened);
            return !arguments.empty() && arguments.back() == file;
        },
        15));
    const std::vector<std::string> arguments = lines(opened);
    EXPECT_EQ(std::count(arguments.begin(), arguments.end(), file), 1) << "the file is one argument";

    // The entry's action runs its own Exec line.
    const auto again = icon(primaryRoot, appColour, "app-icon-again");
    ASSERT_TRUE(again);
    ASSERT_TRUE(openMenu(*again, "menu-with-action"));
    press({keys::c, keys::enter});
    if (HasFatalFailure()) return;
    EXPECT_TRUE(closed());
    EXPECT_TRUE(eventually(
        "action-run",
        [&] {
            const auto arguments = lines(composed);
            return !arguments.empty() && arguments.back() == "--compose";
        },
        15));
}

// An action of the entry whose program is not there cannot start: that is told in the
// notice beside the Dock whose menu it was, which never takes the keyboard, and the
// application's own window stays away.
TEST_F(ItemMenuEndToEndTest, AnActionThatCannotStartIsToldBesideItsDock) {
    std::ofstream(entry) << "[Desktop Entry]\nType=Application\nName=Amber\nExec=" WHARFLINE_X11_CLIENT << " --class "
                         << appClass << " --window Amber\nIcon=" << appClass << "\nStartupWMClass=" << appClass
                         << "\nActions=compose;\n\n[Desktop Action compose]\nName=Compose\nExec="
                         << directory.path().toStdString() << "/no-such-program --compose\n";
    X11TestClient client(appClass);
    client.open("main", 320, 200, "Amber");
    writeConfig();
    launch();
    if (HasFatalFailure()) return;
    const auto appIcon = icon(primaryRoot, appColour, "app-icon-drawn");
    ASSERT_TRUE(appIcon);
    ASSERT_TRUE(openMenu(*appIcon, "menu-with-action"));
    press({keys::c, keys::enter});
    if (HasFatalFailure()) return;
    EXPECT_TRUE(closed());

    const Bundle bundle(std::filesystem::path(VESKADOCK_EXECUTABLE).parent_path() / "Resources");
    const std::string title = bundle.localizedString("新窗口提示").value_or("新窗口提示");
    const std::string product = bundle.infoString("CFBundleDisplayName").value_or("Wharfline");
    XcbConnection& connection = desktop.connection();
    const auto titled = [&](const std::string& wanted, bool ending) -> std::optional<ProcessWindow> {
        for (const ProcessWindow& window : viewableWindowsOf(connection, application.processId())) {
            auto name =
                connection.property(window.window, connection.atom("_NET_WM_NAME"), connection.atom("UTF8_STRING"));
            const std::string text = name ? XcbConnection::text(name.get()) : std::string();
            if (ending ? text.ends_with(wanted) : text == wanted) return window;
        }
        return std::nullopt;
    };
    std::optional<ProcessWindow> notice;
    ASSERT_TRUE(eventually(
        "notice-shows", [&] { return (notice = titled(title, true)).has_value(); }, 15));
    screenshot("action-failed-notice");
    EXPECT_LE(notice->root.maxY(), appIcon->minY()) << "above the bottom Dock";
    EXPECT_LT(notice->root.minX(), appIcon->maxX() + 400);
    EXPECT_GT(notice->root.maxX(), appIcon->minX() - 400);
    EXPECT_NE(activeWindow(), notice->window) << "the notice never takes the focus";
    EXPECT_FALSE(titled(product, false)) << "the notice tells it, not the application's window";
}

// A running browser's item offers a new window of it: another instance opens one on the
// Dock's display (where Open would only bring the running one forward).
TEST_F(ItemMenuEndToEndTest, ABrowsersMenuOpensANewWindowOfIt) {
    constexpr const char* browserClass = "e2e-menu-browser";
    entry = home() + "/system/applications/chromium.desktop";
    std::ofstream(entry) << "[Desktop Entry]\nType=Application\nName=Browser\nExec=" WHARFLINE_X11_CLIENT << " --class "
                         << browserClass << " --window Browser\nIcon=" << appClass
                         << "\nStartupWMClass=" << browserClass << "\n";
    X11TestClient running(browserClass);
    running.open("main", 320, 200, "Browser");
    writeConfig();
    launch();
    if (HasFatalFailure()) return;
    struct Ending {
        std::int32_t kept;
        ~Ending() {
            for (const pid_t pid : processesWith("e2e-menu-browser"))
                if (pid != kept) ::kill(pid, SIGTERM);
        }
    } ending{running.pid()};
    const auto others = [&] {
        std::vector<pid_t> found = processesWith(browserClass);
        std::erase(found, static_cast<pid_t>(running.pid()));
        return found;
    };
    ASSERT_TRUE(others().empty());
    const auto appIcon = icon(primaryRoot, appColour, "browser-icon-drawn");
    ASSERT_TRUE(appIcon);
    ASSERT_TRUE(openMenu(*appIcon, "browser-menu"));
    screenshot("browser-menu");
    press({keys::n, keys::enter});
    if (HasFatalFailure()) return;
    EXPECT_TRUE(closed());
    EXPECT_TRUE(eventually(
        "browser-window",
        [&] {
            for (const pid_t pid : others())
                for (const ProcessWindow& window : viewableWindowsOf(desktop.connection(), pid))
                    if (covers(primaryRoot, window.root)) return true;
            return false;
        },
        15));
}

// Every item's menu points its tail at the middle of the icon it belongs to, on a Dock at
// each of the four edges, magnification off so that the icon rests where it was found.
TEST_F(ItemMenuEndToEndTest, AnItemMenusTailPointsAtTheMiddleOfItsIconOnEveryEdge) {
    using zavorovu::Edge;
    zavorovu::AppConfig config(uuids);
    for (const auto& [name, edge, display] :
         std::vector<std::tuple<std::string, Edge, std::string>>{{"Main", Edge::bottom, "DUMMY0"},
                                                                 {"Top", Edge::top, "DUMMY0"},
                                                                 {"Side", Edge::left, "DUMMY1"},
                                                                 {"Right", Edge::right, "DUMMY1"}}) {
        zavorovu::DockConfig made = dock(name, edge, displayID(display));
        made.style.magnification = false;
        config.docks.push_back(made);
    }
    written = savedForm(config);
    writeDataFolder(root(), written);
    launch();
    if (HasFatalFailure()) return;
    struct Case {
        const char* name;
        Rect area;  // the half of a display that holds only this Dock
        Edge edge;
    };
    const std::vector<Case> cases{
        {"bottom", {primaryRoot.x, primaryRoot.midY(), primaryRoot.w, primaryRoot.h / 2}, Edge::bottom},
        {"top", {primaryRoot.x, primaryRoot.y, primaryRoot.w, primaryRoot.h / 2}, Edge::top},
        {"left", {secondRoot.x, secondRoot.y, secondRoot.w / 2, secondRoot.h}, Edge::left},
        {"right", {secondRoot.midX(), secondRoot.y, secondRoot.w / 2, secondRoot.h}, Edge::right},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        const std::string name = each.name;
        const auto at = icon(each.area, fileColour, name + "-icon-drawn");
        ASSERT_TRUE(at);
        // The screen as it is without the bubble, the pointer away from every Dock.
        XcbConnection& connection = desktop.connection();
        xcb_test_fake_input(connection.raw(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, connection.root(),
                            static_cast<std::int16_t>(primaryRoot.midX()),
                            static_cast<std::int16_t>(primaryRoot.midY()), 0);
        ASSERT_TRUE(connection.sync());
        ASSERT_TRUE(eventually(name + "-at-rest", [&] { return painted(grab(), each.area, fileColour) == at; }));
        const QImage before = grab();
        const auto bubble = openMenu(*at, name + "-menu-shown");
        ASSERT_TRUE(bubble);
        // Drawn once it is mapped, which may come later under load.
        QImage after;
        std::optional<double> tip;
        ASSERT_TRUE(eventually(name + "-tail-drawn", [&] {
            after = grab();
            tip = tailTip(before, after, *bubble, each.edge);
            return tip.has_value();
        })) << "a tail on the side that faces the Dock";
        evidence::keep(after, name + "-tail");
        const bool horizontal = each.edge == Edge::bottom || each.edge == Edge::top;
        EXPECT_NEAR(*tip, horizontal ? at->midX() : at->midY(), 3) << "at the icon's middle";
        press({keys::escape});
        if (HasFatalFailure()) return;
        ASSERT_TRUE(closed());
    }
}

// Nothing blurs on this desktop (xcompmgr): over a window of black lines on white, as dense
// as small text, an item's menu is drawn dense enough that the lines no longer read through
// its rows, where a see-through tint would show them at a third of their contrast.
TEST_F(ItemMenuEndToEndTest, AMenuOverAWindowsTextKeepsItFromReadingThroughWhereNothingBlurs) {
    X11TestClient page("e2e-menu-page");
    page.open("page", 1200, 600, "Page");
    ASSERT_EQ(page.command("lines page"), "ok");
    ASSERT_EQ(page.command("move page 360 380"), "ok");
    writeConfig();
    launch();
    if (HasFatalFailure()) return;
    const auto at = icon(primaryRoot, fileColour, "icon-drawn");
    ASSERT_TRUE(at);
    // How far the lines' black stands from their white in one column of `shot`, the lines
    // told apart by `lines` (the screen without the menu): mean over the black rows less
    // the mean over the white ones. The menu's own text falls on both alike.
    const auto contrast = [](const QImage& lines, const QImage& shot, int x, int top, int bottom) {
        double black = 0, white = 0;
        int blacks = 0, whites = 0;
        for (int y = top; y < bottom; ++y) {
            const double under = qGray(lines.pixel(x, y)), over = qGray(shot.pixel(x, y));
            if (under < 100) {
                black += over;
                ++blacks;
            } else if (under > 155) {
                white += over;
                ++whites;
            }
        }
        return blacks && whites ? white / whites - black / blacks : 0.0;
    };
    const auto median = [&](const QImage& lines, const QImage& shot, const Rect& area) {
        std::vector<double> columns;
        for (int x = int(area.minX()); x < int(area.maxX()); x += 3)
            columns.push_back(contrast(lines, shot, x, int(area.minY()), int(area.maxY())));
        std::sort(columns.begin(), columns.end());
        return columns.empty() ? 0.0 : columns[columns.size() / 2];
    };
    XcbConnection& connection = desktop.connection();
    xcb_test_fake_input(connection.raw(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, connection.root(),
                        static_cast<std::int16_t>(primaryRoot.midX()), 100, 0);
    ASSERT_TRUE(connection.sync());
    // The lines show above the Dock before the menu opens there.
    const Rect above{at->midX() - 100, at->minY() - 140, 200, 100};
    QImage lines;
    ASSERT_TRUE(eventually("lines-drawn", [&] {
        lines = grab();
        return median(lines, lines, above) > 200;
    })) << "the page lies behind where the menu opens";
    const auto bubble = openMenu(*at, "menu-shown");
    ASSERT_TRUE(bubble);
    // The middle of the bubble, clear of its rounded corners and its tail.
    const Rect inside{bubble->minX() + bubble->w * 0.2, bubble->minY() + bubble->h * 0.25, bubble->w * 0.6,
                      bubble->h * 0.5};
    // Drawn once it is mapped, and it may fade in: measured once two looks agree.
    QImage shot;
    double shown = 255, last = -1;
    ASSERT_TRUE(eventually("menu-drawn", [&] {
        shot = grab();
        last = std::exchange(shown, median(lines, shot, inside));
        return shown < 200 && std::abs(shown - last) < 2;
    }));
    evidence::keep(shot, "over-lines");
    EXPECT_LT(std::abs(shown), 24) << "the lines read through the menu's rows";
    press({keys::escape});
    if (HasFatalFailure()) return;
    EXPECT_TRUE(closed());
}

// An application's icon held down half a second without moving opens its menu and does
// not launch it; the release that follows leaves the menu open.
TEST_F(ItemMenuEndToEndTest, ALongPressOnAnIconOpensItsMenuInsteadOfLaunching) {
    writeConfig();
    launch();
    if (HasFatalFailure()) return;
    const auto at = icon(primaryRoot, appColour, "icon-drawn");
    ASSERT_TRUE(at);
    XcbConnection& connection = desktop.connection();
    xcb_test_fake_input(connection.raw(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, connection.root(),
                        static_cast<std::int16_t>(at->midX()), static_cast<std::int16_t>(at->midY()), 0);
    ASSERT_TRUE(connection.sync());
    ASSERT_TRUE(waitUntil([&] { return pointerTakenBy(connection, application.processId()); }, 10));
    xcb_test_fake_input(connection.raw(), XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    ASSERT_TRUE(connection.sync());
    std::vector<Rect> shown;
    ASSERT_TRUE(eventually("held-menu-shown", [&] { return (shown = bubbles()).size() == 1; }));
    screenshot("long-press-menu");
    EXPECT_LE(shown.front().maxY(), at->minY() + 2) << "above the icon";
    xcb_test_fake_input(connection.raw(), XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    ASSERT_TRUE(connection.sync());
    ASSERT_TRUE(eventually("menu-takes-keys", [&] { return keyboardHeldElsewhere(desktop.connection()); }));
    EXPECT_EQ(bubbles().size(), 1u) << "the release keeps it open";
    // Escape comes after the release, so once the menu has closed the release is handled.
    press({keys::escape});
    if (HasFatalFailure()) return;
    ASSERT_TRUE(closed());
    EXPECT_TRUE(
        eventually("logged", [&] { return activationLog().find("menu-close reason=escape") != std::string::npos; }));
    const std::string log = activationLog();
    EXPECT_NE(log.find("menu-request"), std::string::npos) << log;
    EXPECT_EQ(log.find("received kind=app"), std::string::npos) << "no click: " << log;
}

}  // namespace
}  // namespace platform::test
