#pragma once

#include <stdexcept>
#include <string>

namespace zavorovu {

// The one error that model and store operations throw when they refuse a change.
// Its message is already localized and is shown to the user as it stands.
class ConfigError final : public std::runtime_error {
public:
    static ConfigError invalid(std::string message) { return ConfigError(std::move(message)); }

    const std::string& message() const { return message_; }

private:
    explicit ConfigError(std::string message) : std::runtime_error(message), message_(std::move(message)) {}

    std::string message_;
};

}  // namespace zavorovu
