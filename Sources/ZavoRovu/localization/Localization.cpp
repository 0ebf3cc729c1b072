#include "ZavoRovu/localization/Localization.h"

#include "ZavoRovu/localization/LocalizedPatterns.h"

#include <atomic>
#include <charconv>

namespace zavorovu {

namespace {

std::shared_ptr<const LocalizationResources>& installedResources() {
    static std::shared_ptr<const LocalizationResources> resources;
    return resources;
}

// The "%n$@" at `percent`, if it is one: its argument number and where it ends.
std::optional<std::pair<std::size_t, std::size_t>> positionalConversion(std::string_view format, std::size_t percent) {
    const std::size_t digits = percent + 1;
    std::size_t end = digits;
    while (end < format.size() && format[end] >= '0' && format[end] <= '9') ++end;
    if (end == digits || end + 1 >= format.size() || format[end] != '$' || format[end + 1] != '@') return std::nullopt;
    std::size_t number = 0;
    const auto [stop, error] = std::from_chars(format.data() + digits, format.data() + end, number);
    if (error != std::errc() || stop != format.data() + end || number == 0) return std::nullopt;
    return std::pair{number, end + 2};
}

std::string formatTextArguments(std::string_view format, const std::vector<std::string>& arguments) {
    std::string out;
    out.reserve(format.size());
    std::size_t nextArgument = 0;
    std::size_t position = 0;
    while (position < format.size()) {
        const auto percent = format.find('%', position);
        if (percent == std::string_view::npos || percent + 1 >= format.size()) {
            out.append(format.substr(position));
            break;
        }
        out.append(format.substr(position, percent - position));
        const char conversion = format[percent + 1];
        if (conversion == '%') {
            out.push_back('%');
            position = percent + 2;
        } else if (conversion == '@') {
            if (nextArgument < arguments.size()) {
                out += arguments[nextArgument++];
            } else {
                out.append("%@");
            }
            position = percent + 2;
        } else if (auto positional = positionalConversion(format, percent)) {
            const auto [number, end] = *positional;
            if (number <= arguments.size()) {
                out += arguments[number - 1];
            } else {
                out.append(format.substr(percent, end - percent));
            }
            position = end;
        } else {
            // Not ours to fill: the percent sign stays and the rest is copied as it is.
            out.push_back('%');
            position = percent + 1;
        }
    }
    return out;
}

}  // namespace

void installLocalizationResources(std::shared_ptr<const LocalizationResources> resources) {
    std::atomic_store(&installedResources(), std::move(resources));
}

std::shared_ptr<const LocalizationResources> installedLocalizationResources() {
    return std::atomic_load(&installedResources());
}

std::string L(std::string_view key) {
    const auto resources = installedLocalizationResources();
    if (!resources) return std::string(key);
    if (auto translated = resources->localizedString(key)) return *translated;
    // Only Chinese texts have templates; others need not make the shared list.
    if (containsCjkIdeograph(key)) {
        if (auto translated = LocalizedPatterns::shared().translate(key)) return *translated;
    }
    return std::string(key);
}

std::string LF(std::string_view format, const std::vector<std::string>& arguments) {
    if (const auto resources = installedLocalizationResources()) {
        // A text with its values filled in may have a translation of its own, as a count
        // of one has ("1 item" beside "%@ items").
        if (!arguments.empty())
            if (auto whole = resources->localizedString(formatTextArguments(format, arguments))) return *whole;
        if (auto translated = resources->localizedString(format)) return formatTextArguments(*translated, arguments);
    }
    return formatTextArguments(format, arguments);
}

}  // namespace zavorovu
