#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ZavoRovu/rules/Rect.h"

namespace veskadock {

// One connected display. Frames are in screen space.
struct DisplayInfo {
    // The display's identity text, the one Docks keep in their display ids.
    std::string id;
    // The user-visible name.
    std::string name;
    zavorovu::Rect frame;
    // The area usable beside the system Dock.
    zavorovu::Rect visibleFrame;
    double scale = 1;
    std::uint32_t number = 0;
    // The display that carries the menu bar.
    bool primary = false;

    friend bool operator==(const DisplayInfo&, const DisplayInfo&) = default;
};

// Folds mirrored displays, which share one frame, into one entry at the place of the
// first of them: the primary display, else the one whose identity sorts first.
std::vector<DisplayInfo> presentationDisplays(std::vector<DisplayInfo> displays);

}  // namespace veskadock
