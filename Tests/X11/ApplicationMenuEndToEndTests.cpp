#include <gtest/gtest.h>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "Platform/QtScheduler.h"
#include "Platform/ReportedFailures.h"
#include "Platform/linux/X11Desktop.h"
#include "Platform/linux/XcbConnection.h"
#include "VeskaDockApp/runtime/PrivateSessionBus.h"
#include "X11/EndToEndEvidence.h"
#include "X11/RunningApplicationFixture.h"
#include "X11/X11DataFolder.h"
#include "X11/X11Layout.h"
#include "X11/X11Leftovers.h"
#include "X11/X11Observation.h"
#include "X11/X11TestClient.h"

namespace platform::test {
namespace {

using x11::XcbConnection;
using zavorovu::Rect;

namespace keys {
constexpr xcb_keysym_t a = 0x61;
constexpr xcb_keysym_t e = 0x65;
constexpr xcb_keysym_t n = 0x6e;
constexpr xcb_keysym_t enter = 0xff0d;
constexpr xcb_keysym_t escape = 0xff1b;
}  // namespace keys

// A running application that exports its own menus on the session bus: its item's menu
// lists the recent documents and the new-document command of those menus, and a row
// chosen in the Dock's menu is chosen in the application's. The application runs on a bus
// of the test's own, shared with the test client.
class ApplicationMenuEndToEndTest : public RunningApplicationTest {
protected:
    static inline const QColor appColour{40, 170, 60};
    static constexpr const char* appClass = "e2e-menu-exported";

    ApplicationMenuEndToEndTest() { entry = writeClientEntry(appClass, "Ledger", appColour, "--window Main"); }

    ~ApplicationMenuEndToEndTest() override {
        XcbConnection& connection = desktop.connection();
        xcb_test_fake_input(connection.raw(), XCB_BUTTON_RELEASE, 3, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        connection.sync();
        endApplication(application);
    }

    // A client that exports its menus on the test's bus.
    std::unique_ptr<X11TestClient> client() {
        const QByteArray before = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());
        auto made = std::make_unique<X11TestClient>(appClass, std::vector<std::string>{"--export-menu"});
        qputenv("DBUS_SESSION_BUS_ADDRESS", before);
        return made;
    }

    void launch() {
        zavorovu::AppConfig config(uuids);
        // Bound to the primary display, which then has a Dock of its own: a Dock on no
        // display owns none, and a second would be made for it a second after the start.
        zavorovu::DockConfig dock("Main", uuids);
        dock.displayIDs = {displayID("DUMMY0")};
        dock.placement.edge = zavorovu::Edge::bottom;
        dock.items.emplace_back(zavorovu::ItemKind::app, std::string("Ledger"), entry, zavorovu::ItemsMode::separate,
                                uuids);
        config.docks.push_back(dock);
        writeDataFolder(root(), savedForm(config));
        startApplication(launchEnvironment(true, bus.address()));
    }

    std::optional<Rect> icon() {
        std::optional<Rect> found, last;
        EXPECT_TRUE(eventually(
            "icon-drawn",
            [&] {
                last = std::exchange(found, evidence::painted(grab(), primaryRoot, appColour));
                return found && last && std::abs(last->x - found->x) < 1 && std::abs(last->y - found->y) < 1;
            },
            15));
        return found;
    }

    std::vector<Rect> bubbles() { return popUps({"_NET_WM_WINDOW_TYPE_POPUP_MENU"}); }

    // The keys go out together: the menu reads them as one typed word, whatever the load.
    void press(std::initializer_list<xcb_keysym_t> symbols) {
        XcbConnection& connection = desktop.connection();
        std::vector<xcb_keycode_t> codes;
        for (const xcb_keysym_t symbol : symbols) {
            const auto code = keycodeOf(connection, symbol);
            ASSERT_TRUE(code) << symbol;
            codes.push_back(*code);
        }
        for (const xcb_keycode_t code : codes)
            for (const std::uint8_t type : {XCB_KEY_PRESS, XCB_KEY_RELEASE})
                xcb_test_fake_input(connection.raw(), type, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        ASSERT_TRUE(connection.sync());
    }

    // Types a row's title into the open menu until a row lights. The rows of the
    // application's own menus come into the menu a moment after the application answered;
    // a word typed before they are in matches none of the menu's rows and is typed again.
    ::testing::AssertionResult typeTitle(const std::string& what, std::initializer_list<xcb_keysym_t> symbols) {
        const QColor accent = QGuiApplication::palette().color(QPalette::Highlight);
        const auto lit = [&] {
            const std::vector<Rect> shown = bubbles();
            return shown.size() == 1 && evidence::painted(grab(), shown.front(), accent).has_value();
        };
        for (int attempt = 0; attempt < 10; ++attempt) {
            press(symbols);
            if (::testing::Test::HasFatalFailure()) return ::testing::AssertionFailure() << what << ": keys unknown";
            if (waitUntil(lit, 1)) return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << what << " (screen kept in " << evidence::keep(grab(), what) << ")";
    }

    static int reads(X11TestClient& client) {
        const std::string answer = client.command("reads");
        return answer.starts_with("reads ") ? std::atoi(answer.c_str() + 6) : -1;
    }

    std::optional<std::uint32_t> activeWindow() {
        XcbConnection& connection = desktop.connection();
        auto reply = connection.property(connection.root(), connection.ewmh()->_NET_ACTIVE_WINDOW, XCB_ATOM_WINDOW);
        const auto values = reply ? XcbConnection::values32(reply.get()) : std::vector<std::uint32_t>{};
        if (values.empty()) return std::nullopt;
        return values.front();
    }

    // A right click on the icon, then the menu once the client has answered the reads of its
    // recent list and the bubble has not changed its size between two looks. Each read of
    // another application's menus may take 20 ms at most, by design: on a loaded machine the
    // client can miss that, and the menu then opens without its rows. It is opened again
    // then, as a user would.
    std::optional<Rect> openMenu(const Rect& at, const std::string& what, X11TestClient& client) {
        XcbConnection& connection = desktop.connection();
        bool read = false;
        for (int attempt = 0; attempt < 5 && !read; ++attempt) {
            const int before = reads(client);
            xcb_test_fake_input(connection.raw(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, connection.root(),
                                static_cast<std::int16_t>(at.midX()), static_cast<std::int16_t>(at.midY()), 0);
            EXPECT_TRUE(connection.sync());
            EXPECT_TRUE(waitUntil([&] { return pointerTakenBy(connection, application.processId()); }, 10));
            xcb_test_fake_input(connection.raw(), XCB_BUTTON_PRESS, 3, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
            xcb_test_fake_input(connection.raw(), XCB_BUTTON_RELEASE, 3, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
            EXPECT_TRUE(connection.sync());
            if (!eventually(what, [&] { return bubbles().size() == 1; })) return std::nullopt;
            read = waitUntil([&] { return reads(client) >= before + 3; }, 3);
            if (read) break;
            if (!closed(what + "-closed")) return std::nullopt;
        }
        if (!read) {
            ADD_FAILURE() << what << ": the application's menus were never read in time";
            return std::nullopt;
        }
        Rect shown{};
        double previous = -1;
        if (!eventually(what + "-settled", [&] {
                const std::vector<Rect> now = bubbles();
                if (now.size() != 1) return false;
                const bool same = now.front().h == previous;
                previous = now.front().h;
                shown = now.front();
                return same;
            }))
            return std::nullopt;
        return shown;
    }

    // The Dock launched beside the client's window, and its item's menu opened and closed
    // once: where the item's icon is; none when any of it failed.
    std::optional<Rect> withOneWindow(X11TestClient& ledger) {
        if (!bus.isRunning()) return std::nullopt;
        ledger.open("main", 320, 200, "Main");
        launch();
        if (HasFatalFailure()) return std::nullopt;
        const auto at = icon();
        if (!at || !openedAndClosed(*at, "menu-calm")) return std::nullopt;
        return at;
    }

    // A right click on the icon, and Escape once the menu shows: the seconds from the click
    // to the menu on the screen; none when it never showed or never closed.
    std::optional<double> openedAndClosed(const Rect& at, const std::string& what) {
        XcbConnection& connection = desktop.connection();
        xcb_test_fake_input(connection.raw(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, connection.root(),
                            static_cast<std::int16_t>(at.midX()), static_cast<std::int16_t>(at.midY()), 0);
        EXPECT_TRUE(connection.sync());
        EXPECT_TRUE(waitUntil([&] { return pointerTakenBy(connection, application.processId()); }, 10));
        const auto start = std::chrono::steady_clock::now();
        xcb_test_fake_input(connection.raw(), XCB_BUTTON_PRESS, 3, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        xcb_test_fake_input(connection.raw(), XCB_BUTTON_RELEASE, 3, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        EXPECT_TRUE(connection.sync());
        if (!eventually(what, [&] { return bubbles().size() == 1; })) return std::nullopt;
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!closed(what + "-closed")) return std::nullopt;
        return seconds;
    }

    // Escape closes the open menu. The menu maps before it grabs the keyboard, and a key sent
    // between the two goes to another window: it is pressed once the menu holds the keys.
    bool closed(const std::string& what) {
        if (!eventually(what + "-keyboard", [&] { return keyboardHeldElsewhere(desktop.connection()); })) return false;
        press({keys::escape});
        return !::testing::Test::HasFatalFailure() && eventually(what, [&] { return bubbles().empty(); });
    }

    Rect primaryRoot{0, 0, 1920, 1080};
    veskadock::testing::PrivateSessionBus bus;
    std::string entry;
};

// The client's File menu holds New Document (Ctrl+N) and an Open Recent list of two
// documents: the item's menu lists both documents (sorted) and New Document; choosing one
// sends the client the click of exactly that item of its own menu.
TEST_F(ApplicationMenuEndToEndTest, RowsFromTheApplicationsOwnMenusChooseThoseItemsInIt) {
    ASSERT_TRUE(bus.isRunning()) << "dbus-daemon did not start";
    const auto ledger = client();
    const std::uint32_t main = ledger->open("main", 320, 200, "Main");
    launch();
    if (HasFatalFailure()) return;
    const auto at = icon();
    ASSERT_TRUE(at);
    const auto bubble = openMenu(*at, "menu-with-own-rows", *ledger);
    ASSERT_TRUE(bubble);
    evidence::keep(grab(), "application-menu");
    EXPECT_EQ(ledger->command("events"), "events") << "nothing chosen yet";

    // Typing picks the row of that title: agenda.md, the second item of the recent list.
    ASSERT_TRUE(typeTitle("document-lit", {keys::a}));
    press({keys::enter});
    if (HasFatalFailure()) return;
    EXPECT_TRUE(waitUntil([&] { return bubbles().empty(); }, 10));
    EXPECT_TRUE(eventually("document-chosen", [&] { return ledger->command("events") == "events 6"; }));
    // The application is brought forward after the choice; the next menu opens over it,
    // never before that focus change lands and takes the keys away from the menu.
    EXPECT_TRUE(eventually("application-forward", [&] { return activeWindow() == main; }));

    ASSERT_TRUE(openMenu(*at, "menu-again", *ledger));
    ASSERT_TRUE(typeTitle("new-document-lit", {keys::n, keys::e}));
    press({keys::enter});
    if (HasFatalFailure()) return;
    EXPECT_TRUE(eventually("new-document-chosen", [&] { return ledger->command("events") == "events 6 2"; }));
}

// The Dock's resident memory in KiB, from /proc.
long residentKiB(qint64 pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmRSS:")) return std::atol(line.c_str() + 6);
    return -1;
}

// An exporter that turns hostile (layouts nested as deep as the bus carries or of 100,000
// items, answers that never come or are of other signatures, LayoutUpdated 10,000 times a
// second) costs the item's menu no more than its read budget: the menu opens and closes
// each time, and the Dock's memory stays flat over the rounds.
TEST_F(ApplicationMenuEndToEndTest, AHostileExporterLeavesTheMenuUsableAndTheMemoryFlat) {
    const auto ledger = client();
    const auto at = withOneWindow(*ledger);
    ASSERT_TRUE(at);
    const long before = residentKiB(application.processId());
    std::map<std::string, double> slowest;
    std::vector<long> afterRounds;
    constexpr int rounds = 5;
    for (int round = 0; round < rounds; ++round) {
        for (const std::string mode : {"wrong", "silent", "flood", "deep", "huge"}) {
            ASSERT_EQ(ledger->command("menu-mode " + mode), "ok");
            const auto seconds = openedAndClosed(*at, "menu-" + mode);
            ASSERT_TRUE(seconds) << mode;
            slowest[mode] = std::max(slowest[mode], *seconds);
        }
        ASSERT_EQ(ledger->command("menu-mode normal"), "ok");
        afterRounds.push_back(residentKiB(application.processId()));
    }
    for (const auto& [mode, seconds] : slowest) {
        std::cout << "menu with a " << mode << " exporter: opened in " << seconds << " s at the slowest\n";
        RecordProperty("open-" + mode, std::to_string(seconds));
    }
    // A layout of 100,000 items (5 MiB on the bus) answered after the read gave up is
    // still on its way for a moment; once it is dropped, what the rounds kept is left.
    // An allocator that keeps each such reply's blocks on its heap keeps 5 MiB more after
    // every round or two.
    long kept = 0;
    const bool flat = waitUntil(
        [&] {
            kept = residentKiB(application.processId());
            return kept - before < 4 * 1024;
        },
        10);
    std::cout << "Dock resident KiB: " << before << " before;";
    for (const long resident : afterRounds) std::cout << " " << resident;
    std::cout << " after each round; " << kept << " once settled\n";
    EXPECT_TRUE(flat) << "the Dock keeps " << kept - before << " KiB after " << rounds << " hostile rounds";
    // The menu still reads the application's own rows once the exporter behaves.
    ASSERT_TRUE(openMenu(*at, "menu-after", *ledger));
}

// A client whose window names itself with 4 MiB and has a WM_CLASS without its NULs, and
// then sets its title and class 10,000 times a second each: the Dock's menu of the item still
// opens and closes each time, and the Dock's memory stays where it was.
TEST_F(ApplicationMenuEndToEndTest, AHostileClientLeavesTheDockResponsiveAndItsMemoryFlat) {
    const auto ledger = client();
    const auto at = withOneWindow(*ledger);
    ASSERT_TRUE(at);
    const long before = residentKiB(application.processId());

    // The names the client gives itself; a title of 4 MiB holds up the window manager
    // here for longer than any wait, whatever the Dock reads of it.
    ASSERT_EQ(ledger->command("hostile main _GTK_APPLICATION_ID _KDE_NET_WM_DESKTOP_FILE"), "ok");
    const auto withNames = openedAndClosed(*at, "menu-long-names");
    ASSERT_TRUE(withNames);
    std::cout << "menu beside names of 4 MiB opened in " << *withNames << " s\n";
    ASSERT_EQ(ledger->command("churn main"), "ok");
    std::vector<long> resident;
    for (int round = 0; round < 4; ++round) {
        const auto seconds = openedAndClosed(*at, "menu-churn-" + std::to_string(round));
        ASSERT_TRUE(seconds);
        std::cout << "menu under a hostile client opened in " << *seconds << " s\n";
        resident.push_back(residentKiB(application.processId()));
    }
    EXPECT_EQ(ledger->command("calm main"), "ok");
    std::cout << "Dock resident KiB: " << before << " before the client turned hostile, then " << resident[0] << ", "
              << resident[1] << ", " << resident[2] << ", " << resident[3] << "\n";
    EXPECT_LT(resident.back() - resident.front(), 16 * 1024) << "the Dock grows while the client churns";
}

}  // namespace
}  // namespace platform::test
