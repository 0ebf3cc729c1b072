/*
 * Turns the stored trigger preference into registered global hot keys, and offers the ways to
 * change that preference. apply takes down the previous arming and then tries the command trigger,
 * which needs Alt+Tab, or the option trigger, which takes the first free candidate; a failed
 * command falls back to option. Both register through grab, which records the shortcut and the
 * registered ids that the retries, the modifier text and the release rely on. A choice made
 * without the accessibility permission waits as pending until accessibilityChanged writes it.
 */
#include "VeskaDock/switcher/SwitcherController.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "Platform/Appearance.h"
#include "Platform/Displays.h"
#include "Platform/KeyCodes.h"
#include "Platform/Permissions.h"
#include "Platform/Platform.h"
#include "Platform/PointerInput.h"
#include "Platform/Scheduler.h"
#include "Platform/SleepWake.h"
#include "Platform/WindowCapture.h"
#include "Platform/WindowServer.h"
#include "Platform/Workspace.h"
#include "VeskaDock/diagnostics/ActivationLogMessage.h"
#include "VeskaDock/switcher/SwitcherFlight.h"
#include "VeskaDock/switcher/SwitcherGeometry.h"
#include "VeskaDock/switcher/SwitcherInventory.h"
#include "VeskaDock/switcher/SwitcherLayout.h"
#include "VeskaDock/switcher/SwitcherMoves.h"
#include "VeskaDock/switcher/SwitcherSnapshot.h"
#include "VeskaDock/switcher/SwitcherThumbnails.h"
#include "VeskaDock/switcher/SwitcherTitleReader.h"
#include "VeskaDock/switcher/SwitcherToast.h"
#include "VeskaDock/switcher/SwitcherWallpapers.h"
#include "ZavoRovu/localization/Localization.h"
#include "ZavoRovu/model/PreferenceKeys.h"

#include <QString>

namespace veskadock {

namespace {

// The code logged for a shortcut that could not be registered. Registration reports just success
// or failure to grab, so the number is fixed here.
constexpr int badAccess = 10;

const std::string triggerKey{zavorovu::PreferenceKeys::displaySwitcher};
const std::string coachKey{zavorovu::PreferenceKeys::displaySwitcherCoachShown};

}  // namespace

// The table sets the order of the names, whatever order the flags were combined in: Shift with
// Option gives "Alt+Shift". No modifiers give an empty string.
std::string switcherModifierText(platform::ModifierFlags modifiers) {
    using platform::Modifier;
    // The one modifier table: Command is Ctrl, Option Alt, Control Super.
    const std::pair<Modifier, const char*> order[] = {{Modifier::command, "Ctrl"},
                                                      {Modifier::option, "Alt"},
                                                      {Modifier::control, "Super"},
                                                      {Modifier::shift, "Shift"}};
    std::string made;
    for (const auto& [modifier, name] : order)
        if (modifiers.contains(modifier)) made += (made.empty() ? "" : "+") + std::string(name);
    return made;
}

// Control with the grave key gives "Super+`"; a shortcut without modifiers is its key alone, with
// no leading plus.
std::string switcherShortcutText(const SwitcherShortcut& shortcut) {
    const std::string modifiers = switcherModifierText(shortcut.modifiers);
    return (modifiers.empty() ? "" : modifiers + "+") + (shortcut.keyName == "grave" ? "`" : shortcut.keyName);
}

// A missing value, "off" and any unknown text all mean no trigger.
std::optional<SwitcherTrigger> switcherTrigger(const std::optional<std::string>& preference) {
    if (preference == "option") return SwitcherTrigger::option;
    if (preference == "command") return SwitcherTrigger::command;
    return std::nullopt;
}
void SwitcherController::apply(const std::optional<std::string>& preference) {
    if (environment_.backgroundTest) return;
    const std::optional<SwitcherTrigger> wanted = switcherTrigger(preference);
    // The same trigger again changes nothing, a stand-in Alt+Tab included.
    if (applied_ && *applied_ == wanted) return;
    // Empty until the first call, which tells "not applied yet" from "applied as off". It keeps
    // the wanted trigger even when the fallback below arms another one.
    applied_ = wanted;
    close();
    unregisterHotKeys();
    // Comes after our own keys are released, so they are out of the way when the window manager's
    // binding is restored.
    disarmCommand();
    status_.unavailable = false;
    status_.taken = false;
    if (!wanted) return;
    if (*wanted == SwitcherTrigger::command) {
        if (armCommand()) {
            trigger_ = SwitcherTrigger::command;
            model_.trigger = trigger_;
            // Read after arming, because triggerModifiers goes by the shortcut that grab has
            // recorded.
            model_.triggerKey = switcherModifierText(triggerModifiers());
            registered_ = SwitcherTrigger::command;
            schedulePrewarm(prewarmDelay);
            return;
        }
        // Stays set while the option trigger stands in for the command one.
        status_.unavailable = true;
    }
    trigger_ = SwitcherTrigger::option;
    model_.trigger = trigger_;
    if (armOption()) registered_ = SwitcherTrigger::option;
    // The footer names the modifier to let go.
    model_.triggerKey = switcherModifierText(triggerModifiers());
    schedulePrewarm(prewarmDelay);
}

// Stores the choice without arming anything itself; "off" is stored as no value.
void SwitcherController::choose(const std::optional<std::string>& value) {
    if (!environment_.setPreference) return;
    if (value == "command" && !environment_.platform.accessibility().isProcessTrusted()) {
        // Written once the permission arrives.
        status_.pendingCommand = true;
        environment_.platform.permissions().request(platform::Permission::accessibility);
        return;
    }
    // A choice that goes through drops a waiting command, so a permission granted later does not
    // overwrite it.
    status_.pendingCommand = false;
    environment_.setPreference(triggerKey, value == "off" ? std::nullopt : value);
}

SwitcherShortcut SwitcherController::altTab() {
    return {tabKey, "Tab", platform::ModifierFlags(platform::Modifier::option)};
}

// In order of preference: the first free one wins, and the front one is also the last resort when
// the window manager binds them all.
const std::vector<SwitcherShortcut>& SwitcherController::optionCandidates() {
    using platform::Modifier;
    static const std::vector<SwitcherShortcut> candidates{
        {tabKey, "Tab", platform::ModifierFlags(Modifier::control)},
        {graveKey, "grave", platform::ModifierFlags(Modifier::control)},
        {graveKey, "grave", platform::ModifierFlags(Modifier::option)},
        {tabKey, "Tab", Modifier::control | Modifier::option},
    };
    return candidates;
}

// The shortcut with Shift counts too, because grab registers that one for going backward. Without
// a takeover no binding is known, so nothing is passed over.
bool SwitcherController::wmBinds(const SystemSwitcherTakeover* takeover, const SwitcherShortcut& shortcut) {
    if (!takeover) return false;
    return takeover->binds(shortcut.modifiers, shortcut.keyName) ||
           takeover->binds(shortcut.modifiers | platform::Modifier::shift, shortcut.keyName);
}

// Looks at the window manager's bindings alone and registers nothing. armOption can end on a later
// candidate when another program holds this one.
SwitcherShortcut SwitcherController::optionShortcut(const SystemSwitcherTakeover* takeover) {
    for (const SwitcherShortcut& candidate : optionCandidates())
        if (!wmBinds(takeover, candidate)) return candidate;
    return optionCandidates().front();
}

// Shift is left out because it just marks the backward direction. With nothing held, Alt+Tab's
// modifier is the answer.
platform::ModifierFlags SwitcherController::triggerModifiers() const {
    return (held_ ? held_->modifiers : altTab().modifiers).without(platform::Modifier::shift);
}

// Registers the forward and the backward key and returns whether forward is held; callers that
// need both also check the count. Ids already registered are skipped, so a repeated call tries
// just the missing ones. For the same reason, the keys must be released before a different
// shortcut is grabbed.
bool SwitcherController::grab(const SwitcherShortcut& shortcut, bool logTaken) {
    const std::pair<std::uint32_t, platform::ModifierFlags> table[] = {
        {forwardID, shortcut.modifiers},
        {backwardID, shortcut.modifiers | platform::Modifier::shift},
    };
    // Recorded before the outcome is known, so the modifier text names this shortcut even while
    // its keys are still missing.
    held_ = shortcut;
    for (const auto& [id, modifiers] : table) {
        if (std::find(hotKeys_.begin(), hotKeys_.end(), id) != hotKeys_.end()) continue;
        if (environment_.platform.globalHotKeys().registerHotKey({signature, id}, {shortcut.keyCode, modifiers})) {
            hotKeys_.push_back(id);
            continue;
        }
        // A caller with another attempt to come passes false, so a passing failure is neither
        // shown nor logged.
        if (!logTaken) continue;
        status_.taken = true;
        if (environment_.log) environment_.log(ActivationLogMessage::switcherShortcutTaken(badAccess));
    }
    return std::find(hotKeys_.begin(), hotKeys_.end(), forwardID) != hotKeys_.end();
}

bool SwitcherController::armOption() {
    // The window manager's own bindings are passed over; of the rest, the first another
    // program does not hold already.
    std::vector<SwitcherShortcut> free;
    for (const SwitcherShortcut& candidate : optionCandidates())
        if (!wmBinds(environment_.takeover, candidate)) free.push_back(candidate);
    // With every candidate bound, the first is tried all the same, and as the last in the list its
    // failure is reported.
    if (free.empty()) free.push_back(optionCandidates().front());
    for (std::size_t index = 0; index < free.size(); ++index) {
        const bool last = index + 1 == free.size();
        if (grab(free[index], last)) return true;
        // The last keeps whichever direction it had.
        if (last) return !hotKeys_.empty();
        // A failed candidate may still hold its backward key. Left registered, that id would be
        // skipped for the next candidate and keep the wrong shortcut.
        unregisterHotKeys();
    }
    return false;
}

// With a takeover, true means that the window manager's binding is off, not that the keys are held
// yet. Without one, both keys must be held at once.
bool SwitcherController::armCommand() {
    if (!environment_.takeover) {
        // No window manager whose binding we could turn off: Alt+Tab is ours only where
        // nobody holds it, its own Alt+Tab turned off by the user.
        if (grab(altTab(), false) && hotKeys_.size() == 2) {
            commandArmed_ = true;
            return true;
        }
        // One direction alone may have been registered; it is released so the option trigger can
        // use the same ids.
        unregisterHotKeys();
        return false;
    }
    // A binding that did not go off is a failed arming; whatever went off comes back.
    if (!environment_.takeover->disable()) {
        environment_.takeover->restore();
        return false;
    }
    // Set before any retry is scheduled, since retryGrabs gives up when it is not set.
    commandArmed_ = true;
    grab(altTab(), false);
    if (hotKeys_.size() < 2) {
        // Until the window manager has read its settings again it still holds the keys.
        std::weak_ptr<SwitcherController*> weak = self_;
        retry_ = environment_.scheduler.after(grabRetryDelay(0), "switcher.grab", [weak] {
            if (auto self = weak.lock()) (*self)->retryGrabs(1);
        });
    }
    return true;
}

// Constant for the first attempts, then doubling up to a limit: attempt grabRetries waits 5 times
// grabRetry, the next ones 10 and 20 times.
double SwitcherController::grabRetryDelay(int attempt) {
    if (attempt < grabRetries) return grabRetry;
    // Another program may hold the keys a long while: tried again, ever less often, for
    // as long as the takeover stands.
    return std::min(grabRetryLongest, grabRetry * 5 * std::pow(2.0, attempt - grabRetries));
}

// Goes on until both keys are held or the trigger is disarmed. A single attempt, the last of the
// quick ones, reports the keys as taken, so the log is not filled by the later ones; success
// clears that status again.
void SwitcherController::retryGrabs(int attempt) {
    if (!commandArmed_) return;
    // The keys still held elsewhere once the window manager has had its moment are told.
    if (grab(altTab(), attempt == grabRetries - 1) && hotKeys_.size() == 2) {
        status_.taken = false;
        return;
    }
    std::weak_ptr<SwitcherController*> weak = self_;
    retry_ = environment_.scheduler.after(grabRetryDelay(attempt), "switcher.grab", [weak, attempt] {
        if (auto self = weak.lock()) (*self)->retryGrabs(attempt + 1);
    });
}

// The retry is cancelled even when nothing is armed. The flag makes sure that restore follows a
// takeover that was really made, as apply comes through here on every change.
void SwitcherController::disarmCommand() {
    retry_.cancel();
    if (!commandArmed_) return;
    commandArmed_ = false;
    if (environment_.takeover) environment_.takeover->restore();
}

void SwitcherController::unregisterHotKeys() {
    for (const std::uint32_t id : hotKeys_) environment_.platform.globalHotKeys().unregisterHotKey({signature, id});
    hotKeys_.clear();
    held_.reset();
    registered_.reset();
}

// Completes a command choice that waited for the permission. The mark is cleared before writing,
// so a further notice does not write it again.
void SwitcherController::accessibilityChanged(bool trusted) {
    if (!trusted || !status_.pendingCommand) return;
    status_.pendingCommand = false;
    if (environment_.setPreference) environment_.setPreference(triggerKey, std::string("command"));
}

// Offers the command trigger to a user with at least two displays who has no trigger stored and
// has not been shown the mark. It is also held back while setup is pending, when a conflict is
// running, or when there is no window manager binding to take over.
void SwitcherController::offerCoachMark() {
    if (!environment_.preference || !environment_.setPreference || !environment_.showCoachMark) return;
    const std::optional<std::vector<SwitcherDisplay>> displays = this->displays();
    if (!displays || displays->size() < 2) return;
    if (environment_.setupPending && environment_.setupPending()) return;
    if (environment_.preference(triggerKey) || environment_.preference(coachKey)) return;
    if (runningConflict() || !environment_.takeover) return;
    bool aboveOrBelow = false;
    const auto flip = environment_.platform.displays().coordinateFlip();
    const auto pointer = flip ? flip->windowServerPoint(environment_.platform.pointerInput().location())
                              : std::optional<zavorovu::Point>{};
    if (const auto here = SwitcherInventory::pointerDisplay(*displays, pointer)) {
        // A temporary state, built just to ask whether this display has a neighbour in either of
        // the two directions.
        SwitcherState state(*displays, *here, SwitcherFeatures::all(), {1440, 900});
        aboveOrBelow = state.neighbor(*here, -1).has_value() || state.neighbor(*here, 1).has_value();
    }
    std::weak_ptr<SwitcherController*> weak = self_;
    if (!environment_.showCoachMark(aboveOrBelow, [weak] {
            if (auto self = weak.lock()) (*self)->choose(std::string("command"));
        }))
        return;
    // Written after the mark was really shown; when showing it fails, the offer can come again.
    environment_.setPreference(coachKey, std::string("1"));
}

}  // namespace veskadock
