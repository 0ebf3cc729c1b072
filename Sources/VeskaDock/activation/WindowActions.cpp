#include "VeskaDock/activation/WindowActions.h"

#include "Platform/Responsiveness.h"

namespace veskadock {

namespace {

// The placement lines reach the activation log as its own "placement " lines.
PlacementLog::Sink placementSink(ActivationRecorder log) {
    if (!log) return {};
    return [log = std::move(log)](const std::string& line) {
        constexpr std::string_view prefix = "placement ";
        log(ActivationLogMessage::placement(line.starts_with(prefix) ? line.substr(prefix.size()) : line));
    };
}

}  // namespace

WindowActions::WindowActions(Environment e)
    : context_(e.scheduler, e.backgroundTest, placementSink(e.log)), driver_(context_, e.log) {
    driver_.setHomeFolder(e.homeFolder);
    windows_ = std::make_shared<const FrontWindowServices>(FrontWindowServices{
        context_, e.accessibility, e.workspace, e.pointer,
        e.responsiveness ? responsivenessProbe(*e.responsiveness) : ResponsivenessProbe{}, e.log, e.topology});
    folders_ =
        std::make_shared<const FolderOpening>(FolderOpening{e.workspace, e.fileSystem, e.homeFolder, e.backgroundTest});
}

std::shared_ptr<ApplicationActivationBackend> WindowActions::backend(platform::RunningApplicationPtr application,
                                                                     std::optional<std::string> displayID) const {
    return std::make_shared<NativeApplicationActivationBackend>(windows_, folders_, std::move(application),
                                                                std::move(displayID));
}

}  // namespace veskadock
