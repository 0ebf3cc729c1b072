#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Platform/Workspace.h"
#include "VeskaDock/activation/FrontWindowBackend.h"

namespace veskadock {

// The live processes of the application that `application` is one of: every running
// process of its desktop entry (xterm runs one per window), `application` first; a
// process without an entry alone.
std::vector<platform::RunningApplicationPtr> applicationProcesses(platform::Workspace& workspace,
                                                                  const platform::RunningApplicationPtr& application);

// The key of an application's windows together: one per desktop entry.
std::string applicationWindowsKey(const std::string& entryPath);

// The windows of every process of one application as one list, so that a click cycles
// and minimizes through all of them. A window's id is its process's key and the id its
// own backend gave it; the focused and main windows are those of the process that has
// the focus, else of the first that names one. Main thread.
class ApplicationFrontWindowBackend final : public FrontWindowBackend {
public:
    ApplicationFrontWindowBackend(std::string key, std::vector<std::shared_ptr<FrontWindowBackend>> processes);

    const std::string& key() const override { return key_; }
    bool trusted() const override;
    FrontWindowRead snapshot() override;
    bool hide() override;
    platform::Task<WindowActionResult> setMinimized(std::string id, bool minimized) override;
    bool raise(const std::string& id) override;

private:
    // The process's backend and its own id of the window; null when no process has it.
    std::pair<FrontWindowBackend*, std::string> owner(const std::string& id) const;

    std::string key_;
    std::vector<std::shared_ptr<FrontWindowBackend>> processes_;
};

}  // namespace veskadock
