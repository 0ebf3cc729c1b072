#pragma once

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

// The entries of an XML or binary property list whose root is a dictionary, in the
// order the document gives them. Nothing when the bytes are not such a property list.
std::optional<std::vector<PropertyListEntry>> readPropertyListDictionary(std::string_view bytes);

}  // namespace zavorovu
