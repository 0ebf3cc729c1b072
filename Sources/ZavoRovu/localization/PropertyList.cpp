#include "ZavoRovu/localization/PropertyList.h"

#include <plist/plist.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>

namespace zavorovu {

namespace {

struct PlistFree {
    void operator()(plist_t node) const { plist_free(node); }
};

struct CFree {
    void operator()(void* memory) const { std::free(memory); }
};

}  // namespace

std::optional<std::vector<PropertyListEntry>> readPropertyListDictionary(std::string_view bytes) {
    if (bytes.empty() || bytes.size() > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    plist_t parsed = nullptr;
    plist_from_memory(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &parsed);
    std::unique_ptr<void, PlistFree> root(parsed);
    if (!parsed || plist_get_node_type(parsed) != PLIST_DICT) return std::nullopt;

    std::vector<PropertyListEntry> entries;
    plist_dict_iter rawIterator = nullptr;
    plist_dict_new_iter(parsed, &rawIterator);
    std::unique_ptr<void, CFree> iterator(rawIterator);
    if (!rawIterator) return std::nullopt;
    while (true) {
        char* rawKey = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(parsed, rawIterator, &rawKey, &value);
        std::unique_ptr<char, CFree> key(rawKey);
        if (!value) break;
        if (!rawKey) continue;
        PropertyListEntry entry{rawKey, std::nullopt};
        if (plist_get_node_type(value) == PLIST_STRING) {
            std::uint64_t length = 0;
            if (const char* text = plist_get_string_ptr(value, &length)) entry.text = std::string(text, length);
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

}  // namespace zavorovu
