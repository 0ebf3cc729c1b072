/*
 * Decides once, at construction, whether hover summaries are recorded and in which file, then
 * stamps each summary with the build's identity and hands it to the writer queue. The constructor
 * keeps the chosen path in destination_; without one, save() does nothing. The time window opens
 * with the first accepted summary, not with construction.
 */
#include "VeskaDock/hover/DockFrameTrace.h"

#include <string_view>
#include <utility>
#include <vector>

#include "Platform/Scheduler.h"
#include "Platform/SerialQueue.h"
#include "ZavoRovu/fileops/FilePaths.h"

namespace veskadock {

namespace {

// An absolute path without "." and ".." components, by its text alone.
std::string standardized(std::string_view path) {
    // Turns "/a/./b/../c" into "/a/c", drops a ".." at the root and gives "/" for an empty path.
    // Links stay unresolved, so chooseDestination() resolves them itself before it compares
    // folders.
    std::vector<std::string_view> parts;
    while (!path.empty()) {
        const auto slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    std::string result;
    for (const auto part : parts) result += "/" + std::string(part);
    return result.empty() ? "/" : result;
}

}  // namespace

DockFrameTrace::DockFrameTrace(Environment environment, zavorovu::StorageFiles files, platform::Scheduler& scheduler,
                               platform::SerialQueue& writer, std::function<void(const std::string&)> log)
    : environment_(std::move(environment)), files_(files), scheduler_(scheduler), writer_(writer) {
    destination_ = chooseDestination(log);
}

std::optional<std::string> DockFrameTrace::chooseDestination(const std::function<void(const std::string&)>& log) const {
    if (environment_.backgroundTest || !environment_.bundle) return std::nullopt;
    const std::string prefix = option;
    // The first such argument decides, taken or not.
    const std::string* given = nullptr;
    for (const auto& argument : environment_.arguments)
        if (argument.starts_with(prefix)) {
            given = &argument;
            break;
        }
    if (!given) return std::nullopt;
    const std::string givenPath = given->substr(prefix.size());
    const std::string file = standardized(
        givenPath.starts_with("/") ? givenPath : zavorovu::paths::join(environment_.currentDirectory, givenPath));
    const auto refuse = [&](const std::string& why) -> std::optional<std::string> {
        if (log) log("Hover trace ignored (" + why + "): " + file);
        return std::nullopt;
    };
    if (zavorovu::paths::lastComponent(file) != fileName(environment_.version))
        return refuse("not the trace's own name");
    // Standardizing first drops a trailing slash: for a bundle "/opt/app/" the folder is
    // "/opt/artifacts".
    const std::string artifacts =
        zavorovu::paths::join(zavorovu::paths::parent(standardized(*environment_.bundle)), "artifacts");
    std::string allowed, folder;
    try {
        // Both with their links resolved: a link to the folder leads there.
        allowed = files_.fileSystem().realPath(artifacts);
        folder = files_.fileSystem().realPath(zavorovu::paths::parent(file));
    } catch (const std::exception&) {
        return refuse("no such folder");
    }
    // The folders must be equal, so a file in a subfolder of artifacts is refused too.
    if (allowed != folder) return refuse("outside " + artifacts);
    return file;
}

void DockFrameTrace::save(nlohmann::json summary) {
    // A string key on a JSON array or number throws, so anything but an object is turned away
    // before the stamping.
    if (!destination_ || !summary.is_object()) return;
    const double now = scheduler_.uptime();
    // With a first summary at uptime 100, expires_ is 1000: a summary at 999 is written, one at
    // 1000 is dropped. Later summaries do not extend the window.
    if (!expires_) expires_ = now + lifetime;
    if (now >= *expires_) return;
    summary["version"] = environment_.version;
    summary["build"] = environment_.build;
    summary["pid"] = environment_.pid;
    summary["scope"] = "Actual window display-link arrivals and handler timing; not displayed FPS.";
    summary["presentedFrameRateAccepted"] = false;
    summary["fullParityAccepted"] = false;
    // The job holds its own copies of the files, path and summary and does not use this object, so
    // it may run after save() has returned.
    writer_.async([files = files_, path = *destination_, summary = std::move(summary)] {
        try {
            // Keys come sorted: the object is ordered by key.
            files.writeReplacing(path, summary.dump(2) + "\n");
        } catch (...) {
            // A trace that cannot be written is no failure of the application.
        }
    });
}

}  // namespace veskadock
