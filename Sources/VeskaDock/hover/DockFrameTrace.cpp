#include "VeskaDock/hover/DockFrameTrace.h"

#include <filesystem>
#include <utility>

#include "Platform/Scheduler.h"
#include "Platform/SerialQueue.h"

namespace veskadock {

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
    namespace fs = std::filesystem;
    fs::path file(given->substr(prefix.size()));
    if (file.is_relative()) file = fs::path(environment_.currentDirectory) / file;
    file = file.lexically_normal();
    const auto refuse = [&](const std::string& why) -> std::optional<std::string> {
        if (log) log("Hover trace ignored (" + why + "): " + file.string());
        return std::nullopt;
    };
    if (file.filename() != fileName(environment_.version)) return refuse("not the trace's own name");
    const fs::path artifacts = fs::path(*environment_.bundle).lexically_normal().parent_path() / "artifacts";
    std::string allowed, folder;
    try {
        // Both with their links resolved: a link to the folder leads there.
        allowed = files_.fileSystem().realPath(artifacts.string());
        folder = files_.fileSystem().realPath(file.parent_path().string());
    } catch (const std::exception&) {
        return refuse("no such folder");
    }
    if (allowed != folder) return refuse("outside " + artifacts.string());
    return file.string();
}

void DockFrameTrace::save(nlohmann::json summary) {
    if (!destination_ || !summary.is_object()) return;
    const double now = scheduler_.uptime();
    if (!expires_) expires_ = now + lifetime;
    if (now >= *expires_) return;
    summary["version"] = environment_.version;
    summary["build"] = environment_.build;
    summary["pid"] = environment_.pid;
    summary["scope"] = "Actual window display-link arrivals and handler timing; not displayed FPS.";
    summary["presentedFrameRateAccepted"] = false;
    summary["fullParityAccepted"] = false;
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
