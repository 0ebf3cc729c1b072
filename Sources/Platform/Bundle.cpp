/*
 * Locates the resources folder, settles on one language and loads two string tables into memory,
 * from which the later text lookups are answered. For the running program, the executable's folder
 * leads to the resources folder, and the constructor then reads the property list before it turns
 * the environment into an ordered list of localization names and takes the first one that has a
 * folder. File contents other than the tables are read from disk on each request. A missing file,
 * folder or key comes back as an empty optional, pointer or table.
 */
#include "Platform/Bundle.h"

#include "ZavoRovu/localization/PropertyList.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>

namespace platform {

namespace {

namespace fs = std::filesystem;

// Reads to the end of the file in chunks. A read error discards what was gathered, so a caller
// gets the whole content or nothing; an empty file gives an empty string, not `nullopt`.
std::optional<std::string> readFile(const fs::path& path) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return std::nullopt;
    std::string bytes;
    std::array<char, 16384> buffer{};
    while (true) {
        const ssize_t count = ::read(descriptor, buffer.data(), buffer.size());
        // A signal interrupted the call before it delivered data, so the same read is simply
        // repeated.
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) {
            ::close(descriptor);
            return std::nullopt;
        }
        if (count == 0) break;
        bytes.append(buffer.data(), static_cast<std::size_t>(count));
    }
    ::close(descriptor);
    return bytes;
}

// The text entries of a property-list dictionary file; empty when it is missing or damaged.
std::map<std::string, std::string, std::less<>> readTextDictionary(const fs::path& path) {
    std::map<std::string, std::string, std::less<>> table;
    const auto bytes = readFile(path);
    if (!bytes) return table;
    const auto entries = zavorovu::readPropertyListDictionary(*bytes);
    if (!entries) return table;
    for (const auto& entry : *entries) {
        // Entries without a text value are skipped, and `emplace` keeps the first of two entries
        // with the same key.
        if (entry.text) table.emplace(entry.key, *entry.text);
    }
    return table;
}

// A value already listed keeps its earlier, more preferred place.
void appendUnique(std::vector<std::string>& list, std::string value) {
    if (!value.empty() && std::find(list.begin(), list.end(), value) == list.end()) list.push_back(std::move(value));
}

// "de_DE.UTF-8@euro" -> "de-DE", "de_DE", "de". Whether the locale is one of traditional
// Chinese characters.
bool appendCandidates(std::vector<std::string>& candidates, std::string_view locale) {
    // With neither character present, `find_first_of` gives `npos` and the whole name stays.
    locale = locale.substr(0, locale.find_first_of(".@"));
    if (locale.empty() || locale == "C" || locale == "POSIX") return false;
    const auto separator = locale.find_first_of("_-");
    const std::string language(locale.substr(0, separator));
    const std::string region =
        separator == std::string_view::npos ? std::string() : std::string(locale.substr(separator + 1));
    // The prefix test also accepts a script followed by a territory: "zh_Hant_TW" splits into "zh"
    // and "Hant_TW".
    const bool traditional =
        language == "zh" && (region == "TW" || region == "HK" || region == "MO" || region.starts_with("Hant"));
    // The script name goes ahead of the regional ones: "zh_TW" gives "zh-Hant", "zh-TW", "zh_TW",
    // "zh". A bare "zh" counts as simplified.
    if (language == "zh") appendUnique(candidates, traditional ? "zh-Hant" : "zh-Hans");
    if (!region.empty()) {
        appendUnique(candidates, language + "-" + region);
        appendUnique(candidates, language + "_" + region);
    }
    appendUnique(candidates, language);
    return traditional;
}

}  // namespace

Bundle::Environment Bundle::processEnvironment() {
    Environment environment;
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        // An unset variable is left out, while one set to nothing is kept as an empty text, which
        // `preferredLanguages` passes over.
        if (const char* value = std::getenv(name)) environment.emplace(name, value);
    }
    return environment;
}

// LANGUAGE "zh_TW:en" with LANG "de_DE.UTF-8" gives "zh-Hant", "zh-TW", "zh_TW", "zh", "en",
// "zh-Hans", "de-DE", "de_DE", "de".
std::vector<std::string> Bundle::preferredLanguages(const Environment& environment) {
    std::vector<std::string> candidates;
    // A reader of traditional characters is better served by simplified ones than by the
    // next language asked for, so they follow the candidates of the same setting.
    const auto thenSimplified = [&](bool traditional) {
        if (traditional) appendUnique(candidates, "zh-Hans");
    };
    if (auto list = environment.find("LANGUAGE"); list != environment.end()) {
        bool traditional = false;
        std::string_view rest = list->second;
        while (!rest.empty()) {
            const auto colon = rest.find(':');
            // `|=` does not short-circuit, so the entries after a traditional one are still
            // appended. An empty entry, as in "de::en", adds nothing.
            traditional |= appendCandidates(candidates, rest.substr(0, colon));
            rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        }
        thenSimplified(traditional);
    }
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (auto value = environment.find(name); value != environment.end() && !value->second.empty()) {
            thenSimplified(appendCandidates(candidates, value->second));
            // The first non-empty variable decides even when it yields no candidate: LC_ALL "C"
            // keeps LANG from being consulted.
            break;
        }
    }
    return candidates;
}

std::optional<fs::path> Bundle::findResources(const fs::path& executableDirectory) {
    for (const auto& candidate :
         {executableDirectory / "Resources", executableDirectory / ".." / "share" / "wharfline" / "Resources"}) {
        std::error_code error;
        // The `error_code` overload makes a folder that cannot be examined count as absent instead
        // of throwing. Normalizing folds the "..": "/opt/bin/../share" becomes "/opt/share".
        if (fs::is_directory(candidate, error)) return candidate.lexically_normal();
    }
    return std::nullopt;
}

std::optional<fs::path> Bundle::executableDirectory() {
    std::error_code error;
    // The kernel's link names the running binary whatever the working directory or `argv[0]` is.
    const auto executable = fs::read_symlink("/proc/self/exe", error);
    if (error) return std::nullopt;
    return executable.parent_path();
}

std::shared_ptr<const Bundle> Bundle::ofRunningExecutable() {
    const auto directory = executableDirectory();
    if (!directory) return nullptr;
    const auto resources = findResources(*directory);
    if (!resources) return nullptr;
    return std::make_shared<const Bundle>(*resources);
}

// `info_` is read through `resourcesDirectory_`, so that member must stay declared before it.
Bundle::Bundle(fs::path resourcesDirectory, const Environment& environment)
    : resourcesDirectory_(std::move(resourcesDirectory)),
      info_(readTextDictionary(resourcesDirectory_ / "Info.plist")) {
    const auto region = info_.find("CFBundleDevelopmentRegion");
    developmentRegion_ = region != info_.end() && !region->second.empty() ? region->second : "en";

    // One localization for the process, as bundles do: the first preferred language the
    // bundle has, else the development region. Tables are never chained across languages,
    // so a text missing from the chosen table shows in the source language, not in a third one.
    auto wanted = preferredLanguages(environment);
    // Goes last, as the fallback; if the user already asked for this language, it keeps the higher
    // place.
    appendUnique(wanted, developmentRegion_);
    for (auto& name : wanted) {
        // Names come from the environment: only plain localization names become paths.
        if (name.find('/') != std::string::npos || name == "." || name == "..") continue;
        std::error_code error;
        const auto folder = resourcesDirectory_ / (name + ".lproj");
        // The folder alone decides. If its strings file is missing or unreadable, the language is
        // still chosen, with an empty table.
        if (!fs::is_directory(folder, error)) continue;
        table_ = readTextDictionary(folder / "Localizable.strings");
        // Moving out of `wanted` is fine because the loop ends here.
        localization_ = std::move(name);
        break;
    }
}

std::optional<std::string> Bundle::infoString(std::string_view key) const {
    if (auto found = info_.find(key); found != info_.end()) return found->second;
    return std::nullopt;
}

// The top folder is tried first, so a file there hides a localized one of the same name. With "de"
// chosen, "icon" and "png" try "icon.png", then "de.lproj/icon.png". An empty extension adds no
// dot.
std::optional<fs::path> Bundle::resourcePath(std::string_view name, std::string_view extension) const {
    std::string file(name);
    if (!extension.empty()) file += "." + std::string(extension);
    std::error_code error;
    if (auto path = resourcesDirectory_ / file; fs::is_regular_file(path, error)) return path;
    if (localization_) {
        if (auto path = resourcesDirectory_ / (*localization_ + ".lproj") / file; fs::is_regular_file(path, error))
            return path;
    }
    return std::nullopt;
}

std::optional<std::string> Bundle::localizedString(std::string_view key) const {
    if (auto found = table_.find(key); found != table_.end()) return found->second;
    return std::nullopt;
}

// Gives nothing both when no such file exists and when reading it fails.
std::optional<std::string> Bundle::resourceData(std::string_view name, std::string_view extension) const {
    const auto path = resourcePath(name, extension);
    if (!path) return std::nullopt;
    return readFile(*path);
}

}  // namespace platform
