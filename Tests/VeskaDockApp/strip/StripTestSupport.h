/*
 * Builds numbered Dock items and complete strip inputs, so that tests can compare identities and
 * lay out a strip without a running Dock. A test can change an input made here field by field,
 * then copy it into immutable contents and compute the matching resting pose. A separate queue
 * lets a test decide when posted work runs.
 */
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "VeskaDock/strip/StripModel.h"

namespace veskadock::testing {

// A main queue the test runs by hand.
struct ManualQueue {
    std::deque<std::function<void()>> blocks;

    void post(std::function<void()> block) { blocks.push_back(std::move(block)); }
    // Each block leaves the queue before it runs, so it may post more work, which this same call
    // then runs too.
    void drain() {
        while (!blocks.empty()) {
            auto block = std::move(blocks.front());
            blocks.pop_front();
            block();
        }
    }
};

// 7 gives an id ending in 000000000007. The number has to be non-negative, as a minus sign is no
// hex digit.
inline zavorovu::Uuid numbered(int n) {
    const std::string digits = std::to_string(n);
    return *zavorovu::Uuid::parse("00000000-0000-4000-8000-" + std::string(12 - digits.size(), '0') + digits);
}

inline DockRenderedItem stripEntry(int n, zavorovu::ItemKind kind = zavorovu::ItemKind::file) {
    zavorovu::DockItem item;
    item.id = numbered(n);
    item.kind = kind;
    item.target = "/files/" + std::to_string(n);
    return DockRenderedItem::configured(item);
}

inline DockStripInput stripInput(std::vector<DockRenderedItem> items) {
    // Statics keep these addresses valid after the return and the same for every input, so two
    // inputs never differ by them.
    static int store = 0, runtime = 0, controller = 0, panel = 0;
    DockStripInput input;
    input.store = &store;
    input.runtime = &runtime;
    input.controller = &controller;
    input.panelState = &panel;
    input.dock.id = numbered(999);
    input.dock.style.iconSize = 48;
    input.items = std::move(items);
    return input;
}

inline DockStripContentsPtr contents(DockStripInput input) {
    return std::make_shared<const DockStripContents>(std::move(input));
}

// The resting pose of a strip of these lengths.
inline zavorovu::MagnifiedStrip restingPose(const DockStripInput& input) {
    return zavorovu::PreparedDockMagnification(input.lengths(), input.scalable(), input.effectiveStyle().spacing,
                                               input.effectiveStyle().iconSize, 1,
                                               std::numeric_limits<double>::infinity())
        .layout(std::nullopt);
}

}  // namespace veskadock::testing
