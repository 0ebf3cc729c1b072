#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QDBusConnection>

#include "Platform/InputMethod.h"

namespace platform::x11 {

// The file the input-method daemon writes its bus address to for the display `display`
// (":0", "host:1.0"): under `configHome`, named by the machine's id, the display's host
// ("unix" when none) and its number. None when the display names no number.
std::optional<std::string> ibusAddressFile(const std::string& configHome, const std::string& machineID,
                                           const std::string& display);
// The address that file's text gives; none when it gives none.
std::optional<std::string> ibusAddressOf(const std::string& fileText);
// The key's state as the daemon reads it: a release carries its own mark.
std::uint32_t ibusKeyState(std::uint32_t x11State, bool pressed);

// The input-method daemon of the desktop, on its own bus, asked for a context each time a
// field of ours takes the keyboard. No daemon: no input method.
class IBusInputMethod final : public InputMethod {
public:
    // A variable of the environment; none when unset.
    using Variable = std::function<std::optional<std::string>(const char* name)>;
    // Replies slower than this leave the context broken: its keys are the field's own.
    static constexpr int replyTimeout = 3000;

    explicit IBusInputMethod(Variable variable);
    ~IBusInputMethod() override;

    std::unique_ptr<InputMethodContext> open(InputMethodContext::Handlers handlers) override;

private:
    // The daemon's address as the environment and its file give it now.
    std::optional<std::string> address() const;

    Variable variable_;
    std::optional<QDBusConnection> connection_;
    std::string connectedTo_;
    int connections_ = 0;
};

}  // namespace platform::x11
