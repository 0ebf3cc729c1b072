#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform::x11 {

// The fields of one line of the kernel's mount tables (/proc/self/mountinfo and
// /proc/self/mounts), parted by single spaces, with the octal escapes the kernel writes
// for a blank, a tab, a newline and a backslash read back into their bytes. Any other
// byte of a mount point, a vertical tab or a form feed among them, stands as it is.
std::vector<std::string> mountTableFields(std::string_view line);

// Calls `line` with each line of a table in turn, without its newline.
template <typename Visit>
void forEachMountTableLine(std::string_view table, Visit&& line) {
    while (!table.empty()) {
        const std::size_t end = table.find('\n');
        line(table.substr(0, end));
        table = end == std::string_view::npos ? std::string_view() : table.substr(end + 1);
    }
}

}  // namespace platform::x11
