#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Scheduler.h"
#include "Platform/Subscribers.h"
#include "VeskaDock/docks/PanelWindow.h"

namespace veskadock {

// A panel window in memory that records every change made to it with the scheduler's
// (virtual) time, so tests check frames, fades and orderings exactly. Moves and display
// changes notify the observers as a real window does after the window server moved it.
class RecordingPanelWindow final : public PanelWindow {
public:
    enum class Kind { frame, alpha, order, level, behavior, desktop, mouse, input, content, clip, child, close };

    struct Change {
        Kind kind = Kind::frame;
        double time = 0;
        // frame, input region (when present) and content frame.
        zavorovu::Rect rect = {};
        // alpha, level, behaviour, desktop; 1 or 0 for order (front/out), mouse
        // (ignores), clip and child (added/removed).
        double value = 0;
        // For desktop and input: whether a value was given.
        bool present = true;
        const PanelWindow* child = nullptr;

        friend bool operator==(const Change&, const Change&) = default;
    };

    // Which display shows a frame; without one, the display set by `setScreenNumber`.
    using ScreenOf = std::function<std::optional<platform::DisplayNumber>(const zavorovu::Rect&)>;

    explicit RecordingPanelWindow(const platform::Scheduler& clock, ScreenOf screenOf = {});

    zavorovu::Rect frame() const override { return frame_; }
    void setFrame(const zavorovu::Rect& frame) override;
    double alpha() const override { return alpha_; }
    void setAlpha(double alpha) override;
    bool isVisible() const override { return visible_; }
    void orderFront() override;
    void orderOut() override;
    std::int32_t level() const override { return level_; }
    void setLevel(std::int32_t level) override;
    std::uint32_t behavior() const override { return behavior_; }
    void setBehavior(std::uint32_t behavior) override;
    std::optional<std::uint32_t> pinnedDesktop() const override { return desktop_; }
    void setPinnedDesktop(std::optional<std::uint32_t> desktop) override;
    bool ignoresMouseEvents() const override { return ignoresMouse_; }
    void setIgnoresMouseEvents(bool ignores) override;
    std::optional<zavorovu::Rect> inputRegion() const override { return inputRegion_; }
    void setInputRegion(const std::optional<zavorovu::Rect>& region) override;
    zavorovu::Rect contentFrame() const override { return contentFrame_; }
    void setContentFrame(const zavorovu::Rect& frame) override;
    bool clipsContent() const override { return clips_; }
    void setClipsContent(bool clips) override;
    std::vector<PanelWindow*> children() const override { return children_; }
    void addChild(PanelWindow* child) override;
    void removeChild(PanelWindow* child) override;
    std::optional<platform::DisplayNumber> screenNumber() const override { return screen_; }
    platform::Cancellable addMoveObserver(std::function<void()> observer) override;
    platform::Cancellable addScreenObserver(std::function<void()> observer) override;
    void setEventHandler(EventHandler handler) override { eventHandler_ = std::move(handler); }
    void setDragHandler(DragHandler handler) override { dragHandler_ = std::move(handler); }
    void close() override;

    // Scripting: the pointer event reaches the window; whether its content got it.
    bool deliver(const platform::PointerEvent& event);
    // Scripting: a drag reaches the window; whether anyone heard it.
    bool deliverDrag(const DragEvent& event);
    // The events that reached the content, in order.
    const std::vector<platform::PointerEvent>& delivered() const { return delivered_; }
    // Scripting: the window server moved the window to another display (or to none).
    void setScreenNumber(std::optional<platform::DisplayNumber> screen);
    bool isClosed() const { return closed_; }

    // Told of every change as it is recorded, so a test can order the changes of
    // several windows.
    std::function<void(const RecordingPanelWindow&, const Change&)> onChange;

    const std::vector<Change>& changes() const { return changes_; }
    std::vector<Change> changes(Kind kind) const;
    // The frames set, in order.
    std::vector<zavorovu::Rect> frames() const;
    std::vector<double> alphas() const;
    void clearChanges() { changes_.clear(); }

private:
    void record(Change change);
    void updateScreen();

    const platform::Scheduler& clock_;
    ScreenOf screenOf_;
    zavorovu::Rect frame_{};
    double alpha_ = 1;
    bool visible_ = false;
    std::int32_t level_ = 0;
    std::uint32_t behavior_ = 0;
    std::optional<std::uint32_t> desktop_;
    bool ignoresMouse_ = false;
    std::optional<zavorovu::Rect> inputRegion_;
    zavorovu::Rect contentFrame_{};
    bool clips_ = false;
    std::vector<PanelWindow*> children_;
    std::optional<platform::DisplayNumber> screen_;
    bool closed_ = false;
    std::vector<Change> changes_;
    EventHandler eventHandler_;
    DragHandler dragHandler_;
    std::vector<platform::PointerEvent> delivered_;
    platform::Subscribers<std::function<void()>> moveObservers_;
    platform::Subscribers<std::function<void()>> screenObservers_;
};

}  // namespace veskadock
