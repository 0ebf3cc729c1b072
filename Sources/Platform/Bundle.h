#pragma once

#include "ZavoRovu/localization/Localization.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The application bundle: the "Resources" folder installed beside the executable, with
// its information-property list, its string tables per language ("<lang>.lproj/
// Localizable.strings") and its other resources. Read once when made, then unchanging,
// so any thread may use it.
class Bundle final : public zavorovu::LocalizationResources {
public:
    // The variables that choose the user's languages, by name.
    using Environment = std::map<std::string, std::string, std::less<>>;

    // LANGUAGE, LC_ALL, LC_MESSAGES and LANG of this process, where set.
    static Environment processEnvironment();

    // The localization names to look for, most preferred first: each entry of LANGUAGE
    // (a colon-separated list), then the first of LC_ALL, LC_MESSAGES and LANG that is
    // set. "de_DE.UTF-8" gives "de-DE", "de_DE", "de"; Chinese of the mainland and
    // Singapore also gives "zh-Hans", of Taiwan, Hong Kong and Macau "zh-Hant". "C" and
    // "POSIX" give nothing.
    static std::vector<std::string> preferredLanguages(const Environment& environment);

    // "<dir>/Resources", else the installed "<dir>/../share/wharfline/Resources".
    static std::optional<std::filesystem::path> findResources(const std::filesystem::path& executableDirectory);

    // The folder of the running executable.
    static std::optional<std::filesystem::path> executableDirectory();

    // The bundle of the running executable, or nothing when its resources are missing.
    static std::shared_ptr<const Bundle> ofRunningExecutable();

    explicit Bundle(std::filesystem::path resourcesDirectory, const Environment& environment = processEnvironment());

    const std::filesystem::path& resourcesDirectory() const { return resourcesDirectory_; }

    // A text value of the information-property list ("CFBundleShortVersionString").
    std::optional<std::string> infoString(std::string_view key) const;

    // "CFBundleDevelopmentRegion", else "en".
    const std::string& developmentRegion() const { return developmentRegion_; }

    // The one localization in use: the first preferred language the bundle has a folder
    // for, else the development region's; none when the bundle has neither.
    const std::optional<std::string>& localization() const { return localization_; }

    // "<name>.<extension>" at the top of the bundle, else in the localization's folder.
    std::optional<std::filesystem::path> resourcePath(std::string_view name, std::string_view extension) const;

    std::optional<std::string> localizedString(std::string_view key) const override;
    std::optional<std::string> resourceData(std::string_view name, std::string_view extension) const override;

private:
    using Table = std::map<std::string, std::string, std::less<>>;

    std::filesystem::path resourcesDirectory_;
    Table info_;
    std::string developmentRegion_;
    std::optional<std::string> localization_;
    Table table_;
};

}  // namespace platform
