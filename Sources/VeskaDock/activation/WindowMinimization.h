#pragma once

#include <memory>
#include <optional>

#include "Platform/Accessibility.h"
#include "Platform/Task.h"
#include "Platform/Workspace.h"
#include "VeskaDock/activation/WindowActionResult.h"
#include "VeskaDock/activation/WindowActionsContext.h"

namespace veskadock {

// A window's minimized state as read, or why it could not be read.
struct WindowMinimizedRead {
    enum class Kind { minimized, failed };
    Kind kind = Kind::failed;
    bool minimized = false;
    WindowActionFailure failure = WindowActionFailure::unavailable;

    static WindowMinimizedRead state(bool minimized) { return {Kind::minimized, minimized, {}}; }
    static WindowMinimizedRead failed(WindowActionFailure why) { return {Kind::failed, false, why}; }

    friend bool operator==(const WindowMinimizedRead&, const WindowMinimizedRead&) = default;
};

// How minimization reaches one window.
class WindowMinimizationBackend {
public:
    WindowMinimizationBackend() = default;
    WindowMinimizationBackend(const WindowMinimizationBackend&) = delete;
    WindowMinimizationBackend& operator=(const WindowMinimizationBackend&) = delete;
    virtual ~WindowMinimizationBackend() = default;

    // Both stand for one window of one run of one process.
    virtual bool isSameWindow(const WindowMinimizationBackend& other) const = 0;
    virtual WindowMinimizedRead read() = 0;
    // `performed` when the platform took the change.
    virtual WindowActionResult write(bool minimized) = 0;
};

// The failure an Accessibility error stands for, for every read and write of minimization.
WindowActionFailure minimizationFailure(platform::ax::Error error);

// "AXMinimized" of one window element. It refuses a window of an application that quit or
// was relaunched under the same process id, of another process, a full-screen window, and
// everything without trust or in the background test mode.
class NativeWindowMinimizationBackend final : public WindowMinimizationBackend {
public:
    // Bounds each call, so a hung application cannot stall the main thread.
    static constexpr double messagingTimeout = 0.02;

    NativeWindowMinimizationBackend(const WindowActionsContext& context, platform::Accessibility& accessibility,
                                    platform::ax::Element window, platform::RunningApplicationPtr application);

    bool isSameWindow(const WindowMinimizationBackend& other) const override;
    WindowMinimizedRead read() override;
    WindowActionResult write(bool minimized) override;

private:
    std::optional<WindowActionFailure> unusable() const;

    const WindowActionsContext& context_;
    platform::Accessibility& accessibility_;
    platform::ax::Element window_;
    platform::RunningApplicationPtr application_;
    std::optional<platform::RunningApplication::Date> launch_;
};

// Minimizes or restores one window and waits until two reads at least 0.04 s apart, with
// nothing else between them, show the state, within a budget of 0.06 to 1.2 s. A newer
// request for the same window supersedes the older at its next poll. Main thread.
class WindowMinimizationDriver {
public:
    // What every caller passes, and the longest budget.
    static constexpr double standardTimeout = 1.2;
    static constexpr double pollInterval = 0.02;
    static constexpr double settleInterval = 0.04;
    static constexpr double minimumBudget = 0.06;

    explicit WindowMinimizationDriver(WindowActionsContext& context) : context_(context) {}

    platform::Task<WindowActionResult> set(std::shared_ptr<WindowMinimizationBackend> backend, bool minimized,
                                           double timeout);

private:
    WindowActionsContext& context_;
};

}  // namespace veskadock
