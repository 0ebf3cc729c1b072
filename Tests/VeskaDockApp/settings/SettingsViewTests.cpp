/*
 * Runs the settings view against a real store and a scheduler the test moves by hand. Requests
 * enter through the store, the view answers them by changing the shared selection, its page or its
 * sheet, and settle runs the work it put off. Where a window layout is passed in, page
 * measurements also travel through it to an in-memory surface, whose frame the tests read. With a
 * null layout the view works alone and fits no window.
 */
#include "VeskaDock/settings/SettingsView.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollArea>
#include <QToolButton>

#include "VeskaDock/settings/AboutPane.h"
#include "VeskaDock/settings/DocksPane.h"
#include "VeskaDock/settings/ItemSettingsSheet.h"
#include "VeskaDock/settings/ShellWindowLayout.h"
#include "VeskaDock/store/SettingsRequestState.h"
#include "VeskaDockApp/settings/SettingsTestSupport.h"
#include "ZavoRovu/diagnostics/DiagnosticsExport.h"

namespace veskadock::test {
namespace {

using zavorovu::Rect;

// Keeps the frame in memory and applies it exactly as given, so `current` shows what the layout
// last asked for.
class PlainSurface final : public ShellWindowSurface {
public:
    Rect frame() const override { return current; }
    void setFrame(const Rect& frame) override { current = frame; }
    bool visible() const override { return true; }
    // The 60 returns in the fitting test, which allows a page at most 640 - 60 = 580 high.
    ShellSizing::Chrome chrome() const override { return {60, 0, 0, 0}; }
    std::optional<std::string> display() const override { return "A"; }
    void setContentRange(Size, Size) override {}
    Rect current{100, 100, 600, 560};
};

class SettingsViewTest : public SettingsTest {
protected:
    void SetUp() override {
        zavorovu::AppConfig config = settledConfig(0);
        config.itemsMode = zavorovu::ItemsMode::separate;
        config.docks = {dockOn("A", "Main"), dockOn("B", "Side")};
        start(config);
    }
    // Runs what the view deferred.
    void settle() {
        scheduler.advance(0);
        QCoreApplication::processEvents();
        scheduler.advance(0);
    }

    // The selection and the surface belong to the fixture, so they outlive the views and layouts
    // that tests create as locals.
    SettingsSelection selection;
    PlainSurface surface;
    Rect area{0, 0, 1440, 900};
};

TEST_F(SettingsViewTest, ARequestForTheWindowShowsTheDocksPaneAtTheSelectedDocksDisplay) {
    SettingsView view(*environment, selection, nullptr);
    selection.select(SettingsPane::general);
    EXPECT_FALSE(view.docksPane());
    EXPECT_TRUE(view.tab(SettingsPane::general)->isChecked());
    store->setSelectedID(store->config().docks[1].id);
    SettingsRequestState& requests = store->settingsRequests();
    // The request is a counter, not a flag: raising it by one makes a new request, even if an
    // earlier one was already answered.
    requests.setManagerPageRequest(requests.managerPageRequest() + 1);
    settle();
    EXPECT_EQ(selection.pane(), SettingsPane::docks);
    EXPECT_TRUE(view.tab(SettingsPane::docks)->isChecked());
    EXPECT_EQ(view.selectedDisplay(), "B");
    ASSERT_TRUE(view.docksPane());
    ASSERT_TRUE(view.docksPane()->current());
    EXPECT_EQ(view.docksPane()->current()->id, "B");
    // Without a layout the page is never measured and no window is fitted.
    EXPECT_TRUE(view.measurements().empty());
    EXPECT_FALSE(view.fittedPage());
}

// The first request builds the window: the view made after it still opens on the Dock
// that asked.
TEST_F(SettingsViewTest, ARequestMadeBeforeTheViewShowsTheSelectedDocksDisplay) {
    // Starts on another pane, so ending on the Docks pane can only come from the request.
    selection.select(SettingsPane::general);
    store->setSelectedID(store->config().docks[1].id);
    SettingsRequestState& requests = store->settingsRequests();
    requests.setManagerPageRequest(requests.managerPageRequest() + 1);
    SettingsView view(*environment, selection, nullptr);
    settle();
    EXPECT_EQ(selection.pane(), SettingsPane::docks);
    EXPECT_EQ(view.selectedDisplay(), "B");
}

TEST_F(SettingsViewTest, TheWindowIsFittedToEachPageAndAPaneChangeAnimates) {
    // Declared before the view that gets its address, so the view is destroyed first.
    ShellWindowLayout layout(
        scheduler, surface, [this](const auto&) { return std::optional(area); }, 0.05);
    layout.installSettingsToolbar();
    SettingsView view(*environment, selection, &layout);
    settle();
    ASSERT_TRUE(view.fittedPage());
    EXPECT_EQ(view.fittedPage()->size.width, 680);
    EXPECT_LE(view.fittedPage()->size.height, 640 - 60);
    EXPECT_EQ(view.lastFittedPane(), SettingsPane::docks);
    EXPECT_FALSE(layout.resizeTarget()) << "the first fit takes the size at once";
    EXPECT_EQ(surface.current.w, 680);

    selection.select(SettingsPane::about);
    settle();
    EXPECT_EQ(view.lastFittedPane(), SettingsPane::about);
    // The resize target is set while the window is on its way to the new size and empty again once
    // the scheduler has moved on.
    EXPECT_TRUE(layout.resizeTarget()) << "another pane animates";
    scheduler.advance(1);
    EXPECT_FALSE(layout.resizeTarget());
    EXPECT_LT(surface.current.h, 400) << "the short About page";
    // One entry for each pane shown so far, Docks and About.
    EXPECT_EQ(view.measurements().size(), 2u);
}

// A line that shows inside a page after the page was measured is measured too: the
// export's failure line makes the About page taller, and the window with it.
TEST_F(SettingsViewTest, ALineShownInsideAPageIsMeasuredAndFitted) {
    ShellWindowLayout layout(
        scheduler, surface, [this](const auto&) { return std::optional(area); }, 0.05);
    layout.installSettingsToolbar();
    // Chosen before the view exists, so About is the first page measured and both starting heights
    // belong to it.
    selection.select(SettingsPane::about);
    SettingsView view(*environment, selection, &layout);
    view.show();
    settle();
    ASSERT_TRUE(view.measurements().contains(SettingsPane::about));
    const double before = view.measurements().at(SettingsPane::about);
    const double window = surface.current.h;
    auto* about = dynamic_cast<AboutPane*>(view.findChild<QWidget*>(QStringLiteral("aboutPane")));
    ASSERT_TRUE(about);
    const zavorovu::DiagnosticsExport report({"1", "1", "1"}, {}, store->config(), {}, {}, false, uuids.next());
    // No directory can be created under /proc, whatever the user's rights, so the save fails
    // reliably and the failure line appears.
    EXPECT_FALSE(about->save(report, "/proc/wharfline/Wharfline Diagnostics.json"));
    settle();
    settle();
    EXPECT_GT(view.measurements().at(SettingsPane::about), before) << "the page grew by the line";
    // The page's new measurement is there after settling, but the window reaches its new height
    // only as the scheduler advances.
    scheduler.advance(1);
    EXPECT_GT(surface.current.h, window) << "and the window with it";
}

TEST_F(SettingsViewTest, AnEditorRequestOpensTheSheetAndClosingItEndsTheRequest) {
    SettingsView view(*environment, selection, nullptr);
    const auto& dock = store->config().docks.front();
    // Asks through the store, as other parts of the program can, and leaves the view to open the
    // sheet.
    store->configureItem(dock.id, dock.items.front().id);
    settle();
    ASSERT_TRUE(view.sheet());
    EXPECT_EQ(view.sheet()->request().item, dock.items.front().id);
    view.sheet()->reject();
    settle();
    EXPECT_FALSE(view.sheet());
    // Closing must also clear the request in the store, not just drop the sheet.
    EXPECT_EQ(store->settingsRequests().requestedEditor(), std::nullopt);
}

}  // namespace
}  // namespace veskadock::test
