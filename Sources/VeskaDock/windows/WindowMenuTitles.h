#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "VeskaDock/runtime/WindowRecords.h"
#include "ZavoRovu/rules/Rect.h"

namespace veskadock {

// The title of a window as one clean line: line breaks become spaces, the ends are
// trimmed; none when nothing visible is left.
std::optional<std::string> readableTitle(const std::string& title);

namespace windowMenuTitles {

// One window as Accessibility reports it; `frame` in window-server space.
struct Native {
    zavorovu::Rect frame;
    std::optional<std::string> title;
    bool main = false;
    bool minimized = false;
    std::optional<std::uint32_t> number;
};

enum class Mark { main, minimized };

struct Entry {
    WindowInfo window;
    std::string title;
    std::optional<Mark> mark;

    friend bool operator==(const Entry&, const Entry&) = default;
};

// The menu's rows for one process, in the window server's order: each window paired with
// its Accessibility window (by number, else by a frame within 2 points), titled and
// marked from it. `natives`: none when Accessibility could not be read, and then the
// window server's own titles are shown as they are.
std::vector<Entry> entries(const std::vector<WindowInfo>& windows, std::int32_t pid,
                           const std::optional<std::vector<Native>>& natives);

}  // namespace windowMenuTitles

}  // namespace veskadock
