#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "Platform/DragSources.h"
#include "Platform/SerialQueue.h"
#include "VeskaDock/hover/DockFrameTrace.h"
#include "VeskaDock/hover/MinimizedWindowThumbnails.h"
#include "VeskaDock/shell/AppDelegate.h"
#include "VeskaDock/shell/DockWindows.h"
#include "VeskaDock/shell/ShellServices.h"

namespace platform {
class Bundle;
class FilePreferenceDomains;
class Platform;
}  // namespace platform

namespace veskadock {

class ActivationLog;
class ModuleHttpClient;
class SettledMemory;
class SiteIconRefresh;
class SwitcherComposition;
class WindowPreviewController;

// A part or hook of the composition that does nothing yet, and why.
struct CompositionDefault {
    std::string_view name;
    // The subsystem it waits for; empty for `absent` ones.
    std::string_view waitsFor;
    // Why it stays a default for good on this desktop; empty for pending ones.
    std::string_view absent = {};
};

// The one list of what the application's composition leaves on a do-nothing default:
// parts whose subsystem is not built yet, each with the subsystem it waits for, and hooks
// of services that this desktop does not have at all. Nothing else may be a default (a
// test builds the composition and compares); the README's "Not built yet" says the same.
inline constexpr std::array compositionDefaults{
    CompositionDefault{"runtime.readShowRecents", {}, "no system Dock shows recent applications here"},
    CompositionDefault{"runtime.readRecentApplications", {}, "no system Dock shows recent applications here"},
    CompositionDefault{"runtime.bundleIdentifierAt", {}, "read only for the system Dock's recent applications"},
};

// The application's object graph over one platform: the shell services, the Dock
// windows and the delegate that owns the rest, each handed its real collaborators. The
// process builds it over the X11 desktop; a test builds the same over the simulated one.
class ApplicationComposition final {
public:
    struct Inputs {
        const ApplicationEnvironment& application;
        platform::Platform& platform;
        ShellHost& host;
        // The application's bundle; none: the product's defaults.
        std::shared_ptr<const platform::Bundle> bundle;
        std::string urlScheme = "wharfline";
        // The session bus name the automation service owns.
        std::string busName;
        std::function<void(const std::string& line)> log;
        // The desktop's icons outside a background test; none: the simulated ones everywhere.
        DockWindowsFactory::IconsMaker desktopIcons;
        // The settings file of the running openbox, whose Alt+Tab the switcher can take
        // over; none: no takeover.
        std::function<std::optional<std::string>()> openboxConfig = {};
        // Where the drag under way comes from; none: nowhere known, as a drag from no file
        // manager.
        std::function<std::optional<platform::DragSource>()> dragSource = {};
        // The running window manager's name, for the takeover of GNOME's; none: unknown.
        std::function<std::optional<std::string>()> windowManager = {};
    };

    explicit ApplicationComposition(Inputs inputs);
    ~ApplicationComposition();
    ApplicationComposition(const ApplicationComposition&) = delete;
    ApplicationComposition& operator=(const ApplicationComposition&) = delete;

    AppDelegate& delegate() { return *delegate_; }
    const ActivationLog& activationLog() const { return *activationLog_; }

    // The names of every part and hook found on its do-nothing default now, the Dock
    // windows' among them once start-up has built them.
    std::set<std::string> defaults() const;

    // The label of the queue the window previews capture on.
    static constexpr const char* previewQueueLabel = "zidiv.edadadova.window-previews";

private:
    void makeWindowPreviews(const ApplicationEnvironment& environment, platform::Platform& platform);

    std::unique_ptr<ActivationLog> activationLog_;
    std::unique_ptr<SettledMemory> settledMemory_;
    std::unique_ptr<platform::FilePreferenceDomains> preferences_;
    std::unique_ptr<MinimizeToApplicationSetting> minimizeToApplication_;
    // Outlives the Docks' store, whose site icons download through it.
    std::unique_ptr<ModuleHttpClient> httpClient_;
    std::shared_ptr<SiteIconRefresh> siteIcons_;
    std::unique_ptr<SwitcherComposition> switcher_;
    std::function<std::optional<CoachMark::Anchor>()> switcherCoachAnchor_;
    ShellServices services_;
    RuntimeInjections runtimeInjections_;
    // Before the Dock windows, whose name labels hand their hovered icons to the previews.
    std::unique_ptr<platform::SerialQueue> previewQueue_;
    std::unique_ptr<WindowPreviewController> previews_;
    std::unique_ptr<DockWindowsFactory> coordinators_;
    std::unique_ptr<platform::SerialQueue> thumbnailQueue_;
    std::unique_ptr<MinimizedWindowThumbnails> thumbnails_;
    std::unique_ptr<platform::SerialQueue> frameTraceQueue_;
    std::unique_ptr<DockFrameTrace> frameTrace_;
    std::unique_ptr<AppDelegate> delegate_;
};

}  // namespace veskadock
