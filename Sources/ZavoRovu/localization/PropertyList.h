#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavorovu {

// One entry of a property-list dictionary; `text` is empty when the value is not a text.
struct PropertyListEntry {
    std::string key;
    std::optional<std::string> text;

    bool operator==(const PropertyListEntry&) const = default;
};

struct PropertyListFree {
    void operator()(void* node) const;
};
// A libplist node (plist_t) with everything under it, freed with it.
using PropertyListNode = std::unique_ptr<void, PropertyListFree>;

// The root of an XML or binary property list as libplist reads it; null when the bytes
// are no property list, or hold what would make libplist stop the process (nesting too
// deep for its recursion, a key or text holding a NUL character). Every property list
// that comes from outside is read through here.
PropertyListNode parsePropertyList(std::string_view bytes);

// The entries of a libplist dictionary (plist_t) by key; of a key given twice (a binary
// list may do that), the last, as readers take it.
std::map<std::string, void*> propertyListEntries(void* dictionary);

// Whether two libplist trees (plist_t) hold the same: containers by their contents, a
// key given twice in a dictionary by its last value (as readers take it), reals alike
// also when both are no number.
bool samePropertyList(void* a, void* b);

// The entries of an XML or binary property list whose root is a dictionary, in the
// order the document gives them. Nothing when the bytes are not such a property list.
std::optional<std::vector<PropertyListEntry>> readPropertyListDictionary(std::string_view bytes);

}  // namespace zavorovu
