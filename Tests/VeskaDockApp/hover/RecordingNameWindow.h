/*
 * Stands in for the name label's window by storing each call in a log instead of drawing. Getters
 * answer from that same log, so code that reads back the frame, alpha, visibility or parent sees
 * what it last set.
 */
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Scheduler.h"
#include "VeskaDock/hover/DockNameSurface.h"

namespace veskadock::test {

using zavorovu::Rect;

// The label's window as a list of what it was told, on the scheduler's virtual clock.
struct RecordingNameWindow final : DockNameWindow {
    // Shared with the test, so the record can still be read after the window itself is destroyed.
    struct Log {
        std::vector<std::string> orders;  // "front" and "out"
        std::vector<Rect> frames;
        std::vector<DockNameBubble> labels;
        std::vector<Rect> placements;                   // where each bubble lies in the window
        std::vector<std::pair<double, double>> alphas;  // time, alpha
        const PanelWindow* parent = nullptr;
        Rect frame{};
        double alpha = 1;
        bool shown = false;
    };
    // The clock is kept by reference and must outlive the window.
    RecordingNameWindow(std::shared_ptr<Log> log, const platform::Scheduler& clock) : log(std::move(log)), clock(clock) {}
    Rect frame() const override { return log->frame; }
    void setFrame(const Rect& frame) override {
        log->frame = frame;
        log->frames.push_back(frame);
    }
    double alpha() const override { return log->alpha; }
    void setAlpha(double alpha) override {
        log->alpha = alpha;
        // Stamped with the scheduler's time, which lets a test check a fade step by step.
        log->alphas.emplace_back(clock.uptime(), alpha);
    }
    bool isVisible() const override { return log->shown; }
    void orderFront() override {
        log->orders.push_back("front");
        log->shown = true;
    }
    void orderOut() override {
        log->orders.push_back("out");
        log->shown = false;
    }
    void setBubble(const DockNameBubble& bubble, const Rect& local) override {
        // Both lists grow together, so a bubble and its placement share an index.
        log->labels.push_back(bubble);
        log->placements.push_back(local);
    }
    void setParent(const PanelWindow* parent) override { log->parent = parent; }
    const PanelWindow* parent() const override { return log->parent; }
    std::shared_ptr<Log> log;
    const platform::Scheduler& clock;
};

}  // namespace veskadock::test
