/*
 * Checks how a bar previews an icon size while it is being dragged. update() reads the published
 * drag and decides whether a preview runs; after that each frame reads the latest size, lays the
 * strip out for it and sets the panel frame. Only once a frame is drawn does the preview take over
 * from the store through setDrawnByLayers, and it hands back when the drag ends. The harness
 * answers the hooks from plain fields, and the tests run each frame by calling the stored block.
 */
#include "VeskaDock/bar/ResizePreview.h"

#include <gtest/gtest.h>

#include "VeskaDock/strip/StripModel.h"
#include "VeskaDockApp/strip/StripTestSupport.h"

namespace veskadock {
namespace {

using namespace testing;

// A frame link without a timer: the block runs when a test calls it, and cancelling only sets the
// flag.
struct Frames final : platform::Cancellable::Target {
    std::function<void()> block;
    bool cancelled = false;
    void cancel() override { cancelled = true; }
    bool isPending() const override { return !cancelled; }
};

// published and pending are two views of one drag: what the store has announced, and the newest
// size it holds. Tests set them apart to see which one a frame follows. The hooks capture this, so
// the harness must not be moved.
struct Harness {
    std::unique_ptr<StripModel> strip;
    std::unique_ptr<ResizePreview> preview;
    DockStripInput input;
    std::optional<DockIconResize> published, pending;
    std::vector<bool> drawnByLayers;
    bool shared = false;
    bool departure = false;
    std::shared_ptr<Frames> frames;
    int framesStarted = 0;
    std::vector<zavorovu::Rect> panelFrames;

    Harness() {
        strip = std::make_unique<StripModel>(StripHooks{});
        input = stripInput({stripEntry(1), stripEntry(2), stripEntry(3)});
        input.screenFrame = zavorovu::Rect{0, 0, 1920, 1080};
        update();
        ResizePreview::Hooks hooks;
        hooks.dockIconResize = [this] { return published; };
        hooks.pendingIconResize = [this] { return pending; };
        hooks.setDrawnByLayers = [this](bool on) { drawnByLayers.push_back(on); };
        // Dock settings are read from input at each call, so a case that changes input.dock
        // reaches the preview without updating the strip.
        hooks.layout = [this]() -> std::optional<BarRestingLayout::Inputs> {
            BarRestingLayout::Inputs in;
            in.dock = input.dock;
            in.screen = DockBarRules::Screen{{0, 0, 1920, 1080}, {0, 0, 1920, 1080}};
            for (const auto& cell : strip->cells()) in.items.push_back(cell->entry.item);
            in.fit = input.fit;
            return in;
        };
        hooks.sharedItems = [this] { return shared; };
        hooks.panel = [] { return true; };
        hooks.departureRunning = [this] { return departure; };
        hooks.startFrames = [this](std::function<void()> block) {
            ++framesStarted;
            frames = std::make_shared<Frames>();
            frames->block = std::move(block);
            return platform::Cancellable(std::weak_ptr<platform::Cancellable::Target>(frames));
        };
        hooks.setHoverContentFrame = [this](const zavorovu::Rect& frame) { panelFrames.push_back(frame); };
        preview = std::make_unique<ResizePreview>(*strip, std::move(hooks));
    }

    void update() { strip->update(contents(input), restingPose(input)); }
    // A drag that began at 48. Without a dock id it is aimed at the harness's own dock.
    DockIconResize drag(double size, std::optional<zavorovu::Uuid> dock = {}) const {
        DockIconResize r;
        r.dock = dock.value_or(input.dock.id);
        r.initialSize = 48;
        r.size = size;
        return r;
    }
};

TEST(ResizePreview, TheBarFollowsEveryFrameUntilTheDragEnds) {
    Harness h;
    h.published = h.drag(48);
    h.preview->update();
    ASSERT_TRUE(h.preview->running());
    // A running preview has drawn nothing yet, so the store must go on publishing for now.
    EXPECT_TRUE(h.drawnByLayers.empty());
    // published stays at 48, so the 60 drawn below can only come from the pending size.
    h.pending = h.drag(60);
    h.frames->block();
    ASSERT_TRUE(h.strip->resizePreview);
    EXPECT_DOUBLE_EQ(h.strip->resizePreview->iconSize, 60);
    EXPECT_EQ(h.drawnByLayers, std::vector<bool>{true});
    ASSERT_EQ(h.panelFrames.size(), 1u);
    const double wide = h.panelFrames.back().w;
    h.frames->block();  // the same size: no work
    EXPECT_EQ(h.panelFrames.size(), 1u);
    h.pending = h.drag(40);
    h.frames->block();
    EXPECT_LT(h.panelFrames.back().w, wide);
    // The take-over is announced once, not with every frame that follows.
    EXPECT_EQ(h.drawnByLayers, std::vector<bool>{true});

    // The drag ends when neither size is left. The next update() stops the preview, removes its
    // override from the strip and gives the drawing back to the store.
    h.published.reset();
    h.pending.reset();
    h.preview->update();
    EXPECT_FALSE(h.preview->running());
    EXPECT_EQ(h.drawnByLayers, (std::vector<bool>{true, false}));
    EXPECT_FALSE(h.strip->resizePreview);
}

TEST(ResizePreview, TheStoreKeepsPublishingUntilAFrameIsDrawn) {
    Harness h;
    h.published = h.drag(56);
    h.preview->update();
    // A second update before any frame must not announce the take-over either; otherwise the store
    // would fall silent with nothing drawn in its place.
    h.preview->update();
    EXPECT_TRUE(h.drawnByLayers.empty());
    // A panel without a hover envelope (a Dock that never magnifies) still gets the frame.
    h.frames->block();
    EXPECT_EQ(h.panelFrames.size(), 1u);
    EXPECT_EQ(h.drawnByLayers, std::vector<bool>{true});
}

// On these docks no preview starts, and since setDrawnByLayers is not called, the size keeps
// reaching the bar through the store.
TEST(ResizePreview, DocksThatCannotPreviewLeaveTheStorePublishing) {
    struct Case {
        const char* name;
        std::function<void(Harness&)> set;
    } cases[] = {
        {"floating", [](Harness& h) { h.input.dock.placement.edge = zavorovu::Edge::floating; }},
        {"full width", [](Harness& h) { h.input.dock.style.fullWidth = true; }},
        {"notch", [](Harness& h) { h.input.dock.style.notch = true; }},
        {"collapsible", [](Harness& h) { h.input.dock.behavior.collapse = true; }},
        {"overflowing",
         [](Harness& h) {
             zavorovu::DockContentFit fit;
             fit.style = h.input.dock.style;
             fit.hasOverflow = true;
             h.input.fit = fit;
             // The fit belongs to the strip's layout, so the strip is updated with it as well.
             h.update();
         }},
    };
    for (const auto& c : cases) {
        Harness h;
        c.set(h);
        h.published = h.drag(56);
        h.preview->update();
        EXPECT_FALSE(h.preview->running()) << c.name;
        EXPECT_TRUE(h.drawnByLayers.empty()) << c.name;
    }
}

TEST(ResizePreview, SharedItemsPreviewOnEveryBar) {
    for (bool shared : {false, true}) {
        Harness h;
        h.shared = shared;
        // The drag names a dock other than this one. It concerns this bar only when the items are
        // shared, so running() must equal the flag.
        h.published = h.drag(56, numbered(5));
        h.preview->update();
        EXPECT_EQ(h.preview->running(), shared);
    }
}

// A quit departure uses the same override on the strip. With no drag, update() clears an override
// left behind, but not while a departure runs, since that would wipe out the pose it is drawing.
TEST(ResizePreview, ADepartureKeepsItsPoseOverride) {
    Harness h;
    h.strip->resizePreview = StripModel::ResizePreview{};
    h.departure = true;
    h.preview->update();
    EXPECT_TRUE(h.strip->resizePreview);
    h.departure = false;
    h.preview->update();
    EXPECT_FALSE(h.strip->resizePreview);
}

}  // namespace
}  // namespace veskadock
