/*
 * Times the updates of a 100-item strip: with one entry changed, with none changed, and with only
 * the magnification pose changing. Contents and poses are built before the loops, so what is timed
 * is the strip's own work. Blocks the strip posts are collected in a queue and dropped after each
 * update, never run. Each benchmark makes a first update outside the loop, so the timed ones find
 * existing cells.
 */
#include <benchmark/benchmark.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "VeskaDock/strip/StripModel.h"

namespace {

using namespace veskadock;

// Two calls give inputs that differ at most in the target of item 50, which is what lets the
// benchmarks choose between one change and none.
DockStripInput hundredEntries(const std::string& changedTarget) {
    // Static, so each call hands out the same four addresses and these fields compare equal
    // between inputs.
    static int store = 0, runtime = 0, controller = 0, panel = 0;
    DockStripInput input;
    input.store = &store;
    input.runtime = &runtime;
    input.controller = &controller;
    input.panelState = &panel;
    input.dock.style.iconSize = 48;
    input.dock.style.magnification = true;
    input.dock.style.magnificationScale = 2;
    // A new generator for each call starts the sequence of ids again, so item 50 has the same id
    // in both inputs.
    zavorovu::SequentialUuidGenerator uuids;
    for (int i = 0; i < 100; ++i) {
        zavorovu::DockItem item;
        item.id = uuids.next();
        // Items 9, 19 and so on up to 99 are dividers: ten of them among 90 applications. Item 50
        // is an application.
        item.kind = i % 10 == 9 ? zavorovu::ItemKind::divider : zavorovu::ItemKind::app;
        item.name = "Application " + std::to_string(i);
        item.target = i == 50 ? changedTarget : "/usr/share/applications/app" + std::to_string(i) + ".desktop";
        input.items.push_back(DockRenderedItem::configured(item));
    }
    return input;
}

// The 2 repeats the magnificationScale set in hundredEntries; change them together.
zavorovu::MagnifiedStrip magnifiedPose(const DockStripInput& input, double pointer) {
    return zavorovu::PreparedDockMagnification(input.lengths(), input.scalable(), input.effectiveStyle().spacing,
                                               input.effectiveStyle().iconSize, 2,
                                               std::numeric_limits<double>::infinity())
        .layout(pointer);
}

// The hook keeps a reference to the queue, so the queue must outlive the strip. The benchmarks
// declare it first for that reason.
StripHooks queuedHooks(std::vector<std::function<void()>>& queue) {
    StripHooks hooks;
    hooks.post = [&queue](std::function<void()> block) { queue.push_back(std::move(block)); };
    hooks.anchorRect = [](const StripCell&) { return std::optional(ViewRect{4, 4, 40, 40}); };
    return hooks;
}

}  // namespace

// One strip update of a 100-item Dock in which one entry changed: a new contents object
// whose entries are compared, 99 cells reused untouched and one rewired. Two objects
// take turns, so that each update is a new input without the cost of making one.
static void BM_StripUpdateOneChanged(benchmark::State& state) {
    std::vector<std::function<void()>> queue;
    StripModel strip(queuedHooks(queue));
    const auto a = std::make_shared<const DockStripContents>(hundredEntries("/opt/one.desktop"));
    const auto b = std::make_shared<const DockStripContents>(hundredEntries("/opt/other.desktop"));
    const auto pose = magnifiedPose(a->input, 0);
    // The strip now holds a, and flip starts false, so the first timed update brings b and each
    // later one the object not shown last.
    strip.update(a, pose);
    bool flip = false;
    for (auto _ : state) {
        strip.update(flip ? a : b, pose);
        flip = !flip;
        queue.clear();
    }
}
BENCHMARK(BM_StripUpdateOneChanged)->Unit(benchmark::kMicrosecond);

// The same with nothing changed: the comparison that most configuration passes cost.
static void BM_StripUpdateUnchanged(benchmark::State& state) {
    std::vector<std::function<void()>> queue;
    StripModel strip(queuedHooks(queue));
    const auto a = std::make_shared<const DockStripContents>(hundredEntries("/opt/one.desktop"));
    // A separate object with equal contents, so that comparing the pointers is not enough to see
    // that nothing changed.
    const auto b = std::make_shared<const DockStripContents>(hundredEntries("/opt/one.desktop"));
    const auto pose = magnifiedPose(a->input, 0);
    strip.update(a, pose);
    bool flip = false;
    for (auto _ : state) {
        strip.update(flip ? a : b, pose);
        flip = !flip;
        queue.clear();
    }
}
BENCHMARK(BM_StripUpdateUnchanged)->Unit(benchmark::kMicrosecond);

// One pose pass of a magnifying 100-item strip presented by face layers, with a new pose
// every frame as the pointer sweeps the bar.
static void BM_StripPosePass(benchmark::State& state) {
    std::vector<std::function<void()>> queue;
    StripHooks hooks = queuedHooks(queue);
    hooks.layerPoseFacts = [] {
        LayerPoseFacts facts;
        facts.hoverEnvelope = true;
        facts.pointerPresent = true;
        return facts;
    };
    StripModel strip(hooks);
    const auto contents = std::make_shared<const DockStripContents>(hundredEntries("/opt/one.desktop"));
    // Prepared once; 48 and 2 repeat the icon size and scale from hundredEntries.
    const zavorovu::PreparedDockMagnification prepared(contents->input.lengths(), contents->input.scalable(),
                                                       contents->input.effectiveStyle().spacing, 48, 2,
                                                       std::numeric_limits<double>::infinity());
    strip.update(contents, prepared.layout(0));
    strip.directPresentation = true;
    strip.presentedScreenFrame = zavorovu::Rect{0, 0, prepared.baseLength + 200, 120};
    // Gives each cell a visual before the loop; the strip holds no real artwork here.
    for (const auto& cell : strip.cells()) cell->setVisual(std::make_shared<int>(0), VisualKey{}, 12);
    std::vector<zavorovu::MagnifiedStrip> poses;
    // The pointer goes from the left end to one step short of the right end: with a baseLength of
    // 6,400, from -3,200 to 3,100 in steps of 100.
    for (int i = 0; i < 64; ++i)
        poses.push_back(prepared.layout(-prepared.baseLength / 2 + prepared.baseLength * i / 64));
    std::size_t frame = 0;
    for (auto _ : state) {
        strip.update(contents, poses[frame++ % poses.size()]);
        strip.applyPresentationPose(false);
        queue.clear();
    }
}
BENCHMARK(BM_StripPosePass)->Unit(benchmark::kMicrosecond);
