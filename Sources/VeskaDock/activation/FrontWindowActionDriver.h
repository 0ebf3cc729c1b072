#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>

#include "Platform/Task.h"
#include "VeskaDock/activation/FrontWindowBackend.h"
#include "VeskaDock/activation/WindowActionResult.h"
#include "VeskaDock/activation/WindowActionsContext.h"
#include "ZavoRovu/rules/WindowCycle.h"

namespace veskadock {

// What a click on the frontmost application's item does to its windows: "nothing",
// "hide", "minimize" (a toggle of the preferred window) or "cycle" (the next window
// forward). It remembers, per application instance, the order its windows are cycled in.
// Main thread.
class FrontWindowActionDriver final {
public:
    explicit FrontWindowActionDriver(WindowActionsContext& context) : context_(context) {}
    FrontWindowActionDriver(const FrontWindowActionDriver&) = delete;
    FrontWindowActionDriver& operator=(const FrontWindowActionDriver&) = delete;

    platform::Task<WindowActionResult> run(std::string action, std::shared_ptr<FrontWindowBackend> backend);
    // Keeps only the orders of these instance keys.
    void prune(const std::set<std::string>& keys);

    const std::map<std::string, zavorovu::WindowCycle>& cycles() const { return cycles_; }

private:
    WindowActionsContext& context_;
    std::map<std::string, zavorovu::WindowCycle> cycles_;
};

}  // namespace veskadock
