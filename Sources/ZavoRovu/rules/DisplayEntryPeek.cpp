#include "ZavoRovu/rules/DisplayEntryPeek.h"

#include <cmath>

namespace zavorovu {

std::optional<std::string> DisplayEntryPeek::pointer(const std::optional<std::string>& on, double now, bool enabled) {
    if (display && display != on) {
        display.reset();
        deadline = 0;
    }
    if (!on) return std::nullopt;
    // A time that is not finite could not end the peek; the display is only tracked.
    if (!enabled || !std::isfinite(now) || !lastDisplay || lastDisplay == on) {
        lastDisplay = on;
        return std::nullopt;
    }
    display = on;
    deadline = now + duration;
    lastDisplay = on;
    return on;
}

bool DisplayEntryPeek::isPeeking(const std::string& displayID, double now) const {
    return display == displayID && std::isfinite(now) && now < deadline;
}

void DisplayEntryPeek::reset() { *this = DisplayEntryPeek(); }

}  // namespace zavorovu
