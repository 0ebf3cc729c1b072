#include <gtest/gtest.h>

#include <optional>
#include <string>

#include <QTemporaryDir>
#include <QWidget>

#include "Platform/QtScheduler.h"
#include "Platform/ReportedFailures.h"
#include "Platform/linux/X11Desktop.h"
#include "VeskaDock/settings/QtShellSurface.h"
#include "X11/X11DataFolder.h"
#include "X11/X11DockModel.h"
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

}  // namespace
}  // namespace platform::test
