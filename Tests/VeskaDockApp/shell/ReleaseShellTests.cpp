/*
 * Drives ReleaseShell against a simulated desktop and checks its one window from the welcome flow
 * to the settings page, along with the card that follows setup. The fixture owns what the shell
 * works with; a test writes a configuration, makes a store from it, then builds the shell on that
 * store, so the store has to outlive the shell. Delays pass through scheduler.advance(). Replaced
 * widgets linger until DeferredDelete events are sent, so tests that count widgets or expect one
 * to be gone send those events first.
 */
#include "VeskaDock/shell/ReleaseShell.h"

#include <QLabel>

#include <QApplication>
#include <QEvent>
#include <QPushButton>
#include <QStackedWidget>

#include "Platform/sim/Desktop.h"
#include "VeskaDock/docks/DisplayService.h"
#include "VeskaDock/docks/PermissionService.h"
#include "VeskaDock/shell/ShellServices.h"
#include "VeskaDock/shell/WelcomeWidget.h"
#include "VeskaDockApp/store/DockStoreTestSupport.h"
#include "ZavoRovu/localization/Localization.h"

namespace veskadock::test {
namespace {

// Answers every dockFrame() with the same anchor and notes which Dock was asked about. A test can
// thus tell whether the shell looked for a place for its card, and for which Dock, without any
// real panel on screen.
class AnchoringCoordination final : public DockCoordination {
public:
    void reconcile() override {}
    void visibilityPass() override {}
    const WakeRecovery& wakeRecovery() const override { return wake_; }
    void setOnManage(std::function<void(const std::string&)>) override {}
    void shutdown() override { wake_.shutdown(); }
    std::optional<CoachMark::Anchor> dockFrame(const zavorovu::Uuid& dockID) override {
        asked.push_back(dockID);
        return anchor;
    }

    // Resetting this makes dockFrame() answer nothing, as for a Dock without a visible panel.
    std::optional<CoachMark::Anchor> anchor = CoachMark::Anchor{{400, 0, 600, 70}, zavorovu::Edge::bottom};
    std::vector<zavorovu::Uuid> asked;

private:
    WakeRecovery wake_;
};

// The visible frame equals the whole frame, so nothing is reserved at the edges. Only x varies,
// which puts displays side by side: one at 0 and the next at 1920, the width of the first.
DisplayInfo display(const std::string& id, bool primary, double x) {
    DisplayInfo info;
    info.id = id;
    info.name = "Display " + id;
    info.primary = primary;
    info.frame = {x, 0, 1920, 1080};
    info.visibleFrame = info.frame;
    return info;
}

class ReleaseShellTest : public DockStoreTest {
protected:
    ReleaseShellTest() {
        desktop.displays().addDisplay(
            platform::Screen{.frame = {0, 0, 1920, 1080}, .visibleFrame = {0, 0, 1920, 1050}});
    }

    // The flag goes into the file before makeStore(), so the store starts out with setup still
    // pending. Calling this again in one test rewrites the file, which undoes a setup completed in
    // an earlier round.
    std::unique_ptr<DockStore> pendingStore() {
        zavorovu::AppConfig config = settledConfig(1);
        config.preferences["setupPending"] = "true";
        writeSettled(config);
        return makeStore();
    }

    // Without a service the fixture's own displays are used; without permissions the shell gets a
    // null pointer. The store is taken by reference and has to stay alive as long as the returned
    // shell.
    std::unique_ptr<ReleaseShell> shell(DockStore& store, bool backgroundTest = false,
                                        DisplayService* service = nullptr, PermissionService* permissions = nullptr,
                                        WelcomeFlow::Desktop offers = {}) {
        // The values are matched to Environment's fields by position, so their order here has to
        // follow the order of its declaration.
        return std::make_unique<ReleaseShell>(ReleaseShell::Environment{
            scheduler, desktop.displays(), store, service ? *service : displays, coordination, policy, coachMarks,
            "Wharfline", backgroundTest, [] { return std::nullopt; }, [] { return std::vector<zavorovu::DockItem>{}; },
            "/home/user", nullptr, uuids, permissions, offers});
    }

    // findChildren() searches at any depth, so labels inside nested rows are included, and so are
    // those of pages the stack is not showing.
    static std::vector<std::string> labelTexts(QWidget* window) {
        std::vector<std::string> out;
        for (const QLabel* label : window->findChildren<QLabel*>()) out.push_back(label->text().toStdString());
        return out;
    }

    // Found by type, not by name. In these tests index 0 is the welcome and index 1 the settings.
    static QStackedWidget* pages(ReleaseShell& shell) { return shell.window()->findChild<QStackedWidget*>(); }

    // Members are built in the order written here: the desktop has to come before coachMarks,
    // which takes its displays, and screens comes before the service that reads it.
    platform::sim::Desktop desktop{scheduler};
    // The primary display comes second on purpose: code that simply took the first display would
    // pick "B", and the check for the Dock on "A" would fail.
    std::vector<DisplayInfo> screens{display("B", false, 1920), display("A", true, 0)};
    DisplayService displays{[this] { return screens; }, scheduler};
    AnchoringCoordination coordination;
    RecordedActivationPolicy policy;
    CoachMarkPresenter coachMarks{desktop.displays(), false};
};

TEST_F(ReleaseShellTest, OneWindowEverAndThePolicyFollowsIt) {
    auto store = pendingStore();
    auto made = shell(*store);
    made->install();
    QWidget* window = made->window();
    ASSERT_TRUE(window);
    // Neither a second install() nor showManager() may build another window; the pointer taken
    // above is compared after both.
    made->install();
    made->showManager();
    EXPECT_EQ(made->window(), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(policy.isRegular());

    // Closing only hides the window. Were it deleted, the pointer would dangle in the next line
    // and the welcome could not be resumed where it stood.
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(policy.isRegular());
    EXPECT_EQ(made->window(), window);

    // Shown again: the same window, still in the welcome flow.
    made->showManager();
    EXPECT_EQ(made->window(), window);
    EXPECT_TRUE(made->welcoming());
    EXPECT_EQ(pages(*made)->currentIndex(), 0);
    EXPECT_TRUE(policy.isRegular());
}

TEST_F(ReleaseShellTest, TheWelcomeFloatsUntilItsFlowEndsThenTheCardFollows) {
    auto store = pendingStore();
    auto made = shell(*store);
    made->showManager();
    QWidget* window = made->window();
    EXPECT_EQ(window->windowTitle().toStdString(), zavorovu::LF("欢迎使用 %@", "Wharfline"));
    EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);

    // Return twice: to the second step, then create.
    made->welcomeWidget()->primaryButton()->click();
    EXPECT_EQ(made->flow()->step, WelcomeFlow::Step::layout);
    // At the layout step the same button creates the Docks, which ends the welcome: the window
    // hides, stops floating, takes the plain title and turns to the settings page.
    made->welcomeWidget()->primaryButton()->click();

    EXPECT_FALSE(made->welcoming());
    EXPECT_FALSE(store->setupPending());
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(policy.isRegular());
    EXPECT_FALSE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(window->windowTitle().toStdString(), "Wharfline");
    EXPECT_EQ(pages(*made)->currentIndex(), 1);

    // Stops 0.01 before the delay is over, then moves 0.02, which lands 0.01 past it. The card
    // must be absent at the first stop and present at the second.
    scheduler.advance(ReleaseShell::followUpDelay - 0.01);
    EXPECT_FALSE(coachMarks.panel());
    scheduler.advance(0.02);
    ASSERT_EQ(coordination.asked.size(), 1u);
    // Looks for the Dock whose display list is exactly "A", the primary one. The card has to point
    // at that Dock, whatever its place in the configuration.
    const zavorovu::DockConfig* onPrimary = nullptr;
    for (const zavorovu::DockConfig& dock : store->config().docks)
        if (dock.displayIDs == std::vector<std::string>{"A"}) onPrimary = &dock;
    ASSERT_TRUE(onPrimary);
    EXPECT_EQ(coordination.asked.front(), onPrimary->id);
    EXPECT_TRUE(coachMarks.panel());

    // Settings from now on, in the same window.
    made->showManager();
    EXPECT_EQ(made->window(), window);
    EXPECT_EQ(pages(*made)->currentIndex(), 1);
    EXPECT_FALSE(window->windowFlags() & Qt::WindowStaysOnTopHint);
}

TEST_F(ReleaseShellTest, NoDockOrNoVisiblePanelShowsNoCard) {
    // The first round has no displays, hence no Dock to ask about: zero requests. The second has
    // displays, so one Dock is asked for, but the empty anchor leaves the card nowhere to point.
    for (bool anyDock : {false, true}) {
        SCOPED_TRACE(anyDock);
        auto store = pendingStore();
        // Declared before the shell, so it is destroyed after it.
        DisplayService none{[] { return std::vector<DisplayInfo>{}; }, scheduler};
        coordination.anchor.reset();
        coordination.asked.clear();
        auto made = shell(*store, false, anyDock ? nullptr : &none);
        made->showManager();
        // Sets the step directly instead of clicking through, so that create() can be called and
        // its result checked.
        made->flow()->step = WelcomeFlow::Step::layout;
        ASSERT_TRUE(made->flow()->create());
        scheduler.advance(1);
        EXPECT_EQ(coordination.asked.size(), anyDock ? 1u : 0u);
        EXPECT_FALSE(coachMarks.panel());
    }
}

TEST_F(ReleaseShellTest, AfterSetupTheWindowShowsTheSettingsAndTestsShowNothing) {
    writeSettled(settledConfig(1));
    auto store = makeStore();
    ASSERT_FALSE(store->setupPending());
    auto made = shell(*store);
    made->install();
    EXPECT_FALSE(made->welcoming());
    EXPECT_EQ(pages(*made)->currentIndex(), 1);
    EXPECT_EQ(made->window()->windowTitle().toStdString(), "Wharfline");

    // The background test flag keeps showManager() from making a window. Both shells share one
    // policy, so the last check also shows that install() on the first shell did not make it
    // regular.
    auto headless = shell(*store, true);
    headless->showManager();
    EXPECT_FALSE(headless->window());
    EXPECT_FALSE(policy.isRegular());
}

TEST_F(ReleaseShellTest, ASecondCardReplacesTheFirst) {
    coachMarks.show(CoachMark::Kind::welcome, {{0, 0, 600, 70}, zavorovu::Edge::bottom});
    // QPointer turns null once the widget is destroyed, which is how the test sees that the first
    // card is really gone and not just hidden.
    QPointer<QWidget> first = coachMarks.panel();
    ASSERT_TRUE(first);
    int used = 0;
    coachMarks.show(CoachMark::Kind::switcher, {{0, 0, 600, 70}, zavorovu::Edge::bottom}, [&used] { ++used; });
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first);
    ASSERT_TRUE(coachMarks.panel());
    auto* primary = coachMarks.panel()->findChild<QPushButton*>("coachMarkPrimary");
    ASSERT_TRUE(primary);
    primary->click();
    EXPECT_EQ(used, 1);
    EXPECT_FALSE(coachMarks.panel());
}

TEST_F(ReleaseShellTest, TheSecondStepAsksForWindowControlUntilItIsAllowed) {
    auto store = pendingStore();
    PermissionService permissions(scheduler, desktop.permissions(), false);
    auto made = shell(*store, false, nullptr, &permissions);
    made->showManager();
    made->welcomeWidget()->primaryButton()->click();
    // Collects the labels afresh on each call, because a refresh replaces them and kept pointers
    // would dangle.
    const auto texts = [&] {
        std::vector<std::string> out;
        for (const QLabel* label : made->window()->findChildren<QLabel*>()) out.push_back(label->text().toStdString());
        return out;
    };
    const auto has = [&](const std::string& text) {
        const auto all = texts();
        return std::find(all.begin(), all.end(), text) != all.end();
    };
    EXPECT_TRUE(made->window()->findChild<QPushButton*>("welcomeAllow"));
    EXPECT_TRUE(has(WelcomeFlow::windowsClearSubtitle(false)));

    desktop.permissions().grant(platform::Permission::accessibility);
    permissions.refresh();
    // Ordinary posted events go first, since handling them may drop widgets; the second call then
    // destroys what was dropped.
    QApplication::sendPostedEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(made->window()->findChild<QPushButton*>("welcomeAllow"));
    EXPECT_TRUE(has(zavorovu::L("已允许")));
    EXPECT_TRUE(has(WelcomeFlow::windowsClearSubtitle(true)));
}

// Each refresh replaces the page: the rows inside rows go too, not only the page's own
// widgets.
TEST_F(ReleaseShellTest, RefreshingTheWelcomeKeepsAsManyWidgetsAsItShows) {
    auto store = pendingStore();
    PermissionService permissions(scheduler, desktop.permissions(), false);
    auto made = shell(*store, false, nullptr, &permissions);
    made->showManager();
    made->welcomeWidget()->primaryButton()->click();
    // Sends the pending deletions before counting; otherwise widgets already replaced would still
    // be counted.
    const auto settledCount = [&] {
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return made->window()->findChildren<QWidget*>().size();
    };
    // The count to compare with is taken after one refresh, so both sides describe a refreshed
    // page. Five more follow: a single widget left behind each time would raise the count by five.
    made->welcomeWidget()->refresh();
    const auto once = settledCount();
    for (int refresh = 0; refresh < 5; ++refresh) made->welcomeWidget()->refresh();
    EXPECT_EQ(settledCount(), once);
    // The choices refresh the page as well.
    auto* keep = made->window()->findChild<QPushButton*>("welcomeBack");
    ASSERT_TRUE(keep);
    // Goes back a step and forward again, so the same page is showing when the widgets are
    // counted.
    keep->click();
    made->welcomeWidget()->primaryButton()->click();
    EXPECT_EQ(settledCount(), once);
}

// This desktop has no system Dock and gates no window control: the second step offers
// neither, and says nothing of them.
TEST_F(ReleaseShellTest, OnThisDesktopTheSecondStepOffersNoSystemDockOrPermission) {
    auto store = pendingStore();
    PermissionService permissions(scheduler, desktop.permissions(), false);
    auto made = shell(*store, false, nullptr, &permissions, WelcomeFlow::Desktop{false, false});
    made->showManager();
    made->welcomeWidget()->primaryButton()->click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(made->window()->findChild<QPushButton*>("welcomeAllow"));
    EXPECT_FALSE(made->window()->findChild<QWidget*>("welcomeHideSystemDock"));
    const auto texts = labelTexts(made->window());
    // The false subtitle is the one shown while window control is not allowed; with nothing to
    // allow here, even that must be missing.
    for (const std::string& absent :
         {zavorovu::L("系统 Dock"), zavorovu::L("让窗口避开你的 Dock"), WelcomeFlow::windowsClearSubtitle(false),
          zavorovu::L("每个 Dock 都从系统 Dock 里的应用开始。改动一个，其他都跟着变。")})
        EXPECT_EQ(std::find(texts.begin(), texts.end(), absent), texts.end()) << absent;
    EXPECT_NE(std::find(texts.begin(), texts.end(), zavorovu::L("每个 Dock 放着相同的应用。改动一个，其他都跟着变。")),
              texts.end());
}

}  // namespace
}  // namespace veskadock::test
