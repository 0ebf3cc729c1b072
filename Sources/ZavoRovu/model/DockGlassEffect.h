#pragma once

#include "ZavoRovu/foundation/RawValues.h"

#include <optional>
#include <string_view>

namespace zavorovu {

// The variant of the platform's glass material behind a Dock.
enum class DockGlassEffect { system, clear, frosted };

template <>
struct RawValues<DockGlassEffect> {
    static constexpr std::array cases{std::pair{DockGlassEffect::system, std::string_view("system")},
                                      std::pair{DockGlassEffect::clear, std::string_view("clear")},
                                      std::pair{DockGlassEffect::frosted, std::string_view("frosted")}};
};

}  // namespace zavorovu
