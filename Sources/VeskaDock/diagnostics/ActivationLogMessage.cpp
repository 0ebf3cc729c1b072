/*
 * Turns activation events into log lines whose text is put together later. A factory here copies
 * or moves its arguments into a closure and hands that to the private constructor; text() in the
 * header runs the closure anew on each call. Plain values are therefore fixed when the event
 * happens, while callback arguments are asked only as the text is built. Most lines are a name
 * followed by key=value fields, and the order and spelling of those fields are set by the literals
 * in the closures.
 */
#include "VeskaDock/diagnostics/ActivationLogMessage.h"

#include "ZavoRovu/diagnostics/DiagnosticText.h"

namespace veskadock {

namespace {

namespace text = zavorovu::diagnosticText;

// Takes 64 bits, so int arguments such as attempt, waits or status widen without loss. A uint64
// value does not belong here, since 2^63 and above would not fit; modifiers and event types go
// through text::unsignedInteger.
std::string integer(std::int64_t value) { return text::integer(value); }
std::string flag(bool value) { return text::boolean(value); }
// A parameter named `at` would hide this helper inside a factory, so the definitions below name
// theirs `point` where the header's declarations say `at`.
std::string at(zavorovu::Point point) { return text::point(point.x, point.y); }

}  // namespace

ActivationLogMessage ActivationLogMessage::nativePrimary(zavorovu::ItemKind kind) {
    return ActivationLogMessage([kind] { return "native-primary kind=" + std::string(zavorovu::rawValue(kind)); });
}

ActivationLogMessage ActivationLogMessage::received(zavorovu::ItemKind kind, bool editing, std::uint64_t modifiers) {
    return ActivationLogMessage([=] {
        // `text::` finds the namespace alias although the class has a text() method, because a
        // name before `::` is looked up among namespaces and types only. The version is a
        // string_view and has to become a std::string before `+` can join it.
        return "version=" + std::string(version) + " received kind=" + std::string(zavorovu::rawValue(kind)) +
               " editing=" + flag(editing) + " modifiers=" + text::unsignedInteger(modifiers);
    });
}

ActivationLogMessage ActivationLogMessage::gatherClick(std::int64_t pid) {
    return ActivationLogMessage([pid] { return "gather-click pid=" + integer(pid); });
}

ActivationLogMessage ActivationLogMessage::gather(std::int64_t pid, std::int64_t moved, std::int64_t failed) {
    return ActivationLogMessage(
        [=] { return "gather pid=" + integer(pid) + " moved=" + integer(moved) + " failed=" + integer(failed); });
}

ActivationLogMessage ActivationLogMessage::applicationClick(std::int64_t pid, std::string plan) {
    // The init-capture moves the string out of the by-value parameter, so from here on only the
    // closure's `plan` holds the text. Captures must stay copyable, as std::function demands; a
    // unique_ptr would not compile.
    return ActivationLogMessage(
        [pid, plan = std::move(plan)] { return "application-click pid=" + integer(pid) + " plan=" + plan; });
}

// Shares the `application-click` name with the line above but carries no pid, and its plan is
// fixed, so a reader of the log cannot count on a pid after that name.
ActivationLogMessage ActivationLogMessage::applicationClickEndedInstance() {
    return ActivationLogMessage([] { return std::string("application-click ended-instance plan=launch"); });
}

ActivationLogMessage ActivationLogMessage::launchDisplay(std::optional<std::string> displayID) {
    return ActivationLogMessage(
        [displayID = std::move(displayID)] { return "launch display=" + text::textOrDash(displayID); });
}

ActivationLogMessage ActivationLogMessage::launchPlacementSkipped(bool application, bool fileExists, bool enabled) {
    return ActivationLogMessage([=] {
        return "launch placement skipped application=" + flag(application) + " fileExists=" + flag(fileExists) +
               " enabled=" + flag(enabled);
    });
}

ActivationLogMessage ActivationLogMessage::launchFailed(std::optional<std::int64_t> error) {
    // The optional is tested for presence, not for its value: no error gives `error=-`, while an
    // error of 0 is still written as a number.
    return ActivationLogMessage(
        [error] { return "launch failed error=" + (error ? integer(*error) : std::string("-")); });
}

ActivationLogMessage ActivationLogMessage::launchWindow(std::int64_t pid, bool appeared, int waits) {
    return ActivationLogMessage([=] {
        // One wait counts as 100 ms, so waits = 7 gives `after=700ms`. The cast comes before the
        // product, which is then done in 64 bits and cannot overflow int.
        return "launch window pid=" + integer(pid) + " appeared=" + flag(appeared) +
               " after=" + integer(100 * std::int64_t(waits)) + "ms";
    });
}

ActivationLogMessage ActivationLogMessage::completed(std::int64_t pid, std::string result,
                                                     std::function<bool()> active) {
    // `result` is the one handed over, but `active` is asked whenever text() runs, so whatever it
    // refers to must outlive the message and its copies. The test before the call is needed
    // because calling an empty std::function throws; here it reads as false.
    return ActivationLogMessage([pid, result = std::move(result), active = std::move(active)] {
        return "completed pid=" + integer(pid) + " result=" + result + " active=" + flag(active && active());
    });
}

ActivationLogMessage ActivationLogMessage::dockTucked(zavorovu::Point pointer) {
    return ActivationLogMessage([pointer] { return "dock-tucked pointer=" + at(pointer); });
}

ActivationLogMessage ActivationLogMessage::dockSecondaryRouted(zavorovu::Point point) {
    return ActivationLogMessage([point] { return "dock-secondary-routed by=drawn at=" + at(point); });
}

ActivationLogMessage ActivationLogMessage::dockSecondaryDown(zavorovu::Point point, std::string hitView) {
    return ActivationLogMessage([point, hitView = std::move(hitView)] {
        // An empty view name is written as `none`, so the field after `hit=` is not left blank.
        return "dock-secondary-down at=" + at(point) + " hit=" + (hitView.empty() ? std::string("none") : hitView);
    });
}

ActivationLogMessage ActivationLogMessage::dockSecondaryMissed(const MissedSecondary& missed) {
    // `missed` is a reference parameter, yet capturing it by value copies the whole struct, so the
    // caller's may be gone before the text is built. Capturing with [&] would leave the closure a
    // dangling reference.
    return ActivationLogMessage([missed] {
        return "dock-secondary-missed at=" + at(missed.at) + " panel=" + text::platformRect(missed.panel) +
               " content=" + text::platformRect(missed.content) + " ignores=" + flag(missed.ignoresMouse) +
               " alpha=" + text::number(missed.alpha) + " revealed=" + flag(missed.revealed) +
               " frontIsSelf=" + flag(missed.frontIsSelf);
    });
}

ActivationLogMessage ActivationLogMessage::menuRefusedByPanel(const PanelFlags& flags) {
    // The flags are copied as they stood at the refusal, since the panel may change before the
    // line is built. A field added to PanelFlags does not appear in the log until it is added to
    // this text too.
    return ActivationLogMessage([flags] {
        return "menu-refused allowed=" + flag(flags.allowed) + " visible=" + flag(flags.visible) +
               " revealed=" + flag(flags.revealed) + " moving=" + flag(flags.moving) +
               " repositioning=" + flag(flags.repositioning) + " pointerBlocked=" + flag(flags.pointerBlocked) +
               " occluded=" + flag(flags.occluded) + " expanded=" + flag(flags.expanded);
    });
}

ActivationLogMessage ActivationLogMessage::minimizedThumbnail(std::int64_t window, int attempt, bool captured) {
    return ActivationLogMessage([=] {
        return "minimized thumbnail window=" + integer(window) + " attempt=" + integer(attempt) +
               " captured=" + flag(captured);
    });
}

ActivationLogMessage ActivationLogMessage::quitNotified(std::int64_t pid, bool listed, std::int64_t docks) {
    return ActivationLogMessage(
        [=] { return "quit-notified pid=" + integer(pid) + " listed=" + flag(listed) + " docks=" + integer(docks); });
}

ActivationLogMessage ActivationLogMessage::quitSkip(std::int64_t pid, std::string reason) {
    return ActivationLogMessage(
        [pid, reason = std::move(reason)] { return "quit-skip pid=" + integer(pid) + " reason=" + reason; });
}

ActivationLogMessage ActivationLogMessage::quitMagnification(std::int64_t pid, double icon, double max,
                                                             std::optional<double> pointer, bool animating) {
    return ActivationLogMessage([=] {
        // A missing pointer is written as `none`, apart from a pointer at 0, which is still a
        // number. `animating` is spelled yes or no here instead of going through flag().
        return "quit-magnification pid=" + integer(pid) + " icon=" + text::fixed(icon, 2) +
               " max=" + text::fixed(max, 2) + " pointer=" + (pointer ? text::fixed(*pointer, 1) : "none") +
               " animating=" + (animating ? "yes" : "no");
    });
}

ActivationLogMessage ActivationLogMessage::quitStart(std::int64_t pid, std::string tile) {
    return ActivationLogMessage(
        [pid, tile = std::move(tile)] { return "quit-start pid=" + integer(pid) + " tile=" + tile; });
}

ActivationLogMessage ActivationLogMessage::quitEnd(bool remaining) {
    return ActivationLogMessage([remaining] { return "quit-end remaining=" + flag(remaining); });
}

ActivationLogMessage ActivationLogMessage::switcherSwitch(std::int64_t pid, std::int64_t window, std::string result) {
    return ActivationLogMessage([pid, window, result = std::move(result)] {
        return "switcher switch pid=" + integer(pid) + " window=" + integer(window) + " result=" + result;
    });
}

ActivationLogMessage ActivationLogMessage::switcherBring(std::int64_t pid, std::string result) {
    return ActivationLogMessage(
        [pid, result = std::move(result)] { return "switcher bring pid=" + integer(pid) + " result=" + result; });
}

ActivationLogMessage ActivationLogMessage::switcherShortcutTaken(int status) {
    // Reads as a sentence with its own prefix, not as key=value fields, so a search for `status=`
    // does not find it.
    return ActivationLogMessage(
        [status] { return "Wharfline: the window switcher shortcut is taken (status " + integer(status) + ")"; });
}

ActivationLogMessage ActivationLogMessage::menuRequest(bool background, std::uint64_t eventType) {
    return ActivationLogMessage(
        [=] { return "menu-request background=" + flag(background) + " type=" + text::unsignedInteger(eventType); });
}

// Shares the `menu-refused` name with menuRefusedByPanel; the first field tells them apart,
// `active=` here and `allowed=` there.
ActivationLogMessage ActivationLogMessage::menuRefusedAtAnchor(bool active, bool content) {
    return ActivationLogMessage([=] { return "menu-refused active=" + flag(active) + " content=" + flag(content); });
}

ActivationLogMessage ActivationLogMessage::menuClose(std::string reason) {
    return ActivationLogMessage([reason = std::move(reason)] { return "menu-close reason=" + reason; });
}

ActivationLogMessage ActivationLogMessage::menuShown(zavorovu::Rect frame, zavorovu::Rect icon, zavorovu::Rect screen,
                                                     bool visible) {
    return ActivationLogMessage([=] {
        return "menu-shown frame=" + text::platformRect(frame) + " icon=" + text::platformRect(icon) +
               " screen=" + text::platformRect(screen) + " visible=" + flag(visible) + " onScreen=" + flag(visible);
    });
}

ActivationLogMessage ActivationLogMessage::snapshotWindowsRead(std::int64_t axError, std::int64_t count) {
    return ActivationLogMessage(
        [=] { return "snapshot windows-read ax=" + integer(axError) + " count=" + integer(count); });
}

ActivationLogMessage ActivationLogMessage::snapshotUnavailable(std::function<bool()> trusted,
                                                               std::function<bool()> terminated) {
    // Both callbacks are asked, whatever the other answers, and the operands of `+` have no fixed
    // order of evaluation, so neither may rely on the other having run first. An empty one reads
    // as false, the same as one that answers false.
    return ActivationLogMessage([trusted = std::move(trusted), terminated = std::move(terminated)] {
        return "snapshot unavailable trusted=" + flag(trusted && trusted()) +
               " terminated=" + flag(terminated && terminated());
    });
}

ActivationLogMessage ActivationLogMessage::placement(std::string note) {
    // The note is joined on as given, without quoting, so spaces or line breaks in it become part
    // of the text.
    return ActivationLogMessage([note = std::move(note)] { return "placement " + note; });
}

ActivationLogMessage ActivationLogMessage::snapshotWindowRead(std::string attribute, std::int64_t axError,
                                                              bool invalidValue) {
    return ActivationLogMessage([=] {
        return "snapshot window-read attribute=" + attribute + " ax=" + integer(axError) +
               (invalidValue ? " invalid-value" : "");
    });
}

ActivationLogMessage ActivationLogMessage::snapshotScanDeadline() {
    return ActivationLogMessage([] { return std::string("snapshot window-scan deadline"); });
}

ActivationLogMessage ActivationLogMessage::snapshotSubroleRead(std::int64_t axError) {
    return ActivationLogMessage([=] { return "snapshot subrole-read ax=" + integer(axError); });
}

ActivationLogMessage ActivationLogMessage::snapshotMinimizedRead(std::int64_t axError, bool standard) {
    return ActivationLogMessage(
        [=] { return "snapshot minimized-read ax=" + integer(axError) + " standard=" + flag(standard); });
}

ActivationLogMessage ActivationLogMessage::snapshotSummary(bool trusted, bool readable, std::int64_t windows) {
    return ActivationLogMessage([=] {
        return "snapshot trusted=" + flag(trusted) + " readable=" + flag(readable) + " windows=" + integer(windows);
    });
}

// The milliseconds are written as given, unlike the waits of launchWindow, which are multiplied
// first.
ActivationLogMessage ActivationLogMessage::waitedForApp(bool answered, std::int64_t milliseconds) {
    return ActivationLogMessage(
        [=] { return "waited for app answered=" + flag(answered) + " ms=" + integer(milliseconds); });
}

ActivationLogMessage ActivationLogMessage::activateRequestRefused(bool background, bool terminated) {
    return ActivationLogMessage(
        [=] { return "activate-request refused background=" + flag(background) + " terminated=" + flag(terminated); });
}

ActivationLogMessage ActivationLogMessage::activateRequest(std::int64_t pid, bool accepted,
                                                           std::function<bool()> callerActive) {
    // `accepted` belongs to the request itself and `callerActive` to the moment the text is built,
    // so the two fields may describe different instants.
    return ActivationLogMessage([pid, accepted, callerActive = std::move(callerActive)] {
        return "activate-request pid=" + integer(pid) + " accepted=" + flag(accepted) +
               " callerActive=" + flag(callerActive && callerActive());
    });
}

ActivationLogMessage ActivationLogMessage::reopenMissingApplication() {
    return ActivationLogMessage([] { return std::string("reopen missing application URL"); });
}

ActivationLogMessage ActivationLogMessage::reopenFailed(std::int64_t error) {
    return ActivationLogMessage([=] { return "reopen failed error=" + integer(error); });
}

// The recovery lines from here to recoveryNotFrontmost share the `activate-recovery` prefix. The
// outcome stands before `pid=` and may be one word or two (`ambiguous`, `not frontmost`), so split
// at ` pid=` rather than at a fixed word.
ActivationLogMessage ActivationLogMessage::recoveryAmbiguous(std::int64_t pid, std::int64_t matches) {
    return ActivationLogMessage(
        [=] { return "activate-recovery ambiguous pid=" + integer(pid) + " matches=" + integer(matches); });
}

ActivationLogMessage ActivationLogMessage::recoveryFailed(std::int64_t pid, std::int64_t error) {
    return ActivationLogMessage(
        [=] { return "activate-recovery failed pid=" + integer(pid) + " error=" + integer(error); });
}

ActivationLogMessage ActivationLogMessage::recoveryChangedInstance(std::int64_t pid, std::int64_t opened) {
    // With pid = 410 and opened = 522 the line ends in `pid=410 opened=522`: first the process the
    // recovery was for, then the one that was opened.
    return ActivationLogMessage(
        [=] { return "activate-recovery changed instance pid=" + integer(pid) + " opened=" + integer(opened); });
}

ActivationLogMessage ActivationLogMessage::recoveryFrontmost(std::int64_t pid) {
    return ActivationLogMessage([=] { return "activate-recovery frontmost pid=" + integer(pid); });
}

ActivationLogMessage ActivationLogMessage::recoveryNotFrontmost(std::int64_t pid) {
    return ActivationLogMessage([=] { return "activate-recovery not frontmost pid=" + integer(pid); });
}

ActivationLogMessage ActivationLogMessage::moveExit(std::string reason, std::string result) {
    return ActivationLogMessage([reason = std::move(reason), result = std::move(result)] {
        return "move activation exit reason=" + reason + " result=" + result;
    });
}

ActivationLogMessage ActivationLogMessage::moveSnapshot(std::string pollReason, bool readable, std::int64_t windows,
                                                        int attempt) {
    // `pollReason` stands bare after `move snapshot`, without a key. The [=] copies the string, so
    // the closure owns its text.
    return ActivationLogMessage([=] {
        return "move snapshot " + pollReason + " readable=" + flag(readable) + " windows=" + integer(windows) +
               " attempt=" + integer(attempt);
    });
}

// Begins like moveSnapshot, so a search for that prefix finds both; `arrived late` marks this one,
// which has no readable or attempt field.
ActivationLogMessage ActivationLogMessage::moveSnapshotLate(std::string pollReason, std::int64_t windows) {
    return ActivationLogMessage(
        [=] { return "move snapshot " + pollReason + " arrived late windows=" + integer(windows); });
}

ActivationLogMessage ActivationLogMessage::windowReadDisabled(std::string stage) {
    return ActivationLogMessage([stage = std::move(stage)] {
        // Only the stage varies. The attribute, reason, code and outcome are fixed text, so this
        // line fits that one failure and no other error code.
        return "activation window-read stage=" + stage +
               " attribute=AXWindows reason=apiDisabled ax=-25211 outcome=activate-only";
    });
}

ActivationLogMessage ActivationLogMessage::windowRaiseRejected(bool restored) {
    return ActivationLogMessage([=] { return "activation window-raise rejected restored=" + flag(restored); });
}

ActivationLogMessage ActivationLogMessage::focusedNotStandard(std::string choice) {
    // The choice ends the line because it may hold spaces, as in `first unminimized standard
    // window`; all that follows `using ` belongs to it.
    return ActivationLogMessage([choice = std::move(choice)] { return "focused not standard, using " + choice; });
}

}  // namespace veskadock
