#pragma once

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Platform/Cancellable.h"
#include "Platform/ManualScheduler.h"
#include "Platform/Task.h"
#include "VeskaDock/activation/PlacementText.h"
#include "VeskaDock/activation/WindowPlacementBackend.h"

namespace veskadock::test {

// A virtual time to the millisecond, as the tests write it: "0.15".
inline std::string at(double seconds) { return placementText::number(std::round(seconds * 1000) / 1000); }

// A window of another application as the placement sees it, in virtual time: it takes
// each write after `delay` seconds, may refuse sizes or positions, and records every call
// with the virtual time it came.
class ScriptedWindow final : public WindowPlacementBackend {
public:
    ScriptedWindow(platform::ManualScheduler& scheduler, int window, zavorovu::Rect frame)
        : scheduler_(scheduler), window_(window), frame_(frame) {}

    std::optional<zavorovu::Rect> frame() override {
        record("frame");
        if (unreadableReads > 0) {
            --unreadableReads;
            return std::nullopt;
        }
        return frame_;
    }
    bool setSize(double width, double height) override {
        record("setSize " + placementText::number(width) + "x" + placementText::number(height));
        if (refuseSize) return false;
        take([this, width, height] {
            frame_.w = maximumWidth ? std::min(width, *maximumWidth) : width;
            frame_.h = height;
        });
        return true;
    }
    bool setPosition(zavorovu::Point topLeft) override {
        record("setPosition " + placementText::number(topLeft.x) + "," + placementText::number(topLeft.y));
        if (refusePosition) return false;
        take([this, topLeft] {
            frame_.x = topLeft.x;
            frame_.y = topLeft.y;
        });
        return true;
    }
    bool isSameWindow(const WindowPlacementBackend& other) const override {
        const auto* scripted = dynamic_cast<const ScriptedWindow*>(&other.unwrapped());
        return scripted && (scripted->window_ == window_ || alsoMatches.contains(scripted->window_) ||
                            scripted->alsoMatches.contains(window_));
    }

    const zavorovu::Rect& current() const { return frame_; }
    void place(zavorovu::Rect frame) { frame_ = frame; }

    // "0.03 frame", one per call.
    std::vector<std::string> calls;
    double delay = 0;
    bool refuseSize = false;
    bool refusePosition = false;
    int unreadableReads = 0;
    std::optional<double> maximumWidth;
    // Windows this backend also counts as its own (a backend that stands for several).
    std::set<int> alsoMatches;

private:
    void record(const std::string& what) { calls.push_back(at(scheduler_.uptime()) + " " + what); }
    void take(std::function<void()> change) {
        if (delay <= 0) return change();
        pending_.push_back(scheduler_.after(delay, std::move(change)));
    }

    platform::ManualScheduler& scheduler_;
    int window_;
    zavorovu::Rect frame_;
    std::vector<platform::ScopedCancellable> pending_;
};

template <class T>
platform::Task<void> collect(platform::Task<T> task, std::optional<T>& out) {
    out = co_await std::move(task);
}

}  // namespace veskadock::test
