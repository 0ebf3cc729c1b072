/*
 * Finds a free path beside an item by splitting its last component into stem and extension and
 * probing numbered names in turn. The answer holds for the moment of the probe: nothing reserves
 * the name.
 */
#include "ZavoRovu/fileops/BrowserDuplicate.h"

#include "ZavoRovu/fileops/FileEntryIdentity.h"
#include "ZavoRovu/fileops/FilePaths.h"
#include "ZavoRovu/foundation/DecimalText.h"
#include "ZavoRovu/localization/Localization.h"
#include "ZavoRovu/model/ConfigError.h"

namespace zavorovu {

std::string BrowserDuplicate::destination(const std::string& path, FileSystem& fileSystem) {
    const std::string name = paths::lastComponent(path);
    if (path.empty() || path.front() != '/' || path.find('\0') != std::string::npos || name.empty())
        throw ConfigError::invalid(L("只能复制本机文件"));
    const std::string folder = paths::parent(path);
    // A leading dot starts a hidden name, not an extension.
    const auto dot = name.rfind('.');
    // "a.tar.gz" splits at its last dot into "a.tar" and ".gz"; ".profile" and "name." stay whole
    // as the stem.
    const bool hasExtension = dot != std::string::npos && dot > 0 && dot + 1 < name.size();
    const std::string stem = hasExtension ? name.substr(0, dot) : name;
    const std::string extension = hasExtension ? name.substr(dot) : std::string();

    for (int attempt = 1; attempt <= maximumCandidates; ++attempt) {
        const std::string suffix = attempt == 1 ? L(" 副本") : LF(" 副本 %@", decimal::formatInteger(attempt));
        std::string candidate = paths::join(folder, stem + suffix + extension);
        // exists throws on errors other than a missing entry, which ends the search instead of
        // passing for a free name.
        if (!exists(candidate, fileSystem)) return candidate;
    }
    throw ConfigError::invalid(L("同名副本过多，请先整理此文件夹"));
}

}  // namespace zavorovu
