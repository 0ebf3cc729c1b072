#include "VeskaDock/store/CustomIconFiles.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "VeskaDock/settings/ItemSettingsResources.h"
#include "ZavoRovu/localization/Localization.h"
#include "ZavoRovu/model/ConfigError.h"

namespace veskadock {

namespace {

// What an interrupted write leaves behind: ".<name>.<UUID>.tmp". It is no icon.
bool isTemporary(const std::string& name) {
    return name.starts_with('.') && name.ends_with(".tmp");
}

}  // namespace

CustomIconFiles::CustomIconFiles(std::filesystem::path dataDirectory, zavorovu::StorageFiles files)
    : folder_(std::move(dataDirectory) / "Icons"), files_(files) {}

std::optional<std::string> CustomIconFiles::safeExtension(std::string_view extension) {
    if (extension.empty() || extension.size() > 8)
        return std::nullopt;
    std::string result;
    for (const char character : extension) {
        if (character >= 'A' && character <= 'Z')
            result += static_cast<char>(character - 'A' + 'a');
        else if ((character >= 'a' && character <= 'z') || (character >= '0' && character <= '9'))
            result += character;
        else
            return std::nullopt;
    }
    return result;
}

std::filesystem::path CustomIconFiles::save(std::string_view bytes, std::string_view extension) const {
    const std::string format = ItemSettingsResources::validateImage(bytes);
    // The extension becomes part of a file name: outside text never chooses the folder.
    auto chosen = safeExtension(extension);
    if (!chosen)
        chosen = safeExtension(format);
    if (!chosen)
        throw zavorovu::ConfigError::invalid(zavorovu::L("图标需为有效图片，小于 10MB 和 1600 万像素"));
    files_.makeDirectories(folder_.string());
    const std::filesystem::path target = folder_ / (files_.newUuidText() + "." + *chosen);
    files_.writeNew(target.string(), bytes, 0644);
    return target;
}

std::vector<std::filesystem::path> CustomIconFiles::list() const {
    std::vector<std::filesystem::path> result;
    std::error_code error;
    std::filesystem::recursive_directory_iterator walk(folder_, std::filesystem::directory_options::skip_permission_denied,
                                                       error);
    for (const std::filesystem::recursive_directory_iterator end; !error && walk != end; walk.increment(error)) {
        std::error_code statusError;
        const auto status = walk->symlink_status(statusError);
        if (!statusError && std::filesystem::is_regular_file(status) && !isTemporary(walk->path().filename().string()))
            result.push_back(walk->path());
    }
    std::sort(result.begin(), result.end());
    return result;
}

}  // namespace veskadock
