#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Platform/Cancellable.h"
#include "Platform/Flags.h"
#include "Platform/Modifiers.h"
#include "ZavoRovu/rules/Rect.h"

namespace platform {

// Mouse buttons by number: 0 the left (primary) button, 1 the right one, 2 and up the
// others. A mask holds bit n while button n is down.
using MouseButtonMask = std::uint32_t;

inline constexpr int leftMouseButton = 0;
inline constexpr int rightMouseButton = 1;
inline constexpr int middleMouseButton = 2;

constexpr MouseButtonMask mouseButtonBit(int button) { return MouseButtonMask{1} << button; }

enum class PointerEventType : std::uint32_t {
    mouseMoved = 1u << 0,
    leftMouseDown = 1u << 1,
    leftMouseUp = 1u << 2,
    leftMouseDragged = 1u << 3,
    rightMouseDown = 1u << 4,
    rightMouseUp = 1u << 5,
    rightMouseDragged = 1u << 6,
    otherMouseDown = 1u << 7,
    otherMouseUp = 1u << 8,
    otherMouseDragged = 1u << 9,
    scrollWheel = 1u << 10,
    flagsChanged = 1u << 11,
};

using PointerEventMask = Flags<PointerEventType>;

constexpr PointerEventMask operator|(PointerEventType a, PointerEventType b) { return PointerEventMask(a) | b; }

// "leftMouseDown|mouseMoved", for logs and test messages; "none" for the empty mask.
std::string describe(PointerEventMask mask);

// The event type of a press, release or drag of a button (by number).
PointerEventType downType(int button);
PointerEventType upType(int button);
PointerEventType draggedType(int button);

struct PointerEvent {
    PointerEventType type = PointerEventType::mouseMoved;
    // Where the pointer was, in screen space.
    zavorovu::Point location = {};
    ModifierFlags modifiers = {};
    // The button that went down, up or drags; 0 for other events.
    int buttonNumber = 0;
    // 1 for a single click, 2 for the second press of a double click; 0 for other events.
    int clickCount = 0;
    // Points scrolled; a positive y: the wheel turned away from the user.
    double scrollDeltaX = 0;
    double scrollDeltaY = 0;
    // Seconds of uptime.
    double timestamp = 0;

    friend bool operator==(const PointerEvent&, const PointerEvent&) = default;
};

// What a local monitor does with the event it saw.
enum class LocalEventDisposition {
    passOn,   // the event goes on to later monitors and to the window
    consume,  // it stops here
};

// The pointer: where it is, which buttons and modifier keys are held, and monitors of the
// pointer events of the whole desktop. Main thread only; handlers run on the main thread.
class PointerInput {
public:
    using GlobalHandler = std::function<void(const PointerEvent&)>;
    using LocalHandler = std::function<LocalEventDisposition(const PointerEvent&)>;

    virtual ~PointerInput() = default;

    // In screen space.
    virtual zavorovu::Point location() const = 0;
    virtual MouseButtonMask pressedButtons() const = 0;
    virtual ModifierFlags modifiers() const = 0;
    // Asks the window server where the pointer is now, a bounded round trip, for the moves
    // that no event tells of: an absolute move of a synthetic device, a warp by another
    // client. When the pointer moved, the monitors hear it as they hear any move.
    virtual void queryLocation() = 0;
    // Tells the global monitors of the pointer's arrival in any of `areas` (screen space)
    // however it moved there, a warp by another client too, as a move; nothing polls for
    // it. Until the handle is cancelled.
    virtual Cancellable watchArrivals(std::vector<zavorovu::Rect> areas) = 0;

    // Watches the events of `mask` that go to other applications, until the handle is
    // cancelled. It sees them, it cannot change or stop them.
    virtual Cancellable addGlobalMonitor(PointerEventMask mask, GlobalHandler handler) = 0;
    // Watches the events of `mask` that go to this application's windows, before they
    // arrive; monitors are asked in the order they were added.
    virtual Cancellable addLocalMonitor(PointerEventMask mask, LocalHandler handler) = 0;
};

}  // namespace platform
