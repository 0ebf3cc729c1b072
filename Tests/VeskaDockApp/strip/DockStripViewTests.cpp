#include "VeskaDock/strip/DockStripView.h"

#include <gtest/gtest.h>

#include "VeskaDock/strip/RuntimeRenderedItems.h"
#include "VeskaDockApp/runtime/RuntimeServiceTestSupport.h"
#include "VeskaDockApp/strip/StripTestSupport.h"

namespace veskadock {
namespace {

using testing::RuntimeServiceTest;
using zavorovu::ItemKind;

class DockStripViewTest : public RuntimeServiceTest {
protected:
    const std::optional<std::string> files = "org.example.Files";

    zavorovu::DockConfig groupDock() {
        zavorovu::DockConfig dock;
        dock.id = testing::numbered(900);
        zavorovu::DockItem finder;
        finder.id = testing::numbered(1);
        finder.kind = ItemKind::finder;
        zavorovu::DockItem group;
        group.id = testing::numbered(2);
        group.kind = ItemKind::runningApps;
        group.options["displayOnly"] = "false";
        zavorovu::DockItem pinned;
        pinned.id = testing::numbered(3);
        pinned.kind = ItemKind::app;
        pinned.target = "/wharfline-test/applications/./Mail.desktop";
        dock.items = {finder, group, pinned};
        return dock;
    }
};

TEST_F(DockStripViewTest, TheRuntimeModelsEntriesKeepTheirIDs) {
    desktop.launch(app("Notes"), 601);
    desktop.launch(app("Mail"), 602);
    desktop.launch(app("Files", "org.example.Files"), 604);
    RuntimeService& runtime = make(RuntimeInjections{.readShowRecents = [] { return false; }});
    const auto first = renderedItems(runtime, groupDock(), std::nullopt, false, files);
    ASSERT_EQ(first.size(), 3u) << "neither the pinned Mail nor the file manager is listed again";
    EXPECT_EQ(*first[1].app->localizedName(), "Notes");
    EXPECT_EQ(first[1].id, DockRenderedItem::entryID(testing::numbered(2), first[1].item.id));

    desktop.launch(app("Zed"), 603);
    scheduler.runPending();
    const auto second = renderedItems(runtime, groupDock(), std::nullopt, false, files);
    ASSERT_EQ(second.size(), 4u);
    EXPECT_EQ(second[1].id, first[1].id) << "the same instance, the same id";
    EXPECT_EQ(renderedItems(runtime, groupDock(), std::nullopt, true, files).size(), 3u);
}

TEST_F(DockStripViewTest, TheRuntimeModelAsksForRedrawsAndTheLayoutPlacesTheCells) {
    desktop.launch(app("Notes"), 601);
    RuntimeService& runtime = make();
    int indicators = 0, bounces = 0;
    std::vector<bool> visuals;
    StripHooks hooks;
    hooks.refreshIndicators = [&] { ++indicators; };
    hooks.refreshVisuals = [&](bool clockOnly) { visuals.push_back(clockOnly); };
    hooks.refreshBounces = [&] { ++bounces; };
    DockStripView view(scheduler, hooks);
    view.setSources(&runtime, nullptr);
    EXPECT_EQ(view.subscriptionCount(), 3);

    DockStripInput input = testing::stripInput({});
    input.items = renderedItems(runtime, groupDock(), std::nullopt, false, files);
    view.update(testing::contents(input), testing::restingPose(input));
    view.model().directPresentation = true;
    view.resize(300, 60);
    scheduler.runPending();
    EXPECT_GE(view.model().poseApplications(), 1);
    EXPECT_FALSE(view.layoutPending());
    indicators = 0;
    visuals.clear();

    desktop.launch(app("Zed"), 603);
    scheduler.runPending();
    EXPECT_EQ(indicators, 1) << "one indicator pass for the burst";
    EXPECT_EQ(visuals, (std::vector<bool>{false}));
    EXPECT_GE(bounces, 1);

    // A clock tick while nothing is presented by faces is dropped.
    visuals.clear();
    runtime.clock().stamp();
    scheduler.runPending();
    EXPECT_TRUE(visuals.empty());
}

}  // namespace
}  // namespace veskadock
