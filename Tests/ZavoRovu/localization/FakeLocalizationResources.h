/*
 * Replaces the real localization resources with data held in memory, so that a test can choose the
 * string table and the patterns itself. A dictionary is written out as XML text, and the fake
 * returns such text as the content of Patterns.plist, so the code under test has to parse it. The
 * guard at the end installs a fake for the length of a scope.
 */
#pragma once

#include "ZavoRovu/localization/Localization.h"

#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zavorovu::test {

// An XML property list whose root dictionary holds `entries` in the given order.
inline std::string xmlStringDictionary(const std::vector<std::pair<std::string, std::string>>& entries) {
    // Escapes what would be read as markup inside an element, so "a<b" becomes "a&lt;b". Quotes
    // can stay, since the text never goes into an attribute.
    auto escaped = [](std::string_view text) {
        std::string out;
        for (char c : text) {
            if (c == '&')
                out += "&amp;";
            else if (c == '<')
                out += "&lt;";
            else if (c == '>')
                out += "&gt;";
            else
                out.push_back(c);
        }
        return out;
    };
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n<dict>\n";
    for (const auto& [key, value] : entries) {
        xml += "\t<key>" + escaped(key) + "</key>\n\t<string>" + escaped(value) + "</string>\n";
    }
    xml += "</dict>\n</plist>\n";
    return xml;
}

// A string table and an optional "Patterns.plist" in memory.
class FakeLocalizationResources final : public LocalizationResources {
public:
    // The transparent comparison lets find take a string_view without building a std::string
    // first.
    std::map<std::string, std::string, std::less<>> table;
    // No value means that the resource is absent; an empty string is a resource that exists but
    // has no bytes.
    std::optional<std::string> patterns;

    std::optional<std::string> localizedString(std::string_view key) const override {
        if (auto found = table.find(key); found != table.end()) return found->second;
        return std::nullopt;
    }

    std::optional<std::string> resourceData(std::string_view name, std::string_view extension) const override {
        if (name == "Patterns" && extension == "plist") return patterns;
        return std::nullopt;
    }
};

// Installs a string table while it lives; none afterwards.
class InstalledTable final {
public:
    // Guards do not nest: the destructor installs null, not the resources that were there before.
    explicit InstalledTable(std::initializer_list<std::pair<const std::string, std::string>> table) {
        auto resources = std::make_shared<FakeLocalizationResources>();
        resources->table = table;
        installLocalizationResources(std::move(resources));
    }
    ~InstalledTable() { installLocalizationResources(nullptr); }
    // A copy would clear the installed table when it died, even while the first guard was still in
    // scope.
    InstalledTable(const InstalledTable&) = delete;
    InstalledTable& operator=(const InstalledTable&) = delete;
};

}  // namespace zavorovu::test
