#include "Platform/PointerInput.h"

#include <utility>

namespace platform {

std::string describe(PointerEventMask mask) {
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

}  // namespace platform
