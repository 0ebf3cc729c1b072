/*
 * Turns each applied list of strips into one line of the call log, then keeps a copy as the strips
 * in force and counts the update. An empty list is logged and counted like any other.
 */
#include "Platform/sim/SimWindowReservation.h"

#include <charconv>
#include <string>

namespace platform::sim {

namespace {

std::string number(double value) {
    char buffer[32];
    // The shortest text that reads back as the same double, whatever the locale: 1920.0 gives
    // "1920". It takes at most 24 characters, so the buffer suffices; no terminator is written,
    // hence the end from result.ptr.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

const char* edgeName(zavorovu::Edge edge) {
    switch (edge) {
        case zavorovu::Edge::bottom: return "bottom";
        case zavorovu::Edge::top: return "top";
        case zavorovu::Edge::left: return "left";
        case zavorovu::Edge::right: return "right";
        case zavorovu::Edge::floating: return "floating";
    }
    return "unknown";
}

}  // namespace

std::string SimWindowReservation::describe(const std::vector<ReservedStrip>& strips) {
    if (strips.empty()) return "none";
    std::string text;
    for (const ReservedStrip& strip : strips) {
        if (!text.empty()) text += "; ";
        // Window 7 at the bottom with 0,0 1920x1040 left usable reads "7 bottom 0,0 1920x1040".
        text += std::to_string(strip.window) + " " + edgeName(strip.edge) + " " + number(strip.usable.x) + "," +
                number(strip.usable.y) + " " + number(strip.usable.w) + "x" + number(strip.usable.h);
    }
    return text;
}

void SimWindowReservation::apply(const std::vector<ReservedStrip>& strips) {
    log_.record("WindowReservation", "apply", describe(strips));
    strips_ = strips;
    ++applied_;
}

}  // namespace platform::sim
