/*
 * Opens the settings in a real top-level window and checks that content stays whole inside it,
 * including an error line or a refusal that appears after the first layout. open() builds surface,
 * layout and view, and finishes once the window's size has settled. The tests then wait for
 * inside() to hold, wait for settled() and check again, so a size merely passed through on the way
 * does not count. Sizes come from the X server, since Qt's own geometry can differ until the
 * window manager has answered. A fatal assertion in open() ends only that function, hence the
 * HasFatalFailure() check after each call.
 */
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <optional>
#include <string>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWidget>

#include "Platform/QtScheduler.h"
#include "Platform/ReportedFailures.h"
#include "Platform/linux/X11Desktop.h"
#include "Platform/linux/XcbConnection.h"
#include "VeskaDock/settings/AboutPane.h"
#include "VeskaDock/settings/ItemSettingsSheet.h"
#include "VeskaDock/settings/QtShellSurface.h"
#include "VeskaDock/settings/SettingsView.h"
#include "VeskaDock/settings/ShellWindowLayout.h"
#include "VeskaDock/store/SettingsRequestState.h"
#include "X11/X11DataFolder.h"
#include "X11/X11DockModel.h"
#include "X11/X11TestClient.h"
#include "ZavoRovu/diagnostics/DiagnosticsExport.h"
#include "ZavoRovu/localization/Localization.h"

namespace platform::test {
namespace {

using namespace veskadock;
using zavorovu::Rect;

// Content that shows up inside a page or a sheet after it was laid out, on the real
// window manager: the window grows to take it in, read back from the X server.
class SettingsContentFitTest : public ::testing::Test {
protected:
    // The primary display's work area, as the shell reads it when no Dock reserves room.
    std::optional<Rect> primaryArea() {
        for (const DisplayInfo& display : model.displays.displays())
            if (display.primary) return display.visibleFrame;
        return std::nullopt;
    }

    // The window's inside as the X server has it.
    std::optional<QSize> serverSize(const QWidget& window) {
        x11::XcbConnection& connection = desktop.connection();
        // winId() makes Qt create the native window if there is none yet. Waiting for the reply
        // makes this a round trip, so the size is the server's at this moment.
        auto geometry = connection.reply<xcb_get_geometry_reply_t>(
            xcb_get_geometry(connection.raw(), xcb_window_t(window.winId())).sequence);
        if (!geometry) return std::nullopt;
        return QSize(geometry->width, geometry->height);
    }

    // Until the window has kept the same size on the server for half a second.
    bool settled(const QWidget& window) {
        std::optional<QSize> last;
        int unchanged = 0;
        return waitUntil(
            [&] {
                const auto now = serverSize(window);
                // A failed reading starts the count again, and the first one has nothing to match.
                // Six equal readings in a row count 0, 1, 2, 3, 4, 5, with five pauses of 0.1
                // seconds between them.
                unchanged = now && now == last ? unchanged + 1 : 0;
                last = now;
                // The condition never holds, so this wait is a plain pause between two readings.
                if (unchanged < 5) waitUntil([] { return false; }, 0.1);
                return unchanged >= 5;
            },
            10);
    }

    // Whether `widget` lies whole inside its window as the server sizes the window.
    ::testing::AssertionResult inside(const QWidget& widget, const QWidget& window) {
        const auto size = serverSize(window);
        if (!size) return ::testing::AssertionFailure() << "no window on the server";
        // `window` must be an ancestor of `widget` for mapTo(). Touching the edge still counts as
        // inside: in a window 600 high, a button 30 high fits at y 570 but not at 571.
        const QRect at(widget.mapTo(&window, QPoint(0, 0)), widget.size());
        // A hidden widget keeps its last rectangle, so the position alone would not prove that it
        // is shown.
        if (widget.isVisible() && QRect(QPoint(0, 0), *size).contains(at)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << widget.objectName().toStdString() << " at " << at.y() << "+"
                                             << at.height() << " in a window " << size->height() << " high";
    }

    // The shell window as the application builds it, showing that pane.
    void open(SettingsPane pane) {
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        surface = std::make_unique<QtShellSurface>(
            window, desktop.platform().displays(), [this] { return model.displays.displays(); },
            [this]() -> ShellSizing::Chrome {
                ShellSizing::Chrome around;
                // The surface is built before the view, so this can run while `view` is still
                // null; the chrome then keeps its default.
                if (view) around.top = view->toolbar()->sizeHint().height();
                return around;
            });
        // The display asked for is ignored: the answer is the primary display's area whichever
        // identifier comes in.
        layout = std::make_unique<ShellWindowLayout>(
            scheduler, *surface, [this](const std::optional<std::string>&) { return primaryArea(); });
        // The view has no parent here; adding it to the column makes it a child of `window`, which
        // deletes it.
        view = new SettingsView(environment, selection, layout.get());
        column->addWidget(view, 1);
        layout->installSettingsToolbar();
        selection.select(pane);
        window.show();
        layout->refresh(std::nullopt, true);
        // Frame and inside are equal until the window manager has put its decoration around the
        // window, so a difference tells that the frame has arrived.
        ASSERT_TRUE(waitUntil([&] { return window.frameGeometry() != window.geometry(); }, 10));
        // The first refresh ran before the frame was known, so the size is worked out again if the
        // decoration changed it.
        if (surface->decorationChanged()) layout->refresh(std::nullopt, true);
        ASSERT_TRUE(settled(window));
    }

    // Needs open() first, as it goes through `view`. Null when the page has no scroll area of that
    // name.
    QScrollBar* scrollBar() const {
        auto* scroll = view->findChild<QScrollArea*>(QStringLiteral("settingsScroll"));
        return scroll ? scroll->verticalScrollBar() : nullptr;
    }

    // `text` is the localization key: the comparison uses its translation, so the search works in
    // whatever language the test runs. The first match among all descendants wins.
    QPushButton* button(const QWidget& in, const std::string& text) const {
        for (QPushButton* found : in.findChildren<QPushButton*>())
            if (found->text().toStdString() == zavorovu::L(text)) return found;
        return nullptr;
    }

    QTemporaryDir directory;
    QtScheduler scheduler{failTestOnReport()};
    zavorovu::SequentialUuidGenerator uuids;
    x11::X11Desktop desktop{scheduler};
    const std::string data = directory.path().toStdString() + "/data";
    zavorovu::AppConfig written{uuids};
    // The comma expression writes the data folder during member initialization and yields true. It
    // has to stay after `data` and `written`, which it uses, and before `model`, which is built on
    // that folder.
    bool writes = (writeDataFolder(data, savedForm(written)), true);
    X11DockModel model{scheduler, desktop, uuids, data, applicationDisplayID};
    SettingsEnvironment environment{scheduler, model.store, model.displays, &model.permissions};
    QWidget window{nullptr, Qt::Window};
    // Members are destroyed in reverse order, so the layout goes before the surface it was given,
    // and both go before the window.
    std::unique_ptr<QtShellSurface> surface;
    std::unique_ptr<ShellWindowLayout> layout;
    SettingsSelection selection;
    SettingsView* view = nullptr;
};

// A display without a Dock offers one: the row and its button are on the page without
// scrolling.
TEST_F(SettingsContentFitTest, TheRowOfADisplayWithoutADockIsShownWhole) {
    open(SettingsPane::docks);
    if (HasFatalFailure()) return;
    QPushButton* add = button(window, "Add a Dock");
    ASSERT_TRUE(add) << "the pane offers a Dock";
    ASSERT_TRUE(waitUntil([&] { return bool(inside(*add, window)); }, 5)) << inside(*add, window);
    ASSERT_TRUE(settled(window));
    EXPECT_TRUE(inside(*add, window));
    ASSERT_TRUE(scrollBar());
    // inside() compares with the window and not with the scroll area, so the hidden scroll bar is
    // what shows that the page itself fits.
    EXPECT_FALSE(scrollBar()->isVisible()) << "the page fits without scrolling";
}

// The export's failure line comes after the page was fitted: the window grows for it.
TEST_F(SettingsContentFitTest, TheExportsFailureLineIsShownWhole) {
    open(SettingsPane::about);
    if (HasFatalFailure()) return;
    auto* about = dynamic_cast<AboutPane*>(view->findChild<QWidget*>(QStringLiteral("aboutPane")));
    ASSERT_TRUE(about);
    // Has to be read before the export fails, as the height the window must exceed afterwards.
    const auto before = serverSize(window);
    const zavorovu::DiagnosticsExport report({"1", "1", "1"}, {}, model.store.config(), {}, {}, false, uuids.next());
    // Nothing can be created below /proc, not even by root, so the save fails without any folder
    // being prepared for it.
    EXPECT_FALSE(about->save(report, "/proc/wharfline/Wharfline Diagnostics.json"));
    ASSERT_FALSE(about->errorLine()->isHidden());
    ASSERT_TRUE(waitUntil([&] { return bool(inside(*about->errorLine(), window)); }, 5))
        << inside(*about->errorLine(), window);
    ASSERT_TRUE(settled(window));
    EXPECT_TRUE(inside(*about->errorLine(), window));
    EXPECT_GT(serverSize(window)->height(), before->height()) << "the window grew for the line";
    EXPECT_FALSE(scrollBar()->isVisible());
}

// A refused link address shows its reason in the sheet; "Done" stays in the sheet.
TEST_F(SettingsContentFitTest, ARefusedAddressLeavesDoneInTheSheet) {
    zavorovu::DockConfig dock("Main", uuids);
    dock.items.emplace_back(zavorovu::ItemKind::link, "Site", "https://example.org", zavorovu::ItemsMode::separate,
                            uuids);
    // The stored Dock is a copy of the local one, whose ids serve below to name the item to
    // configure.
    model.store.mutate([&](zavorovu::AppConfig& config) { config.docks = {dock}; });
    ASSERT_EQ(model.store.config().docks.size(), 1u);
    open(SettingsPane::docks);
    if (HasFatalFailure()) return;
    model.store.configureItem(dock.id, dock.items.front().id);
    // The sheet can be missing at first, so the pointer is tested before its visibility.
    ASSERT_TRUE(waitUntil([&] { return view->sheet() && view->sheet()->isVisible(); }, 5));
    ItemSettingsSheet* sheet = view->sheet();
    ASSERT_TRUE(settled(*sheet));
    QPushButton* done = button(*sheet, "Done");
    ASSERT_TRUE(done);
    EXPECT_TRUE(inside(*done, *sheet));

    sheet->address()->setText(QStringLiteral("javascript:alert(1)"));
    // setText() does not count as finished editing in Qt, so the address is committed by hand.
    sheet->commitAddress();
    ASSERT_FALSE(sheet->addressRefusal()->isHidden());
    // The sheet is passed as the window here, so its own size on the server decides and not that
    // of the settings behind it.
    ASSERT_TRUE(waitUntil([&] { return bool(inside(*done, *sheet)); }, 5)) << inside(*done, *sheet);
    ASSERT_TRUE(settled(*sheet));
    EXPECT_TRUE(inside(*done, *sheet));
    EXPECT_TRUE(inside(*sheet->addressRefusal(), *sheet));
}

}  // namespace
}  // namespace platform::test
