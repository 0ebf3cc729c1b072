#pragma once

#include <optional>
#include <string>

#include "ZavoRovu/rules/Rect.h"

namespace veskadock::placementText {

// The shortest decimal that reads back as the same double; "nan", "inf", "-inf" as such.
std::string number(double value);
// "true" or "false".
std::string flag(bool value);
// A platform rectangle, origin then size: "{{10, 20}, {300, 200}}".
std::string rect(const zavorovu::Rect& rect);
// As `rect`, "nil" for none.
std::string rect(const std::optional<zavorovu::Rect>& rect);
// A model rectangle with its four fields: "Rect(x: 10, y: 20, w: 300, h: 200)".
std::string modelRect(const zavorovu::Rect& rect);

}  // namespace veskadock::placementText
