#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QPointer>

#include "Platform/Cancellable.h"
#include "VeskaDock/bar/BarRestingLayout.h"
#include "VeskaDock/diagnostics/ActivationLogMessage.h"

namespace veskadock {

class RuntimeService;
class StripModel;

// The icon of a quitting application's running instance leaving its bar: its artwork
// shrinks and fades, its dot fades, the neighbours close the gap and the panel shrinks
// with the bar, starting from the pose that was on screen. One departure per bar; each
// refusal is logged with its reason. Main thread.
class QuitDeparture {
public:
    // What decides whether a departure may start, read when an application quits.
    struct Facts {
        bool viewHidden = false;
        bool panel = true;  // the panel exists and is visible
        bool screen = true;
        bool backgroundTest = false;
        bool iconResizing = false;     // an icon-size drag is in progress
        bool explicitEditing = false;  // an explicit edit session targets this Dock
        bool panelState = true;
        bool panelVisible = true;
        bool surfaceClipped = false;
        bool revealed = true;
        int contextMenus = 0;
    };

    // The hover controller's side: its pose, and the freeze that keeps the pointer from
    // moving the pose while the departure draws.
    struct Hover {
        std::function<zavorovu::MagnifiedStrip()> pose;
        std::function<double()> maximumScale;
        std::function<std::optional<double>()> pointer;
        std::function<bool()> animating;
        std::function<void(bool frozen)> freeze;
        // The next geometry update snaps (true) or eases; the pose settles.
        std::function<void(bool snapNext)> settle;
    };

    struct Hooks {
        std::function<double()> now;  // media time, seconds
        std::function<void(const ActivationLogMessage&)> log;
        std::function<Facts()> facts;
        // The bar's resting layout inputs; none without contents.
        std::function<std::optional<BarRestingLayout::Inputs>()> layout;
        Hover hover;
        // Calls the block once a display frame until cancelled.
        std::function<platform::Cancellable(std::function<void()>)> startFrames;
        // The bar takes this cross size and pose.
        std::function<void(double crossSize, const zavorovu::MagnifiedStrip&)> present;
        std::function<void(const zavorovu::Rect&)> setHoverContentFrame;
        // Back to the panel's requested frame when it was enlarged.
        std::function<void()> restoreRequestedFrame;
        std::function<bool()> resizePreviewRunning;
        std::function<bool()> closed;
    };

    static constexpr double length = 0.42;
    static constexpr double artworkGone = 0.31;
    static constexpr double opacityGone = 0.32;
    static constexpr double dotGone = 0.38;
    static constexpr double handOver = 0.035;
    static constexpr double limit = 1.5;

    QuitDeparture(StripModel& strip, Hooks hooks);
    ~QuitDeparture();
    QuitDeparture(const QuitDeparture&) = delete;
    QuitDeparture& operator=(const QuitDeparture&) = delete;

    // Registers this bar with the runtime model once per runtime.
    void registerWith(RuntimeService* runtime);
    bool begin(std::int32_t pid);
    void draw(double elapsed);
    // One frame of the driver.
    void frame();
    void stop();

    bool running() const { return id_.has_value(); }
    const std::optional<std::string>& departingID() const { return id_; }
    bool drewEnd() const { return drewEnd_; }

    // The factors `e` seconds in (capped at the departure's length).
    struct Factors {
        double presence, scale, opacity, dot;
    };
    static Factors factors(double elapsed);
    // How much of the on-screen pose is still mixed in `t` seconds in.
    static double handOverFraction(double elapsed);

private:
    void log(const ActivationLogMessage& line) const;

    StripModel& strip_;
    Hooks hooks_;
    QPointer<RuntimeService> runtime_;
    std::optional<std::string> id_;
    double start_ = 0;
    bool drewEnd_ = false;
    double startScale_ = 1;
    std::optional<zavorovu::MagnifiedStrip> drawnPose_;
    std::optional<zavorovu::MagnifiedStrip> firstPose_;
    platform::ScopedCancellable link_;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace veskadock
