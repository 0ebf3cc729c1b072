#pragma once

#include "ZavoRovu/foundation/RawValues.h"

#include <optional>
#include <string_view>

namespace zavorovu {

// Whether the Docks bound to one display each keep their own item list or show one
// common list kept in step.
enum class ItemsMode { shared, separate };

template <>
struct RawValues<ItemsMode> {
    static constexpr std::array cases{std::pair{ItemsMode::shared, std::string_view("shared")},
                                      std::pair{ItemsMode::separate, std::string_view("separate")}};
};

}  // namespace zavorovu
