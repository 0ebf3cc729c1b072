#pragma once

#include <functional>
#include <string>

namespace zavorovu::test {

// What `call` throws, as a test compares it: the localized message of a ConfigError,
// "errno <n>" for an OS failure, "other: <what>" for anything else; "" when it returns.
std::string messageOf(const std::function<void()>& call);

}  // namespace zavorovu::test
