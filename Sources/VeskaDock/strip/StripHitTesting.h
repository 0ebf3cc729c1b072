#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "Platform/PointerInput.h"
#include "VeskaDock/strip/StripCell.h"
#include "ZavoRovu/rules/Rect.h"

// The pointer-facing decisions of a magnified strip, in its presented geometry. Pure.
namespace veskadock::StripHitTesting {

// A screen point in the presented strip: flipped, origin at its top-left corner.
StripPoint presentedPosition(const zavorovu::Rect& presentedScreenFrame, zavorovu::Point point);

bool contains(const ViewRect& rect, StripPoint point);

// The frame nearest a point within max(0.12 × its smaller side, 4) on each axis; ties go
// to the nearer centre, then to the earlier frame. Frames of 1 point or less are skipped.
std::optional<std::size_t> nearestIcon(zavorovu::Point point, const std::vector<std::optional<zavorovu::Rect>>& frames);

// What says whether a mouse interaction is under way.
struct EventFacts {
    bool backgroundTest = false;
    platform::MouseButtonMask pressedButtons = 0;
    // The event being delivered, if any, and when it happened (uptime).
    std::optional<platform::PointerEventType> currentType;
    double currentTimestamp = 0;
    double uptime = 0;
};
// A button is held (not asked in the background test mode), or a mouse down, up or drag
// less than 0.1 s old is being delivered.
bool interactionEventActive(const EventFacts& facts);

}  // namespace veskadock::StripHitTesting
