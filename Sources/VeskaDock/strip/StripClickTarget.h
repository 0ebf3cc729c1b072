#pragma once

#include <functional>
#include <optional>
#include <utility>

#include "Platform/Cancellable.h"
#include "Platform/Modifiers.h"
#include "Platform/PointerInput.h"
#include "Platform/Scheduler.h"
#include "VeskaDock/strip/StripCell.h"
#include "VeskaDock/view/ViewGeometry.h"
#include "ZavoRovu/rules/Rect.h"

// The invisible click target over a strip cell: decides whether a left press becomes a
// click, a long press, the start of a drag or, on a divider, an icon-size drag. Events
// come from the hosting widget; there is no nested loop: the press is followed event by
// event and the long-press deadline runs on the scheduler. Qt-free. Main thread.
namespace veskadock {

class StripModel;

// The modifier keys of the last ordinary press; the item's activation takes them.
struct PressModifiers {
    std::optional<platform::ModifierFlags> value;
    std::optional<platform::ModifierFlags> take() { return std::exchange(value, std::nullopt); }
};

// The cursors the Dock claims.
enum class InteractionCursorShape {
    resizeLeftRight,   // a vertical Dock's divider
    resizeUpDown,      // a horizontal Dock's divider
    alias,             // a file drag that makes an alias
    disappearingItem,  // an item dragged off to be removed
};

struct ClickEvent {
    StripPoint window;       // window coordinates
    StripPoint local;        // the target's own coordinates
    zavorovu::Point screen;  // screen space
    platform::ModifierFlags modifiers;
};

class StripClickTarget {
public:
    static constexpr double longPressDelay = 0.5;
    static constexpr double longPressSlop = 3;  // moving farther cancels the long press
    static constexpr double dragDistance = 4;   // moving this far offers a drag, once

    StripClickTarget(platform::Scheduler& scheduler, PressModifiers& pressModifiers);
    ~StripClickTarget();
    StripClickTarget(const StripClickTarget&) = delete;
    StripClickTarget& operator=(const StripClickTarget&) = delete;

    // Only plain left presses and releases reach the target: a Control-click, a right
    // click or a scroll goes to the views below (the context-menu anchor).
    static bool takesHit(platform::PointerEventType type, platform::ModifierFlags modifiers);
    static InteractionCursorShape dividerCursor(bool vertical);

    void mouseDown(const ClickEvent& event);
    void mouseDragged(const ClickEvent& event);
    void mouseUp(const ClickEvent& event);
    // The press will deliver nothing more (the grab was lost, the window hid): it ends
    // without a click, and a running icon-size drag ends uncommitted.
    void pressLost();
    // Ends a running icon-size drag without committing it.
    void cancelResize();

    bool tracking() const { return state_ != State::idle; }
    bool resizing() const { return state_ == State::resizing; }
    const zavorovu::Point& resizeStart() const { return resizeStart_; }

    ViewRect bounds;
    bool hasWindow = true;

    std::function<bool(zavorovu::Point, platform::ModifierFlags)> resizeBegan;
    std::function<void(zavorovu::Point, platform::ModifierFlags)> resizeMoved;
    std::function<void(bool committed)> resizeEnded;
    std::optional<InteractionCursorShape> resizeCursor;
    // The divider cursor is wanted again (the strip claims it).
    std::function<void()> resizeCursorNeeded;
    std::function<void()> onPress;
    std::function<void()> trackingBegan;
    std::function<void()> trackingEnded;
    std::function<bool(const ClickEvent&)> dragBegan;
    std::function<bool(const ClickEvent&)> longPressed;
    std::function<bool(zavorovu::Point)> reaches;

private:
    enum class State { idle, standard, own, resizing };

    bool inside(const StripPoint& local) const;
    bool owns(const ClickEvent& event) const;
    void end();
    void deadlinePassed();

    platform::Scheduler& scheduler_;
    PressModifiers& pressModifiers_;
    State state_ = State::idle;
    zavorovu::Point resizeStart_;
    ClickEvent press_;
    bool dragOffered_ = false;
    bool moved_ = false;
    bool deadlinePassed_ = false;
    platform::ScopedCancellable deadline_;
};

// Hooks a cell's click target to its strip: its presses are counted as trackings, a
// click is the cell's primary press, a release in the cell's magnified reach still
// clicks, and a divider that drags the icon size offers the divider cursor. The target
// must not outlive the strip.
void connectClickTarget(StripClickTarget& target, StripModel& strip, const StripCellPtr& cell);

}  // namespace veskadock
