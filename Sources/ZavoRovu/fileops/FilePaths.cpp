/*
 * Splits, joins and compares paths as plain text; `resolve` alone asks the file system.
 */
#include "ZavoRovu/fileops/FilePaths.h"

namespace zavorovu::paths {

// The size check keeps the last slash of "///", so the root does not become empty.
std::string trimmed(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    return std::string(path);
}

std::string join(std::string_view parent, std::string_view name) {
    std::string path(parent);
    if (path.empty() || path.back() != '/') path += '/';
    path += name;
    return path;
}

std::string parent(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return ".";
    // With the slash at 0 the substring below would be empty instead of the root.
    if (slash == 0) return "/";
    return std::string(path.substr(0, slash));
}

std::string lastComponent(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

bool liesBelow(std::string_view path, std::string_view folder) {
    // The added slash stops "/ab" from matching the folder "/a"; the root already ends with one.
    const std::string prefix = folder == "/" ? std::string(folder) : std::string(folder) + "/";
    return path.size() > prefix.size() && path.substr(0, prefix.size()) == prefix;
}

std::string resolve(FileSystem& fileSystem, const std::string& path) { return fileSystem.realPath(path); }

}  // namespace zavorovu::paths
