/*
 * Stores icon images under fresh UUID names, lists them and sweeps out those no longer used.
 * Saving validates the image before it touches the disk. Sweeping relies on the names that saving
 * gives, so the two must change together.
 */
#include "VeskaDock/store/CustomIconFiles.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "VeskaDock/store/IconTexts.h"
#include "VeskaDock/store/ItemSettingsResources.h"
#include "ZavoRovu/fileops/FilePaths.h"
#include "ZavoRovu/foundation/Uuid.h"
#include "ZavoRovu/localization/Localization.h"
#include "ZavoRovu/model/ConfigError.h"

namespace veskadock {

namespace {

// What an interrupted write leaves behind: ".<name>.<UUID>.tmp". It is no icon.
bool isTemporary(const std::string& name) { return name.starts_with('.') && name.ends_with(".tmp"); }

// A name this folder's writes give: "<UUID>.<extension>".
bool isOwnName(const std::string& name) {
    // The split is at the first dot, so a UUID followed by .tar.gz is not taken for an own name:
    // the rest, tar.gz, still holds a dot and is refused as an extension.
    const std::size_t dot = name.find('.');
    return dot != std::string::npos && zavorovu::Uuid::parse(std::string_view(name).substr(0, dot)) &&
           CustomIconFiles::safeExtension(std::string_view(name).substr(dot + 1)).has_value();
}

}  // namespace

// Paths in `used` are compared as text, so they must be spelled as this folder joined with the
// file name. An icon listed under another spelling counts as unused and is removed.
std::vector<std::string> CustomIconFiles::sweep(const std::set<std::string>& used, bool keepNamed) const {
    std::vector<std::string> removed;
    std::vector<std::string> names;
    try {
        names = files_.namesIfPresent(folder_).value_or(std::vector<std::string>{});
    } catch (const std::exception&) {
        return removed;
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const std::string path = zavorovu::paths::join(folder_, name);
        const auto status = files_.statusIfAny(path);
        if (!status || !status->isRegular()) continue;
        // Temporaries go whatever `keepNamed` says.
        const bool unused = isTemporary(name) || (!keepNamed && isOwnName(name) && !used.contains(path));
        if (!unused) continue;
        // A file that cannot be removed is left out of the answer, and the sweep goes on with the
        // next.
        try {
            files_.remove(path);
            removed.push_back(path);
        } catch (const std::exception&) {}
    }
    return removed;
}

CustomIconFiles::CustomIconFiles(const std::string& dataDirectory, zavorovu::StorageFiles files)
    : folder_(zavorovu::paths::join(dataDirectory, "Icons")), files_(files) {}

std::optional<std::string> CustomIconFiles::safeExtension(std::string_view extension) {
    if (extension.empty() || extension.size() > 8) return std::nullopt;
    std::string result;
    // Plain ASCII ranges keep the result independent of the locale. PNG gives png, while a dot, a
    // slash or a byte beyond ASCII refuses the whole extension.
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

std::string CustomIconFiles::save(std::string_view bytes, std::string_view extension) const {
    // This comes first, so that refused bytes create neither folder nor file.
    const std::string format = ItemSettingsResources::validateImage(bytes);
    // The extension becomes part of a file name: outside text never chooses the folder.
    auto chosen = safeExtension(extension);
    if (!chosen) chosen = safeExtension(format);
    if (!chosen) throw zavorovu::ConfigError::invalid(zavorovu::L(texts::invalidIconImage));
    files_.makeDirectories(folder_);
    const std::string target = zavorovu::paths::join(folder_, files_.newUuidText() + "." + *chosen);
    files_.writeNew(target, bytes, 0644);
    return target;
}

std::vector<std::string> CustomIconFiles::list() const {
    std::vector<std::string> found;
    std::vector<std::string> folders{folder_};
    while (!folders.empty()) {
        // Moved out before the pop, because folders found below are pushed onto the same stack.
        const std::string folder = std::move(folders.back());
        folders.pop_back();
        std::vector<std::string> names;
        try {
            names = files_.namesIfPresent(folder).value_or(std::vector<std::string>{});
        } catch (const std::exception&) {
            continue;
        }
        for (const std::string& name : names) {
            const std::string path = zavorovu::paths::join(folder, name);
            const auto status = files_.statusIfAny(path);
            if (!status) continue;
            if (status->isRegular() && !isTemporary(name))
                found.push_back(path);
            else if (status->isDirectory())
                folders.push_back(path);
        }
    }
    // The walk takes the folder found last first, so only this sort gives a stable order.
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace veskadock
