#pragma once

#include <string_view>

#include "ZavoRovu/rules/Rect.h"

namespace zavorovu::CollapseLayout {

// The short bar of a collapsed Dock inside the frame the expanded Dock would have.
// anchor is "start", "center" or "end"; any other text acts as "start". Along a vertical
// bar the start is its top.
Rect frame(const Rect& expanded, bool vertical, std::string_view anchor, double length);

}  // namespace zavorovu::CollapseLayout
