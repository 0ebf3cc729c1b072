#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Displays.h"
#include "Platform/Scheduler.h"
#include "Platform/SerialQueue.h"
#include "Platform/linux/X11Desktop.h"
#include "VeskaDock/docks/DisplayService.h"
#include "VeskaDock/docks/DockCoordinator.h"
#include "VeskaDock/docks/PermissionService.h"
#include "VeskaDock/docks/RecordingPanelWindow.h"
#include "VeskaDock/runtime/RuntimeService.h"
#include "VeskaDock/store/BackupClock.h"
#include "VeskaDock/store/DockStore.h"

namespace platform::test {

// The id a display gets: from its screen, its place among the screens, and whether it
// is the primary one (the first screen when none is).
using DisplayNaming = std::function<std::string(const Screen& screen, std::size_t index, bool primary)>;

// As the application names displays: by their UUID, else by their name.
inline std::string applicationDisplayID(const Screen& screen, std::size_t, bool) {
    return screen.uuid ? screen.uuid->text() : screen.name;
}

inline std::string numberedDisplayID(const Screen& screen, std::size_t, bool) {
    return "screen-" + std::to_string(screen.number);
}

// "main" for the primary display, numbered for the others.
inline std::string mainDisplayID(const Screen& screen, std::size_t index, bool primary) {
    return primary ? "main" : numberedDisplayID(screen, index, primary);
}

// The application's model on the real desktop as the tests build it: the store over a
// data folder, the runtime, the permissions and the displays, named as the test asks.
class X11DockModel {
public:
    X11DockModel(Scheduler& scheduler, x11::X11Desktop& desktop, zavorovu::UuidGenerator& uuids,
                 const std::string& dataFolder, DisplayNaming naming)
        : scheduler_(scheduler),
          platform_(desktop.platform()),
          store(veskadock::DockStoreEnvironment{scheduler, veskadock::BackupClock::system(), uuids,
                                                zavorovu::StorageFiles(zavorovu::FileSystem::system(), uuids),
                                                zavorovu::VolumeIdentifier::system(), false},
                dataFolder),
          runtime(veskadock::RuntimeEnvironment{scheduler, platform_,
                                                [&scheduler](const std::string& label) {
                                                    return std::make_shared<ThreadedSerialQueue>(scheduler, label);
                                                },
                                                uuids, zavorovu::FileSystem::system(), [] { return 800'000'000.0; },
                                                false, std::nullopt}),
          permissions(scheduler, platform_.permissions(), false),
          displays(
              [screens = &platform_.displays(), naming = std::move(naming)] {
                  std::vector<veskadock::DisplayInfo> list;
                  const auto primary = screens->primaryScreen();
                  std::size_t index = 0;
                  for (const Screen& screen : screens->screens()) {
                      const bool isPrimary = primary && screen.number == primary->number;
                      const bool first = screen.number == (primary ? primary->number : 0);
                      list.push_back({naming(screen, index++, first), screen.name, screen.frame, screen.visibleFrame,
                                      screen.backingScale, screen.number, isPrimary});
                  }
                  return list;
              },
              scheduler) {}

    using WindowFactory =
        std::function<std::unique_ptr<veskadock::PanelWindow>(const std::string& key, const std::string& title)>;

    // A coordinator over the model with these windows and parts, not yet reconciled.
    std::unique_ptr<veskadock::DockCoordinator> coordinator(WindowFactory windows,
                                                            veskadock::DockCoordinatorParts parts = {}) {
        return std::make_unique<veskadock::DockCoordinator>(
            veskadock::DockCoordinatorEnvironment{
                scheduler_, platform_, store, displays, runtime, permissions, std::move(windows), false, false, {}},
            std::move(parts));
    }

    // Windows that only record: where the layout rules put each Dock, with nothing shown.
    WindowFactory recordingWindows() {
        return [&scheduler = scheduler_](const std::string&, const std::string&) {
            return std::make_unique<veskadock::RecordingPanelWindow>(scheduler);
        };
    }

    // The resting frame of each Dock on this desktop (screen space), by the coordinator
    // over recording windows.
    std::vector<zavorovu::Rect> restingFrames() {
        auto recorded = coordinator(recordingWindows());
        recorded->reconcile();
        std::vector<zavorovu::Rect> frames;
        for (const auto& [key, entry] : recorded->entries()) frames.push_back(entry.state->restingFrame);
        recorded->shutdown();
        return frames;
    }

private:
    Scheduler& scheduler_;
    Platform& platform_;

public:
    veskadock::DockStore store;
    veskadock::RuntimeService runtime;
    veskadock::PermissionService permissions;
    veskadock::DisplayService displays;
};

}  // namespace platform::test
