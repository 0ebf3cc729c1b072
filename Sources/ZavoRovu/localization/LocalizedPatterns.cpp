#include "ZavoRovu/localization/LocalizedPatterns.h"

#include "ZavoRovu/foundation/UnicodeText.h"
#include "ZavoRovu/localization/PropertyList.h"

#include <algorithm>

namespace zavorovu {

namespace {

constexpr std::string_view hole = "{}";

}  // namespace

bool containsCjkIdeograph(std::string_view text) {
    std::size_t offset = 0;
    while (offset < text.size()) {
        const char32_t scalar = unicode::decodeScalar(text, offset);
        if (scalar >= 0x4E00 && scalar <= 0x9FFF) return true;
    }
    return false;
}

LocalizedPatterns& LocalizedPatterns::shared() {
    // Never destroyed: other threads may still translate while the process exits.
    static LocalizedPatterns* const instance = new LocalizedPatterns(installedLocalizationResources());
    return *instance;
}

LocalizedPatterns::LocalizedPatterns(std::shared_ptr<const LocalizationResources> resources)
    : resources_(std::move(resources)) {
    if (!resources_) return;
    const auto bytes = resources_->resourceData("Patterns", "plist");
    if (!bytes) return;
    auto entries = readPropertyListDictionary(*bytes);
    if (!entries) return;
    if (!std::all_of(entries->begin(), entries->end(), [](const auto& entry) { return entry.text.has_value(); }))
        return;

    std::vector<std::pair<std::size_t, PropertyListEntry*>> byLength;
    byLength.reserve(entries->size());
    for (auto& entry : *entries) byLength.emplace_back(unicode::characterCount(entry.key), &entry);
    std::stable_sort(byLength.begin(), byLength.end(), [](const auto& a, const auto& b) { return a.first > b.first; });

    for (const auto& [length, entry] : byLength) {
        if (auto matcher = TemplateMatcher::make(entry->key)) patterns_.push_back({std::move(*matcher), *entry->text});
    }
}

std::optional<std::string> LocalizedPatterns::translate(std::string_view text) const {
    if (patterns_.empty() || !containsCjkIdeograph(text)) return std::nullopt;
    // Held for the whole miss, so one text is matched once however many threads ask.
    std::lock_guard guard(lock_);
    if (auto cached = cache_.find(std::string(text)); cached != cache_.end()) return cached->second;
    auto result = answer(text);
    if (cache_.size() > cacheLimit) cache_.clear();
    cache_.emplace(std::string(text), result);
    return result;
}

std::optional<std::string> LocalizedPatterns::answer(std::string_view text) const {
    for (const auto& pattern : patterns_) {
        const auto values = pattern.matcher.match(text);
        if (!values) continue;
        // Holes are filled in the template's own text, never inside a value already
        // inserted, so a value that itself holds "{}" cannot take the next one's place.
        std::string filled;
        std::size_t position = 0;
        for (const auto value : *values) {
            const auto found = pattern.output.find(hole, position);
            if (found == std::string::npos) break;
            filled.append(pattern.output, position, found - position);
            if (auto translated = resources_->localizedString(value)) {
                filled += *translated;
            } else {
                filled += value;
            }
            position = found + hole.size();
        }
        filled.append(pattern.output, position);
        return filled;
    }
    return std::nullopt;
}

std::size_t LocalizedPatterns::cacheCount() const {
    std::lock_guard guard(lock_);
    return cache_.size();
}

bool LocalizedPatterns::isCached(std::string_view text) const {
    std::lock_guard guard(lock_);
    return cache_.contains(std::string(text));
}

}  // namespace zavorovu
