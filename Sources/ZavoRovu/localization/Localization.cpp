#include "ZavoRovu/localization/Localization.h"

#include <atomic>

namespace zavorovu {

namespace {

std::shared_ptr<const LocalizationResources>& installedResources() {
    static std::shared_ptr<const LocalizationResources> resources;
    return resources;
}

}  // namespace

void installLocalizationResources(std::shared_ptr<const LocalizationResources> resources) {
    std::atomic_store(&installedResources(), std::move(resources));
}

std::string L(std::string_view key) {
    if (auto resources = std::atomic_load(&installedResources())) {
        if (auto translated = resources->localizedString(key)) return *translated;
    }
    return std::string(key);
}

std::string LF(std::string_view format, const std::vector<std::string>& arguments) {
    std::string pattern(format);
    if (auto resources = std::atomic_load(&installedResources())) {
        if (auto translated = resources->localizedString(format)) pattern = *translated;
    }
    // Provisional formatter; the complete one fills positional conversions too.
    std::string out;
    std::size_t next = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == '@' && next < arguments.size()) {
            out += arguments[next++];
            ++i;
        } else {
            out.push_back(pattern[i]);
        }
    }
    return out;
}

}  // namespace zavorovu
