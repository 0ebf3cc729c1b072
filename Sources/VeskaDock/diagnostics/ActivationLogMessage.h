#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "ZavoRovu/model/ItemKind.h"
#include "ZavoRovu/rules/Rect.h"

namespace veskadock {

// One line of the activation log, named for what happened; its text is built only
// when the log writes it, never in a background test. Callers pick a line here and
// hand over the values: the catalogue alone says how a line reads.
class ActivationLogMessage {
public:
    // The version every click line names: the build's own.
    static constexpr std::string_view version = WHARFLINE_BUILD_VERSION;

    std::string text() const { return build_ ? build_() : std::string(); }

    // Clicks and launches.
    static ActivationLogMessage nativePrimary(zavorovu::ItemKind kind);
    static ActivationLogMessage received(zavorovu::ItemKind kind, bool editing, std::uint64_t modifiers);
    static ActivationLogMessage gatherClick(std::int64_t pid);
    static ActivationLogMessage gather(std::int64_t pid, std::int64_t moved, std::int64_t failed);
    // `plan`: the plan form ("activate", frontAction("hide")).
    static ActivationLogMessage applicationClick(std::int64_t pid, std::string plan);
    static ActivationLogMessage applicationClickEndedInstance();
    static ActivationLogMessage launchDisplay(std::optional<std::string> displayID);
    static ActivationLogMessage launchPlacementSkipped(bool application, bool fileExists, bool enabled);
    static ActivationLogMessage launchFailed(std::optional<std::int64_t> error);
    static ActivationLogMessage launchWindow(std::int64_t pid, bool appeared, int waits);
    // `result`: the result form; `active` is asked while the line is built.
    static ActivationLogMessage completed(std::int64_t pid, std::string result, std::function<bool()> active);

    // Panels and hover.
    static ActivationLogMessage dockTucked(zavorovu::Point pointer);
    static ActivationLogMessage dockSecondaryRouted(zavorovu::Point at);
    static ActivationLogMessage dockSecondaryDown(zavorovu::Point at, std::string hitView);
    // A secondary press that went to another application inside a visible Dock panel.
    struct MissedSecondary {
        zavorovu::Point at;
        zavorovu::Rect panel;
        zavorovu::Rect content;
        bool ignoresMouse = false;
        double alpha = 1;
        bool revealed = false;
        bool frontIsSelf = false;
    };
    static ActivationLogMessage dockSecondaryMissed(const MissedSecondary& missed);
    // A context menu the panel state would not begin: its flags at that moment.
    struct PanelFlags {
        bool allowed = false;
        bool visible = false;
        bool revealed = false;
        bool moving = false;
        bool repositioning = false;
        bool pointerBlocked = false;
        bool occluded = false;
        bool expanded = false;
    };
    static ActivationLogMessage menuRefusedByPanel(const PanelFlags& flags);
    static ActivationLogMessage minimizedThumbnail(std::int64_t window, int attempt, bool captured);

    // The quit animation.
    static ActivationLogMessage quitNotified(std::int64_t pid, bool listed, std::int64_t docks);
    static ActivationLogMessage quitSkip(std::int64_t pid, std::string reason);
    static ActivationLogMessage quitMagnification(std::int64_t pid, double icon, double max,
                                                  std::optional<double> pointer, bool animating);
    static ActivationLogMessage quitStart(std::int64_t pid, std::string tile);
    static ActivationLogMessage quitEnd(bool remaining);

    // The window switcher.
    static ActivationLogMessage switcherSwitch(std::int64_t pid, std::int64_t window, std::string result);
    static ActivationLogMessage switcherBring(std::int64_t pid, std::string result);
    // `status`: the X error of the refused grab (BadAccess, 10, when another client holds it).
    static ActivationLogMessage switcherShortcutTaken(int status);

    // Dock menus.
    static ActivationLogMessage menuRequest(bool background, std::uint64_t eventType);
    static ActivationLogMessage menuRefusedAtAnchor(bool active, bool content);
    static ActivationLogMessage menuClose(std::string reason);
    // The bubble's first panel, the icon it points at and the usable area, in screen space.
    static ActivationLogMessage menuShown(zavorovu::Rect frame, zavorovu::Rect icon, zavorovu::Rect screen,
                                          bool visible);

    // Window reads and placement.
    static ActivationLogMessage snapshotWindowsRead(std::int64_t axError, std::int64_t count);
    static ActivationLogMessage snapshotUnavailable(std::function<bool()> trusted, std::function<bool()> terminated);
    static ActivationLogMessage placement(std::string note);

    // Front-window snapshots and the responsiveness probe.
    static ActivationLogMessage snapshotWindowRead(std::string attribute, std::int64_t axError, bool invalidValue);
    static ActivationLogMessage snapshotScanDeadline();
    static ActivationLogMessage snapshotSubroleRead(std::int64_t axError);
    static ActivationLogMessage snapshotMinimizedRead(std::int64_t axError, bool standard);
    static ActivationLogMessage snapshotSummary(bool trusted, bool readable, std::int64_t windows);
    static ActivationLogMessage waitedForApp(bool answered, std::int64_t milliseconds);

    // Activating an application: the request, reopening and recovery.
    static ActivationLogMessage activateRequestRefused(bool background, bool terminated);
    // `callerActive` is asked while the line is built.
    static ActivationLogMessage activateRequest(std::int64_t pid, bool accepted, std::function<bool()> callerActive);
    static ActivationLogMessage reopenMissingApplication();
    static ActivationLogMessage reopenFailed(std::int64_t error);
    static ActivationLogMessage recoveryAmbiguous(std::int64_t pid, std::int64_t matches);
    static ActivationLogMessage recoveryFailed(std::int64_t pid, std::int64_t error);
    static ActivationLogMessage recoveryChangedInstance(std::int64_t pid, std::int64_t opened);
    static ActivationLogMessage recoveryFrontmost(std::int64_t pid);
    static ActivationLogMessage recoveryNotFrontmost(std::int64_t pid);

    // The activation driver. `reason` is one of the driver's fixed exit reasons; `result`
    // the result form.
    static ActivationLogMessage moveExit(std::string reason, std::string result);
    static ActivationLogMessage moveSnapshot(std::string pollReason, bool readable, std::int64_t windows, int attempt);
    static ActivationLogMessage moveSnapshotLate(std::string pollReason, std::int64_t windows);
    static ActivationLogMessage windowReadDisabled(std::string stage);
    static ActivationLogMessage windowRaiseRejected(bool restored);
    // `choice`: "main", "first unminimized standard window" or "first window".
    static ActivationLogMessage focusedNotStandard(std::string choice);

private:
    explicit ActivationLogMessage(std::function<std::string()> build) : build_(std::move(build)) {}
    std::function<std::string()> build_;
};

}  // namespace veskadock
