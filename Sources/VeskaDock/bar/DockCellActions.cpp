/*
 * Turns a click on a Dock cell, or an open from its context menu, into work on windows,
 * applications and files. decideClick picks an outcome from the given facts and actionFor
 * translates it into a CellAction; neither touches the service. The executor then carries the
 * action out, by a direct service call or by a coroutine that startRequest numbers and report
 * follows to its end. The coroutines hold one Shared block by shared pointer, so it can outlive
 * the DockCellActions object, whose destructor cancels the token they run under. The facts must be
 * settled before the final decision, which is why click decides twice.
 */
#include "VeskaDock/bar/DockCellActions.h"

#include <QString>
#include <QUrl>

#include "Platform/Scheduler.h"
#include "ZavoRovu/foundation/RawValues.h"
#include "ZavoRovu/localization/Localization.h"
#include "ZavoRovu/model/AppPreferences.h"
#include "ZavoRovu/model/ItemKind.h"

namespace veskadock {

using platform::Modifier;
using platform::RunningApplicationPtr;
using platform::Task;
using zavorovu::ItemKind;
using Kind = CellOutcome::Kind;

namespace {

// Shown when a launch or an open fails; the callers pass it through LF with the path as the
// argument for its %@.
constexpr const char* missingFile = "文件或应用不存在：%@";

bool isApplicationKind(ItemKind kind) { return kind == ItemKind::app; }

// Only the two web schemes open from a link item, and only a text that is an address;
// the scheme's case does not matter.
bool webLink(const std::string& target) {
    const QUrl url(QString::fromStdString(target), QUrl::StrictMode);
    // An empty target is invalid and ends here. A bare host name can parse, but its scheme is then
    // empty, so the comparison below refuses it and the click ends in rejectLink.
    if (!url.isValid()) return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("https") || scheme == QLatin1String("http");
}

}  // namespace

// Packs the four modifiers into one number for the click log, each on a bit of its own, so a
// combination can be read back from the word. Shift with Command gives 0x20000 | 0x100000 =
// 0x120000, and no modifier gives 0.
std::uint32_t modifierWord(platform::ModifierFlags modifiers) {
    std::uint32_t word = 0;
    if (modifiers.contains(Modifier::shift)) word |= 0x20000;
    if (modifiers.contains(Modifier::control)) word |= 0x40000;
    if (modifiers.contains(Modifier::option)) word |= 0x80000;
    if (modifiers.contains(Modifier::command)) word |= 0x100000;
    return word;
}

ActivationLogMessage clickLogLine(ItemKind kind, bool arranging, platform::ModifierFlags modifiers) {
    return ActivationLogMessage::received(kind, arranging, modifierWord(modifiers));
}

// The order of the tests is the rule: the first match wins, so moving one changes what a modifier
// combination does. The function reads nothing but the facts, which lets click call it again after
// correcting them. While the Dock is being arranged the outcome keeps its defaults.
CellOutcome decideClick(const CellClickFacts& f) {
    CellOutcome out;
    if (f.arranging) return out;
    const ItemKind kind = f.item.kind;
    const bool command = f.modifiers.contains(Modifier::command);
    const bool option = f.modifiers.contains(Modifier::option);
    const bool shift = f.modifiers.contains(Modifier::shift);
    const bool control = f.modifiers.contains(Modifier::control);
    const bool finder = kind == ItemKind::finder;
    // Set ahead of the returns below, because actionFor needs the flag for the hide-others outcome
    // as well as for a plan.
    out.finder = finder;

    // A minimized tile comes before the modifier tests: a click with Command held still restores
    // the window and reveals nothing.
    if (f.minimizedTile) {
        out.kind = Kind::restoreMinimized;
        return out;
    }
    if (command && option && f.applicationRunning && (isApplicationKind(kind) || finder)) {
        out.kind = Kind::activateHidingOthers;
        return out;
    }
    // Command+Option on an application that is not running launches it hiding the
    // others, so only Command alone reveals.
    const bool revealable =
        kind == ItemKind::app || kind == ItemKind::file || kind == ItemKind::folder || kind == ItemKind::folderStack;
    // Without an existing path, Command alone falls through to the switch and acts by kind: a
    // folder opens its stack, an application that is not running is launched.
    if (command && !option && revealable && f.revealPathExists) {
        out.kind = Kind::reveal;
        return out;
    }
    switch (kind) {
        case ItemKind::app: {
            if (!f.applicationRunning) {
                // An item bound to an instance that has ended can only be started again from its
                // target path. With no path, or in a background test, the click does nothing.
                if (f.instanceBound && (f.item.target.empty() || f.backgroundTest)) return out;
                out.kind = Kind::launch;
                out.endedInstance = f.instanceBound;
                out.launchHidesOthers = command && option;
                // The two hiding flags exclude each other. Command+Option sets only
                // launchHidesOthers; Option without Command sets launchHidesPrevious, but only
                // while no optionClick choice is stored, since a stored choice takes over the
                // meaning of Option.
                out.launchHidesPrevious = !out.launchHidesOthers && option && !f.optionClick;
                return out;
            }
            // Shift has to be the only modifier. Shift with Option skips this test and goes on to
            // the Option rule or the plan.
            if (shift && !command && !option && !control) {
                out.kind = Kind::gather;
                return out;
            }
            // Applies to an application in the background with no optionClick choice. When it is
            // already active, or a choice exists, the plan below receives the option flag and
            // decides.
            if (option && !f.applicationActive && !f.optionClick) {
                out.kind = Kind::activateHidingPrevious;
                return out;
            }
            out.kind = Kind::plan;
            // The policy gets the item's own front-click setting here, while the Finder case
            // passes the Dock's. An unset optionClick is replaced by the preference default, so
            // the policy gets a value either way.
            out.plan = zavorovu::ApplicationClickPolicy::plan(
                f.applicationActive, option, f.hasVisibleWindows, f.itemFrontClick,
                f.optionClick.value_or(std::string(zavorovu::AppPreferences::optionClickDefault)),
                f.bringToClickedDisplay);
            return out;
        }
        case ItemKind::finder:
            // A Finder that is not running is not launched like an application: its folder is
            // opened, and actionFor supplies the path.
            if (!f.applicationRunning) {
                out.kind = Kind::openFinderFolder;
                return out;
            }
            out.kind = Kind::plan;
            out.plan = zavorovu::ApplicationClickPolicy::plan(
                f.applicationActive, option, f.hasVisibleWindows, f.dockFrontClick,
                f.optionClick.value_or(std::string(zavorovu::AppPreferences::optionClickDefault)),
                f.bringToClickedDisplay);
            return out;
        case ItemKind::link: out.kind = webLink(f.item.target) ? Kind::openLink : Kind::rejectLink; return out;
        case ItemKind::trash: out.kind = Kind::openTrash; return out;
        case ItemKind::folder:
        case ItemKind::folderStack: out.kind = Kind::openStack; return out;
        case ItemKind::file: out.kind = Kind::openPath; return out;
        case ItemKind::spacer:
        case ItemKind::divider:
        case ItemKind::runningApps:
        case ItemKind::spaceApps:
        // These kinds have no click of their own, so the outcome keeps its defaults.
        case ItemKind::unknown: break;
    }
    return out;
}

// The item's own folder wins; the home folder stands in when the item names none.
std::string finderLocation(const zavorovu::DockItem& item, const std::string& homeFolder) {
    return item.finderFolder().value_or(homeFolder);
}

// Fills only the fields the chosen action uses and leaves the others at their defaults, so perform
// must read no more than the matching case sets. The display is stored up front because every
// activation case needs it.
CellAction actionFor(const CellOutcome& outcome, const CellClickFacts& facts,
                     const std::optional<std::string>& displayID, const std::string& homeFolder,
                     const std::string& revealPath) {
    CellAction a;
    a.activation.displayID = displayID;
    const bool bring = facts.bringToClickedDisplay;
    // Only Finder carries a folder to show. For other items this stays empty, and the activation
    // is asked for without a location.
    const std::optional<std::string> location =
        outcome.finder ? std::optional(finderLocation(facts.item, homeFolder)) : std::nullopt;
    switch (outcome.kind) {
        case Kind::nothing: break;
        case Kind::restoreMinimized: a.kind = CellAction::Kind::raise; break;
        case Kind::activateHidingOthers:
            a.kind = CellAction::Kind::activation;
            a.activation.location = location;
            a.activation.move = bring;
            a.followUp = CellAction::FollowUp::hideOthers;
            break;
        case Kind::reveal:
            a.kind = CellAction::Kind::reveal;
            a.path = revealPath;
            break;
        case Kind::gather: a.kind = CellAction::Kind::gather; break;
        case Kind::activateHidingPrevious:
            a.kind = CellAction::Kind::activation;
            // No location is copied here: decideClick gives this outcome only to applications, for
            // which it is empty.
            a.activation.move = bring;
            a.followUp = CellAction::FollowUp::hidePrevious;
            break;
        case Kind::plan:
            switch (outcome.plan.kind) {
                case zavorovu::ApplicationClickPlan::Case::frontAction:
                    a.kind = CellAction::Kind::frontClick;
                    a.frontAction = outcome.plan.action;
                    break;
                case zavorovu::ApplicationClickPlan::Case::keepFront:
                    a.kind = CellAction::Kind::activation;
                    a.activation.location = location;
                    // Keeping the front order goes without a move, so the window stays on its
                    // display even when bringToClickedDisplay is on.
                    a.activation.preserveFront = true;
                    break;
                case zavorovu::ApplicationClickPlan::Case::activate:
                    a.kind = CellAction::Kind::activation;
                    a.activation.location = location;
                    a.activation.move = bring;
                    break;
            }
            break;
        case Kind::openFinderFolder:
            a.kind = CellAction::Kind::openFinder;
            a.path = finderLocation(facts.item, homeFolder);
            break;
        case Kind::launch:
            a.kind = CellAction::Kind::launch;
            a.launchHidesPrevious = outcome.launchHidesPrevious;
            a.launchHidesOthers = outcome.launchHidesOthers;
            break;
        case Kind::openLink:
            a.kind = CellAction::Kind::openURL;
            a.path = facts.item.target;
            break;
        case Kind::rejectLink:
            a.kind = CellAction::Kind::showMessage;
            // For showMessage the path field carries the text itself, which perform hands to the
            // message hook.
            a.path = zavorovu::L("链接需要以 https:// 或 http:// 开头");
            break;
        case Kind::openTrash: a.kind = CellAction::Kind::openTrash; break;
        case Kind::openStack: a.kind = CellAction::Kind::openStack; break;
        // No path is copied for this kind or for the stack: perform takes both from the target's
        // item.
        case Kind::openPath: a.kind = CellAction::Kind::openPath; break;
    }
    return a;
}

// Decides what the menu's open entry does, first match first. An instance that can no longer be
// resolved ends before the background probe, so it is not even probed. Kinds other than
// application and Finder behave like a click; for example, a folder gives click whether or not an
// application was resolved.
ContextOpen contextOpen(const ContextOpenFacts& f) {
    if (f.fileOperationsClosing) return ContextOpen::nothing;
    if (f.instanceBound && !f.applicationResolved) return ContextOpen::nothing;
    if (f.backgroundTest) return ContextOpen::probe;
    if (f.kind != ItemKind::app && f.kind != ItemKind::finder) return ContextOpen::click;
    if (f.applicationResolved) return ContextOpen::activate;
    return f.instanceBound ? ContextOpen::nothing : ContextOpen::launch;
}

// ---- The executor ----------------------------------------------------------------------

struct DockCellActions::Shared {
    Shared(platform::Scheduler& scheduler, CellActivationService& service, Hooks hooks, bool backgroundTest)
        : scheduler(scheduler), service(service), hooks(std::move(hooks)), backgroundTest(backgroundTest) {}

    // The scheduler and the service are held by reference. Sharing this block does not keep them
    // alive, so both must outlive the tasks that use it.
    platform::Scheduler& scheduler;
    CellActivationService& service;
    Hooks hooks;
    const bool backgroundTest;
    platform::CancellationToken token;
    // Number of the newest window request. A report whose own number differs has been overtaken
    // and shows no failure.
    std::uint64_t currentRequest = 0;
    int requests = 0;

    void log(const ActivationLogMessage& line) const {
        // Hooks are optional, so each is tested before the call; calling an empty std::function
        // would throw.
        if (hooks.log) hooks.log(line);
    }
    void message(const std::string& text) const {
        if (hooks.message) hooks.message(text);
    }
};

namespace {

// What a launch must remember from the moment of the click. The front application has to be read
// before the launch, because the new one may take its place.
struct LaunchContext {
    bool bring = false;
    std::string path;
    bool hideOthers = false;
    // Filled only when hideOthers is set, and empty if nothing was in front.
    std::optional<std::int32_t> frontmostPID;
    RunningApplicationPtr hiding;
    std::optional<std::string> displayID;
};

}  // namespace

// The coroutines take what they use as parameters: a coroutine keeps no captures.
struct CellActionTasks {
    using S = std::shared_ptr<DockCellActions::Shared>;

    // The common path for activations. A missing application or a background test gives suppressed
    // without reaching the service, and callers rely on that to tell "not tried" from "failed".
    static Task<WindowActionResult> activationCall(S s, RunningApplicationPtr application, ActivationRequest request) {
        if (s->backgroundTest || !application) co_return WindowActionResult::suppressed();
        const WindowActionResult result = co_await s->service.activate(application, std::move(request));
        // The closure holds the application itself, so its active state is read when the closure
        // is called, not while this line is built.
        s->log(ActivationLogMessage::completed(application->pid(), result.text(),
                                               [application] { return application->isActive(); }));
        co_return result;
    }

    // Hiding the others after a failed activation would leave the user with nothing in
    // front: only an activation that took effect, or left the application active, hides;
    // so does one whose window state could not be read, since the follow-up itself waits
    // for the application to come to the front.
    static Task<WindowActionResult> hidingOthers(S s, RunningApplicationPtr application, ActivationRequest request,
                                                 std::optional<std::int32_t> previous) {
        const WindowActionResult result = co_await activationCall(s, application, std::move(request));
        const bool unreadable =
            result.kind == WindowActionResult::Kind::failed && result.failure == WindowActionFailure::unavailable;
        // The suppressed test must stay first: a null application comes back as suppressed, and
        // stopping there keeps isActive() from being called on it.
        if (result.kind != WindowActionResult::Kind::suppressed &&
            (result.kind == WindowActionResult::Kind::performed || unreadable || application->isActive()))
            co_await s->service.hideOthers(previous, application);
        co_return result;
    }

    // Stricter than hidingOthers: an unavailable failure alone does not hide, the application must
    // also be active. The application must not be null, since isActive() can be asked after any
    // result but performed; perform checks this before building the task. With no previous
    // application only the activation runs.
    static Task<WindowActionResult> hidingPrevious(S s, RunningApplicationPtr application, ActivationRequest request,
                                                   RunningApplicationPtr previous) {
        const WindowActionResult result = co_await activationCall(s, application, std::move(request));
        if (previous && (result.kind == WindowActionResult::Kind::performed || application->isActive()))
            co_await s->service.hidePrevious(previous, application);
        co_return result;
    }

    static Task<WindowActionResult> raise(S s, WindowInfo window) {
        if (s->backgroundTest) co_return WindowActionResult::suppressed();
        co_return co_await s->service.raise(std::move(window));
    }
    static Task<WindowActionResult> gather(S s, RunningApplicationPtr application,
                                           std::optional<std::string> displayID) {
        if (s->backgroundTest || !application) co_return WindowActionResult::suppressed();
        co_return co_await s->service.gatherWindows(application, std::move(displayID));
    }
    static Task<WindowActionResult> frontClick(S s, RunningApplicationPtr application, std::string action) {
        if (s->backgroundTest || !application) co_return WindowActionResult::suppressed();
        co_return co_await s->service.frontClick(application, std::move(action));
    }
    static Task<WindowActionResult> openFinder(S s, std::string folder) {
        if (s->backgroundTest) co_return WindowActionResult::suppressed();
        co_return co_await s->service.openFinder(std::move(folder));
    }

    // After a launch, the application's first window is brought to the clicked display,
    // unless the user has put another application in front meanwhile.
    static Task<WindowActionResult> finalActivation(S s, RunningApplicationPtr application,
                                                    std::optional<std::string> displayID) {
        const RunningApplicationPtr front = s->service.frontmostApplication();
        // Compared by process id. Nothing in front counts as not ours, so the window is then left
        // where it is.
        if (!front || front->pid() != application->pid()) co_return WindowActionResult::suppressed();
        ActivationRequest request;
        request.move = true;
        request.allowRecovery = false;
        request.displayID = std::move(displayID);
        co_return co_await activationCall(s, application, std::move(request));
    }

    // Waits for one action and delivers its result, either to the store hook or, without a store
    // entry, as a message. The message path is silent unless the action failed.
    static Task<void> report(S s, std::uint64_t id, std::optional<zavorovu::Uuid> storeID,
                             Task<WindowActionResult> action) {
        const WindowActionResult result = co_await std::move(action);
        // Tested after the wait because the Docks may have gone meanwhile; the hooks must not be
        // called from then on.
        if (s->token.isCancelled()) co_return;
        // The store tells the newest action itself.
        if (storeID && s->hooks.reportWindowAction) {
            s->hooks.reportWindowAction(result, *storeID);
            co_return;
        }
        // With requests 4 and 5 under way, a failure of 4 finds currentRequest at 5 and stays
        // silent, so the user hears only about the latest click.
        if (s->currentRequest != id) co_return;
        if (result.isFailed()) s->message(message(result.failure));
    }

    // Launches, then does one of three things in this order: hide the others, hide the previous
    // application, or bring the first window to the clicked display. Hiding ends the task, so a
    // launch that hides is not moved even when bring is set.
    static Task<void> afterLaunch(S s, LaunchContext c) {
        const LaunchOutcome outcome = co_await s->service.launchApplication(c.path);
        if (s->token.isCancelled()) co_return;
        if (!outcome.application) {
            s->log(ActivationLogMessage::launchFailed(outcome.error));
            // Nothing will come up: the icon stops hopping and the user learns why.
            if (s->hooks.endBounce) s->hooks.endBounce(c.path);
            s->message(zavorovu::LF(missingFile, c.path));
            co_return;
        }
        const RunningApplicationPtr application = outcome.application;
        // A launch that hides others leaves the new window where it opens.
        if (c.hideOthers) {
            co_await s->service.hideOthers(c.frontmostPID, application);
            co_return;
        }
        if (c.hiding) {
            co_await s->service.hidePrevious(c.hiding, application);
            co_return;
        }
        if (!c.bring) co_return;
        int sleeps = 0;
        // Checked once before any sleep, so a window that is already there costs no waiting.
        // Otherwise the loop sleeps at most windowWaitSteps times and checks again after each
        // sleep.
        bool appeared = s->service.hasSizeableWindow(application->pid());
        while (!appeared && sleeps < DockCellActions::windowWaitSteps) {
            // A cut sleep means the Docks are going: nothing is left to bring anywhere.
            if (!co_await s->scheduler.sleep(DockCellActions::windowWaitStep)) co_return;
            ++sleeps;
            appeared = s->service.hasSizeableWindow(application->pid());
        }
        // Running out of steps is not an error: appeared is logged as false, and the activation
        // below is still attempted.
        s->log(ActivationLogMessage::launchWindow(application->pid(), appeared, sleeps));
        if (!co_await s->scheduler.sleep(DockCellActions::settleDelay)) co_return;
        // The request gets its number only now, after the waiting, so it becomes the newest one
        // even if other clicks came in between.
        startRequest(s, finalActivation(s, application, c.displayID));
    }

    static void startRequest(const S& s, Task<WindowActionResult> action, std::optional<NoticePlace> place = {}) {
        // Numbered before the task starts, so a report that finishes at once already finds its own
        // id in currentRequest.
        const std::uint64_t id = ++s->currentRequest;
        ++s->requests;
        std::optional<zavorovu::Uuid> storeID;
        // The store entry is opened before the action runs, and its id travels with the report so
        // that the result reaches the same entry. Without the hook the id stays empty and report
        // falls back to messages.
        if (s->hooks.startWindowAction) storeID = s->hooks.startWindowAction(place);
        platform::start(s->scheduler, report(s, id, storeID, std::move(action)), s->token);
    }
};

DockCellActions::DockCellActions(platform::Scheduler& scheduler, CellActivationService& service, Hooks hooks,
                                 bool backgroundTest)
    : shared_(std::make_shared<Shared>(scheduler, service, std::move(hooks), backgroundTest)) {}

// Tasks still under way keep Shared alive through their own pointers; the cancelled token is what
// stops them from reporting.
DockCellActions::~DockCellActions() { shared_->token.cancel(); }

int DockCellActions::windowActionRequests() const { return shared_->requests; }

const DockCellActions::Hooks& DockCellActions::hooks() const { return shared_->hooks; }

void DockCellActions::performWindowAction(Task<WindowActionResult> action, std::optional<NoticePlace> place) {
    CellActionTasks::startRequest(shared_, std::move(action), std::move(place));
}

Task<WindowActionResult> DockCellActions::activation(RunningApplicationPtr application, ActivationRequest request) {
    return CellActionTasks::activationCall(shared_, std::move(application), std::move(request));
}

// Carries out a decided action. Window work goes through numbered requests, while revealing,
// opening a path or address and the trash are direct calls that leave the request count alone.
void DockCellActions::perform(const CellAction& action, const CellTarget& target) {
    const auto& s = shared_;
    const std::optional<NoticePlace> place =
        target.dock ? std::optional(NoticePlace{*target.dock, target.displayID}) : std::nullopt;
    // The lambda has the member's name, so this-> is needed to reach the member. It holds place by
    // reference and must not be kept beyond this call.
    const auto performWindowAction = [this, &place](Task<WindowActionResult> task) {
        this->performWindowAction(std::move(task), place);
    };
    using K = CellAction::Kind;
    switch (action.kind) {
        case K::none: return;
        case K::raise:
            if (target.window) performWindowAction(CellActionTasks::raise(s, *target.window));
            return;
        case K::activation: {
            if (!target.application) return;
            switch (action.followUp) {
                case CellAction::FollowUp::none:
                    performWindowAction(activation(target.application, action.activation));
                    return;
                case CellAction::FollowUp::hideOthers: {
                    // Read before the activation is started; afterwards the clicked application
                    // could itself be in front and the previous one would be lost.
                    const RunningApplicationPtr front = s->service.frontmostApplication();
                    performWindowAction(CellActionTasks::hidingOthers(
                        s, target.application, action.activation, front ? std::optional(front->pid()) : std::nullopt));
                    return;
                }
                case CellAction::FollowUp::hidePrevious:
                    performWindowAction(CellActionTasks::hidingPrevious(s, target.application, action.activation,
                                                                        s->service.frontmostApplication()));
                    return;
            }
            return;
        }
        case K::gather:
            // Only the log line needs the guard. A missing application still makes a request,
            // which gather answers with suppressed.
            if (target.application) s->log(ActivationLogMessage::gatherClick(target.application->pid()));
            performWindowAction(CellActionTasks::gather(s, target.application, target.displayID));
            return;
        case K::frontClick:
            performWindowAction(CellActionTasks::frontClick(s, target.application, action.frontAction));
            return;
        case K::openFinder: performWindowAction(CellActionTasks::openFinder(s, action.path)); return;
        case K::launch: {
            RunningApplicationPtr hiding;
            // Taken before the launch for the same reason as above; it stays null when nothing is
            // to be hidden, which afterLaunch reads as no hiding.
            if (action.launchHidesPrevious) hiding = s->service.frontmostApplication();
            launchOnClickedDisplay(target, hiding, action.launchHidesOthers);
            return;
        }
        case K::reveal: s->service.revealInFileManager(action.path); return;
        case K::openPath: openPath(target); return;
        case K::openURL: s->service.openURL(action.path); return;
        case K::showMessage: s->message(action.path); return;
        case K::openTrash: s->service.openTrash(); return;
        case K::openStack:
            if (s->hooks.openStack) performWindowAction(s->hooks.openStack(target.item));
            return;
    }
}

// Looks for a process of this application that runs without windows. Background tests, other kinds
// and items with no path get null, which callers take as "launch it".
RunningApplicationPtr DockCellActions::withoutWindows(const CellTarget& target) const {
    const auto& s = shared_;
    if (s->backgroundTest || target.item.kind != ItemKind::app || target.item.target.empty()) return nullptr;
    return s->service.processWithoutWindows(target.item.target);
}

void DockCellActions::click(CellClickFacts facts, const CellTarget& clicked) {
    const auto& s = shared_;
    s->log(clickLogLine(facts.item.kind, facts.arranging, facts.modifiers));
    CellTarget target = clicked;
    // This first decision only tells whether a launch is coming, so the process lookup is made for
    // no other click. An instance-bound item skips the lookup, which goes by path and not by
    // instance.
    CellOutcome outcome = decideClick(facts);
    // The running applications are those with windows: one that runs without any is
    // opened again, as a running application is, not started a second time.
    if (outcome.kind == Kind::launch && !facts.instanceBound)
        if (RunningApplicationPtr running = withoutWindows(target)) {
            target.application = std::move(running);
            facts.applicationRunning = true;
            facts.applicationActive = false;
            facts.hasVisibleWindows = false;
        }
    // The running application's bundle path is preferred for revealing; the item's target is used
    // when there is no application or it has no bundle path.
    const auto bundle = target.application ? target.application->bundlePath() : std::nullopt;
    const std::string revealPath = bundle ? *bundle : facts.item.target;
    // Only Command can lead to a reveal, so the file system is asked only when it is held.
    if (facts.modifiers.contains(Modifier::command))
        facts.revealPathExists = !revealPath.empty() && s->service.fileExists(revealPath);
    // Decides again on the corrected facts. A plain click on a windowless process was a launch at
    // first; now running, not active and without visible windows, it becomes a plan and reopens
    // the process.
    outcome = decideClick(facts);
    if (outcome.kind == Kind::plan && target.application)
        s->log(ActivationLogMessage::applicationClick(target.application->pid(), outcome.plan.text()));
    if (outcome.kind == Kind::launch && outcome.endedInstance)
        s->log(ActivationLogMessage::applicationClickEndedInstance());
    perform(actionFor(outcome, facts, target.displayID, s->service.homeFolder(), revealPath), target);
}

// Launches by one of two routes. If something must follow, be it hiding or a move to the display,
// afterLaunch waits for the new application; otherwise openFile is enough and nothing is tracked.
void DockCellActions::launchOnClickedDisplay(const CellTarget& target, RunningApplicationPtr hiding, bool hideOthers) {
    const auto& s = shared_;
    const std::string& path = target.item.target;
    const bool application = target.item.kind == ItemKind::app;
    // The path is checked only for applications. Any other kind counts as absent, which skips both
    // routes and ends in the message.
    const bool exists = application && s->service.fileExists(path);
    if (exists && s->hooks.beginBounce) s->hooks.beginBounce(path);
    const bool bring = target.bringToClickedDisplay;
    if (exists && (hiding || bring || hideOthers)) {
        LaunchContext context;
        context.bring = bring;
        context.path = path;
        context.hideOthers = hideOthers;
        // Only hiding the others needs the front process id; hiding the previous application uses
        // the pointer passed in.
        if (hideOthers)
            if (const auto front = s->service.frontmostApplication()) context.frontmostPID = front->pid();
        context.hiding = std::move(hiding);
        context.displayID = target.displayID;
        s->log(ActivationLogMessage::launchDisplay(target.displayID));
        platform::start(s->scheduler, CellActionTasks::afterLaunch(s, std::move(context)), s->token);
        return;
    }
    s->log(ActivationLogMessage::launchPlacementSkipped(application, exists, bring));
    const bool opened = exists && s->service.openFile(path);
    if (!opened) {
        // A launch the platform refused never comes up: the icon stops hopping at once.
        if (exists && s->hooks.endBounce) s->hooks.endBounce(path);
        s->message(zavorovu::LF(missingFile, path));
    }
}

// Carries out what contextOpen decided. Empty click and probe callbacks are allowed and simply do
// nothing.
void DockCellActions::openFromContextMenu(ContextOpen decision, const CellTarget& target, std::function<void()> click,
                                          std::function<void(const zavorovu::DockItem&)> probe) {
    const auto& s = shared_;
    switch (decision) {
        case ContextOpen::nothing: return;
        case ContextOpen::probe:
            if (probe) probe(target.item);
            return;
        case ContextOpen::click:
            // Posted and not called, so the click runs from the scheduler as a separate step; it
            // is moved because it must live until then.
            if (click) s->scheduler.post("cell.context-open", std::move(click));
            return;
        case ContextOpen::activate: {
            if (!target.application) return;
            ActivationRequest request;
            request.move = target.bringToClickedDisplay;
            request.displayID = target.displayID;
            performWindowAction(activation(target.application, std::move(request)));
            return;
        }
        case ContextOpen::launch:
            if (RunningApplicationPtr running = withoutWindows(target)) {
                CellTarget reopened = target;
                reopened.application = std::move(running);
                // A windowless process is activated instead of started again. The nested call
                // takes the activate case, which does not come back here, so it goes one level
                // deep.
                openFromContextMenu(ContextOpen::activate, reopened, std::move(click), std::move(probe));
                return;
            }
            launchOnClickedDisplay(target, nullptr, false);
            return;
    }
}

void DockCellActions::openPath(const CellTarget& target) {
    const auto& s = shared_;
    const std::string& path = target.item.target;
    // The short circuit keeps a missing file from reaching openFile; a missing file and a refused
    // open both end in the same message.
    if (s->service.fileExists(path) && s->service.openFile(path)) return;
    s->message(zavorovu::LF(missingFile, path));
}

}  // namespace veskadock
