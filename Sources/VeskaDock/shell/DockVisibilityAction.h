/*
 * Gives each request to show, hide or toggle a fixed word, so that text can be turned into a
 * request and back through the shared RawValues lookup.
 */
#pragma once

#include "ZavoRovu/foundation/RawValues.h"

#include <array>
#include <optional>
#include <string_view>

namespace veskadock {

// What an automation asks of Docks.
enum class DockVisibilityAction { show, hide, toggle };

}  // namespace veskadock

namespace zavorovu {

// A specialization has to stand in a namespace that encloses its primary template, so veskadock is
// closed here and reopened below.
template <>
struct RawValues<veskadock::DockVisibilityAction> {
    static constexpr std::array cases{std::pair{veskadock::DockVisibilityAction::show, std::string_view("show")},
                                      std::pair{veskadock::DockVisibilityAction::hide, std::string_view("hide")},
                                      std::pair{veskadock::DockVisibilityAction::toggle, std::string_view("toggle")}};
};

}  // namespace zavorovu

namespace veskadock {

using zavorovu::fromRawValue;
using zavorovu::rawValue;

inline constexpr std::array allDockVisibilityActions = zavorovu::allCases<DockVisibilityAction>();

}  // namespace veskadock
