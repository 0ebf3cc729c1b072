#include <gtest/gtest.h>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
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
using zavorovu::Edge;
using zavorovu::ItemKind;
using zavorovu::Point;
using zavorovu::Rect;

// The name labels of Dock icons as a user meets them: the application runs as its own
// process on a data folder of the test's, one Dock on each edge across the fixture's two
// displays, each with one item of a flat colour; the test rests the pointer on an icon
// and looks for the label through the X server and on the screen.
class NameLabelEndToEndTest : public RunningApplicationTest {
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

    // The bottom Dock has a second icon of this colour, and magnifies.
    bool magnified = false;
    // The bottom Dock's item is the file-manager item, which keeps its default name; the
    // desktop's file manager is an entry of the user's that only the MIME cache beside
    // the entries names, as on a stock desktop.
    bool fileManager = false;
    static inline const QColor ink{150, 60, 210};

    Rect primaryRoot{0, 0, 1920, 1080};
    Rect secondRoot{1920, 0, 1280, 800};

    NameLabelEndToEndTest() {
        EXPECT_TRUE(xrandr({"--output", "DUMMY1", "--mode", "1280x800", "--pos", "1920x0"}));
        EXPECT_TRUE(waitUntil([&] { return !displayID("DUMMY1").empty(); }, 10)) << "DUMMY1 is plugged";
        std::filesystem::create_directories(home());
        // Away from every Dock: a pointer an earlier test left on an icon magnifies the Dock
        // as it comes up, and the icons would be found where the magnification put them.
        pointerTo(primaryRoot.midX(), primaryRoot.midY());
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
            if (fileManager && dock.edge == Edge::bottom) {
                item = DockItem(ItemKind::finder, "Finder", "", zavorovu::ItemsMode::separate, uuids);
                const std::string entries = home() + "/share/applications";
                std::filesystem::create_directories(entries);
                std::ofstream(entries + "/org.example.Files.desktop")
                    << "[Desktop Entry]\nType=Application\nName=" << dock.item << "\nExec=true %U\nIcon=" << icon
                    << "\nMimeType=inode/directory;\n";
                std::ofstream(entries + "/mimeinfo.cache")
                    << "[MIME Cache]\ninode/directory=org.example.Files.desktop;\n";
            }
            made.items.push_back(item);
            if (magnified && dock.edge == Edge::bottom) {
                // A second icon beside the first; the icons magnify under the pointer (set
                // below, after the migrations).
                const std::string inkPath = directory.path().toStdString() + "/Ink.txt";
                std::ofstream(inkPath) << "Ink\n";
                const std::string inkIcon = directory.path().toStdString() + "/Ink.png";
                QImage inkFace(64, 64, QImage::Format_ARGB32);
                inkFace.fill(ink);
                inkFace.save(QString::fromStdString(inkIcon));
                DockItem second(ItemKind::file, "Ink", inkPath, zavorovu::ItemsMode::separate, uuids);
                second.icon = inkIcon;
                made.items.push_back(second);
            }
            config.docks.push_back(made);
        }
        zavorovu::AppConfig saved = savedForm(config);
        if (magnified) {
            saved.docks.front().style.magnification = true;
            saved.docks.front().style.magnificationScale = 1.6;
            saved = saved.validated();
        }
        writeDataFolder(root(), saved);
    }

    void launch() { startApplication(launchEnvironment(false)); }

    static std::optional<Rect> painted(const QImage& shot, const Rect& area, const QColor& colour) {
        return evidence::painted(shot, area, colour);
    }

    // Where an icon rests on its display once the Dock has slid in.
    std::optional<Rect> icon(const Dock& dock) { return icon(dock, dock.colour); }
    std::optional<Rect> icon(const Dock& dock, const QColor& colour) {
        std::optional<Rect> found, last;
        EXPECT_TRUE(eventually(
            std::string(dock.name) + "-icon-drawn",
            [&] {
                last = std::exchange(found, painted(grab(), display(dock), colour));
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

    // The window a window of ours names its owner (WM_TRANSIENT_FOR); none without one.
    xcb_window_t transientFor(xcb_window_t window) {
        XcbConnection& connection = desktop.connection();
        auto reply = connection.property(window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW);
        const auto values = reply ? XcbConnection::values32(reply.get()) : std::vector<std::uint32_t>{};
        return values.empty() ? xcb_window_t(XCB_WINDOW_NONE) : values.front();
    }

    // Whether the window's opacity is below full (_NET_WM_WINDOW_OPACITY set below its maximum).
    bool translucent(xcb_window_t window) {
        XcbConnection& connection = desktop.connection();
        auto reply = connection.property(window, connection.atom("_NET_WM_WINDOW_OPACITY"), XCB_ATOM_CARDINAL);
        const auto values = reply ? XcbConnection::values32(reply.get()) : std::vector<std::uint32_t>{};
        return !values.empty() && values.front() != 0xFFFFFFFFu;
    }

    // The mean x of the text's light pixels inside a rectangle of the root (brighter than
    // the Dock's plate); none with too few.
    static std::optional<double> lightCentre(const QImage& shot, const Rect& area) {
        double sum = 0;
        int count = 0;
        for (int y = int(area.minY()); y < int(area.maxY()); ++y)
            for (int x = int(area.minX()); x < int(area.maxX()); ++x)
                if (x >= 0 && y >= 0 && x < shot.width() && y < shot.height() && qGray(shot.pixel(x, y)) > 232) {
                    sum += x;
                    ++count;
                }
        if (count < 20) return std::nullopt;
        return sum / count;
    }

    static bool covers(const Rect& outer, const Rect& inner) {
        return outer.minX() <= inner.minX() && outer.maxX() >= inner.maxX() && outer.minY() <= inner.minY() &&
               outer.maxY() >= inner.maxY();
    }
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

// What happens to one window, seen on a connection of its own: its opacity changes, its
// maps and unmaps, in the order the server reports them.
class WindowWatch {
public:
    enum class Seen { opacitySet, opacityRemoved, mapped, unmapped };

    explicit WindowWatch(xcb_window_t window) : connection_(xcb_connect(nullptr, nullptr)) {
        const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection_, 0, 22, "_NET_WM_WINDOW_OPACITY");
        if (auto* reply = xcb_intern_atom_reply(connection_, cookie, nullptr)) {
            opacity_ = reply->atom;
            std::free(reply);
        }
        const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, window, XCB_CW_EVENT_MASK, &mask);
        std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }
    ~WindowWatch() { xcb_disconnect(connection_); }

    // Everything seen so far.
    const std::vector<Seen>& seen() {
        xcb_flush(connection_);
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            switch (event->response_type & 0x7f) {
                case XCB_PROPERTY_NOTIFY: {
                    const auto* change = reinterpret_cast<xcb_property_notify_event_t*>(event);
                    if (change->atom == opacity_)
                        seen_.push_back(change->state == XCB_PROPERTY_DELETE ? Seen::opacityRemoved : Seen::opacitySet);
                    break;
                }
                case XCB_MAP_NOTIFY: seen_.push_back(Seen::mapped); break;
                case XCB_UNMAP_NOTIFY: seen_.push_back(Seen::unmapped); break;
                default: break;
            }
            std::free(event);
        }
        return seen_;
    }
    bool has(Seen what) {
        const auto& all = seen();
        return std::find(all.begin(), all.end(), what) != all.end();
    }

private:
    xcb_connection_t* connection_;
    xcb_atom_t opacity_ = XCB_ATOM_NONE;
    std::vector<Seen> seen_;
};

// The file-manager item is named after the desktop's own file manager, which the MIME
// cache beside the entries names when no mimeapps.list does.
TEST_F(NameLabelEndToEndTest, TheFileManagerItemGoesByTheDesktopsFileManager) {
    fileManager = true;
    writeConfig();
    launch();
    if (HasFatalFailure()) return;
    const Dock& dock = docks.front();
    ASSERT_EQ(dock.edge, Edge::bottom);
    const auto at = icon(dock);
    ASSERT_TRUE(at) << "drawn with the file manager's own icon";
    rest(*at);
    EXPECT_TRUE(eventually("named", [&] { return windowsTitled(dock.item).size() == 1; }));
    EXPECT_TRUE(windowsTitled("Finder").empty());
    screenshot("file-manager-named");
}

// The label comes and goes with a fade: shown again after it went, it is mapped
// transparent and rises to full opacity; leaving the icon, its opacity falls before the
// window goes. It belongs to its Dock's window.
TEST_F(NameLabelEndToEndTest, TheLabelFadesInAndOutAndBelongsToItsDock) {
    writeConfig();
    launch();
    if (HasFatalFailure()) return;
    const Dock& dock = docks.front();
    const auto at = icon(dock);
    ASSERT_TRUE(at);
    rest(*at);
    std::vector<ProcessWindow> labels;
    ASSERT_TRUE(eventually("label-shown", [&] { return (labels = windowsTitled(dock.item)).size() == 1; }));
    const xcb_window_t label = labels.front().window;
    EXPECT_TRUE(eventually("label-opaque", [&] { return !translucent(label); }));
    // Its owner is the Dock's own window, the one under the icon.
    const xcb_window_t owner = transientFor(label);
    bool ownerIsTheDock = false;
    for (const ProcessWindow& window : viewableWindowsOf(desktop.connection(), application.processId()))
        if (window.window == owner && covers(window.root, *at)) ownerIsTheDock = true;
    EXPECT_TRUE(ownerIsTheDock) << "WM_TRANSIENT_FOR " << owner;

    WindowWatch watch(label);
    const Rect screen = display(dock);
    pointerTo(screen.midX(), screen.midY());
    ASSERT_TRUE(eventually("label-gone", [&] { return watch.has(WindowWatch::Seen::unmapped); }));
    {
        const auto& seen = watch.seen();
        const auto unmapped = std::find(seen.begin(), seen.end(), WindowWatch::Seen::unmapped);
        EXPECT_NE(std::find(seen.begin(), unmapped, WindowWatch::Seen::opacitySet), unmapped)
            << "its opacity fell before it went";
    }

    const std::size_t before = watch.seen().size();
    rest(*at);
    ASSERT_TRUE(eventually("label-back", [&] { return windowsTitled(dock.item).size() == 1; }));
    EXPECT_EQ(windowsTitled(dock.item).front().window, label) << "the same window comes back";
    // Mapped transparent, its opacity then rises to full: written after the map.
    EXPECT_TRUE(eventually("label-faded-in", [&] {
        const auto& seen = watch.seen();
        const auto mapped = std::find(seen.begin() + std::ptrdiff_t(before), seen.end(), WindowWatch::Seen::mapped);
        return mapped != seen.end() && std::find(mapped, seen.end(), WindowWatch::Seen::opacitySet) != seen.end() &&
               !translucent(label);
    }));
    screenshot("faded-in");
    EXPECT_EQ(transientFor(label), owner);
}

// Over a magnifying Dock the label travels from icon to icon inside one window that
// stands still over the Dock, drawn beside each icon in turn.
TEST_F(NameLabelEndToEndTest, OverAMagnifyingDockTheLabelMovesInsideAWindowThatStaysPut) {
    magnified = true;
    writeConfig();
    launch();
    if (HasFatalFailure()) return;
    const Dock& dock = docks.front();
    const auto notes = icon(dock);
    const auto second = icon(dock, ink);
    ASSERT_TRUE(notes && second);
    rest(*notes);
    std::vector<ProcessWindow> labels;
    // Once the Dock holds its magnified window the label's window becomes a canvas over it,
    // much wider than the bubble.
    ASSERT_TRUE(eventually("notes-label-canvas", [&] {
        labels = windowsTitled(dock.item);
        return labels.size() == 1 && labels.front().root.w > 300;
    }));
    const ProcessWindow first = labels.front();
    const Rect band{std::min(notes->minX(), second->minX()) - 120, notes->minY() - 150,
                    std::abs(second->midX() - notes->midX()) + notes->w + 240, 140};
    std::optional<double> from, to;
    EXPECT_TRUE(eventually("notes-label-drawn", [&] { return (from = lightCentre(grab(), band)).has_value(); }));
    screenshot("label-over-notes");
    pointerTo(second->midX(), second->midY());
    ASSERT_TRUE(eventually("ink-label", [&] { return (labels = windowsTitled("Ink")).size() == 1; }));
    EXPECT_EQ(labels.front().window, first.window);
    EXPECT_EQ(labels.front().root, first.root) << "the window did not move";
    // The bubble itself moved along with the pointer, towards the second icon.
    EXPECT_TRUE(eventually("ink-label-drawn", [&] {
        to = lightCentre(grab(), band);
        return from && to && std::abs(*to - *from) > std::abs(second->midX() - notes->midX()) / 2;
    }));
    screenshot("label-over-ink");
    ASSERT_TRUE(from && to);
    EXPECT_LT(std::abs(*from - notes->midX()), std::abs(*from - second->midX())) << "over the first icon";
    EXPECT_LT(std::abs(*to - second->midX()), std::abs(*to - notes->midX())) << "over the second icon";
}

// A click on the label goes through it to the window below, which the label never covers
// for the pointer; the label takes neither the click nor the focus.
TEST_F(NameLabelEndToEndTest, AClickOnTheLabelReachesTheWindowBelow) {
    writeConfig();
    launch();
    if (HasFatalFailure()) return;
    const Dock& dock = docks.front();
    const auto at = icon(dock);
    ASSERT_TRUE(at);
    rest(*at);
    std::vector<ProcessWindow> labels;
    ASSERT_TRUE(eventually("label-shown", [&] { return (labels = windowsTitled(dock.item)).size() == 1; }));
    const Rect label = labels.front().root;
    const xcb_window_t labelWindow = labels.front().window;
    const Rect screen = display(dock);
    pointerTo(screen.midX(), screen.midY());
    ASSERT_TRUE(eventually("label-gone", [&] { return windowsTitled(dock.item).empty(); }));

    // A window whose lower part lies under the label's upper half, clear of the Dock.
    X11TestClient client;
    const xcb_window_t below = client.open("below", 600, 300, "Below the label");
    XcbConnection& connection = desktop.connection();
    const auto area = [&]() -> std::optional<Rect> {
        auto corner = connection.reply<xcb_translate_coordinates_reply_t>(
            xcb_translate_coordinates(connection.raw(), below, connection.root(), 0, 0).sequence);
        auto geometry = connection.reply<xcb_get_geometry_reply_t>(xcb_get_geometry(connection.raw(), below).sequence);
        if (!corner || !geometry) return std::nullopt;
        return Rect{double(corner->dst_x), double(corner->dst_y), double(geometry->width), double(geometry->height)};
    };
    // Its bottom 8 pixels into the label; the window manager's frame adds a title above.
    const double bottom = label.minY() + 8;
    const int left = int(label.midX()) - 300;
    int top = int(bottom) - 300;
    std::optional<Rect> placed;
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(client.command("move below " + std::to_string(left) + " " + std::to_string(top)), "ok");
        ASSERT_TRUE(waitUntil([&] {
            placed = area();
            return placed && std::abs(placed->minX() - left) < 40 && std::abs(placed->maxY() - bottom) < 60;
        })) << "the window below did not come into place";
        top += int(std::lround(bottom - placed->maxY()));
    }
    ASSERT_TRUE(waitUntil([&] { return (placed = area()) && std::abs(placed->maxY() - bottom) <= 2; }));
    const Point point{label.midX(), label.minY() + 3};
    ASSERT_TRUE(placed->minX() < point.x && placed->maxX() > point.x && placed->maxY() > point.y);

    rest(*at);
    ASSERT_TRUE(eventually("label-back", [&] { return windowsTitled(dock.item).size() == 1; }));
    ASSERT_EQ(windowsTitled(dock.item).front().root, label);
    // Faded in, drawn over the window.
    EXPECT_TRUE(eventually("label-over-window", [&] { return lightPixels(grab(), label) > 20; }));
    screenshot("label-over-window");
    // Moved and pressed at once: the label is still up when the server takes the press.
    xcb_test_fake_input(connection.raw(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, connection.root(),
                        static_cast<std::int16_t>(point.x), static_cast<std::int16_t>(point.y), 0);
    xcb_test_fake_input(connection.raw(), XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    xcb_test_fake_input(connection.raw(), XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    EXPECT_TRUE(connection.sync());
    std::string clicks;
    EXPECT_TRUE(waitUntil([&] {
        clicks = client.command("clicks below");
        return clicks.rfind("clicks 1 ", 0) == 0;
    })) << clicks;
    std::istringstream words(clicks);
    std::string word;
    int count = 0, x = -1, y = -1;
    words >> word >> count >> x >> y;
    EXPECT_NEAR(placed->minX() + x, point.x, 2) << "where the label was";
    EXPECT_NEAR(placed->minY() + y, point.y, 2);
    EXPECT_NE(activeWindow(), std::optional<std::uint32_t>(labelWindow)) << "the label takes no focus";
}

// An item's menu opened with the pointer resting on the icon keeps the icon's label away
// for as long as it is open, every time it opens (the label came back in between), so the
// label never covers the menu's rows; once the menu closed, the resting pointer brings the
// label back.
TEST_F(NameLabelEndToEndTest, AnOpenItemMenuKeepsTheLabelAwayUntilItCloses) {
    writeConfig();
    launch();
    if (HasFatalFailure()) return;
    const Dock& dock = docks.front();
    const auto at = icon(dock);
    ASSERT_TRUE(at);
    XcbConnection& connection = desktop.connection();
    const auto click = [&](int button) {
        for (const std::uint8_t type : {XCB_BUTTON_PRESS, XCB_BUTTON_RELEASE})
            xcb_test_fake_input(connection.raw(), type, std::uint8_t(button), XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0,
                                0);
        EXPECT_TRUE(connection.sync());
    };
    // The Dock's menu bubbles.
    const auto menus = [&] { return popUps({"_NET_WM_WINDOW_TYPE_POPUP_MENU"}); };
    rest(*at);
    for (const char* round : {"first", "again"}) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(
            eventually(std::string(round) + "-label-before", [&] { return windowsTitled(dock.item).size() == 1; }));
        // Each with the one window type desktops treat it by (shadows, fades, screen readers).
        if (const auto label = windowsTitled(dock.item); !label.empty()) {
            EXPECT_EQ(windowTypesOf(connection, label.front().window),
                      std::vector<std::string>{"_NET_WM_WINDOW_TYPE_TOOLTIP"});
        }
        click(3);
        ASSERT_TRUE(eventually(std::string(round) + "-menu-open", [&] { return menus().size() == 1; }));
        for (const ProcessWindow& menu :
             viewableWindowsOfType(connection, application.processId(), {"_NET_WM_WINDOW_TYPE_POPUP_MENU"}))
            EXPECT_EQ(windowTypesOf(connection, menu.window),
                      std::vector<std::string>{"_NET_WM_WINDOW_TYPE_POPUP_MENU"});
        EXPECT_TRUE(eventually(std::string(round) + "-label-gone", [&] { return windowsTitled(dock.item).empty(); }));
        // Well past the time a label takes to come under a resting pointer, none came.
        EXPECT_FALSE(waitUntil([&] { return !windowsTitled(dock.item).empty(); }, 1.0)) << "a label over the menu";
        screenshot(std::string(round) + "-menu-without-label");
        EXPECT_TRUE(windowsTitled(dock.item).empty());
        ASSERT_EQ(menus().size(), 1u) << "the menu stayed open";
        const std::optional<xcb_keycode_t> escape = keycodeOf(desktop.connection(), 0xff1b);
        ASSERT_TRUE(escape) << "Escape";
        for (const std::uint8_t type : {XCB_KEY_PRESS, XCB_KEY_RELEASE})
            xcb_test_fake_input(connection.raw(), type, *escape, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        EXPECT_TRUE(connection.sync());
        ASSERT_TRUE(eventually(std::string(round) + "-menu-closed", [&] { return menus().empty(); }));
        // The pointer never left the icon: a nudge, and its label is back.
        pointerTo(at->midX() + 1, at->midY());
        pointerTo(at->midX(), at->midY());
    }
    EXPECT_TRUE(eventually("label-after", [&] { return windowsTitled(dock.item).size() == 1; }));
}

// A menu open on one Dock keeps the labels of the others away as well: the pointer taken
// from the bottom Dock's open menu onto the top Dock's icon names nothing there (the label
// would be drawn over the menu) until the menu closed.
TEST_F(NameLabelEndToEndTest, AMenuOpenOnOneDockKeepsTheLabelsOfTheOthersAway) {
    writeConfig();
    // Away from every Dock (an earlier test may have left it on an icon).
    pointerTo(primaryRoot.midX(), primaryRoot.midY());
    launch();
    if (HasFatalFailure()) return;
    const Dock& bottom = docks[0];
    const Dock& top = docks[1];
    const auto at = icon(bottom);
    const auto across = icon(top);
    ASSERT_TRUE(at && across);
    XcbConnection& connection = desktop.connection();
    const auto menus = [&] { return popUps({"_NET_WM_WINDOW_TYPE_POPUP_MENU"}).size(); };
    rest(*at);
    ASSERT_TRUE(eventually("bottom-label", [&] { return windowsTitled(bottom.item).size() == 1; }));
    ASSERT_TRUE(eventually("no-top-label", [&] { return windowsTitled(top.item).empty(); }));
    for (const std::uint8_t type : {XCB_BUTTON_PRESS, XCB_BUTTON_RELEASE})
        xcb_test_fake_input(connection.raw(), type, 3, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    EXPECT_TRUE(connection.sync());
    ASSERT_TRUE(eventually("menu-open", [&] { return menus() == 1; }));
    pointerTo(across->midX(), across->midY());
    pointerTo(across->midX() + 1, across->midY());
    EXPECT_FALSE(waitUntil([&] { return !windowsTitled(top.item).empty(); }, 1.0))
        << "a label while the menu is open (menus: " << menus() << ")";
    screenshot("menu-open-pointer-on-other-dock");
    ASSERT_EQ(menus(), 1u) << "the menu stayed open";
    const std::optional<xcb_keycode_t> escape = keycodeOf(desktop.connection(), 0xff1b);
    ASSERT_TRUE(escape) << "Escape";
    for (const std::uint8_t type : {XCB_KEY_PRESS, XCB_KEY_RELEASE})
        xcb_test_fake_input(connection.raw(), type, *escape, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    EXPECT_TRUE(connection.sync());
    ASSERT_TRUE(eventually("menu-closed", [&] { return menus() == 0; }));
    pointerTo(across->midX(), across->midY());
    EXPECT_TRUE(eventually("top-label-after", [&] { return windowsTitled(top.item).size() == 1; }));
}

}  // namespace
}  // namespace platform::test
