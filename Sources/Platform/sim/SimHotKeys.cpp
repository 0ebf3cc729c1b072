/*
 * Holds a table from id to key combination, which registrations fill and a scripted press
 * searches. A press runs the handlers before it returns, and tells them the id alone.
 */
#include "Platform/sim/SimHotKeys.h"

#include <algorithm>
#include <string>

namespace platform::sim {

namespace {

std::string text(HotKeyID id) {
    std::string signature;
    // Takes the four bytes from the highest down: 0x41424344 gives "ABCD".
    for (int shift = 24; shift >= 0; shift -= 8) signature += static_cast<char>((id.signature >> shift) & 0xff);
    return signature + " " + std::to_string(id.id);
}

std::string text(HotKeyID id, const HotKey& key) {
    return text(id) + " " + std::to_string(key.keyCode) + " " + describe(key.modifiers);
}

}  // namespace

SimHotKeys::SimHotKeys(CallLog& log) : log_(log) {}

bool SimHotKeys::registerHotKey(HotKeyID id, const HotKey& key) {
    log_.record("GlobalHotKeys", "register", text(id, key));
    // The id's old combination goes first, so registering the same one again does not clash with
    // itself. A refusal below therefore leaves the id with none.
    registered_.erase(id);
    if (key.keyCode < 0 || key.keyCode > 127) return false;
    if (std::find(elsewhere_.begin(), elsewhere_.end(), key) != elsewhere_.end()) return false;
    for (const auto& [other, held] : registered_)
        if (held == key) return false;
    registered_[id] = key;
    return true;
}

void SimHotKeys::unregisterHotKey(HotKeyID id) {
    log_.record("GlobalHotKeys", "unregister", text(id));
    registered_.erase(id);
}

Cancellable SimHotKeys::onPressed(std::function<void(HotKeyID id)> handler) {
    return handlers_.add(std::move(handler));
}

void SimHotKeys::holdElsewhere(const HotKey& key) { elsewhere_.push_back(key); }

void SimHotKeys::releaseElsewhere(const HotKey& key) { std::erase(elsewhere_, key); }

bool SimHotKeys::press(const HotKey& key) {
    for (const auto& [id, held] : registered_) {
        if (held != key) continue;
        // Copied because a handler may unregister this id, which erases the map entry `id` refers
        // to. Returning after the delivery also avoids stepping an iterator that a handler made
        // invalid.
        const HotKeyID pressed = id;
        handlers_.forEach([&](const auto& handler) {
            handler(pressed);
            return true;
        });
        return true;
    }
    return false;
}

}  // namespace platform::sim
