#include "VeskaDock/activation/PlacementText.h"

#include <charconv>
#include <cmath>

namespace veskadock::placementText {

std::string number(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return std::string(buffer, end);
}

std::string flag(bool value) { return value ? "true" : "false"; }

std::string rect(const zavorovu::Rect& rect) {
    return "{{" + number(rect.x) + ", " + number(rect.y) + "}, {" + number(rect.w) + ", " + number(rect.h) + "}}";
}

std::string rect(const std::optional<zavorovu::Rect>& value) { return value ? rect(*value) : "nil"; }

std::string modelRect(const zavorovu::Rect& rect) {
    return "Rect(x: " + number(rect.x) + ", y: " + number(rect.y) + ", w: " + number(rect.w) +
           ", h: " + number(rect.h) + ")";
}

}  // namespace veskadock::placementText
