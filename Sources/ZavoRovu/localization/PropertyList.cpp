#include "ZavoRovu/localization/PropertyList.h"

#include <plist/plist.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

namespace zavorovu {

namespace {

// The reader recurses once per nesting level, so a deep document would exhaust the
// stack before it is found damaged. No table of texts nests anywhere near this.
constexpr std::size_t maximumNesting = 512;

std::uint64_t bigEndian(std::string_view bytes, std::size_t at, std::size_t length) {
    std::uint64_t value = 0;
    for (std::size_t index = 0; index < length; ++index)
        value = value << 8 | static_cast<unsigned char>(bytes[at + index]);
    return value;
}

// The number of characters a binary object announces and where they start; nothing
// when the object is cut short.
std::optional<std::pair<std::uint64_t, std::size_t>> binaryLength(std::string_view bytes, std::size_t at) {
    const unsigned marker = static_cast<unsigned char>(bytes[at]) & 0xF;
    if (marker != 0xF) return std::pair{std::uint64_t{marker}, at + 1};
    if (at + 2 > bytes.size() || (static_cast<unsigned char>(bytes[at + 1]) >> 4) != 0x1) return std::nullopt;
    const std::size_t size = std::size_t{1} << (static_cast<unsigned char>(bytes[at + 1]) & 0xF);
    if (size > 8 || at + 2 + size > bytes.size()) return std::nullopt;
    return std::pair{bigEndian(bytes, at + 2, size), at + 2 + size};
}

// A binary list nests no deeper than it has containers. The reader also stops the
// process at a key whose UTF-16 text holds a NUL character, so such texts are refused.
// What the trailer does not describe soundly is left for the reader to refuse.
bool binaryObjectsAcceptable(std::string_view bytes) {
    constexpr std::size_t trailerSize = 32;
    if (bytes.size() < 8 + trailerSize) return true;
    const std::size_t trailer = bytes.size() - trailerSize;
    const std::size_t offsetSize = static_cast<unsigned char>(bytes[trailer + 6]);
    const std::uint64_t objects = bigEndian(bytes, trailer + 8, 8);
    const std::uint64_t table = bigEndian(bytes, trailer + 24, 8);
    if (offsetSize < 1 || offsetSize > 8 || table > trailer || objects > (trailer - table) / offsetSize) return true;
    std::size_t containers = 0;
    for (std::uint64_t object = 0; object < objects; ++object) {
        const std::uint64_t offset =
            bigEndian(bytes, static_cast<std::size_t>(table + object * offsetSize), offsetSize);
        if (offset >= bytes.size()) continue;
        const auto at = static_cast<std::size_t>(offset);
        const unsigned kind = static_cast<unsigned char>(bytes[at]) >> 4;
        if (kind >= 0xA && kind <= 0xD && ++containers > maximumNesting) return false;
        if (kind != 0x6) continue;
        const auto length = binaryLength(bytes, at);
        if (!length || length->first > (bytes.size() - length->second) / 2) continue;
        const std::string_view text = bytes.substr(length->second, static_cast<std::size_t>(length->first * 2));
        for (std::size_t index = 0; index < text.size(); index += 2) {
            if (text[index] == 0 && text[index + 1] == 0) return false;
        }
    }
    return true;
}

// The deepest run of open <array> and <dict> elements. A NUL byte, which no XML document
// holds, is refused as well: the reader keeps it inside a text, and the library stops the
// process when that text is read.
bool xmlAcceptable(std::string_view bytes) {
    if (bytes.find('\0') != std::string_view::npos) return false;
    std::size_t depth = 0;
    for (std::size_t at = bytes.find('<'); at != std::string_view::npos; at = bytes.find('<', at + 1)) {
        const std::string_view tag = bytes.substr(at + 1);
        const bool closing = tag.starts_with('/');
        const std::string_view name = closing ? tag.substr(1) : tag;
        const std::size_t length = name.starts_with("array") ? 5 : name.starts_with("dict") ? 4 : 0;
        if (length == 0 || (name.size() > length && name[length] != '>' && name[length] != '/' && name[length] != ' ' &&
                            name[length] != '\t' && name[length] != '\n' && name[length] != '\r'))
            continue;
        const std::size_t end = name.find('>');
        if (closing) {
            depth -= depth > 0 ? 1 : 0;
        } else if (end == std::string_view::npos || end == 0 || name[end - 1] != '/') {
            if (++depth > maximumNesting) return false;
        }
    }
    return true;
}

struct CFree {
    void operator()(void* memory) const { std::free(memory); }
};

}  // namespace

void PropertyListFree::operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }

PropertyListNode parsePropertyList(std::string_view bytes) {
    if (bytes.empty() || bytes.size() > std::numeric_limits<std::uint32_t>::max()) return nullptr;
    const bool acceptable = bytes.starts_with("bplist00") ? binaryObjectsAcceptable(bytes) : xmlAcceptable(bytes);
    if (!acceptable) return nullptr;
    plist_t parsed = nullptr;
    plist_from_memory(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &parsed);
    return PropertyListNode(parsed);
}

namespace {}  // namespace

std::map<std::string, void*> propertyListEntries(void* dictionary) {
    std::map<std::string, void*> entries;
    plist_dict_iter rawIterator = nullptr;
    plist_dict_new_iter(dictionary, &rawIterator);
    std::unique_ptr<void, CFree> iterator(rawIterator);
    while (rawIterator) {
        char* rawKey = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(dictionary, rawIterator, &rawKey, &value);
        std::unique_ptr<char, CFree> key(rawKey);
        if (!value) break;
        if (rawKey) entries[rawKey] = value;
    }
    return entries;
}

bool samePropertyList(void* a, void* b) {
    if (!a || !b || plist_get_node_type(a) != plist_get_node_type(b)) return false;
    switch (plist_get_node_type(a)) {
        case PLIST_ARRAY: {
            const std::uint32_t size = plist_array_get_size(a);
            if (plist_array_get_size(b) != size) return false;
            for (std::uint32_t index = 0; index < size; ++index)
                if (!samePropertyList(plist_array_get_item(a, index), plist_array_get_item(b, index))) return false;
            return true;
        }
        case PLIST_DICT: {
            const auto left = propertyListEntries(a), right = propertyListEntries(b);
            if (left.size() != right.size()) return false;
            for (const auto& [key, value] : left) {
                const auto other = right.find(key);
                if (other == right.end() || !samePropertyList(value, other->second)) return false;
            }
            return true;
        }
        case PLIST_REAL: {
            double left = 0, right = 0;
            plist_get_real_val(a, &left);
            plist_get_real_val(b, &right);
            return left == right || (std::isnan(left) && std::isnan(right));
        }
        // The library compares containers by their address, everything else by value.
        default: return plist_compare_node_value(a, b) != 0;
    }
}

std::optional<std::vector<PropertyListEntry>> readPropertyListDictionary(std::string_view bytes) {
    const PropertyListNode root = parsePropertyList(bytes);
    const plist_t parsed = root.get();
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
