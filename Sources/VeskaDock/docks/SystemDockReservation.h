#pragma once

#include <optional>
#include <string>

#include "Platform/PreferenceDomain.h"
#include "ZavoRovu/rules/Rect.h"

namespace veskadock {

// Where the system Dock really sits, and what that leaves of a screen. A screen's
// visible frame keeps out a hidden Dock's edge strip as well; the usable area gives
// that back.
namespace SystemDockReservation {

enum class State {
    bottom,
    left,
    right,
    // Auto-hide is on.
    hidden,
    unknown,
};

// From a screen's visible frame and full frame (screen space): the rectangle usable
// beside the system Dock in that state; the visible frame itself when the state is
// unknown or the rectangle would be empty.
// From the system Dock's orientation and auto-hide: hiding wins; no orientation with
// auto-hide off is the bottom; nothing known, or an edge not recognised, is unknown.
State resolve(const std::optional<std::string>& orientation, std::optional<bool> hides);
// Synchronizes the system Dock's domain and reads its state; unknown when it fails.
// Values of another kind than expected count as not set.
State read(platform::PreferenceDomain& domain);

zavorovu::Rect usable(const zavorovu::Rect& visibleFrame, const zavorovu::Rect& frame, State state);

}  // namespace SystemDockReservation

}  // namespace veskadock
