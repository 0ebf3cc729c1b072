#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace zavorovu {

// What localization needs of the application bundle. The application installs the
// bundle's tables once at start; without them every text is its own translation.
class LocalizationResources {
public:
    virtual ~LocalizationResources() = default;

    // The default string table's entry for `key` in the user's language, if any.
    virtual std::optional<std::string> localizedString(std::string_view key) const = 0;

    // The bytes of a resource of the bundle ("Patterns", "plist"), if present.
    virtual std::optional<std::string> resourceData(std::string_view name, std::string_view extension) const = 0;
};

// Any thread may install or read them; the template list is made from the resources
// installed when a Chinese text first misses the string table.
void installLocalizationResources(std::shared_ptr<const LocalizationResources> resources);
std::shared_ptr<const LocalizationResources> installedLocalizationResources();

// A fixed text: the string table's translation, else a template translation for a
// composed Chinese text, else the key itself.
std::string L(std::string_view key);

// A text with values: the string table's entry for the whole text with its values in
// place, where there is one (a count of one: "1 item"); else the string table's format
// (else the key) with its "%@" and
// "%n$@" conversions filled by the arguments, in order or by number; "%%" is a percent
// sign. A conversion without its argument, and every other conversion ("%d", "%s",
// "%1$d"), stays as written. No locale is applied.
std::string LF(std::string_view format, const std::vector<std::string>& arguments);

template <typename... Arguments>
requires(std::is_convertible_v<const Arguments&, std::string_view>&&...) std::string
    LF(std::string_view format, const Arguments&... arguments) {
    return LF(format, std::vector<std::string>{std::string(std::string_view(arguments))...});
}

}  // namespace zavorovu
