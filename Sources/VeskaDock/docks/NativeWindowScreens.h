#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Displays.h"
#include "ZavoRovu/storage/StorageFiles.h"

namespace veskadock {

// The identity text of every connected display, the display id that Docks, placement
// and previews name a display by. Normally the display's UUID; identical monitors that
// report one UUID are told apart by their unit (and display) numbers, and which of them
// keeps the bare UUID is remembered in the data directory, so a Dock bound to either
// finds the same monitor after a restart. One instance for the process; main thread.
class NativeWindowScreens final {
public:
    using CollisionOwners = std::map<std::string, std::uint32_t>;
    // One line for the system log.
    using Log = std::function<void(const std::string& line)>;

    static constexpr std::string_view fileName = "display-uuid-collisions.json";

    // Saves nothing until `load` names the data directory (never, in the background
    // test mode).
    NativeWindowScreens(zavorovu::StorageFiles files, Log log);

    // Remembers the data directory and reads the owners saved there; a missing,
    // unreadable or damaged file leaves them empty, without a message.
    void load(const std::string& dataDirectory);

    // Display number -> identity, as the last refresh made them; empty before it.
    const std::map<platform::DisplayNumber, std::string>& currentIdentities() const { return currentIdentities_; }
    // UUID -> the unit that keeps the bare UUID.
    const CollisionOwners& collisionOwners() const { return collisionOwners_; }

    // The screen's identity from the last refresh; nothing for a display without a UUID
    // and, until the next refresh, for a screen that came after the last one.
    std::optional<std::string> identity(const platform::Screen& screen) const;

    // Recomputes the identities of these screens and saves the owners when they changed.
    void refreshIdentities(const std::vector<platform::Screen>& screens);

    static std::string encodeOwners(const CollisionOwners& owners);
    // Strict: one object of UUID texts to integers of 0 to 4294967295, else nothing.
    static std::optional<CollisionOwners> decodeOwners(std::string_view bytes);

private:
    void save();

    zavorovu::StorageFiles files_;
    Log log_;
    std::optional<std::string> persistencePath_;
    std::map<platform::DisplayNumber, std::string> currentIdentities_;
    CollisionOwners collisionOwners_;
    // The unit last seen for a UUID without an owner; kept for this run only.
    CollisionOwners previouslySeenUnits_;
};

}  // namespace veskadock
