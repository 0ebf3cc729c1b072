/*
 * Reduces a display list to one entry for each distinct frame.
 */
#include "VeskaDock/store/DisplayInfo.h"

#include <algorithm>
#include <utility>

namespace veskadock {

std::vector<DisplayInfo> presentationDisplays(std::vector<DisplayInfo> displays) {
    std::vector<DisplayInfo> folded;
    for (DisplayInfo& display : displays) {
        const auto same = std::find_if(folded.begin(), folded.end(),
                                       [&](const DisplayInfo& entry) { return entry.frame == display.frame; });
        if (same == folded.end()) {
            folded.push_back(std::move(display));
            continue;
        }
        // With equal frames and no primary, id A replaces B; a primary C then replaces A, and no
        // later display that is not primary can displace it. The assignment keeps the entry's
        // position.
        const bool takesOver =
            (display.primary && !same->primary) || (display.primary == same->primary && display.id < same->id);
        if (takesOver) *same = std::move(display);
    }
    return folded;
}

}  // namespace veskadock
