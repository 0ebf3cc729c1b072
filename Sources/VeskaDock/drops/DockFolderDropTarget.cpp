/*
 * Finds the folder a drop on a dock item would land in, working on path text alone, and separately
 * asks the file system whether the sources share that folder's device. An item is first narrowed
 * to its one path; that path is then expanded against the home folder, standardized and tested for
 * a bundle name. A caller holding just a path string enters at the second step. Each step that
 * cannot settle on a single usable folder gives none.
 */
#include "VeskaDock/drops/DockFolderDropTarget.h"

#include <fcntl.h>

#include <algorithm>
#include <system_error>

#include "VeskaDock/store/WindowOpeningOrigin.h"
#include "ZavoRovu/fileops/FileSystem.h"

namespace veskadock::DockFolderDropTarget {

namespace {

bool belowHome(const std::string& path) { return path == "~" || path.starts_with("~/"); }

// The last component's extension, in ASCII lower case: bundle names are ASCII.
bool namesBundle(const std::string& path) {
    std::string last = path;
    while (last.size() > 1 && last.back() == '/') last.pop_back();
    const std::size_t slash = last.find_last_of('/');
    if (slash != std::string::npos) last = last.substr(slash + 1);
    const std::size_t dot = last.find_last_of('.');
    // A dot in first place marks a hidden name, not an extension: ".app" is no bundle, while
    // "/x/Foo.APP/" loses its slash, yields "app" and is one.
    if (dot == std::string::npos || dot == 0) return false;
    std::string extension = last.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return extension == "app";
}

}  // namespace

bool accepts(const std::string& path) { return (path.starts_with('/') || belowHome(path)) && !namesBundle(path); }

std::optional<std::string> path(const zavorovu::DockItem& item) {
    if (item.kind == zavorovu::ItemKind::folder) return item.target.empty() ? std::nullopt : std::optional(item.target);
    std::optional<std::string> single;
    const auto consider = [&single](const std::string& candidate) {
        // Empty and repeated paths are passed over. A target "/a" with files "/a" and "" gives
        // "/a"; a further file "/b" makes the lambda return false.
        if (candidate.empty() || candidate == single) return true;
        if (single) return false;
        single = candidate;
        return true;
    };
    if (!consider(item.target)) return std::nullopt;
    for (const std::string& file : item.files)
        if (!consider(file)) return std::nullopt;
    return single;
}

std::optional<std::string> url(const std::string& path, const std::string& home) {
    std::string expanded = path;
    if (belowHome(path)) {
        if (!home.starts_with('/')) return std::nullopt;
        // Drops just the tilde and keeps the slash: "~/Docs" with home "/home/u" becomes
        // "/home/u/Docs", and "~" becomes the home folder itself.
        expanded = home + path.substr(1);
    }
    if (!expanded.starts_with('/') || expanded.find('\0') != std::string::npos) return std::nullopt;
    std::string folder = standardizedPath(expanded);
    // Tested on the standardized path, since ".." can uncover a bundle: "/a/Foo.app/x/.." passes
    // accepts() but ends as "/a/Foo.app".
    if (namesBundle(folder)) return std::nullopt;
    return folder;
}

std::optional<std::string> url(const zavorovu::DockItem& item, const std::string& home) {
    const auto single = path(item);
    if (!single) return std::nullopt;
    return url(*single, home);
}

bool sameVolume(zavorovu::FileSystem& fileSystem, const std::vector<std::string>& sources, const std::string& folder) {
    if (sources.empty()) return false;
    try {
        const auto target = fileSystem.status(AT_FDCWD, folder, 0);
        for (const std::string& source : sources)
            if (fileSystem.status(AT_FDCWD, source, AT_SYMLINK_NOFOLLOW).device != target.device) return false;
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

}  // namespace veskadock::DockFolderDropTarget
