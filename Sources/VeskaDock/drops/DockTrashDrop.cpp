#include "VeskaDock/drops/DockTrashDrop.h"

#include <algorithm>
#include <string_view>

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
        for (std::string& volume : volumes) volume = trimmed(volume);
        std::sort(volumes.begin(), volumes.end());
        volumes.erase(std::unique(volumes.begin(), volumes.end()), volumes.end());
        return {Plan::Action::eject, std::move(volumes)};
    }
    return {Plan::Action::trash, files};
}

std::vector<std::string> mountPoints(std::string_view table) {
    std::vector<std::string> points;
    while (!table.empty()) {
        const std::size_t end = table.find('\n');
        const std::string_view line = table.substr(0, end);
        table = end == std::string_view::npos ? std::string_view() : table.substr(end + 1);
        std::size_t start = 0;
        for (int field = 0; field < 4 && start != std::string_view::npos; ++field) {
            start = line.find(' ', start);
            if (start != std::string_view::npos) ++start;
        }
        if (start == std::string_view::npos) continue;
        const std::string_view escaped = line.substr(start, line.find(' ', start) - start);
        std::string point;
        for (std::size_t index = 0; index < escaped.size(); ++index) {
            if (escaped[index] == '\\' && index + 3 < escaped.size()) {
                const std::string_view digits = escaped.substr(index + 1, 3);
                if (digits.find_first_not_of("01234567") == std::string_view::npos) {
                    point.push_back(
                        static_cast<char>((digits[0] - '0') * 64 + (digits[1] - '0') * 8 + (digits[2] - '0')));
                    index += 3;
                    continue;
                }
            }
            point.push_back(escaped[index]);
        }
        if (point.starts_with('/')) points.push_back(std::move(point));
    }
    return points;
}

std::string trashFailure(const std::string& path, int code) {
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
    return std::find(points.begin(), points.end(), clean) != points.end();
}

}  // namespace veskadock::DockTrashDrop
