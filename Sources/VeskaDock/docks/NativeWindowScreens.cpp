#include "VeskaDock/docks/NativeWindowScreens.h"

#include <exception>
#include <limits>
#include <utility>

#include <nlohmann/json.hpp>

#include "ZavoRovu/foundation/FailureText.h"
#include "ZavoRovu/foundation/Uuid.h"
#include "ZavoRovu/rules/DisplayIdentity.h"

namespace veskadock {

namespace {

// Far more than any number of displays needs; a larger file is no owner table.
constexpr std::size_t maximumFileBytes = 1 << 20;

std::string folderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
}

}  // namespace

NativeWindowScreens::NativeWindowScreens(zavorovu::StorageFiles files, Log log)
    : files_(std::move(files)), log_(std::move(log)) {}

void NativeWindowScreens::load(const std::string& dataDirectory) {
    persistencePath_ = dataDirectory + "/" + std::string(fileName);
    try {
        const auto bytes = files_.readAtMostIfPresent(*persistencePath_, maximumFileBytes);
        if (!bytes) return;
        if (auto owners = decodeOwners(*bytes)) collisionOwners_ = std::move(*owners);
    } catch (const std::exception&) {
        // Missing or unreadable: no owners yet.
    }
}

std::optional<std::string> NativeWindowScreens::identity(const platform::Screen& screen) const {
    // A screen the last refresh did not see has no identity yet: its bare UUID may name
    // the twin that owns it.
    const auto known = currentIdentities_.find(screen.number);
    if (known == currentIdentities_.end()) return std::nullopt;
    return known->second;
}

void NativeWindowScreens::refreshIdentities(const std::vector<platform::Screen>& screens) {
    std::vector<zavorovu::DisplayIdentity::Observation> observations;
    for (const platform::Screen& screen : screens)
        if (screen.uuid) observations.push_back({screen.uuid->text(), screen.unit, screen.number});

    const CollisionOwners before = collisionOwners_;
    currentIdentities_ = zavorovu::DisplayIdentity::resolve(observations, collisionOwners_, previouslySeenUnits_);
    for (const auto& observation : observations)
        if (!collisionOwners_.contains(observation.uuid)) previouslySeenUnits_[observation.uuid] = observation.unit;

    if (collisionOwners_ != before && persistencePath_) save();
}

void NativeWindowScreens::save() {
    try {
        files_.makeDirectories(folderOf(*persistencePath_));
        files_.writeReplacing(*persistencePath_, encodeOwners(collisionOwners_));
    } catch (const std::exception& error) {
        // The tables keep their new values; the next change tries again.
        log_("Could not save display UUID collision assignments: " + zavorovu::failureText(error));
    }
}

std::string NativeWindowScreens::encodeOwners(const CollisionOwners& owners) {
    nlohmann::json object = nlohmann::json::object();
    for (const auto& [uuid, unit] : owners) object[uuid] = unit;
    return object.dump();
}

std::optional<NativeWindowScreens::CollisionOwners> NativeWindowScreens::decodeOwners(std::string_view bytes) {
    const nlohmann::json document = nlohmann::json::parse(bytes, nullptr, false);
    if (!document.is_object()) return std::nullopt;
    CollisionOwners owners;
    for (const auto& [uuid, unit] : document.items()) {
        // Keys are displays' UUIDs as they are written; any other text owns no display.
        const auto parsed = zavorovu::Uuid::parse(uuid);
        if (!parsed || parsed->text() != uuid) return std::nullopt;
        if (!unit.is_number_unsigned()) return std::nullopt;
        const auto value = unit.get<std::uint64_t>();
        if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
        owners.emplace(uuid, static_cast<std::uint32_t>(value));
    }
    return owners;
}

}  // namespace veskadock
