#include "Platform/FilePreferences.h"

#include "ZavoRovu/localization/PropertyList.h"

#include <plist/plist.h>

#include <cstdlib>
#include <optional>
#include <set>
#include <stdexcept>
#include <utility>

namespace platform {
namespace {

// A domain file beyond this is no preferences file of ours; reading it is refused.
constexpr std::size_t maximumFileBytes = 1 << 20;

struct Plist {
    plist_t node = nullptr;
    explicit Plist(plist_t n = nullptr) : node(n) {}
    Plist(const Plist&) = delete;
    Plist& operator=(const Plist&) = delete;
    ~Plist() {
        if (node) plist_free(node);
    }
};

PreferenceValue fromNode(plist_t node) {
    switch (plist_get_node_type(node)) {
        case PLIST_BOOLEAN: {
            std::uint8_t value = 0;
            plist_get_bool_val(node, &value);
            return value != 0;
        }
        case PLIST_UINT: {
            std::uint64_t value = 0;
            plist_get_uint_val(node, &value);
            return static_cast<std::int64_t>(value);
        }
        case PLIST_REAL: {
            double value = 0;
            plist_get_real_val(node, &value);
            return value;
        }
        case PLIST_STRING: {
            char* text = nullptr;
            plist_get_string_val(node, &text);
            std::string value = text ? text : "";
            std::free(text);
            return value;
        }
        default: return ForeignPreference{};
    }
}

// The dictionary in one form, when it reads back as itself.
std::optional<std::string> encoded(plist_t dictionary, bool binary) {
    char* written = nullptr;
    std::uint32_t length = 0;
    if (binary)
        plist_to_bin(dictionary, &written, &length);
    else
        plist_to_xml(dictionary, &written, &length);
    if (!written) return std::nullopt;
    std::string bytes(written, length);
    if (binary)
        plist_to_bin_free(written);
    else
        plist_to_xml_free(written);
    const zavorovu::PropertyListNode again = zavorovu::parsePropertyList(bytes);
    if (!again || !zavorovu::samePropertyList(dictionary, again.get())) return std::nullopt;
    return bytes;
}

bool holdsNul(const std::string& text) { return text.find('\0') != std::string::npos; }

// A key for a message: its NUL bytes shown as "\0".
std::string printable(const std::string& text) {
    std::string out;
    for (const char c : text) out += c == '\0' ? std::string("\\0") : std::string(1, c);
    return out;
}

plist_t toNode(const PreferenceValue& value) {
    struct Visitor {
        plist_t operator()(bool v) const { return plist_new_bool(v ? 1 : 0); }
        plist_t operator()(std::int64_t v) const { return plist_new_uint(static_cast<std::uint64_t>(v)); }
        plist_t operator()(double v) const { return plist_new_real(v); }
        plist_t operator()(const std::string& v) const { return plist_new_string(v.c_str()); }
        plist_t operator()(ForeignPreference) const { return nullptr; }
    };
    return std::visit(Visitor{}, value);
}

}  // namespace

class FilePreferenceDomains::Domain final : public PreferenceDomain {
public:
    Domain(FilePreferenceDomains& owner, std::string name) : owner_(owner), name_(std::move(name)) {
        try {
            bool binary = false;
            Plist root(load(binary));
            cache_ = valuesOf(root.node);
        } catch (...) {
            // An unreadable file reads as an empty domain until a synchronize succeeds.
        }
    }

    const std::string& name() const override { return name_; }

    std::optional<PreferenceValue> value(const std::string& key) override {
        auto found = cache_.find(key);
        if (found == cache_.end()) return std::nullopt;
        return found->second;
    }

    void setValue(const std::string& key, std::optional<PreferenceValue> value) override {
        // The library takes C strings: cut at a NUL, a key would name another key.
        const auto* text = value ? std::get_if<std::string>(&*value) : nullptr;
        if (holdsNul(key) || (text && holdsNul(*text)))
            throw std::invalid_argument(
                "A preference key or text holds a NUL byte, which a property list cannot keep: " + printable(key));
        // A foreign kind cannot be written from here; it would lose what the file held.
        if (value && std::holds_alternative<ForeignPreference>(*value)) return;
        if (value)
            cache_[key] = *value;
        else
            cache_.erase(key);
        changed_.insert(key);
    }

    bool synchronize() override {
        try {
            bool binary = false;
            Plist root(load(binary));
            if (!changed_.empty()) {
                for (const auto& key : changed_) {
                    auto found = cache_.find(key);
                    if (found == cache_.end()) {
                        if (plist_dict_get_item(root.node, key.c_str())) plist_dict_remove_item(root.node, key.c_str());
                    } else {
                        plist_dict_set_item(root.node, key.c_str(), toNode(found->second));
                    }
                }
                // The form that reads back as the domain: the file's own first (only a binary
                // list keeps a date's fraction of a second or a UID), else the other (only XML
                // keeps a text that is no UTF-8). Neither: nothing is written.
                std::optional<std::string> bytes = encoded(root.node, binary);
                if (!bytes) bytes = encoded(root.node, !binary);
                if (!bytes) return false;
                owner_.files_.makeDirectories(owner_.folder_);
                owner_.files_.writeReplacing(owner_.path(name_), *bytes, 0600);
            }
            changed_.clear();
            cache_ = valuesOf(root.node);
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }

private:
    // The file's root dictionary, and whether the file is a binary property list; an empty
    // dictionary when there is no file.
    plist_t load(bool& binary) const {
        const std::string path = owner_.path(name_);
        binary = false;
        if (!owner_.files_.status(path)) return plist_new_dict();
        auto bytes = owner_.files_.readAtMost(path, maximumFileBytes);
        if (!bytes || bytes->empty()) throw std::runtime_error("unreadable preferences file");
        binary = bytes->starts_with("bplist00");
        zavorovu::PropertyListNode parsed = zavorovu::parsePropertyList(*bytes);
        if (!parsed || plist_get_node_type(parsed.get()) != PLIST_DICT)
            throw std::runtime_error("unreadable preferences file");
        return parsed.release();
    }

    static std::map<std::string, PreferenceValue> valuesOf(plist_t dict) {
        std::map<std::string, PreferenceValue> values;
        for (const auto& [key, item] : zavorovu::propertyListEntries(dict)) values[key] = fromNode(item);
        return values;
    }

    FilePreferenceDomains& owner_;
    std::string name_;
    std::map<std::string, PreferenceValue> cache_;
    std::set<std::string> changed_;
};

FilePreferenceDomains::FilePreferenceDomains(zavorovu::StorageFiles files, std::string folder)
    : files_(std::move(files)), folder_(std::move(folder)) {}

FilePreferenceDomains::~FilePreferenceDomains() = default;

PreferenceDomain& FilePreferenceDomains::domain(const std::string& name) {
    // The name becomes a file name in our folder; nothing may lead out of it.
    if (name.empty() || name.front() == '.' || name.find('/') != std::string::npos || holdsNul(name))
        throw std::invalid_argument("preference domain name");
    auto& slot = domains_[name];
    if (!slot) slot = std::make_unique<Domain>(*this, name);
    return *slot;
}

std::string FilePreferenceDomains::path(const std::string& name) const { return folder_ + "/" + name + ".plist"; }

}  // namespace platform
