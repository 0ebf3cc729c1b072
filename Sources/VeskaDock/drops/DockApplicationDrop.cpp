/*
 * Decides whether files dropped on an application item can be handed to it. Resolution comes
 * first: the item's target becomes an absolute path, with a parsed desktop entry when it ends in
 * ".desktop", and nothing when the program behind it is missing or not executable. The later
 * questions, whether the files are accepted and whether this is the phone link, work on that
 * result, where an absent entry stands for a plain executable. No result is cached here, so
 * resolving an item again reads the file system again.
 */
#include "VeskaDock/drops/DockApplicationDrop.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <set>
#include <string_view>
#include <system_error>
#include <variant>

#include <QMimeDatabase>

#include "Platform/linux/ExecLine.h"
#include "ZavoRovu/fileops/FileSystem.h"

namespace veskadock {

namespace {

bool executableFile(zavorovu::FileSystem& fileSystem, const std::string& path) {
    try {
        const zavorovu::FileStatus status = fileSystem.status(AT_FDCWD, path, 0);
        // One execute bit of the three is enough, whoever the current user is. The regular-file
        // test keeps out folders, which usually carry those bits too.
        return status.isRegular() && (status.mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
    } catch (const std::system_error&) {
        return false;
    }
}

// The text of a small file; none when it cannot be read or is too large to be an entry.
std::optional<std::string> smallFile(zavorovu::FileSystem& fileSystem, const std::string& path) {
    std::string text;
    try {
        const int fd = fileSystem.open(AT_FDCWD, path, O_RDONLY | O_CLOEXEC);
        char buffer[4096];
        std::size_t count = 0;
        // The size is tested before each read, so the text can pass the limit by one buffer at
        // most, 262144 + 4096 bytes. The test after the loop refuses that overrun, while a file of
        // exactly 262144 bytes is still accepted.
        while (text.size() <= 256 * 1024 && (count = fileSystem.read(fd, buffer, sizeof buffer)) > 0)
            text.append(buffer, count);
        fileSystem.close(fd);
    } catch (const std::system_error&) {
        return std::nullopt;
    }
    if (text.size() > 256 * 1024) return std::nullopt;
    return text;
}

std::optional<platform::x11::ExecLine> execLine(const platform::x11::DesktopEntry& entry) {
    auto parsed = platform::x11::ExecLine::parse(entry.exec);
    if (!std::holds_alternative<platform::x11::ExecLine>(parsed)) return std::nullopt;
    return std::get<platform::x11::ExecLine>(std::move(parsed));
}

}  // namespace

std::optional<DockApplicationDrop::Application> DockApplicationDrop::application(const zavorovu::DockItem& item,
                                                                                 const Probe& probe) {
    if (item.kind != zavorovu::ItemKind::app) return std::nullopt;
    std::string path = item.target;
    // Drops only the tilde: with the home folder "/home/u", "~/a.desktop" becomes
    // "/home/u/a.desktop". A form such as "~name/x" is left as it is and refused below as
    // relative.
    if (path == "~" || path.starts_with("~/")) path = probe.homeFolder + path.substr(1);
    if (!path.starts_with("/")) return std::nullopt;
    if (!path.ends_with(".desktop")) {
        if (!executableFile(probe.fileSystem, path)) return std::nullopt;
        return Application{path, std::nullopt};
    }
    const auto text = smallFile(probe.fileSystem, path);
    if (!text) return std::nullopt;
    auto entry = platform::x11::parseDesktopEntry(*text, "");
    if (!entry || entry->hidden) return std::nullopt;
    const auto line = execLine(*entry);
    if (!line) return std::nullopt;
    for (const std::string& program : {entry->tryExec, line->program()}) {
        // An entry without TryExec gives an empty name here and is judged by its Exec program
        // alone; each name that is present must resolve and be executable.
        if (program.empty()) continue;
        const auto found = platform::x11::resolveProgram(program, probe.searchPath);
        if (!found || !executableFile(probe.fileSystem, *found)) return std::nullopt;
    }
    return Application{path, std::move(entry)};
}

bool DockApplicationDrop::accepts(const Application& application, const std::vector<std::string>& files) {
    if (!countFits(files.size())) return false;
    if (!application.entry) return true;
    const auto line = execLine(*application.entry);
    if (!line || !line->takesTargets()) return false;
    const std::set<std::string> types(application.entry->mimeTypes.begin(), application.entry->mimeTypes.end());
    if (types.empty()) return false;
    const QMimeDatabase database;
    return std::all_of(files.begin(), files.end(), [&](const std::string& file) {
        const QMimeType type = database.mimeTypeForFile(QString::fromLocal8Bit(file.data(), qsizetype(file.size())));
        // The exact type is tried first, then its ancestors: an entry listing text/plain also
        // takes a C source file, whose type text/x-csrc descends from it. One file that matches
        // neither way refuses the whole drop.
        if (types.count(type.name().toStdString())) return true;
        const auto parents = type.allAncestors();
        return std::any_of(parents.begin(), parents.end(),
                           [&](const QString& parent) { return types.count(parent.toStdString()) != 0; });
    });
}

bool DockApplicationDrop::sendsToNearbyDevice(const Application& application) {
    if (!application.entry) return false;
    // By its desktop-file id, or the file's name where it lies outside the data folders.
    const std::string& path = application.entry->path.empty() ? application.path : application.entry->path;
    const std::string file = path.substr(path.rfind('/') + 1);
    constexpr std::string_view link = "org.kde.kdeconnect";
    return application.entry->id.starts_with(link) || file.starts_with(link);
}

}  // namespace veskadock
