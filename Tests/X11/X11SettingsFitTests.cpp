#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QCheckBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWidget>

#include <xcb/xfixes.h>
#include <xcb/xtest.h>

#include "Platform/FilePreferences.h"
#include "Platform/ManualScheduler.h"
#include "Platform/QtScheduler.h"
#include "Platform/ReportedFailures.h"
#include "Platform/linux/X11Desktop.h"
#include "VeskaDock/settings/GeneralPane.h"
#include "VeskaDock/settings/MinimizeToApplicationSetting.h"
#include "VeskaDock/settings/QtShellSurface.h"
#include "VeskaDock/settings/SettingsView.h"
#include "VeskaDock/settings/ShellWindowLayout.h"
#include "X11/X11DataFolder.h"
#include "X11/X11DockModel.h"
#include "X11/X11Observation.h"
#include "X11/X11TestClient.h"

namespace platform::test {
namespace {

using namespace veskadock;
using zavorovu::Rect;

// The settings window's sizing on the real window manager, which frames a window some
// time after it is shown.
class X11SettingsFitTest : public ::testing::Test {
protected:
    // The primary display's work area, as the shell reads it when no Dock reserves room.
    std::optional<Rect> primaryArea() {
        for (const DisplayInfo& display : model.displays.displays())
            if (display.primary) return display.visibleFrame;
        return std::nullopt;
    }

    // Which cursor the server shows now, as XFixes numbers it; none when it cannot tell.
    std::optional<std::uint32_t> cursorSerial() {
        x11::XcbConnection& connection = desktop.connection();
        const auto version = connection.reply<xcb_xfixes_query_version_reply_t>(
            xcb_xfixes_query_version(connection.raw(), 4, 0).sequence);
        if (!version) return std::nullopt;
        const auto shown = connection.reply<xcb_xfixes_get_cursor_image_reply_t>(
            xcb_xfixes_get_cursor_image(connection.raw()).sequence);
        if (!shown) return std::nullopt;
        return shown->cursor_serial;
    }

    // Whether the window manager has put its decoration around the window.
    static bool framed(const QWidget& window) { return window.frameGeometry() != window.geometry(); }

    // Until the window has kept the same frame for half a second.
    bool settled(const QWidget& window) {
        QRect last;
        int unchanged = 0;
        return waitUntil(
            [&] {
                const QRect now = window.frameGeometry();
                unchanged = now == last ? unchanged + 1 : 0;
                last = now;
                if (unchanged < 5) waitUntil([] { return false; }, 0.1);
                return unchanged >= 5;
            },
            10);
    }

    // A framed window whose fit to a larger page runs as an animation in virtual time:
    // nothing of it moves unless the test advances `frames`.
    struct AnimatedFit {
        explicit AnimatedFit(X11SettingsFitTest& test)
            : surface(window, test.desktop.platform().displays(), {}, {}),
              layout(frames, surface, [&test](const std::optional<std::string>&) { return test.primaryArea(); }) {}

        ManualScheduler frames{failTestOnReport()};
        QWidget window{nullptr, Qt::Window};
        QtShellSurface surface;
        ShellWindowLayout layout;
        Rect target;
    };

    // Frames the fit's window low on the primary display, wires a size the window was not
    // given to the fit as the shell does (after `user`, when given), and starts the fit.
    void startFit(AnimatedFit& fit, std::function<void()> user = {}) {
        const std::optional<Rect> area = primaryArea();
        ASSERT_TRUE(area);
        fit.window.resize(300, 200);
        fit.window.show();
        fit.surface.setFrame({area->x + 200, area->y + area->h - 500, 420, 300});
        ASSERT_TRUE(waitUntil([&] { return framed(fit.window); }, 10));
        ASSERT_TRUE(settled(fit.window));
        fit.surface.resizedByUser = [&fit, user = std::move(user)] {
            if (user) user();
            fit.layout.liveResizeStarted();
        };
        fit.layout.refresh(std::nullopt, false);
        fit.layout.setContentSize({900, 700});
        fit.layout.resize(false, true);
        ASSERT_TRUE(fit.layout.resizeTarget()) << "the fit runs as an animation";
        fit.target = *fit.layout.resizeTarget();
    }

    QTemporaryDir directory;
    QtScheduler scheduler{failTestOnReport()};
    zavorovu::SequentialUuidGenerator uuids;
    x11::X11Desktop desktop{scheduler};
    const std::string data = directory.path().toStdString() + "/data";
    const bool written = (writeDataFolder(data, savedForm(zavorovu::AppConfig(uuids))), true);
    X11DockModel model{scheduler, desktop, uuids, data, applicationDisplayID};
};

// A frame set while the window is shown but not yet framed is the whole window once the
// window manager's decoration is around it, as is one set while the window is hidden
// after it has been framed once.
TEST_F(X11SettingsFitTest, AFrameSetBeforeTheWindowManagerFramesTheWindowIsTheWholeWindow) {
    QWidget window(nullptr, Qt::Window);
    QtShellSurface surface(window, desktop.platform().displays(), {}, {});
    const std::optional<Rect> area = primaryArea();
    ASSERT_TRUE(area);
    const Rect wanted{area->x + 200, area->y + 100, 520, 400};

    window.resize(300, 200);
    window.show();
    ASSERT_FALSE(framed(window)) << "the window manager framed the window before the frame was set";
    surface.setFrame(wanted);
    ASSERT_TRUE(waitUntil([&] { return framed(window); }, 10)) << "the window manager framed the window";
    ASSERT_TRUE(settled(window));
    EXPECT_EQ(surface.frame(), wanted);
    EXPECT_GT(window.frameGeometry().height(), window.geometry().height()) << "the title bar is part of the frame";

    window.hide();
    const Rect again{area->x + 100, area->y + 50, 600, 500};
    surface.setFrame(again);
    window.show();
    ASSERT_TRUE(waitUntil([&] { return framed(window); }, 10));
    ASSERT_TRUE(settled(window));
    EXPECT_EQ(surface.frame(), again);
}

// Turning previews on adds the delay row to the General pane: the real window, framed by
// the window manager, takes the size fitted to the new page, and the page scrolls only
// when it is taller than the limit.
TEST_F(X11SettingsFitTest, ARowAddedToAPaneRefitsTheFramedWindowToThePage) {
    FilePreferenceDomains preferences(zavorovu::StorageFiles(zavorovu::FileSystem::system(), uuids),
                                      directory.path().toStdString() + "/Preferences");
    MinimizeToApplicationSetting minimize(preferences.domain("windows"), scheduler);
    SettingsEnvironment environment{scheduler, model.store, model.displays, &model.permissions};
    environment.switcherStatus = [] { return GeneralPaneRules::SwitcherStatus{}; };
    environment.chooseSwitcher = [](const std::optional<std::string>&) {};
    environment.loginEnabled = [] { return false; };
    environment.setLogin = [](bool) -> std::optional<std::string> { return std::nullopt; };
    environment.minimizeToApplication = &minimize;

    // The shell window as the application builds it: the settings view over a layout that
    // fits the real window on the primary display's work area.
    QWidget window(nullptr, Qt::Window);
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    SettingsView* view = nullptr;
    QtShellSurface surface(
        window, desktop.platform().displays(), [&] { return model.displays.displays(); },
        [&view]() -> ShellSizing::Chrome {
            ShellSizing::Chrome around;
            if (view) around.top = view->toolbar()->sizeHint().height();
            return around;
        });
    ShellWindowLayout layout(scheduler, surface, [&](const std::optional<std::string>&) { return primaryArea(); });
    SettingsSelection selection;
    view = new SettingsView(environment, selection, &layout);
    column->addWidget(view, 1);
    layout.installSettingsToolbar();
    selection.select(SettingsPane::general);
    window.show();
    layout.refresh(std::nullopt, true);
    ASSERT_TRUE(waitUntil([&] { return framed(window); }, 10));
    if (surface.decorationChanged()) layout.refresh(std::nullopt, true);
    ASSERT_TRUE(settled(window));
    auto* scroll = view->findChild<QScrollArea*>(QStringLiteral("settingsScroll"));
    ASSERT_TRUE(scroll && view->generalPane());
    const int before = window.frameGeometry().height();
    ASSERT_FALSE(scroll->verticalScrollBar()->isVisible()) << "the General pane fits before the row is added";

    view->generalPane()->windowPreviews()->click();
    ASSERT_TRUE(waitUntil([&] { return view->generalPane() && view->findChild<QWidget*>("previewDelay"); }, 5));
    ASSERT_TRUE(settled(window));
    const std::optional<ShellSizing::SizedPane> fitted = view->fittedPage();
    ASSERT_TRUE(fitted && layout.contentLimit());
    const double limit = layout.contentLimit()->height;
    const int page = scroll->widget()->layout()->totalHeightForWidth(int(fitted->size.width));
    EXPECT_EQ(fitted->size.height, std::min(limit, double(page)));
    EXPECT_GT(window.frameGeometry().height(), before) << "the window grew with the row";
    EXPECT_EQ(scroll->height(), int(fitted->size.height)) << "the page is shown up to the limit";
    EXPECT_EQ(scroll->verticalScrollBar()->isVisible(), page > limit)
        << "page " << page << " under a limit of " << limit;
    EXPECT_EQ(surface.frame().h, surface.chrome().frameSize(fitted->size).height)
        << "the window is the fitted size, with nothing under the page";
    EXPECT_LE(surface.frame().h, ShellSizing::toolbarCap);
}

// A fit on its way stops where it is once the user drags the frame (openbox's Alt and
// right-button drag): later frames of the animation never take the window from the size
// the user gave it. The animation runs in virtual time, so nothing of it moves unless the
// test advances it.
TEST_F(X11SettingsFitTest, ADragOfTheFrameStopsAFitOnItsWayWhereTheUserLeftIt) {
    AnimatedFit fit(*this);
    ASSERT_NO_FATAL_FAILURE(startFit(fit));
    fit.frames.advance(0.05);
    ASSERT_TRUE(fit.layout.resizeTarget()) << "still on its way";
    ASSERT_TRUE(settled(fit.window));
    const QSize before = fit.window.size();

    x11::XcbConnection& connection = desktop.connection();
    const auto alt = keycodeOf(connection, 0xffe9);
    ASSERT_TRUE(alt);
    const QRect outer = fit.window.frameGeometry();
    const auto move = [&](int x, int y) {
        xcb_test_fake_input(connection.raw(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, connection.root(),
                            static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 0);
        ASSERT_TRUE(connection.sync());
    };
    // Near the bottom-right corner: openbox resizes from that corner.
    const int x = outer.right() - 20, y = outer.bottom() - 20;
    move(x, y);
    xcb_test_fake_input(connection.raw(), XCB_KEY_PRESS, *alt, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(connection.raw(), XCB_BUTTON_PRESS, 3, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    ASSERT_TRUE(connection.sync());
    // The button and the key are let go however the drag ends: held, they would be the
    // next test's.
    const auto letGo = [&] {
        xcb_test_fake_input(connection.raw(), XCB_BUTTON_RELEASE, 3, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        xcb_test_fake_input(connection.raw(), XCB_KEY_RELEASE, *alt, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        return connection.sync();
    };
    const std::shared_ptr<void> held(nullptr, [&](void*) { letGo(); });
    // The first step past openbox's drag threshold starts the resize, from where the
    // pointer is then: the steps after it go once openbox shows its resize cursor.
    const std::optional<std::uint32_t> arrow = cursorSerial();
    ASSERT_TRUE(arrow);
    move(x - 10, y - 8);
    ASSERT_TRUE(waitUntil([&] { return cursorSerial() != arrow; }, 10)) << "the resize started";
    for (int step = 2; step <= 8; ++step) move(x - 10 * step, y - 8 * step);
    ASSERT_TRUE(letGo());
    ASSERT_TRUE(waitUntil([&] { return fit.window.size().width() < before.width(); }, 10))
        << "the drag made it smaller";
    ASSERT_TRUE(settled(fit.window));
    const QSize dragged = fit.window.size();
    EXPECT_FALSE(fit.layout.resizeTarget()) << "the drag stopped the fit";

    fit.frames.advance(1);
    ASSERT_TRUE(settled(fit.window));
    EXPECT_EQ(fit.window.size(), dragged) << "the user's size stays";
    EXPECT_LT(fit.surface.frame().w, fit.target.w);
}

// The window manager answers each frame of a fit some time after it was set: the sizes
// of earlier frames that come in meanwhile are the fit's own, no drag of the user's, and
// the fit runs to its end rather than stopping between two sizes.
TEST_F(X11SettingsFitTest, AFitWhoseFramesTheWindowManagerAnswersLateRunsToItsEnd) {
    AnimatedFit fit(*this);
    bool dragged = false;
    ASSERT_NO_FATAL_FAILURE(startFit(fit, [&] { dragged = true; }));
    // Frames set before the window manager's answers to the earlier ones are read.
    for (int tick = 0; tick < 4; ++tick) fit.frames.advance(0.02);
    ASSERT_TRUE(fit.layout.resizeTarget()) << "still on its way";
    ASSERT_TRUE(settled(fit.window));
    EXPECT_TRUE(fit.layout.resizeTarget()) << "the fit stopped between two sizes";
    fit.frames.advance(1);
    ASSERT_TRUE(settled(fit.window));
    EXPECT_FALSE(dragged) << "late answers were taken for a drag";
    EXPECT_EQ(fit.surface.frame(), fit.target);
}

}  // namespace
}  // namespace platform::test
