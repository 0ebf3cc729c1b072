/*
 * Names the event types in a mask for text output, and picks the press, release or drag type that
 * belongs to a button number.
 */
#include "Platform/PointerInput.h"

#include <utility>

namespace platform {

std::string describe(PointerEventMask mask) {
    // Pairs each event type with its name for describeFlags; a new enumerator needs a row here to
    // have a name.
    static constexpr std::pair<PointerEventType, const char*> names[] = {
        {PointerEventType::mouseMoved, "mouseMoved"},
        {PointerEventType::leftMouseDown, "leftMouseDown"},
        {PointerEventType::leftMouseUp, "leftMouseUp"},
        {PointerEventType::leftMouseDragged, "leftMouseDragged"},
        {PointerEventType::rightMouseDown, "rightMouseDown"},
        {PointerEventType::rightMouseUp, "rightMouseUp"},
        {PointerEventType::rightMouseDragged, "rightMouseDragged"},
        {PointerEventType::otherMouseDown, "otherMouseDown"},
        {PointerEventType::otherMouseUp, "otherMouseUp"},
        {PointerEventType::otherMouseDragged, "otherMouseDragged"},
        {PointerEventType::scrollWheel, "scrollWheel"},
        {PointerEventType::flagsChanged, "flagsChanged"},
    };
    return describeFlags(mask, names);
}

PointerEventType downType(int button) {
    using enum PointerEventType;
    // Button 0 gives leftMouseDown, 1 gives rightMouseDown, and any other number, such as 2 or 5,
    // gives otherMouseDown. The type alone can't tell those others apart;
    // PointerEvent::buttonNumber does.
    return button == leftMouseButton ? leftMouseDown : button == rightMouseButton ? rightMouseDown : otherMouseDown;
}

PointerEventType upType(int button) {
    using enum PointerEventType;
    return button == leftMouseButton ? leftMouseUp : button == rightMouseButton ? rightMouseUp : otherMouseUp;
}

PointerEventType draggedType(int button) {
    using enum PointerEventType;
    // The same split as for presses and releases, so one button number yields a matching down,
    // dragged and up type.
    return button == leftMouseButton    ? leftMouseDragged
           : button == rightMouseButton ? rightMouseDragged
                                        : otherMouseDragged;
}

}  // namespace platform
