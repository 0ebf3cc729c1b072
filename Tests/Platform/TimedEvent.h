#pragma once

#include <ostream>
#include <string>

namespace platform {

// What happened, and the virtual time it happened at.
struct TimedEvent {
    std::string name;
    double time;
    bool operator==(const TimedEvent&) const = default;
};

inline void PrintTo(const TimedEvent& event, std::ostream* out) { *out << event.name << "@" << event.time; }

}  // namespace platform
