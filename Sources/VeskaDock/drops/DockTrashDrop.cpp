/*
 * Decides whether dropped paths are to be trashed, ejected or refused, reads mount points out of
 * mount table text, and words the failure messages. The result of resolve() is plain data: nothing
 * here moves a file or ejects a volume. Volume knowledge comes in through a callback, asked path
 * by path until one refuses the drop.
 */
#include "VeskaDock/drops/DockTrashDrop.h"

#include <algorithm>
#include <string_view>

#include "Platform/linux/MountTable.h"
#include "ZavoRovu/foundation/FailureText.h"
#include "ZavoRovu/foundation/UnicodeText.h"
#include "ZavoRovu/localization/Localization.h"

namespace veskadock::DockTrashDrop {

namespace {

std::string trimmed(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::string nameOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

Plan resolve(const std::vector<std::string>& paths, const VolumeRoot& volumeRoot) {
    // A default Plan is forbidden, so every bare {} returned from here refuses the whole drop, an
    // empty one included.
    if (paths.empty()) return {};
    std::vector<std::string> volumes, files;
    for (const std::string& path : paths) {
        const std::string clean = trimmed(path);
        if (clean == "/") return {};
        const auto root = volumeRoot ? volumeRoot(clean) : std::nullopt;
        // A volume that must stay is not moved to the Trash either.
        if (root && !*root) return {};
        (root ? volumes : files).push_back(path);
    }
    if (!volumes.empty() && !files.empty()) return {};
    if (files.empty()) {
        // Trimming comes before sorting so that "/media/a/" and "/media/a" become equal neighbours
        // and unique() keeps one. Files below keep their dropped order and spelling.
        for (std::string& volume : volumes) volume = trimmed(volume);
        std::sort(volumes.begin(), volumes.end());
        volumes.erase(std::unique(volumes.begin(), volumes.end()), volumes.end());
        return {Plan::Action::eject, std::move(volumes)};
    }
    return {Plan::Action::trash, files};
}

std::vector<std::string> mountPoints(std::string_view table) {
    std::vector<std::string> points;
    platform::x11::forEachMountTableLine(table, [&](std::string_view line) {
        auto fields = platform::x11::mountTableFields(line);
        // Counted from zero, field 4 of a mountinfo line is the mount point: "/mnt/a" in "36 35
        // 98:0 / /mnt/a rw".
        if (fields.size() > 4 && fields[4].starts_with('/')) points.push_back(std::move(fields[4]));
    });
    return points;
}

std::string trashFailure(const std::string& path, int code) {
    // Trimmed first, because nameOf() gives an empty name for a path ending in a slash. The
    // volumes of an eject plan are trimmed already.
    return zavorovu::unicode::shownBytes(nameOf(trimmed(path))) + "：" + zavorovu::errnoText(code);
}

std::string trashFailures(const std::vector<std::string>& failures) {
    std::string listed;
    for (const std::string& failure : failures) listed += (listed.empty() ? "" : "；") + failure;
    return zavorovu::LF("无法移到废纸篓：%@", {listed});
}

std::string ejectFailure(const std::string& volume, const std::string& reason) {
    return zavorovu::LF("Couldn’t eject %@. %@", {nameOf(volume), reason});
}

bool isMountPoint(const std::string& path, const std::string& mountinfo) {
    const std::string clean = trimmed(path);
    if (clean == "/") return false;
    const auto points = mountPoints(mountinfo);
    // A comparison of text: links in the path are not resolved.
    return std::find(points.begin(), points.end(), clean) != points.end();
}

}  // namespace veskadock::DockTrashDrop
