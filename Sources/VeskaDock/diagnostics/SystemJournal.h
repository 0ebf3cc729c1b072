#pragma once

#include <string>

namespace veskadock {

// The system's log of the activation lines: the systemd journal, with the category
// "dock-activation" in a field of its own, and standard error where no journal listens.
class SystemJournal {
public:
    static constexpr const char* subsystem = "zidiv.edadadova";
    static constexpr const char* category = "dock-activation";

    // One line, the whole message unredacted.
    static void write(const std::string& message);
};

}  // namespace veskadock
