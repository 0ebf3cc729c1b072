#pragma once

#include "ZavoRovu/localization/Localization.h"
#include "ZavoRovu/localization/TemplateMatcher.h"

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zavorovu {

// Whether `text` has a scalar in U+4E00...U+9FFF, the texts that templates translate.
bool containsCjkIdeograph(std::string_view text);

// The templates of the bundle's "Patterns.plist", which translate Chinese texts
// composed at run time, with a cache of the answers given (absent answers included).
class LocalizedPatterns final {
public:
    // Entries beyond this empty the cache as a whole, so it holds at most one more.
    static constexpr std::size_t cacheLimit = 512;

    // The process's instance, made on first use from the installed resources and never
    // replaced: a changed "Patterns.plist" takes effect in the next process.
    static LocalizedPatterns& shared();

    // Templates from `resources`' "Patterns.plist"; captured values are looked up in
    // its string table. Without resources there are no templates.
    explicit LocalizedPatterns(std::shared_ptr<const LocalizationResources> resources);

    LocalizedPatterns(const LocalizedPatterns&) = delete;
    LocalizedPatterns& operator=(const LocalizedPatterns&) = delete;

    // The first matching template's translation of `text`, or nothing.
    std::optional<std::string> translate(std::string_view text) const;

    std::size_t templateCount() const { return patterns_.size(); }
    std::size_t cacheCount() const;
    bool isCached(std::string_view text) const;

private:
    struct Pattern {
        TemplateMatcher matcher;
        std::string output;
    };

    std::optional<std::string> answer(std::string_view text) const;

    std::shared_ptr<const LocalizationResources> resources_;
    std::vector<Pattern> patterns_;
    mutable std::mutex lock_;
    mutable std::unordered_map<std::string, std::optional<std::string>> cache_;
};

}  // namespace zavorovu
