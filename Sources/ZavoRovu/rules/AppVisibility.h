#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "ZavoRovu/rules/Rect.h"

namespace zavorovu {

// A window as the running-applications rules see it.
struct WindowPresence {
    std::int32_t pid = 0;
    Rect frame;  // in the same space as the screen it is compared with

    friend bool operator==(const WindowPresence&, const WindowPresence&) = default;
};

namespace AppVisibility {

// The entries of an exclusion list separated by commas and line feeds, each trimmed;
// letter case stays as written.
std::set<std::string> excluded(std::string_view text);

// The processes with a window overlapping the screen by a positive area; with no screen,
// the processes of all windows.
std::set<std::int32_t> pids(const std::vector<WindowPresence>& windows, const std::optional<Rect>& screen);

}  // namespace AppVisibility

}  // namespace zavorovu
