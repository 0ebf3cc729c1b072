#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Platform/Accessibility.h"
#include "Platform/PointerInput.h"
#include "Platform/Task.h"
#include "Platform/Workspace.h"
#include "VeskaDock/activation/WindowActionResult.h"
#include "VeskaDock/activation/WindowActionsContext.h"
#include "VeskaDock/activation/WindowPlacementDriver.h"
#include "VeskaDock/activation/WindowScreenTopology.h"
#include "VeskaDock/diagnostics/ActivationLogMessage.h"
#include "ZavoRovu/rules/Rect.h"

namespace platform {
class WindowServer;
}

namespace veskadock {

// Why an application's windows could not be read: its window list was refused because
// the interface is off for it, or any other reason.
enum class FrontWindowReadFailure { windowsAPIDisabled, unavailable };

// One accepted window of a snapshot.
struct FrontActionWindow {
    std::string id;                 // stable across snapshots of one backend while the window lives
    std::optional<bool> minimized;  // none when unreadable
    bool canMinimize = false;
    bool isStandard = false;  // false: an admitted dialog

    friend bool operator==(const FrontActionWindow&, const FrontActionWindow&) = default;
};

struct FrontWindowSnapshot {
    std::vector<FrontActionWindow> windows;  // in the application's order
    std::optional<std::string> focused;
    std::optional<std::string> main;
    // The application has a focused window that is none of the accepted ones (a panel).
    bool focusedUnsupported = false;

    friend bool operator==(const FrontWindowSnapshot&, const FrontWindowSnapshot&) = default;
};

// A snapshot, or why there is none.
struct FrontWindowRead {
    std::variant<FrontWindowSnapshot, FrontWindowReadFailure> value;

    bool ok() const { return std::holds_alternative<FrontWindowSnapshot>(value); }
    const FrontWindowSnapshot& snapshot() const { return std::get<FrontWindowSnapshot>(value); }
    FrontWindowReadFailure failure() const { return std::get<FrontWindowReadFailure>(value); }
    // Windows listed, -1 without a snapshot.
    std::int64_t count() const { return ok() ? std::int64_t(snapshot().windows.size()) : -1; }
    // At least one window, or a focused window of another kind.
    bool usable() const { return ok() && (!snapshot().windows.empty() || snapshot().focusedUnsupported); }
};

// Which of an application's windows lies on a display.
struct RidurActivationWindow {
    enum class Kind { window, absent, unknown };
    Kind kind = Kind::unknown;
    std::string id;

    static RidurActivationWindow window(std::string id) { return {Kind::window, std::move(id)}; }
    static RidurActivationWindow absent() { return {Kind::absent, {}}; }
    static RidurActivationWindow unknown() { return {Kind::unknown, {}}; }

    friend bool operator==(const RidurActivationWindow&, const RidurActivationWindow&) = default;
};

// The windows of one running application instance: reading them, and acting on one of
// the latest snapshot by its id.
class FrontWindowBackend {
public:
    FrontWindowBackend() = default;
    FrontWindowBackend(const FrontWindowBackend&) = delete;
    FrontWindowBackend& operator=(const FrontWindowBackend&) = delete;
    virtual ~FrontWindowBackend() = default;

    virtual const std::string& key() const = 0;
    virtual bool trusted() const = 0;
    virtual FrontWindowRead snapshot() = 0;
    virtual bool hide() = 0;
    virtual platform::Task<WindowActionResult> setMinimized(std::string id, bool minimized) = 0;
    virtual bool raise(const std::string& id) = 0;
};

// Whether the application of a process answers at all, asked off the main thread; the
// answer comes back to the awaiting task on the main thread.
using ResponsivenessProbe = std::function<platform::Task<bool>(std::int32_t pid, double timeout)>;
using ActivationRecorder = std::function<void(const ActivationLogMessage&)>;

// What the native window backends of the process share.
struct FrontWindowServices {
    WindowActionsContext& context;
    platform::Accessibility& accessibility;
    platform::Workspace& workspace;
    const platform::PointerInput& pointer;
    ResponsivenessProbe probe;
    ActivationRecorder log;
    // The screens of the moment; none while they cannot be told.
    std::function<std::optional<WindowScreenTopology>()> topology;
    // The window list, for the commands on one window; none: no window is found.
    platform::WindowServer* windowServer = nullptr;
};

// The application instance key: "<pid>/<launch seconds since 1970>", or "<pid>/running"
// without a launch date. A relaunch under the same process id gets another key.
std::string applicationInstanceKey(const platform::RunningApplication& application);

// One application instance through the Accessibility service. Snapshots read at most
// 128 windows within 0.35 s; ids stay attached to equal elements from one snapshot to the
// next. Main thread.
class NativeFrontWindowBackend final : public FrontWindowBackend {
public:
    static constexpr std::size_t maximumWindows = 128;
    static constexpr double applicationTimeout = 0.05;
    static constexpr double windowTimeout = 0.02;
    static constexpr double scanBudget = 0.35;
    static constexpr double ridurBudget = 0.2;
    static constexpr double frameFreshness = 1.0;
    static constexpr double probeTimeout = 1.5;
    static constexpr double minimizeTimeout = 1.2;
    static constexpr int moveAttempts = 3;

    NativeFrontWindowBackend(std::shared_ptr<const FrontWindowServices> services,
                             platform::RunningApplicationPtr application);

    const std::string& key() const override { return key_; }
    bool trusted() const override;
    FrontWindowRead snapshot() override;
    bool hide() override;
    platform::Task<WindowActionResult> setMinimized(std::string id, bool minimized) override;
    bool raise(const std::string& id) override;

    platform::Task<bool> waitUntilResponsive();
    platform::Task<ApplicationWindowMove> move(std::string id, std::optional<std::string> displayID,
                                               std::function<bool()> condition);
    RidurActivationWindow ridurWindow(const std::vector<std::string>& ids, const std::string& displayID,
                                      const WindowScreenTopology& topology);

    const platform::RunningApplicationPtr& application() const { return application_; }
    const FrontWindowServices& services() const { return *services_; }

    // Whether a minimized dialog window is one the user may restore like a document window.
    static bool acceptsDialog(platform::Accessibility& accessibility, const platform::ax::Element& element,
                              std::optional<bool> minimized, bool writable, bool backgroundTest);

private:
    struct StoredFrame {
        zavorovu::Rect frame;
        double time = 0;
    };

    void log(const ActivationLogMessage& line) const;
    std::optional<zavorovu::Rect> frameOf(const platform::ax::Element& element) const;
    std::string newID();

    std::shared_ptr<const FrontWindowServices> services_;
    platform::RunningApplicationPtr application_;
    std::string key_;
    std::map<std::string, platform::ax::Element> references_;
    std::map<std::string, StoredFrame> frames_;
    std::uint64_t issued_ = 0;
};

// The restorable-dialog rule on the values read.
struct RestorableDocumentWindow {
    std::string subrole;
    std::optional<bool> minimized;
    std::optional<bool> modal;
    bool windowRole = false;
    bool writable = false;
    bool minimizeButton = false;
    std::optional<std::string> document;

    static constexpr std::size_t maximumDocumentBytes = 8192;

    bool accepted() const;
};

}  // namespace veskadock

namespace platform {
class Responsiveness;
}

namespace veskadock {

// The probe over the window system's own question (a ping on X11), its answer handed
// back on the main thread; the main thread is never held while the application is asked.
ResponsivenessProbe responsivenessProbe(platform::Responsiveness& responsiveness);

}  // namespace veskadock
