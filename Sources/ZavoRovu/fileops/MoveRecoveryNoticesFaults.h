#pragma once

#include <string_view>

// The fault points of the notices of kept copies (MoveRecoveryNotices), in the order
// they are reached; see FaultPoints.h.
namespace zavorovu::faults::moveNotices {

// Prepare: the notice is synced under its temporary name, then published.
inline constexpr std::string_view temporary = "notice-temporary";
inline constexpr std::string_view published = "notice-published";
// Acknowledge: after each notice removed.
inline constexpr std::string_view acknowledged = "notice.acknowledged";

}  // namespace zavorovu::faults::moveNotices
