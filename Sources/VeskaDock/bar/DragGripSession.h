#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "ZavoRovu/model/Edge.h"
#include "ZavoRovu/rules/Rect.h"

namespace veskadock {

// A window the grip can move, in screen space.
class GripWindow {
public:
    virtual ~GripWindow() = default;
    virtual zavorovu::Rect frame() const = 0;
    // Places the window without waiting for it to redraw.
    virtual void setFrame(const zavorovu::Rect& frame) = 0;
    // A Dock panel enlarged for hover: the logical frame it shrinks back to first.
    virtual std::optional<zavorovu::Rect> shrinkBackFrame() const { return std::nullopt; }
};

// What the grip reads of its Dock's panel state.
struct GripOwnerState {
    bool presentationAllowed = true;
    bool overviewActive = false;
    std::uint64_t presentationEpoch = 0;
    zavorovu::Rect restingFrame;
    std::optional<zavorovu::Edge> lastPlacementEdge;
};

// Where a panel shrunk to its resting size goes so that the grip stays under the
// pointer: the side that holds the grip and the side on the screen edge keep their place.
zavorovu::Point shrinkOrigin(const zavorovu::Rect& frame, double restingWidth, double restingHeight, bool vertical,
                             zavorovu::Edge edge, bool handleAtEnd);

// The drag of a whole Dock by its grip, from the press to the release, apart from the
// platform's mouse events. Points are screen space. Main thread.
class DragGripSession {
public:
    struct Callbacks {
        std::function<void(bool)> moving;  // true when a drag starts, false when it ends
        std::function<void(const zavorovu::Rect&, const zavorovu::Point&)> moved;
        std::function<void(const zavorovu::Rect&, const zavorovu::Point&)> dragged;
    };
    struct Environment {
        // The grip's own window; none while it is in no window.
        std::function<std::shared_ptr<GripWindow>()> ownWindow;
        // The window to move; empty: the own window.
        std::function<std::shared_ptr<GripWindow>()> target;
        // The owner's state; empty or none: no owner (or it is gone).
        std::function<std::optional<GripOwnerState>()> owner;
        // The window stays put and nothing is told of moves.
        bool displayReview = false;
    };

    static constexpr double dragThreshold = 3;

    DragGripSession() = default;

    void configure(Callbacks callbacks, bool vertical, bool native, bool handleAtEnd);
    void setEnvironment(Environment environment) { environment_ = std::move(environment); }

    void mouseDown(const zavorovu::Point& point);
    void mouseDragged(const zavorovu::Point& point);
    // `point`: none when the grip has no window of its own.
    void mouseUp(const std::optional<zavorovu::Point>& point);
    // The grip leaves its window.
    void removedFromWindow();
    void cancelDrag(bool notify);

    bool pressed() const { return startPoint_.has_value(); }
    bool dragging() const { return didDrag_; }
    bool valid() const;

private:
    std::shared_ptr<GripWindow> currentTarget() const;
    std::optional<GripOwnerState> ownerState() const;
    // A session that became invalid ends here, without the move.
    void endInvalid();

    Callbacks callbacks_;
    Environment environment_;
    bool vertical_ = false;
    bool native_ = false;
    bool handleAtEnd_ = false;

    std::weak_ptr<GripWindow> sessionWindow_;
    std::optional<std::uint64_t> startEpoch_;
    std::optional<zavorovu::Point> startPoint_;
    std::optional<zavorovu::Rect> startFrame_;
    bool didDrag_ = false;
};

}  // namespace veskadock
