#include "VeskaDock/systemdock/SystemDockCopyReader.h"

#include <nlohmann/json.hpp>

#include "ZavoRovu/rules/NativeDockSnapshot.h"

namespace veskadock::SystemDockCopyReader {

namespace {

// A tile list as the conversion takes it. The preference values of our platform layer
// carry plain values only; a list is a foreign value whose content cannot be read, so
// no value here is a readable list.
std::optional<nlohmann::json> tileList(const std::optional<platform::PreferenceValue>&) { return std::nullopt; }

}  // namespace

std::optional<std::vector<zavorovu::DockItem>> pinnedItems(platform::PreferenceDomain* domain, bool backgroundTest,
                                                           zavorovu::UuidGenerator& uuids) {
    if (backgroundTest || !domain) return std::nullopt;
    const std::optional<nlohmann::json> apps = tileList(domain->value(appsKey));
    const std::optional<nlohmann::json> others = tileList(domain->value(othersKey));
    if (!apps && !others) return std::nullopt;
    return zavorovu::NativeDockSnapshot::items(apps.value_or(nlohmann::json::array()),
                                               others.value_or(nlohmann::json::array()), uuids);
}

}  // namespace veskadock::SystemDockCopyReader
