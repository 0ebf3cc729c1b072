#pragma once

#include "ZavoRovu/foundation/RawValues.h"

#include <array>
#include <optional>
#include <string_view>

namespace zavorovu {

// The one choice users see for whether a Dock hides, reserves its strip of the
// screen and at which window level it sits. Never stored; derived from the behaviour.
enum class DockDisplayMode { persistent, automatic, floating };

template <>
struct RawValues<DockDisplayMode> {
    static constexpr std::array cases{std::pair{DockDisplayMode::persistent, std::string_view("persistent")},
                                      std::pair{DockDisplayMode::automatic, std::string_view("automatic")},
                                      std::pair{DockDisplayMode::floating, std::string_view("floating")}};
};

inline constexpr std::array allDockDisplayModes = allCases<DockDisplayMode>();

}  // namespace zavorovu
