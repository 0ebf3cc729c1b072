#pragma once

#include <string>

namespace veskadock {

// The system's log of the activation lines: the systemd journal, spoken to in its native
// protocol, with the category "dock-activation" in a field of its own, and standard error
// where no journal listens.
class SystemJournal {
public:
    static constexpr const char* subsystem = "zidiv.edadadova";
    static constexpr const char* category = "dock-activation";
    // Where journald listens for native messages.
    static constexpr const char* socket = "/run/systemd/journal/socket";

    // Where a line goes: the journal at the socket when one takes it, else the descriptor.
    struct Target {
        std::string socket;
        int fallback;
    };

    // One line, the whole message unredacted.
    static void write(const std::string& message);
    static void writeTo(const std::string& message, const Target& target);
};

}  // namespace veskadock
