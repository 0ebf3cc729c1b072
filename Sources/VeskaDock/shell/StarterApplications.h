#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Platform/linux/DesktopEntries.h"
#include "ZavoRovu/foundation/Uuid.h"
#include "ZavoRovu/model/DockItem.h"

namespace veskadock {

// The applications a new Dock starts with on this desktop when the system Dock gives no
// items: the user's default web browser and terminal emulator, as application items of
// their desktop entries. One that cannot be found is left out.
namespace StarterApplications {

struct Environment {
    // Runs a program with arguments, without a shell, for at most `timeout` seconds; its
    // standard output when it ended with status 0, else none.
    std::function<std::optional<std::string>(const std::vector<std::string>& arguments, double timeout)> run;
    // A path with its links resolved; none when it leads nowhere.
    std::function<std::optional<std::string>(const std::string& path)> resolve;
    const platform::x11::DesktopEntries& entries;
};

inline constexpr double commandTimeout = 2;
// The terminal the system's alternatives name.
inline constexpr const char* terminalAlternative = "/usr/bin/x-terminal-emulator";

// The entry of `xdg-settings get default-web-browser`.
std::optional<platform::x11::DesktopEntry> browser(const Environment& environment);
// The entry whose program the terminal alternative leads to (a Debian ".wrapper" script
// counts as its program), else the visible entry of the category TerminalEmulator
// with the lowest id.
std::optional<platform::x11::DesktopEntry> terminal(const Environment& environment);

std::vector<zavorovu::DockItem> items(const Environment& environment, zavorovu::UuidGenerator& uuids);

}  // namespace StarterApplications

}  // namespace veskadock
