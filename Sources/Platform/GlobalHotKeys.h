#pragma once

#include <cstdint>
#include <functional>

#include "Platform/Cancellable.h"
#include "Platform/Modifiers.h"

namespace platform {

// A key combination in the model's terms: a key code of the model (KeyCodes.h) and the
// modifiers held with it.
struct HotKey {
    std::int64_t keyCode = -1;
    ModifierFlags modifiers;

    friend bool operator==(const HotKey&, const HotKey&) = default;
};

// System-wide key combinations: while one is registered, pressing it anywhere on the
// desktop reaches the application and no other program. Takes single key combinations,
// never the whole keyboard. Main thread only; handlers run on it.
class GlobalHotKeys {
public:
    virtual ~GlobalHotKeys() = default;

    // Takes `key` under `id`, first letting go of what `id` held. False when another
    // program (or another id of this application) holds the combination, or the
    // keyboard has no such key: nothing is held under `id` then. Caps Lock and Num Lock
    // do not matter to a registered combination.
    virtual bool registerHotKey(std::uint32_t id, const HotKey& key) = 0;
    // Lets go of what `id` holds; nothing when it holds nothing.
    virtual void unregisterHotKey(std::uint32_t id) = 0;
    // Runs `handler` with the id of every press of a registered combination, until the
    // handle is cancelled.
    virtual Cancellable onPressed(std::function<void(std::uint32_t id)> handler) = 0;
};

}  // namespace platform
