#include "VeskaDock/strip/BounceOverlays.h"

#include <gtest/gtest.h>

#include "VeskaDock/strip/DockStripView.h"
#include "VeskaDock/strip/StripModel.h"
#include "VeskaDockApp/strip/StripTestSupport.h"
#include "ZavoRovu/model/AppConfig.h"

namespace veskadock {
namespace {

using namespace testing;

struct Frames final : platform::Cancellable::Target {
    std::function<void()> block;
    bool cancelled = false;
    void cancel() override { cancelled = true; }
    bool isPending() const override { return !cancelled; }
};

struct Harness {
    ManualQueue queue;
    std::unique_ptr<StripModel> strip;
    std::unique_ptr<BounceOverlays> bounces;
    std::shared_ptr<RecordingOverlaySurface::Log> log = std::make_shared<RecordingOverlaySurface::Log>();
    std::map<std::string, BounceOverlays::Span> spans;
    double now = 0;
    bool window = true;
    std::shared_ptr<Frames> frames;
    int framesStarted = 0;
    int repaints = 0;
    bool magnifying = false;
    DockStripContentsPtr shown;
    zavorovu::MagnifiedStrip rest;

    explicit Harness(ViewEdge edge = ViewEdge::bottom, double iconSize = 48) {
        StripHooks hooks;
        hooks.post = [this](std::function<void()> block) { queue.post(std::move(block)); };
        hooks.hasBounceOverlay = [this](const std::string& id) { return bounces->hasOverlay(id); };
        hooks.layerPoseFacts = [this] {
            LayerPoseFacts facts;
            facts.hoverEnvelope = facts.pointerPresent = magnifying;
            return facts;
        };
        // The presented frame below lies 30 points in and 10 down in the bar's view.
        hooks.presentedOrigin = [](const zavorovu::Rect&) { return std::optional(StripPoint{30, 10}); };
        hooks.posed = [this] { bounces->follow(); };
        strip = std::make_unique<StripModel>(std::move(hooks));
        BounceOverlays::Hooks b;
        b.now = [this] { return now; };
        b.span = [this](const StripCell& cell) -> std::optional<BounceOverlays::Span> {
            const auto found = spans.find(cell.entry.id);
            if (found == spans.end()) return std::nullopt;
            return found->second;
        };
        b.anyBounce = [this] { return !spans.empty(); };
        b.hasWindow = [this] { return window; };
        b.backingScale = [] { return 2.0; };
        b.dockLevel = [] { return 20; };
        b.makeOverlay = RecordingOverlaySurface::factory(log);
        b.startFrames = [this](std::function<void()> block) {
            ++framesStarted;
            auto f = std::make_shared<Frames>();
            f->block = std::move(block);
            frames = f;
            return platform::Cancellable(std::weak_ptr<platform::Cancellable::Target>(f));
        };
        b.repaint = [this] { ++repaints; };
        bounces = std::make_unique<BounceOverlays>(*strip, std::move(b));

        auto input = stripInput({stripEntry(1, zavorovu::ItemKind::app), stripEntry(2, zavorovu::ItemKind::app)});
        input.edge = edge;
        input.vertical = edge == ViewEdge::leading || edge == ViewEdge::trailing;
        input.dock.style.iconSize = iconSize;
        shown = contents(input);
        rest = restingPose(input);
        strip->update(shown, rest);
        strip->directPresentation = true;
        strip->presentedScreenFrame = zavorovu::Rect{100, 0, 200, 80};
        double x = 10;
        for (const auto& cell : strip->cells()) {
            cell->visualImage = std::make_shared<int>(7);
            cell->baseSize = {48, 48};
            cell->visualInset = 12;
            cell->presentedRect = {x, 20, 48, 48};
            x += 60;
        }
    }

    StripCell& cell(int index) { return *strip->cells()[static_cast<std::size_t>(index)]; }
    RecordingOverlaySurface* overlay(int index) {
        return static_cast<RecordingOverlaySurface*>(bounces->overlay(cell(index).entry.id));
    }
    // A pose pass as the bar runs one: the first icon magnified to twice its size (drawn by
    // its face layer) or at rest (drawn by its cell).
    void present(bool magnified) {
        magnifying = magnified;
        zavorovu::MagnifiedStrip pose = rest;
        if (magnified) {
            pose.items[0].scale = 2;
            pose.items[0].length = 96;
        }
        strip->update(shown, pose);
        strip->applyPresentationPose(false);
    }
    // Where the strip draws the cell's face were it shown, on screen: the bar's view is
    // (70, 0, 400, 90) there.
    zavorovu::Rect drawnFace(int index) {
        StripCell visible = cell(index);
        visible.hostAlpha = 1;
        visible.visual.opacity = 1;
        const auto face = DockStripView::faceRect(visible);
        if (!face) return {};
        return {70 + face->x(), 90 - face->bottom(), face->width(), face->height()};
    }
    // Runs one frame of the frame driver, as the timer would.
    void frame(double at) {
        now = at;
        ASSERT_TRUE(frames && !frames->cancelled);
        frames->block();
    }
};

TEST(BounceOverlays, HeightIsCappedAndTheLiftPeaksMidPeriod) {
    EXPECT_DOUBLE_EQ(BounceOverlays::height(48), 21.6);
    EXPECT_DOUBLE_EQ(BounceOverlays::height(80), 28);
    struct Case {
        double t, lift;
    } cases[] = {{0, 0}, {0.31, 21.6}, {0.62, 0}, {0.155, 16.2}};
    for (const auto& c : cases) EXPECT_NEAR(BounceOverlays::lift(21.6, c.t), c.lift, 1e-9) << c.t;
}

TEST(BounceOverlays, TheHopMovesAwayFromEachScreenEdge) {
    struct Case {
        ViewEdge edge;
        double dx, dy;
    } cases[] = {{ViewEdge::bottom, 0, 21.6},
                 {ViewEdge::top, 0, -21.6},
                 {ViewEdge::leading, 21.6, 0},
                 {ViewEdge::trailing, -21.6, 0}};
    for (const auto& c : cases) {
        Harness h(c.edge);
        h.spans[h.cell(0).entry.id] = {0, 8};
        h.now = 0.31;
        h.bounces->refresh();
        auto* overlay = h.overlay(0);
        ASSERT_NE(overlay, nullptr);
        // The cell at rest in screen space, grown by the face margin (12 points).
        const zavorovu::Rect rest{100 + 10 - 12, 80 - 68 - 12, 72, 72};
        EXPECT_NEAR(overlay->frame().x, rest.x + c.dx, 1e-9);
        EXPECT_NEAR(overlay->frame().y, rest.y + c.dy, 1e-9);
        EXPECT_DOUBLE_EQ(overlay->frame().w, 72);
    }
}

TEST(BounceOverlays, AnOverlayDrawsTheHopAndGoesWhenTheBounceEnds) {
    Harness h;
    const auto id = h.cell(0).entry.id;
    h.spans[id] = {1, 1.62};
    h.now = 0.5;  // the bounce starts later: shown at rest meanwhile
    h.bounces->refresh();
    ASSERT_TRUE(h.bounces->running());
    auto* overlay = h.overlay(0);
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(h.overlay(1), nullptr);
    EXPECT_DOUBLE_EQ(overlay->frame().y, 80 - 68 - 12);
    EXPECT_EQ(overlay->image(), h.cell(0).visualImage);
    EXPECT_DOUBLE_EQ(overlay->scale(), 2);
    EXPECT_EQ(overlay->level(), 21);
    EXPECT_TRUE(overlay->visible());
    EXPECT_EQ(h.cell(0).hostAlpha, 0);
    EXPECT_EQ(h.cell(0).visual.opacity, 0);
    EXPECT_EQ(h.cell(1).hostAlpha, 1);

    h.frame(1.31);
    EXPECT_NEAR(h.overlay(0)->frame().y, 80 - 68 - 12 + 21.6, 1e-9);
    h.frame(1.7);
    EXPECT_FALSE(h.bounces->hasOverlays());
    EXPECT_FALSE(h.bounces->running());
    EXPECT_EQ(h.cell(0).hostAlpha, 1);
    EXPECT_EQ(h.cell(0).visual.opacity, 1);
    EXPECT_EQ(h.log->live, 0);
    EXPECT_EQ(h.log->lines, (std::vector<std::string>{"overlay1 made 98 0 72 72", "overlay1 front", "overlay1 level 21",
                                                      "overlay1 out", "overlay1 closed"}));
}

// The hop starts from where the strip draws the face now, at rest or magnified, and moves
// with it as soon as a pose pass places it elsewhere mid-hop, not a frame later; the
// cell stays hidden meanwhile, and the strip repaints where its face was and is again.
TEST(BounceOverlays, TheOverlayStandsOverTheDrawnFaceAndFollowsIt) {
    struct Case {
        const char* name;
        bool magnified;
        std::optional<bool> then;  // a pose pass mid-hop
    };
    for (const Case& c : {Case{"at rest", false, std::nullopt}, Case{"magnified", true, std::nullopt},
                          Case{"magnifying mid-hop", false, true}, Case{"coming to rest mid-hop", true, false}}) {
        SCOPED_TRACE(c.name);
        Harness h;
        for (const auto& cell : h.strip->cells()) cell->setVisual(std::make_shared<int>(7), VisualKey{}, 12);
        h.present(c.magnified);
        const zavorovu::Rect before = h.drawnFace(0);
        ASSERT_GT(before.w, c.magnified ? 140 : 70);
        h.spans[h.cell(0).entry.id] = {0, 8};
        h.now = 0.31;  // the top of a hop, 21.6 points up
        auto overTheFace = [&] {
            const zavorovu::Rect face = h.drawnFace(0);
            auto* overlay = h.overlay(0);
            ASSERT_NE(overlay, nullptr);
            EXPECT_NEAR(overlay->frame().x, face.x, 1e-9);
            EXPECT_NEAR(overlay->frame().y, face.y + 21.6, 1e-9);
            EXPECT_NEAR(overlay->frame().w, face.w, 1e-9);
            EXPECT_NEAR(overlay->frame().h, face.h, 1e-9);
            EXPECT_EQ(h.cell(0).hostAlpha, 0) << "hidden while it hops";
            EXPECT_EQ(h.cell(0).visual.opacity, 0) << "hidden while it hops";
        };
        h.bounces->refresh();
        overTheFace();
        EXPECT_EQ(h.repaints, 1) << "the face goes from the strip";
        if (c.then) {
            h.present(*c.then);
            EXPECT_NE(h.drawnFace(0).w, before.w);
            overTheFace();
        }
        h.frame(8.1);
        EXPECT_FALSE(h.bounces->hasOverlays());
        EXPECT_EQ(c.then.value_or(c.magnified) ? h.cell(0).visual.opacity : h.cell(0).hostAlpha, 1);
        EXPECT_EQ(h.repaints, 2) << "the face is back in the strip";
    }
}

TEST(BounceOverlays, ACellWithoutImageOrRectangleDoesNotHop) {
    Harness h;
    h.spans[h.cell(0).entry.id] = {0, 8};
    h.spans[h.cell(1).entry.id] = {0, 8};
    h.cell(1).visualImage.reset();
    h.bounces->refresh();
    EXPECT_NE(h.overlay(0), nullptr);
    EXPECT_EQ(h.overlay(1), nullptr);
    h.cell(0).presentedRect = {};
    h.frame(0.1);
    EXPECT_FALSE(h.bounces->hasOverlays());
    EXPECT_EQ(h.cell(0).hostAlpha, 1);
}

TEST(BounceOverlays, ADraggedCellIsLeftToTheDrag) {
    Harness h;
    h.spans[h.cell(0).entry.id] = {0, 8};
    h.strip->dragEntryID = h.cell(0).entry.id;
    h.cell(0).hostAlpha = 0.5;
    h.bounces->refresh();
    EXPECT_NE(h.overlay(0), nullptr);
    EXPECT_EQ(h.cell(0).hostAlpha, 0.5);
}

TEST(BounceOverlays, LosingTheWindowRemovesEveryOverlayAndShowsTheCells) {
    Harness h;
    h.spans[h.cell(0).entry.id] = {0, 8};
    h.spans[h.cell(1).entry.id] = {0, 8};
    h.bounces->refresh();
    ASSERT_TRUE(h.bounces->hasOverlays());
    h.window = false;
    h.frame(0.2);
    EXPECT_FALSE(h.bounces->running());
    EXPECT_FALSE(h.bounces->hasOverlays());
    EXPECT_EQ(h.log->live, 0);
    EXPECT_EQ(h.cell(0).hostAlpha, 1);
    EXPECT_EQ(h.cell(1).visual.opacity, 1);
}

TEST(BounceOverlays, RefreshStartsOnlyWhenSomethingHops) {
    Harness h;
    h.bounces->refresh();
    EXPECT_EQ(h.framesStarted, 0);
    h.spans["other"] = {0, 8};  // a bounce of an application this strip does not show
    h.bounces->refresh();
    EXPECT_EQ(h.framesStarted, 0);
    h.spans[h.cell(0).entry.id] = {0, 8};
    h.bounces->refresh();
    h.bounces->refresh();  // already running
    EXPECT_EQ(h.framesStarted, 1);
}

TEST(BounceOverlays, ClosingMidHopRemovesTheOverlaysAndStops) {
    Harness h;
    h.spans[h.cell(0).entry.id] = {0, 8};
    h.bounces->refresh();
    h.bounces->close();
    EXPECT_TRUE(h.frames->cancelled);
    EXPECT_EQ(h.log->live, 0);
}

TEST(BounceOverlays, PreferencesAndMotionDecideWhetherItemsHop) {
    zavorovu::AppConfig config;
    EXPECT_TRUE(BounceOverlays::hopsAllowed(config, false));
    EXPECT_FALSE(BounceOverlays::hopsAllowed(config, true));
    config.preferences["attentionStyle"] = "bounce";
    EXPECT_TRUE(BounceOverlays::hopsAllowed(config, false));
    config.preferences["attentionStyle"] = "glow";
    EXPECT_FALSE(BounceOverlays::hopsAllowed(config, false));
    config.preferences.erase("attentionStyle");
    config.reduceMotion = true;
    EXPECT_FALSE(BounceOverlays::hopsAllowed(config, false));

    auto app = stripEntry(3, zavorovu::ItemKind::app);
    EXPECT_EQ(BounceOverlays::bouncePath(app), "/files/3");
    EXPECT_EQ(BounceOverlays::bouncePath(stripEntry(4)), std::nullopt);
}

}  // namespace
}  // namespace veskadock
