#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Platform/SharedTask.h"
#include "Platform/Task.h"
#include "VeskaDock/activation/ApplicationActivationBackend.h"
#include "VeskaDock/activation/FrontWindowBackend.h"
#include "VeskaDock/activation/WindowActionLease.h"
#include "VeskaDock/activation/WindowActionResult.h"
#include "VeskaDock/activation/WindowActionsContext.h"

namespace veskadock {

// What a click on a running application's item does: asks for its activation, reopens
// it when it shows no window (or when its windows may not be read), falls back to
// opening it again through the workspace when the activation is refused, then restores,
// moves onto the clicked display and raises the chosen window, waiting for windows that
// come late. Newer requests on the same application instance supersede older ones. One
// per process; main thread.
class ApplicationActivationDriver {
public:
    struct Request {
        std::optional<std::string> location;  // the file manager's folder
        bool move = false;                    // bring the window to the clicked display
        bool preserveFront = false;           // a normal focused window is left as it is
        bool allowRecovery = true;
    };

    // Milliseconds.
    static constexpr std::array<std::uint64_t, 9> fastWindowDelays{0, 30, 30, 30, 30, 30, 250, 500, 750};
    static constexpr int fastAttempts = 6;
    static constexpr std::array<std::uint64_t, 9> slowWindowDelays{60, 100, 150, 200, 300, 400, 500, 600, 700};
    static constexpr int geometryWaits = 3;

    ApplicationActivationDriver(WindowActionsContext& context, ActivationRecorder log);

    // The backend is held for the request and by any reopen or recovery flight it starts.
    platform::Task<WindowActionResult> run(std::shared_ptr<ApplicationActivationBackend> backend, Request request);

    // The flights in the air, for tests.
    std::size_t reopenings() const { return reopenings_.size(); }
    std::size_t recoveries() const { return recoveries_.size(); }

private:
    struct ReopenKey {
        std::string target;
        std::optional<std::string> location;
        friend auto operator<=>(const ReopenKey&, const ReopenKey&) = default;
    };
    struct Recovery {
        platform::SharedTask<WindowActionResult> task;
        std::shared_ptr<WindowActionLease> lease;
    };
    struct Flow;

    ReopenKey keyFor(ApplicationActivationBackend& backend, const std::optional<std::string>& location) const;
    platform::Task<WindowActionResult> restore(std::shared_ptr<Flow> flow, FrontWindowSnapshot snapshot,
                                               bool requireFrontmost);
    platform::Task<WindowActionResult> reopen(std::shared_ptr<ApplicationActivationBackend> backend,
                                              std::optional<std::string> location);
    platform::Task<WindowActionResult> recover(std::shared_ptr<ApplicationActivationBackend> backend,
                                               std::optional<std::string> location,
                                               std::shared_ptr<WindowActionLease> lease);
    platform::Task<WindowActionResult> waitForWindows(std::shared_ptr<Flow> flow, std::string reason);
    platform::Task<WindowActionResult> afterRecovery(std::shared_ptr<Flow> flow, WindowActionResult recovered);
    platform::Task<WindowActionResult> raiseChosen(std::shared_ptr<Flow> flow, std::string id, bool restored,
                                                   std::function<bool()> condition, bool report);
    WindowActionResult exit(Flow& flow, const std::string& reason, WindowActionResult result) const;
    void log(const ActivationLogMessage& line) const;

    WindowActionsContext& context_;
    ActivationRecorder log_;
    std::string homeFolder_;
    std::map<ReopenKey, platform::SharedTask<WindowActionResult>> reopenings_;
    std::map<ReopenKey, Recovery> recoveries_;

public:
    // The home folder a leading "~" of a location stands for in the flight keys.
    void setHomeFolder(std::string home) { homeFolder_ = std::move(home); }
};

}  // namespace veskadock
