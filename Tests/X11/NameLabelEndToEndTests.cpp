#include <gtest/gtest.h>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "Platform/Displays.h"
#include "Platform/Platform.h"
#include "Platform/QtScheduler.h"
#include "Platform/ReportedFailures.h"
#include "Platform/linux/X11Desktop.h"
#include "Platform/linux/XcbConnection.h"
#include "X11/EndToEndEvidence.h"
#include "X11/X11DataFolder.h"
#include "X11/X11Layout.h"
#include "X11/X11Observation.h"
#include "X11/X11TestClient.h"
#include "ZavoRovu/model/ConfigCoding.h"

namespace platform::test {
namespace {

using x11::XcbConnection;
using zavorovu::DockItem;
using zavorovu::Edge;
using zavorovu::ItemKind;
using zavorovu::Rect;

constexpr const char* artifacts = WHARFLINE_BUILD_DIR "/e2e-artifacts";

// The name labels of Dock icons as a user meets them: the application runs as its own
// process on a data folder of the test's, one Dock on each edge across the fixture's two
// displays, each with one item of a flat colour; the test rests the pointer on an icon
// and looks for the label through the X server and on the screen.
class NameLabelEndToEndTest : public ::testing::Test {
protected:
    struct Dock {
        const char* name;
        Edge edge;
        const char* display;
        const char* item;
        QColor colour;
    };
    static inline const std::vector<Dock> docks{
        {"Main", Edge::bottom, "DUMMY0", "Notes", {20, 160, 150}},
        {"Upper", Edge::top, "DUMMY0", "Atlas", {230, 150, 20}},
        {"Side", Edge::left, "DUMMY1", "Papers", {210, 40, 90}},
        {"Far", Edge::right, "DUMMY1", "Ledger", {40, 90, 220}},
    };

    Rect primaryRoot{0, 0, 1920, 1080};
    Rect secondRoot{1920, 0, 1280, 800};

    NameLabelEndToEndTest() {
        const std::string prefix = testName() + "-";
        std::error_code ignored;
        for (const auto& file : std::filesystem::directory_iterator(artifacts, ignored))
            if (file.path().filename().string().starts_with(prefix)) std::filesystem::remove(file.path(), ignored);
        EXPECT_TRUE(xrandr({"--output", "DUMMY1", "--mode", "1280x800", "--pos", "1920x0"}));
        EXPECT_TRUE(waitUntil([&] { return !displayID("DUMMY1").empty(); }, 10)) << "DUMMY1 is plugged";
        std::filesystem::create_directories(home());
    }

    ~NameLabelEndToEndTest() override {
        if (application.state() != QProcess::NotRunning) {
            application.kill();
            application.waitForFinished(5000);
        }
    }

    static std::string testName() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }
    std::string home() const { return directory.path().toStdString() + "/home"; }
    std::string root() const { return directory.path().toStdString() + "/data"; }

    std::string displayID(const std::string& name) {
        for (const Screen& screen : desktop.platform().displays().screens())
            if (screen.name == name && screen.uuid) return screen.uuid->text();
        return {};
    }
    Rect display(const Dock& dock) const { return std::string(dock.display) == "DUMMY0" ? primaryRoot : secondRoot; }

    void writeConfig() {
        zavorovu::AppConfig config(uuids);
        for (const Dock& dock : docks) {
            zavorovu::DockConfig made(dock.name, uuids);
            made.placement.edge = dock.edge;
            made.displayIDs = {displayID(dock.display)};
            const std::string path = directory.path().toStdString() + "/" + dock.item + ".txt";
            std::ofstream(path) << dock.item << "\n";
            const std::string icon = directory.path().toStdString() + "/" + dock.item + ".png";
            QImage face(64, 64, QImage::Format_ARGB32);
            face.fill(dock.colour);
            face.save(QString::fromStdString(icon));
            DockItem item(ItemKind::file, std::string(dock.item), path, zavorovu::ItemsMode::separate, uuids);
            item.icon = icon;
            made.items.push_back(item);
            config.docks.push_back(made);
        }
        writeDataFolder(root(), savedForm(config));
    }

    void launch() {
        QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
        variables.remove("VESKADOCK_DATA_DIR");
        const QString folder = QString::fromStdString(home());
        variables.insert("HOME", folder);
        variables.insert("XDG_DATA_HOME", folder + "/share");
        variables.insert("XDG_CONFIG_HOME", folder + "/config");
        variables.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + directory.path() + "/no-bus");
        application.setProcessEnvironment(variables);
        application.start(VESKADOCK_EXECUTABLE, QStringList{"--data-dir", QString::fromStdString(root())});
        ASSERT_TRUE(application.waitForStarted(10000));
    }

    QImage grab() { return grabRoot(desktop.connection()); }

    std::string screenshot(const std::string& what) { return evidence::keep(grab(), what); }

    template <class Condition>
    ::testing::AssertionResult eventually(const std::string& what, Condition condition, double timeout = 10) {
        return evidence::eventually(
            what, condition, [this] { return grab(); }, timeout);
    }

    static std::optional<Rect> painted(const QImage& shot, const Rect& area, const QColor& colour) {
        return evidence::painted(shot, area, colour);
    }

    // Where an icon rests on its display once the Dock has slid in.
    std::optional<Rect> icon(const Dock& dock) {
        std::optional<Rect> found, last;
        EXPECT_TRUE(eventually(
            std::string(dock.name) + "-icon-drawn",
            [&] {
                last = std::exchange(found, painted(grab(), display(dock), dock.colour));
                return found && found->h >= found->w * 0.8 && found->w >= found->h * 0.8 && last &&
                       std::abs(last->x - found->x) < 1 && std::abs(last->y - found->y) < 1;
            },
            15));
        return found;
    }

    std::string title(xcb_window_t window) {
        XcbConnection& connection = desktop.connection();
        auto reply = connection.property(window, connection.atom("_NET_WM_NAME"), connection.atom("UTF8_STRING"));
        if (!reply) return {};
        const int length = xcb_get_property_value_length(reply.get());
        return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())), std::size_t(length));
    }

    // The application's viewable windows with that title.
    std::vector<ProcessWindow> windowsTitled(const std::string& name) {
        std::vector<ProcessWindow> found;
        for (const ProcessWindow& window : viewableWindowsOf(desktop.connection(), application.processId()))
            if (title(window.window) == name) found.push_back(window);
        return found;
    }

    std::optional<std::uint32_t> activeWindow() {
        XcbConnection& connection = desktop.connection();
        auto reply = connection.property(connection.root(), connection.ewmh()->_NET_ACTIVE_WINDOW, XCB_ATOM_WINDOW);
        const auto values = reply ? XcbConnection::values32(reply.get()) : std::vector<std::uint32_t>{};
        if (values.empty()) return std::nullopt;
        return values.front();
    }

    void pointerTo(double x, double y) {
        XcbConnection& connection = desktop.connection();
        xcb_test_fake_input(connection.raw(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, connection.root(),
                            static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 0);
        EXPECT_TRUE(connection.sync());
    }

    // Rests the pointer on the middle of an icon, nudging it until the Dock hears of it.
    void rest(const Rect& at) {
        XcbConnection& connection = desktop.connection();
        pointerTo(at.midX(), at.midY());
        EXPECT_TRUE(waitUntil([&] { return pointerTakenBy(connection, application.processId()); }, 10))
            << "the Dock takes the pointer";
        pointerTo(at.midX() + 1, at.midY());
        pointerTo(at.midX(), at.midY());
    }

    // Pixels of the light text on the dark bubble inside a rectangle of the root.
    static int lightPixels(const QImage& shot, const Rect& area) {
        int count = 0;
        for (int y = int(area.minY()); y < int(area.maxY()); ++y)
            for (int x = int(area.minX()); x < int(area.maxX()); ++x)
                if (x >= 0 && y >= 0 && x < shot.width() && y < shot.height() && qGray(shot.pixel(x, y)) > 190) ++count;
        return count;
    }

    static bool covers(const Rect& outer, const Rect& inner) {
        return outer.minX() <= inner.minX() && outer.maxX() >= inner.maxX() && outer.minY() <= inner.minY() &&
               outer.maxY() >= inner.maxY();
    }

    LayoutRestorer layout;
    QTemporaryDir directory;
    QtScheduler scheduler{failTestOnReport()};
    zavorovu::SequentialUuidGenerator uuids;
    x11::X11Desktop desktop{scheduler};
    QProcess application;
};

// On every edge of both displays the resting pointer brings up the item's name beside
// its icon, on the icon's display and unclipped, drawn with its text; the label takes no
// focus, and it goes once the pointer leaves the Dock.
TEST_F(NameLabelEndToEndTest, HoveringAnIconShowsItsNameBesideItOnEveryEdge) {
    writeConfig();
    launch();
    if (HasFatalFailure()) return;
    for (const Dock& dock : docks) {
        SCOPED_TRACE(dock.name);
        const auto at = icon(dock);
        ASSERT_TRUE(at);
        const auto active = activeWindow();
        rest(*at);
        std::vector<ProcessWindow> labels;
        ASSERT_TRUE(eventually(std::string(dock.name) + "-label-shown",
                               [&] { return (labels = windowsTitled(dock.item)).size() == 1; }));
        const Rect label = labels.front().root;
        const QImage shot(QString::fromStdString(screenshot(dock.name)));
        EXPECT_TRUE(covers(display(dock), label)) << "on the icon's display, not clipped";
        switch (dock.edge) {
            case Edge::bottom:
                EXPECT_LE(label.maxY(), at->minY() + 2) << "above the icon";
                EXPECT_GE(label.maxY(), at->minY() - 120) << "near it";
                break;
            case Edge::top:
                EXPECT_GE(label.minY(), at->maxY() - 2) << "below the icon";
                EXPECT_LE(label.minY(), at->maxY() + 120) << "near it";
                break;
            case Edge::left:
                EXPECT_GE(label.minX(), at->maxX() - 2) << "right of the icon";
                EXPECT_LE(label.minX(), at->maxX() + 120) << "near it";
                break;
            case Edge::right:
                EXPECT_LE(label.maxX(), at->minX() + 2) << "left of the icon";
                EXPECT_GE(label.maxX(), at->minX() - 120) << "near it";
                break;
            case Edge::floating: break;
        }
        if (dock.edge == Edge::bottom || dock.edge == Edge::top) {
            EXPECT_LE(label.minX(), at->midX());
            EXPECT_GE(label.maxX(), at->midX());
        } else {
            EXPECT_LE(label.minY(), at->midY());
            EXPECT_GE(label.maxY(), at->midY());
        }
        EXPECT_GT(lightPixels(shot, label), 20) << "the name is drawn";
        EXPECT_EQ(activeWindow(), active) << "the label takes no focus";
        // Away from the Dock the label goes.
        const Rect screen = display(dock);
        pointerTo(screen.midX(), screen.midY());
        EXPECT_TRUE(
            eventually(std::string(dock.name) + "-label-gone", [&] { return windowsTitled(dock.item).empty(); }));
    }
}

}  // namespace
}  // namespace platform::test
