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

struct PlistFree {
    void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using Plist = std::unique_ptr<void, PlistFree>;

Plist parsed(const std::string& bytes) {
    plist_t root = nullptr;
    plist_from_memory(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &root);
    return Plist(root);
}

// The entries of a dictionary as the domain reads them: of a key given twice (a binary
// list may do that), the last.
std::map<std::string, plist_t> entriesOf(plist_t dict) {
    std::map<std::string, plist_t> entries;
    plist_dict_iter iterator = nullptr;
    plist_dict_new_iter(dict, &iterator);
    for (;;) {
        char* key = nullptr;
        plist_t item = nullptr;
        plist_dict_next_item(dict, iterator, &key, &item);
        if (!item) {
            std::free(key);
            break;
        }
        if (key) entries[key] = item;
        std::free(key);
    }
    std::free(iterator);
    return entries;
}

// The library compares containers by their address only.
bool sameNode(plist_t a, plist_t b) {
    if (!a || !b || plist_get_node_type(a) != plist_get_node_type(b)) return false;
    switch (plist_get_node_type(a)) {
        case PLIST_ARRAY: {
            if (plist_array_get_size(a) != plist_array_get_size(b)) return false;
            for (std::uint32_t index = 0; index < plist_array_get_size(a); ++index)
                if (!sameNode(plist_array_get_item(a, index), plist_array_get_item(b, index))) return false;
            return true;
        }
        case PLIST_DICT: {
            const auto left = entriesOf(a), right = entriesOf(b);
            if (left.size() != right.size()) return false;
            for (const auto& [key, item] : left) {
                const auto other = right.find(key);
                if (other == right.end() || !sameNode(item, other->second)) return false;
            }
            return true;
        }
        case PLIST_REAL: {
            double left = 0, right = 0;
            plist_get_real_val(a, &left);
            plist_get_real_val(b, &right);
            return left == right || (std::isnan(left) && std::isnan(right));
        }
        default: return plist_compare_node_value(a, b) != 0;
    }
}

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
    const Plist before = parsed(bytes);
    const Plist after = parsed(contents(path));
    require(after && plist_get_node_type(after.get()) == PLIST_DICT, "a saved domain is a dictionary");
    platform::FilePreferenceDomains reopened(files, folder);
    platform::PreferenceDomain& again = reopened.domain(domainName);
    require(same(again.value(changedKey), std::string("changed")), "a saved value reads back");
    const auto saved = entriesOf(after.get());
    for (const auto& [key, item] : entriesOf(before.get())) {
        if (key == changedKey) continue;
        const auto kept = saved.find(key);
        require(kept != saved.end(), "a saved domain keeps every key it did not change");
        require(sameNode(item, kept->second), "a saved domain keeps every value it did not change");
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
