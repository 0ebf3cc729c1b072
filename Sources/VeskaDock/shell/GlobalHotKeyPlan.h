#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Platform/GlobalHotKeys.h"
#include "ZavoRovu/foundation/Uuid.h"
#include "ZavoRovu/model/AppConfig.h"

namespace veskadock {

// One hot key a registration pass may take: the combination, and the Dock it shows or
// hides (none: all Docks).
struct HotKeyEntry {
    std::uint32_t id = 0;
    std::int64_t keyCode = -1;
    std::uint32_t modifiers = 0;  // the model's shortcut modifier bits
    std::optional<zavorovu::Uuid> dock;

    platform::HotKey hotKey() const;

    friend bool operator==(const HotKeyEntry&, const HotKeyEntry&) = default;
};

// What one registration pass took: the ids registered, the Dock of each Dock hot key,
// and the conflict message, if any combination could not be taken.
struct HotKeyPass {
    std::vector<std::uint32_t> registered;
    std::map<std::uint32_t, zavorovu::Uuid> docks;
    std::optional<std::string> message;
};

// Which hot keys the configuration asks for, and the rules of a registration pass.
// Pure: the platform is reached through the `take` callback.
namespace GlobalHotKeyPlan {

// The owner signature of the Docks' hot keys.
inline constexpr std::uint32_t signature = platform::hotKeySignature("VSKD");
inline constexpr std::uint32_t allDocksID = 1;
// A Dock's id is its position in the configuration plus this, whether or not the Docks
// before it have a shortcut.
inline constexpr std::uint32_t firstDockID = 2;
// Command-Option-D: the desktop's own shortcut for the system Dock's hiding.
inline constexpr std::int64_t reservedKeyCode = 2;
inline constexpr std::uint32_t reservedModifiers = 0x900;

// The global entry first (the configuration's key code and "globalShortcutModifiers",
// 6400 when absent or unreadable), then each Dock with a key, in configuration order.
std::vector<HotKeyEntry> entries(const zavorovu::AppConfig& config);

// Runs a pass: skips key codes outside 0 to 127 silently, counts Command-Option-D and a
// combination an earlier entry of the pass already took as conflicts without asking,
// and asks `take` for the rest (false: a conflict). `suspended` (a shortcut being
// recorded, the application closing) takes nothing. The message names every entry that
// conflicted, by its Dock's name or "全部 Dock".
HotKeyPass run(const zavorovu::AppConfig& config, bool suspended, const std::function<bool(const HotKeyEntry&)>& take);

}  // namespace GlobalHotKeyPlan

}  // namespace veskadock
