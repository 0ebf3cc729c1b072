/*
 * Converts system Dock preferences between three forms: values of a preference domain,
 * DockPreference variants, and the property list kept as the recovery record. It also holds the
 * comparisons and the merge that tell a user's change from a value this application wrote. The
 * backend reads and writes the domain through these types and restarts the Dock's process. An
 * unset key is carried as an explicit absent entry throughout, because restoring it means removing
 * the key, whereas a key with no entry makes a set incomplete.
 */
#include "VeskaDock/systemdock/SystemDockPreferences.h"

#include <plist/plist.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <set>

#include "ZavoRovu/localization/Localization.h"
#include "ZavoRovu/localization/PropertyList.h"
#include "ZavoRovu/model/ConfigError.h"

namespace veskadock {
namespace {

using zavorovu::ConfigError;
using zavorovu::L;

constexpr std::size_t maximumRecordBytes = 65536;
constexpr const char* orientationKey = "orientation";
// Marks an unset key in the flat record shape, where each key maps straight to its value and
// leaves no room for an absent field.
constexpr const char* flatAbsent = "__VESKA_ABSENT__";

// Gives nothing for texts and absent values, so callers must sort those out first.
std::optional<double> number(const DockPreference& preference) {
    if (auto* b = std::get_if<bool>(&preference.value)) return *b ? 1.0 : 0.0;
    if (auto* i = std::get_if<std::int64_t>(&preference.value)) return static_cast<double>(*i);
    if (auto* r = std::get_if<double>(&preference.value)) return *r;
    return std::nullopt;
}

plist_t node(const DockPreference& preference) {
    struct Visitor {
        plist_t operator()(bool v) const { return plist_new_bool(v ? 1 : 0); }
        // A negative integer passes through as its unsigned bit pattern: -1 becomes 2^64 - 1, and
        // the cast in preferenceOf turns that back into -1.
        plist_t operator()(std::int64_t v) const { return plist_new_uint(static_cast<std::uint64_t>(v)); }
        plist_t operator()(double v) const { return plist_new_real(v); }
        plist_t operator()(const std::string& v) const { return plist_new_string(v.c_str()); }
        // A null node is no value a dictionary can hold; valuesNode tests for absent first and
        // writes a flag instead.
        plist_t operator()(DockPreference::Absent) const { return nullptr; }
    };
    return std::visit(Visitor{}, preference.value);
}

// A plain value of a parsed record; throws for any other kind.
DockPreference preferenceOf(plist_t item) {
    switch (plist_get_node_type(item)) {
        case PLIST_BOOLEAN: {
            std::uint8_t v = 0;
            plist_get_bool_val(item, &v);
            return DockPreference::boolean(v != 0);
        }
        case PLIST_UINT: {
            std::uint64_t v = 0;
            plist_get_uint_val(item, &v);
            return DockPreference::integer(static_cast<std::int64_t>(v));
        }
        case PLIST_REAL: {
            double v = 0;
            plist_get_real_val(item, &v);
            // Goes through from() rather than real(), so an infinite or NaN number in a record is
            // refused just as one in the domain is.
            return DockPreference::from(platform::PreferenceValue{v});
        }
        case PLIST_STRING: {
            char* text = nullptr;
            plist_get_string_val(item, &text);
            std::string v = text ? text : "";
            // libplist hands out an allocated copy that the caller has to free. It is copied into
            // the string first, and a null result becomes an empty text.
            std::free(text);
            return DockPreference::string(std::move(v));
        }
        default: throw ConfigError::invalid(L("系统 Dock 设置格式无法识别"));
    }
}

std::set<std::string> keySet(const std::map<std::string, plist_t>& map) {
    std::set<std::string> keys;
    for (const auto& [key, item] : map) keys.insert(key);
    return keys;
}

// Builds one dictionary per key, holding either absent = true or value, the exact shape readValues
// demands. Each child node passes into its parent's ownership when set, so only the returned root
// is left to free.
plist_t valuesNode(const SystemDockPreferences& preferences) {
    plist_t values = plist_new_dict();
    for (const auto& [key, preference] : preferences.values) {
        plist_t entry = plist_new_dict();
        if (preference.isAbsent())
            plist_dict_set_item(entry, "absent", plist_new_bool(1));
        else
            plist_dict_set_item(entry, "value", node(preference));
        plist_dict_set_item(values, key.c_str(), entry);
    }
    return values;
}

// Strict on purpose of the later restore: what is returned here gets written to the user's domain.
// The keys must be exactly the three, with or without orientation, and one bad entry rejects the
// whole set.
SystemDockPreferences readValues(plist_t values) {
    const std::set<std::string> three(SystemDockPreferences::keys().begin(), SystemDockPreferences::keys().end());
    std::set<std::string> four = three;
    four.insert(orientationKey);
    if (!values || plist_get_node_type(values) != PLIST_DICT)
        throw ConfigError::invalid(L("Dock 恢复记录格式无法识别，已保留原文件"));
    auto map = zavorovu::propertyListEntries(values);
    auto keys = keySet(map);
    if (keys != three && keys != four) throw ConfigError::invalid(L("Dock 恢复记录格式无法识别，已保留原文件"));
    for (const auto& [key, entry] : map)
        if (plist_get_node_type(entry) != PLIST_DICT)
            throw ConfigError::invalid(L("Dock 恢复记录格式无法识别，已保留原文件"));
    SystemDockPreferences result;
    for (const auto& [key, entry] : map) {
        auto fields = zavorovu::propertyListEntries(entry);
        if (fields.size() == 1 && fields.count("absent")) {
            plist_t flag = fields["absent"];
            std::uint8_t v = 0;
            // The flag has to be a boolean and true. Any other kind leaves v at 0 and is refused
            // together with an explicit false.
            if (plist_get_node_type(flag) == PLIST_BOOLEAN) plist_get_bool_val(flag, &v);
            if (v == 0) throw ConfigError::invalid(L("Dock 恢复记录项目不完整"));
            result.values[key] = DockPreference::absent();
        } else if (fields.size() == 1 && fields.count("value")) {
            result.values[key] = preferenceOf(fields["value"]);
        } else {
            throw ConfigError::invalid(L("Dock 恢复记录项目不完整"));
        }
    }
    return result;
}

}  // namespace

// The entry point for values from outside. An unset key becomes absent rather than an error, while
// a foreign kind throws, since it could not be written back later.
DockPreference DockPreference::from(const std::optional<platform::PreferenceValue>& stored) {
    if (!stored) return absent();
    struct Visitor {
        DockPreference operator()(bool v) const { return boolean(v); }
        DockPreference operator()(std::int64_t v) const { return integer(v); }
        DockPreference operator()(double v) const {
            if (!std::isfinite(v)) throw ConfigError::invalid(L("系统 Dock 设置包含无效数值"));
            return real(v);
        }
        DockPreference operator()(const std::string& v) const { return string(v); }
        DockPreference operator()(platform::ForeignPreference) const {
            throw ConfigError::invalid(L("系统 Dock 设置格式无法识别"));
        }
    };
    return std::visit(Visitor{}, *stored);
}

std::optional<platform::PreferenceValue> DockPreference::stored() const {
    struct Visitor {
        std::optional<platform::PreferenceValue> operator()(bool v) const { return v; }
        std::optional<platform::PreferenceValue> operator()(std::int64_t v) const { return v; }
        std::optional<platform::PreferenceValue> operator()(double v) const { return v; }
        std::optional<platform::PreferenceValue> operator()(const std::string& v) const { return v; }
        std::optional<platform::PreferenceValue> operator()(Absent) const { return std::nullopt; }
    };
    return std::visit(Visitor{}, value);
}

// Looser than ==, because a domain may hold the same setting as another number type: true matches
// 1, and 86400 matches 86400.0, but true does not match 2. Absent matches only absent, so an unset
// autohide differs from false.
bool DockPreference::matches(const DockPreference& other) const {
    if (isAbsent() || other.isAbsent()) return isAbsent() && other.isAbsent();
    auto* text = std::get_if<std::string>(&value);
    auto* otherText = std::get_if<std::string>(&other.value);
    if (text || otherText) return text && otherText && *text == *otherText;
    if (*this == other) return true;
    // Both sides are numbers or booleans by now, so number() has a value for each and the
    // dereference is valid.
    return *number(*this) == *number(other);
}

const std::vector<std::string>& SystemDockPreferences::keys() {
    static const std::vector<std::string> keys{"autohide", "autohide-delay", "autohide-time-modifier"};
    return keys;
}

// The values written over the user's. Orientation is left out, so comparing with this set ignores
// the Dock's edge unless setEdge has added one to its own copy.
const SystemDockPreferences& SystemDockPreferences::suppressed() {
    static const SystemDockPreferences values{{{"autohide", DockPreference::boolean(true)},
                                               {"autohide-delay", DockPreference::integer(86400)},
                                               {"autohide-time-modifier", DockPreference::integer(0)}}};
    return values;
}

// An absent value still counts as present here; only a key without an entry makes the set
// incomplete. encoded() and write() rely on this before they touch the record or the domain.
bool SystemDockPreferences::isComplete() const {
    if (values.empty()) return false;
    for (const auto& key : keys())
        if (!values.count(key)) return false;
    for (const auto& [key, value] : values)
        if (key != orientationKey && std::find(keys().begin(), keys().end(), key) == keys().end()) return false;
    return true;
}

// Not symmetric: values that include orientation match an expected set without it, but not the
// other way round. A key without an entry on either side is a mismatch, even if the other side
// says absent.
bool SystemDockPreferences::matches(const SystemDockPreferences& expected) const {
    std::vector<std::string> compared = keys();
    if (expected.values.count(orientationKey)) compared.push_back(orientationKey);
    for (const auto& key : compared) {
        auto mine = values.find(key);
        auto theirs = expected.values.find(key);
        if (mine == values.end() || theirs == expected.values.end()) return false;
        if (!mine->second.matches(theirs->second)) return false;
    }
    return true;
}

// A key still holding what the override wrote was not touched, so the saved value stays; a
// differing one is somebody's choice. Saved true and 0.75, override true and 86400, observed false
// and 86400 give false and 0.75: the user's switch is kept and the override's delay is not.
SystemDockPreferences SystemDockPreferences::incorporatingExternalChanges(const SystemDockPreferences& observed,
                                                                          const SystemDockPreferences& override) const {
    SystemDockPreferences result = *this;
    for (const auto& key : keys()) {
        auto seen = observed.values.find(key);
        auto written = override.values.find(key);
        if (seen == observed.values.end() || written == override.values.end()) continue;
        if (!seen->second.matches(written->second)) result.values[key] = seen->second;
    }
    auto seen = observed.values.find(orientationKey);
    // Orientation joins the merge only if it was saved. With an override of left, an observed left
    // keeps the saved edge and an observed right replaces it; with no orientation in the override,
    // the observed edge is always taken.
    if (values.count(orientationKey) && seen != observed.values.end()) {
        auto written = override.values.find(orientationKey);
        if (!(written != override.values.end() && seen->second.matches(written->second)))
            result.values[orientationKey] = seen->second;
    }
    return result;
}

// Refuses incomplete sets before building anything, so a record that read() would reject for its
// keys is not produced.
std::string SystemDockRecoveryRecord::encoded() const {
    if (!original.isComplete() || (override && !override->isComplete()))
        throw ConfigError::invalid(L("系统 Dock 设置不完整"));
    zavorovu::PropertyListNode root(plist_new_dict());
    // The number follows from the content: 2 with an override, 1 without. read() insists that the
    // two agree.
    plist_dict_set_item(root.get(), "version", plist_new_uint(override ? 2 : 1));
    plist_dict_set_item(root.get(), "values", valuesNode(original));
    if (override) plist_dict_set_item(root.get(), "override", valuesNode(*override));
    char* xml = nullptr;
    std::uint32_t length = 0;
    plist_to_xml(root.get(), &xml, &length);
    if (!xml) throw ConfigError::invalid(L("系统 Dock 设置不完整"));
    std::string bytes(xml, length);
    plist_to_xml_free(xml);
    return bytes;
}

// Accepts three shapes, told apart by their exact set of top-level keys: version and values, the
// same with override, or the three preference keys directly. Anything else throws rather than
// being read in part.
SystemDockRecoveryRecord SystemDockRecoveryRecord::read(std::string_view bytes) {
    if (bytes.size() > maximumRecordBytes || bytes.empty())
        throw ConfigError::invalid(L("Dock 恢复记录不完整，已保留原文件"));
    const zavorovu::PropertyListNode root = zavorovu::parsePropertyList(bytes);
    const plist_t parsed = root.get();
    if (!parsed || plist_get_node_type(parsed) != PLIST_DICT)
        throw ConfigError::invalid(L("Dock 恢复记录不完整，已保留原文件"));
    auto map = zavorovu::propertyListEntries(parsed);
    auto keys = keySet(map);
    const std::set<std::string> three(SystemDockPreferences::keys().begin(), SystemDockPreferences::keys().end());
    const bool v1 = keys == std::set<std::string>{"version", "values"};
    const bool v2 = keys == std::set<std::string>{"version", "values", "override"};
    if (v1 || v2) {
        std::uint64_t version = 0;
        // A version of another kind leaves 0, which fits neither shape and is refused below.
        if (plist_get_node_type(map["version"]) == PLIST_UINT) plist_get_uint_val(map["version"], &version);
        if (version != (v1 ? 1u : 2u)) throw ConfigError::invalid(L("Dock 恢复记录格式无法识别，已保留原文件"));
        SystemDockRecoveryRecord record{readValues(map["values"]), std::nullopt};
        if (v2) record.override = readValues(map["override"]);
        return record;
    }
    // The flat shape carries no override, so the record is returned without one and a restore has
    // to merge against the current suppression.
    if (keys == three) {
        SystemDockRecoveryRecord record;
        for (const auto& [key, item] : map) {
            char* text = nullptr;
            if (plist_get_node_type(item) == PLIST_STRING) plist_get_string_val(item, &text);
            // Compared before the text is freed. A text other than the marker is an ordinary value
            // and goes on to preferenceOf.
            const bool absent = text && std::string_view(text) == flatAbsent;
            std::free(text);
            record.original.values[key] = absent ? DockPreference::absent() : preferenceOf(item);
        }
        return record;
    }
    throw ConfigError::invalid(L("Dock 恢复记录不完整，已保留原文件"));
}

// Throws before reading any value if the synchronize fails. All four keys get an entry, set or
// not, so the result is always complete.
SystemDockPreferences SystemDockBackend::preferences() {
    if (!domain_.synchronize()) throw ConfigError::invalid(L("无法读取系统 Dock 设置"));
    SystemDockPreferences result;
    for (const auto& key : SystemDockPreferences::keys()) result.values[key] = DockPreference::from(domain_.value(key));
    result.values[orientationKey] = DockPreference::from(domain_.value(orientationKey));
    return result;
}

// The completeness test comes first, so at() finds each key and no partial set is written for lack
// of one. A failure of the final synchronize is reported only after the values were set, so
// callers must not assume the old ones are still there.
void SystemDockBackend::write(const SystemDockPreferences& preferences) {
    if (!preferences.isComplete()) throw ConfigError::invalid(L("系统 Dock 设置不完整"));
    for (const auto& key : SystemDockPreferences::keys()) domain_.setValue(key, preferences.values.at(key).stored());
    // Without an entry for orientation the Dock's edge is left alone; with an absent one the key
    // is removed.
    if (auto orientation = preferences.values.find(orientationKey); orientation != preferences.values.end())
        domain_.setValue(orientationKey, orientation->second.stored());
    if (!domain_.synchronize()) throw ConfigError::invalid(L("系统 Dock 设置保存失败"));
}

// May call done before returning, both when no restart is needed and when no Dock runs. The
// returned handle is then empty, so callers must not wait on it; requestReload handles this case.
platform::Cancellable SystemDockBackend::restart(std::function<void(platform::SystemDockRestartResult)> done) {
    using Kind = platform::SystemDockRestartResult::Kind;
    if (!restartRequired_) {
        done({Kind::finished, 0, {}});
        return {};
    }
    // The identity is taken now and handed on, which ties the restart to this process rather than
    // to whichever Dock runs later.
    auto running = process_.identity();
    if (!running) {
        done({Kind::failed, 0, "no system Dock"});
        return {};
    }
    return process_.restart(*running, 2.0, std::move(done));
}

std::string message(const platform::SystemDockRestartResult& result) {
    using Kind = platform::SystemDockRestartResult::Kind;
    switch (result.kind) {
        // Finishing is not enough: a status other than 0 is a failure too and is named in the
        // text.
        case Kind::finished:
            return result.status == 0
                       ? std::string()
                       : zavorovu::LF("系统 Dock 重新载入失败（%@），请重试", std::to_string(result.status));
        case Kind::failed: return L("无法重新载入系统 Dock，请重试");
        case Kind::timedOut: return L("系统 Dock 重新载入超时，请重试");
        case Kind::cancelled: return L("操作已取消");
    }
    return {};
}

}  // namespace veskadock
