// Property lists as they come from disk: a preference domain's file (ours, or another
// application's that we change), the system Dock's recovery record, and the tables of
// texts read through the same reader. None of them stops the process. A domain that
// saves keeps every value it did not change, foreign kinds included, and reads back
// what it saved; one that cannot read its file leaves the file as it was. A recovery
// record that reads writes back as the same record.

#include "Fuzz/FuzzSupport.h"
#include "Platform/FilePreferences.h"
#include "VeskaDock/systemdock/SystemDockPreferences.h"
#include "ZavoRovu/localization/PropertyList.h"
#include "ZavoRovu/model/ConfigError.h"
#include "ZavoRovu/storage/StorageFiles.h"

#include <plist/plist.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace {

using wharfline::fuzz::require;

constexpr const char* domainName = "org.example.fuzz";
constexpr const char* changedKey = "wharfline.fuzz.changed";

std::string contents(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

bool same(const std::optional<platform::PreferenceValue>& a, const std::optional<platform::PreferenceValue>& b) {
    if (a && b && std::holds_alternative<double>(*a) && std::holds_alternative<double>(*b) &&
        std::isnan(std::get<double>(*a)) && std::isnan(std::get<double>(*b)))
        return true;
    return a == b;
}

void checkDomain(const std::string& bytes) {
    const std::string& folder = wharfline::fuzz::Scratch::emptied();
    zavorovu::SequentialUuidGenerator uuids;
    const zavorovu::StorageFiles files(zavorovu::FileSystem::system(), uuids);
    platform::FilePreferenceDomains domains(files, folder);
    const std::string path = domains.path(domainName);
    std::ofstream(path, std::ios::binary) << bytes;

    platform::PreferenceDomain& domain = domains.domain(domainName);
    domain.setValue(changedKey, platform::PreferenceValue{std::string("changed")});
    if (!domain.synchronize()) {
        require(contents(path) == bytes, "a domain that cannot read its file leaves it as it was");
        return;
    }
    // The file read as a dictionary: nothing of it may be lost.
    const zavorovu::PropertyListNode before = zavorovu::parsePropertyList(bytes);
    const zavorovu::PropertyListNode after = zavorovu::parsePropertyList(contents(path));
    require(after && plist_get_node_type(after.get()) == PLIST_DICT, "a saved domain is a dictionary");
    platform::FilePreferenceDomains reopened(files, folder);
    platform::PreferenceDomain& again = reopened.domain(domainName);
    require(same(again.value(changedKey), std::string("changed")), "a saved value reads back");
    const auto saved = zavorovu::propertyListEntries(after.get());
    for (const auto& [key, item] : zavorovu::propertyListEntries(before.get())) {
        if (key == changedKey) continue;
        const auto kept = saved.find(key);
        require(kept != saved.end(), "a saved domain keeps every key it did not change");
        require(zavorovu::samePropertyList(item, kept->second), "a saved domain keeps every value it did not change");
        require(same(again.value(key), domain.value(key)), "a saved domain reads back as its cache");
    }
}

void checkRecoveryRecord(const std::string& bytes) {
    std::optional<veskadock::SystemDockRecoveryRecord> record;
    try {
        record = veskadock::SystemDockRecoveryRecord::read(bytes);
    } catch (const zavorovu::ConfigError&) {
        return;
    }
    std::string written;
    try {
        written = record->encoded();
    } catch (const zavorovu::ConfigError&) {
        return;  // a record of values the system Dock lacks is never written
    }
    require(veskadock::SystemDockRecoveryRecord::read(written) == *record, "a recovery record writes back as itself");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(wharfline::fuzz::bytesOf(data, size));
    (void)zavorovu::readPropertyListDictionary(bytes);
    checkDomain(bytes);
    checkRecoveryRecord(bytes);
    return 0;
}
