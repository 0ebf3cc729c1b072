/*
 * Keeps one panel, with its state, animation, hover and grip, for each pair of a Dock and a
 * display, and decides when it shows. reconcile() matches these entries to the stored
 * configuration and the connected displays, then calls visibility(), which puts shouldShow() to
 * the entries and passes the answers to the animations, the runtime and the reserved work areas.
 * Entry callbacks reach the coordinator through a weak handle. Both passes do nothing while
 * halted() is true; recoverAfterWake() runs them again after sleep. shutdown() stops the services
 * first and drops the entries last.
 */
#include "VeskaDock/docks/DockCoordinator.h"

#include <algorithm>
#include <set>
#include <utility>

#include "Platform/Platform.h"
#include "VeskaDock/docks/DisplayService.h"
#include "VeskaDock/docks/PanelGeometry.h"
#include "VeskaDock/docks/PanelSurface.h"
#include "VeskaDock/docks/PermissionService.h"
#include "VeskaDock/runtime/RuntimeService.h"
#include "VeskaDock/store/DockEditState.h"
#include "VeskaDock/store/DockStore.h"
#include "ZavoRovu/operations/DockVisibility.h"
#include "ZavoRovu/rules/DockGeometry.h"

namespace veskadock {

using zavorovu::AppConfig;
using zavorovu::DesktopPresentation;
using zavorovu::DockConfig;
using zavorovu::Edge;
using zavorovu::Placement;
using zavorovu::Rect;
namespace DockVisibility = zavorovu::DockVisibility;
namespace DockGeometry = zavorovu::DockGeometry;

namespace {

// The pointer leads into the configuration passed in, so it is good only as long as that
// configuration stays unchanged. Callers that go on to change the store or lay out panels use
// liveDock(), which copies.
const DockConfig* findDock(const AppConfig& config, const zavorovu::Uuid& id) {
    for (const DockConfig& dock : config.docks)
        if (dock.id == id) return &dock;
    return nullptr;
}

std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const std::string& part : parts) text += (text.empty() ? "" : ",") + part;
    return text;
}

}  // namespace

DockCoordinator::DockCoordinator(DockCoordinatorEnvironment environment, DockCoordinatorParts parts, QObject* parent)
    : QObject(parent), environment_(std::move(environment)), parts_(std::move(parts)) {
    // Comes first, since the steps below already use the parts.
    buildServices();
    // A crash while the system Dock was hidden: it was restored, and the option goes.
    if (parts_.systemDock->foundRecoveryOnLaunch() && environment_.store.hidesMacOSDock()) {
        environment_.store.setHidesMacOSDock(false);
        // The store is asked again because the change may not have been taken. If it was, it is
        // written out at once; if not, dropFirstDesired_ remembers that the option still stands.
        if (!environment_.store.hidesMacOSDock())
            environment_.store.flush();
        else
            dropFirstDesired_ = true;
    }
    subscribe();
    // The monitor serves logging alone, so without a log, or in a background test, it is not
    // installed.
    if (environment_.log && !environment_.backgroundTest) {
        Weak weak = self_;
        missedSecondaryMonitor_ = environment_.platform.pointerInput().addGlobalMonitor(
            platform::PointerEventType::leftMouseDown | platform::PointerEventType::rightMouseDown,
            [weak](const platform::PointerEvent& event) {
                if (auto self = weak.lock()) (*self)->secondaryMissed(event);
            });
    }
    parts_.performance->start();
    Weak weak = self_;
    // A headless run has no notices to follow.
    wakeRecovery_ = WakeRecovery(
        environment_.scheduler, environment_.backgroundTest ? nullptr : &environment_.platform.sleepWake(),
        std::vector<double>(std::begin(wakeSettleDelays), std::end(wakeSettleDelays)),
        [weak](WakeRecovery::Phase phase) {
            if (auto self = weak.lock()) (*self)->recoverAfterWake(phase);
        },
        [weak] {
            if (auto self = weak.lock()) (*self)->prepareForSleep();
        });
}

DockCoordinator::~DockCoordinator() {
    for (const QMetaObject::Connection& connection : connections_) QObject::disconnect(connection);
    environment_.displays.setOnDisplayConfigurationEvent({});
    environment_.displays.setOnDisplaysChanging({});
    environment_.runtime.setOnApplicationsChanged({});
    // From here on weak.lock() in the callbacks comes back empty, so nothing that fires while the
    // entries are torn down can reach the half-destroyed coordinator.
    self_.reset();
    // Entries go before the parts their callbacks might reach.
    entries_.clear();
}

void DockCoordinator::secondaryMissed(const platform::PointerEvent& event) {
    using platform::PointerEventType;
    // A secondary click is a right press or a left press with Control held. It is logged once for
    // each visible panel whose frame contains the point, so overlapping panels give several lines.
    const bool secondary =
        event.type == PointerEventType::rightMouseDown ||
        (event.type == PointerEventType::leftMouseDown && event.modifiers.contains(platform::Modifier::control));
    if (!secondary || !environment_.log) return;
    for (const auto& [key, entry] : entries_) {
        const PanelWindow& window = entry.panel->window();
        if (!window.isVisible() || !panelGeometry::contains(window.frame(), event.location)) continue;
        environment_.log(ActivationLogMessage::dockSecondaryMissed(
            {event.location, window.frame(), entry.panel->dockContentFrame(), window.ignoresMouseEvents(),
             window.alpha(), entry.state->revealed(), environment_.frontIsSelf && environment_.frontIsSelf()}));
    }
}

// A Dock shown on two displays has two entries, told apart by the part after the slash. The same
// key is used by the edge row shifts and the drag hover, so closeEntry() can clear both.
std::string DockCoordinator::entryKey(const zavorovu::Uuid& dock, const std::string& displayID) {
    return dock.text() + "/" + displayID;
}

// Null when the entry has been dropped. Code that calls layout() looks its entry up again
// afterwards instead of keeping the old pointer.
DockCoordinator::Entry* DockCoordinator::entry(const std::string& key) {
    auto found = entries_.find(key);
    return found == entries_.end() ? nullptr : &found->second;
}

bool DockCoordinator::reduceMotion() const {
    if (environment_.store.config().reduceMotion) return true;
    return environment_.systemReduceMotion && environment_.systemReduceMotion();
}

// True during sleep, after the wake recovery has stopped and while displays are being rearranged.
// reconcile() and visibility() then return at once and shouldShow() answers no, so no decision is
// made on a list of displays that is still changing.
bool DockCoordinator::halted() const {
    return wakeRecovery_.isSleeping() || wakeRecovery_.isStopped() || environment_.displays.isReconfiguring();
}

// Returns a copy, so the caller's Dock stays whole when a later step changes the store.
std::optional<DockConfig> DockCoordinator::liveDock(const zavorovu::Uuid& id) const {
    const DockConfig* dock = findDock(environment_.store.config(), id);
    return dock ? std::optional<DockConfig>(*dock) : std::nullopt;
}

// The stored Dock after the optional presentedDock function has had its say; that function may
// also answer with no Dock at all.
std::optional<DockConfig> DockCoordinator::presentedDock(const zavorovu::Uuid& id) const {
    std::optional<DockConfig> dock = liveDock(id);
    if (dock && parts_.presentedDock) dock = parts_.presentedDock(*dock);
    return dock;
}

const DisplayInfo* DockCoordinator::display(const std::string& id) const {
    for (const DisplayInfo& info : environment_.displays.displays())
        if (info.id == id) return &info;
    return nullptr;
}

// ---- Entries and reconcile ----------------------------------------------------------------

DockCoordinator::Entry& DockCoordinator::createEntry(const DockConfig& dock, const DisplayInfo& info,
                                                     const std::string& key) {
    // Builds the panel first, then the state and animation around it, then the hover, grip and
    // content made from both, and connects the callbacks last. The caller must have checked that
    // the key is free: emplace would otherwise keep the old entry and discard the new one.
    Weak weak = self_;
    platform::Platform& platform = environment_.platform;
    DockPanel::Environment panelEnvironment{
        &platform.displays(), &platform.pointerInput(), environment_.backgroundTest, environment_.log, {}};
    Entry entry;
    const auto bundle = [this](const char* name) {
        return environment_.bundleInfo ? environment_.bundleInfo(name) : std::nullopt;
    };
    const std::string title = DockPanel::title(bundle("CFBundleDisplayName"), bundle("CFBundleName"), dock.name);
    entry.panel = std::make_unique<DockPanel>(environment_.makeWindow(key, title), std::move(panelEnvironment));
    // Starts fully transparent, so a new panel does not flash up before visibility() has decided
    // about it.
    entry.panel->window().setAlpha(0);
    // The hooks reach the hover and grip through the entry found by key when they run.
    auto partOf = [weak, key]() -> Entry* {
        auto self = weak.lock();
        return self ? (*self)->entry(key) : nullptr;
    };
    PanelState::Hooks hooks;
    hooks.resetHover = [partOf] {
        if (Entry* e = partOf()) e->hover->reset();
    };
    hooks.closeNames = [partOf] {
        if (Entry* e = partOf()) e->hover->closeNames();
    };
    hooks.dismissNames = hooks.closeNames;
    hooks.holdMagnification = [partOf](PanelState::Token menu) {
        if (Entry* e = partOf()) e->hover->holdForMenu(menu);
    };
    hooks.releaseMagnification = [partOf](PanelState::Token menu, bool resume) {
        if (Entry* e = partOf()) e->hover->releaseMenu(menu, resume);
    };
    hooks.refreshPointer = [partOf] {
        if (Entry* e = partOf()) e->hover->refreshPointer();
    };
    hooks.withdrawGrip = [partOf] {
        if (Entry* e = partOf()) e->grip->cancel(false);
    };
    hooks.mouseLocation = [weak] {
        auto self = weak.lock();
        return self ? (*self)->pointerLocation() : zavorovu::Point{};
    };
    hooks.log = environment_.log;
    hooks.backgroundTest = environment_.backgroundTest;
    entry.state = std::make_unique<PanelState>(environment_.scheduler, std::move(hooks));
    entry.animation = std::make_unique<PanelAnimator>(
        std::make_unique<NativePanelSurface>(*entry.panel, environment_.backgroundTest), environment_.scheduler,
        PanelAnimator::Options::dockPanel(!environment_.backgroundTest || environment_.displayReview));
    DockEntryParts made = parts_.makeEntryParts(key, *entry.panel, *entry.state);
    // makeEntryParts may leave out the hover or the grip. A plain one takes its place, so the rest
    // of the code can call both without a null check. The content has no such stand-by and may be
    // null.
    entry.hover = made.hover ? std::move(made.hover) : std::make_unique<DockEntryHover>();
    entry.grip = made.grip ? std::move(made.grip) : std::make_unique<DockEntryGrip>();
    entry.content = std::move(made.content);
    entry.grip->dragged = [weak, id = dock.id, display = info.id](const Rect& frame, const zavorovu::Point& pointer) {
        if (auto self = weak.lock()) (*self)->previewDrag(id, display, frame, pointer);
    };
    entry.grip->moved = [weak, id = dock.id, display = info.id](const Rect& frame, const zavorovu::Point& pointer) {
        if (auto self = weak.lock()) (*self)->didMove(id, display, frame, pointer);
    };
    entry.grip->moving = [weak, key](bool active) {
        if (auto self = weak.lock()) (*self)->floatingGripMoving(key, active);
    };
    entry.panel->setContent(entry.content.get());
    entry.dockID = dock.id;
    entry.displayID = info.id;

    entry.state->refresh = [weak, key] {
        if (auto self = weak.lock()) (*self)->layout(key, false, true);
    };
    QObject::connect(entry.state.get(), &PanelState::objectWillChange, entry.state.get(), [weak] {
        if (auto self = weak.lock()) (*self)->parts_.pointer->pointerNeedChanged();
    });
    // The raw pointer stays good when the entry is moved into the map below, because the animator
    // lives on the heap and only its owner moves. The callback belongs to the state of the same
    // entry.
    PanelAnimator* animator = entry.animation.get();
    entry.state->movementChanged = [animator](bool moving) {
        if (moving) animator->holdForMovement();
    };
    entry.hover->geometryChanged = [weak, key] {
        if (auto self = weak.lock()) (*self)->commitHoverFrame(key);
    };
    entry.panel->onPresentationDisplayLost = [weak, key] {
        if (auto self = weak.lock()) (*self)->suspendOrphanedPresentation(key);
    };
    entry.panel->window().setDragHandler([weak, key](const PanelWindow::DragEvent& event) {
        if (auto self = weak.lock()) (*self)->dragHover_->dragged(key, event);
    });
    entry.panel->previewRegionChanged = [weak] {
        if (auto self = weak.lock()) (*self)->parts_.pointer->pointerMoved(false);
    };
    return entries_.emplace(key, std::move(entry)).first->second;
}

void DockCoordinator::closeEntry(Entry& entry) {
    // Expects an entry that is already out of the map, and clears what other parts hold under its
    // key. The geometry callback goes before the interaction is suspended, so a change raised
    // while closing commits no hover frame to the closing panel.
    dragHover_->forget(entryKey(entry.dockID, entry.displayID));
    edgeRowShifts_.erase(entryKey(entry.dockID, entry.displayID));
    entry.panel->orderOutForDisplayChange();
    entry.hover->geometryChanged = nullptr;
    entry.state->suspendInteraction(nullptr);
    entry.animation->stop();
    entry.grip->close();
    entry.panel->close();
}

bool DockCoordinator::iconPointerAllowed(const std::string& key, zavorovu::Point point) {
    Entry* current = entry(key);
    // Icons take no pointer while the panel slides in its viewport, since they are not yet where
    // they will rest. After that the entry's state and the pointer part must both agree.
    if (!current || (current->animation->isAnimating() && current->animation->slideViewport())) return false;
    const DockConfig* dock = findDock(environment_.store.config(), current->dockID);
    return dock && current->state->acceptsIconPointer(*dock) && parts_.pointer->desktopPointerAllowed(key, point);
}

void DockCoordinator::reconcile() {
    // Nothing is queued here; a pass skipped during a halt has to be called again, as
    // recoverAfterWake() does.
    if (halted()) return;
    DockStore& store = environment_.store;
    const std::vector<DisplayInfo>& connected = environment_.displays.displays();
    std::vector<std::string> ids;
    std::optional<std::string> primary;
    for (const DisplayInfo& info : connected) {
        ids.push_back(info.id);
        if (info.primary && !primary) primary = info.id;
    }
    auto dropAndClose = [this](const std::string& key) {
        // Taken out of the map before it is closed, so a callback that runs during closing and
        // looks up the key finds nothing. The entry itself is destroyed when the node goes out of
        // scope. A key that is already gone is ignored.
        auto node = entries_.extract(key);
        if (!node.empty()) closeEntry(node.mapped());
    };
    // The keys are collected first because dropping an entry inside the loop would invalidate the
    // iterator being used.
    std::vector<std::string> gone;
    for (const auto& [key, entry] : entries_)
        if (std::find(ids.begin(), ids.end(), entry.displayID) == ids.end()) gone.push_back(key);
    for (const std::string& key : gone) dropAndClose(key);

    parts_.trail->record("configuration",
                         {{"docks", std::to_string(store.config().docks.size())}, {"screens", joined(ids)}});
    // A copy, so the loop's references to its Docks hold even if laying out a panel changes the
    // store.
    const AppConfig config = store.presentationConfig();
    environment_.runtime.applyDockConfiguration(config);
    parts_.pointer->updateMouseMonitor();

    const auto& session = store.editing().dockEditSession();
    std::set<std::string> kept;
    for (const DockConfig& dock : config.docks) {
        // A disabled Dock adds nothing to the kept keys, so the sweep after the loop closes its
        // panels.
        if (!dock.enabled) continue;
        std::vector<std::string> resolved = DockGeometry::resolvedDisplays(dock, ids, primary);
        // Under displayReview no display is left here, so this pass creates no entry and the sweep
        // at the end closes those there are.
        if (environment_.displayReview) resolved.clear();
        for (const std::string& displayID : resolved) {
            const DisplayInfo* info = display(displayID);
            if (!info) continue;
            const std::string key = entryKey(dock.id, displayID);
            kept.insert(key);
            Entry* current = entry(key);
            if (!current) current = &createEntry(dock, *info, key);
            DisplayService& displays = environment_.displays;
            const bool moved =
                current->panel->bindPresentationDisplay(*info, [&displays](std::uint32_t number, bool checkScreens) {
                    return displays.canPresent(number, checkScreens);
                });
            // The quiet session of an icon dragged off the Dock is no editing.
            current->state->setEditing(session && session->dock == dock.id && !session->quiet, &dock);
            layout(key, false, !moved);
            // layout() may have dropped the entry, so it is fetched again. A panel that is being
            // moved is left alone from here on; its key is already kept, so it is not closed
            // either.
            current = entry(key);
            if (!current || current->state->isMoving) continue;
            PanelState& state = *current->state;
            // A Dock that does not hide itself is revealed at once and any pending hover change is
            // dropped. It is then told that the pointer is away only if it collapses. With
            // autoHide on, the pointer rule applies whatever collapse says.
            bool hovering = true;
            if (!dock.behavior.autoHide) {
                state.cancelPendingHover();
                state.setRevealed(true);
                hovering = dock.behavior.collapse;
            }
            if (!state.pointerInside() && hovering) state.hover(false, dock, std::nullopt);
            updateWindowPresentation(*current, dock, parts_.presentation->state());
            // A desktop Dock that reserves space and stays shown is not counted: with reserveSpace
            // on and autoHide off the result is false, while turning autoHide on makes it true.
            // The others get the pointer position from the coordinator.
            const bool desktopDock =
                dock.behavior.level == "desktop" && (!dock.behavior.reserveSpace || dock.behavior.autoHide);
            if (desktopDock) {
                Weak weak = self_;
                current->hover->setPointerSource([weak] {
                    auto self = weak.lock();
                    return self ? (*self)->pointerLocation() : zavorovu::Point{};
                });
            } else {
                // Cleared explicitly, because the entry outlives a change of behaviour and would
                // otherwise keep the source set by an earlier pass.
                current->hover->setPointerSource({});
            }
            current->hover->setPointerPermission([weak = Weak(self_), key](zavorovu::Point point) {
                auto self = weak.lock();
                return self && (*self)->iconPointerAllowed(key, point);
            });
            // A failed pin is tried again by the next pass. A Dock no longer of one Space
            // forgets its desktop: shown again, it goes where its behaviour says.
            PanelWindow& window = current->panel->window();
            if (!dock.behavior.allSpaces && dock.behavior.spaceID) {
                if (environment_.pinToSpace) environment_.pinToSpace(window, *dock.behavior.spaceID);
            } else if (window.pinnedDesktop()) {
                window.setPinnedDesktop(std::nullopt);
            }
        }
    }
    // Closes what no enabled Dock asked for in this pass: deleted or disabled Docks, and Docks
    // taken off a display that is still connected.
    std::vector<std::string> unkept;
    for (const auto& [key, entry] : entries_)
        if (!kept.contains(key)) unkept.push_back(key);
    for (const std::string& key : unkept) dropAndClose(key);

    parts_.systemDock->updateConflict();
    // Runs after the sweep so that it decides only about entries that stay. The pointer is
    // evaluated last, against panels whose visibility is settled.
    visibility();
    parts_.pointer->pointerMoved(false);
}

// ---- Visibility ----------------------------------------------------------------------

bool DockCoordinator::shouldShow(const std::string& key, const std::optional<DesktopPresentation>& given,
                                 bool includeWindowOverlap) {
    // The tests run from the entry and the general state down to the Dock's own rules, and the
    // first no ends them. A caller that passes a presentation gets an answer for that one; without
    // it the monitor must already have a snapshot, so nothing shows on a state not yet known.
    Entry* current = entry(key);
    if (!current) return false;
    if (!given && !parts_.presentation->hasSnapshot()) return false;
    if (environment_.displayReview || halted()) return false;
    if (current->panel->displayPresentationSuppressed()) return false;
    if (!display(current->displayID)) return false;
    DockStore& store = environment_.store;
    if (store.setupPending()) return false;
    const DockConfig* dock = findDock(store.config(), current->dockID);
    if (!dock || !store.displayAllowed(*dock)) return false;
    const DesktopPresentation presentation = given ? *given : parts_.presentation->state();
    // Being revealed at the edge counts only while the Dock's fullscreen behaviour on this display
    // is edgeReveal; a flag left from another mode has no effect.
    const bool reveal = DockVisibility::fullscreenBehavior(*dock, current->displayID, presentation) ==
                            DockVisibility::FullscreenBehavior::edgeReveal &&
                        current->state->fullscreenRevealed;
    // Windows covering the Dock do not hide it in Mission Control or while it is revealed at the
    // edge. Callers pass false for includeWindowOverlap when they need the answer before overlap
    // is considered.
    if (includeWindowOverlap && !presentation.missionControl && !reveal && parts_.windowOverlap->hidden(key))
        return false;
    // The flag is set on a copy, so the shared rule judges only the display and the presentation;
    // whether the Dock is enabled was settled when reconcile() kept its entry.
    DockConfig enabled = *dock;
    enabled.enabled = true;
    return DockVisibility::shouldShow(enabled, current->displayID, false, false, presentation, reveal);
}

// Works in two rounds. The first updates what each entry is allowed and lays out those that
// changed; the second works out overlap and starts the fades or slides. The reservations come last
// because they depend on the resting frames that layout has left behind.
void DockCoordinator::visibility(std::optional<DesktopPresentation> given) {
    if (halted()) return;
    DockStore& store = environment_.store;
    const DesktopPresentation presentation = given ? *given : parts_.presentation->state();
    const std::optional<DesktopPresentation> passed = given;
    bool eligible = false;
    // Only a pass on the monitor's own state sets its demand, before the state is used and again
    // at the end. A pass with a presentation given leaves the demand as it was.
    if (!given) {
        for (const auto& [key, entry] : entries_)
            if (const DockConfig* dock = findDock(store.config(), entry.dockID); dock && store.displayAllowed(*dock))
                eligible = true;
        parts_.presentation->setDemand(eligible);
    }
    if (presentation.missionControl) {
        parts_.windowOpeningBubble->close();
        parts_.applicationDropBubble->close();
    }
    // A bubble stays only if at least one entry of its Dock would show, on the display it came
    // from if it has one, and if it is still on its Space. Checking by entry matters because a
    // Dock can be shown on one display and hidden on another.
    for (DockFeedbackBubble* bubble : {parts_.windowOpeningBubble.get(), parts_.applicationDropBubble.get()}) {
        const std::optional<zavorovu::Uuid> dockID = bubble->dock();
        if (!dockID) continue;
        bool passes = false;
        for (const auto& [key, entry] : entries_) {
            if (entry.dockID != *dockID) continue;
            if (const auto origin = bubble->display(); origin && *origin != entry.displayID) continue;
            if (shouldShow(key, passed.value_or(presentation), true)) passes = true;
        }
        if (!passes || !bubble->onItsSpace()) bubble->close();
    }
    // A reservation scheduled earlier rests on the state this pass is replacing; the sync at the
    // end sets up the current one.
    parts_.reservation->cancelScheduled();

    bool watch = false;
    if (!presentation.missionControl)
        for (const auto& [key, entry] : entries_) {
            const DockConfig* dock = findDock(store.config(), entry.dockID);
            if (!dock) continue;
            const auto& b = dock->behavior;
            // Asked without overlap on purpose. If a covered Dock counted as not shown, the watch
            // would stop as soon as it was covered and nothing would notice the window moving
            // away.
            if ((b.hideWindowOverlap || (b.level == "desktop" && (b.autoHide || !b.reserveSpace))) &&
                shouldShow(key, presentation, false))
                watch = true;
        }
    parts_.windowOverlap->setWatching(watch);
    parts_.windowOverlap->refresh(presentation);

    std::vector<std::string> fullscreen(presentation.fullscreenDisplays.begin(), presentation.fullscreenDisplays.end());
    std::vector<std::string> hiddenDocks;
    for (const zavorovu::Uuid& id : store.hiddenDocks()) hiddenDocks.push_back(id.text());
    // Sorted so that the same set of hidden Docks gives the same text, whatever order the store
    // lists them in.
    std::sort(hiddenDocks.begin(), hiddenDocks.end());
    // The trail gets the monitor's own state, which can differ from the presentation given to this
    // pass.
    const DesktopPresentation monitored = parts_.presentation->state();
    std::vector<std::string> monitoredFullscreen(monitored.fullscreenDisplays.begin(),
                                                 monitored.fullscreenDisplays.end());
    parts_.trail->record("presentation", {{"overview", monitored.missionControl ? "true" : "false"},
                                          {"fullscreen", joined(monitoredFullscreen)},
                                          {"allHidden", store.globallyHidden() ? "true" : "false"},
                                          {"hiddenDocks", joined(hiddenDocks)}});

    // The loops go through a copy of the keys and look each one up, because layout() may change
    // the map while they run.
    std::vector<std::string> keys;
    for (const auto& [key, entry] : entries_) keys.push_back(key);
    bool relayout = false;
    for (const std::string& key : keys) {
        Entry* current = entry(key);
        if (!current) continue;
        const std::optional<DockConfig> dock = liveDock(current->dockID);
        if (!dock) continue;
        // Forgotten as soon as the Dock leaves edgeReveal, so the next fullscreen window starts
        // with the Dock hidden again.
        if (DockVisibility::fullscreenBehavior(*dock, current->displayID, presentation) !=
            DockVisibility::FullscreenBehavior::edgeReveal)
            current->state->fullscreenRevealed = false;
        const bool show = shouldShow(key, presentation, false);
        updateWindowPresentation(*current, *dock, presentation);
        // Comes before the comparison below, because its layout can drop the entry, which is then
        // skipped.
        if (current->state->synchronizeOverview(presentation.missionControl && show, *dock)) {
            relayout = true;
            layout(key, false, true);
            current = entry(key);
            if (!current) continue;
        }
        // Only a change acts here. A Dock newly allowed asks for a pointer check at the end of the
        // pass; one no longer allowed has its interaction suspended and is laid out again at once.
        if (show != current->state->presentationAllowed) {
            if (show) {
                current->state->presentationAllowed = true;
                relayout = true;
            } else {
                current->state->suspendInteraction(&*dock);
                layout(key, false, true);
            }
        }
    }

    // A background test goes through all the decisions above but keeps its panels invisible, and
    // tells the runtime and the reservations the same.
    if (environment_.backgroundTest && !environment_.displayReview) {
        for (auto& [key, entry] : entries_) {
            entry.animation->setVisible(false, false, false);
            entry.state->setPanelVisible(false);
            entry.grip->cancel(false);
        }
        environment_.runtime.setSurfacesVisible(false);
        parts_.reservation->clear();
        parts_.editing->sync(presentation);
        return;
    }

    for (const std::string& key : keys) {
        Entry* current = entry(key);
        if (!current || current->state->repositioning) continue;
        PanelState& state = *current->state;
        const bool previousOcclusion = state.windowOccluded;
        // In Mission Control and at a revealed edge the Dock counts as uncovered, matching the
        // exception in shouldShow(). The earlier value was saved above because a Dock coming back
        // from under a window needs it to choose its animation.
        state.windowOccluded =
            (presentation.missionControl || state.fullscreenRevealed) ? false : parts_.windowOverlap->hidden(key);
        const bool show = shouldShow(key, presentation, true);
        if (const std::optional<DockConfig> dock = liveDock(current->dockID))
            parts_.pointer->updateDesktopPointer(key, *dock, pointerLocation());
        if (!show) {
            current->hover->reset();
            current->hover->closeNames();
        }
        if (state.windowOccluded) state.forgetPointer();
        // A Dock that is or was covered by a window, or whose display is in fullscreen, fades in
        // place; in the other cases the animation is free to slide.
        const bool fadeOnly =
            previousOcclusion || state.windowOccluded || presentation.fullscreenDisplays.contains(current->displayID);
        current->animation->setVisible(show, !reduceMotion(), fadeOnly);
        if (state.panelVisible() != show) state.setPanelVisible(show);
        if (show && !state.windowOccluded)
            updateHoverGrip(*current, std::nullopt);
        else
            current->grip->cancel(false);
    }
    parts_.editing->sync(presentation);
    syncRuntimeVisibility();
    if (!given) parts_.presentation->setDemand(eligible);
    // Panels may have moved under a resting pointer, so its position is evaluated again without
    // waiting for it to move.
    if (relayout) parts_.pointer->pointerMoved(false);
    parts_.reservation->sync(presentation);
}

void DockCoordinator::syncRuntimeVisibility() {
    std::vector<DockConfig> visible;
    for (const auto& [key, entry] : entries_) {
        const PanelState& state = *entry.state;
        if (!state.panelVisible() || !state.revealed()) continue;
        const std::optional<DockConfig> dock = liveDock(entry.dockID);
        if (!dock) continue;
        // Such a Dock shows its items whenever it is revealed. A collapsible one, or a notch Dock
        // whose notchIdle is not "show", counts only while expanded, so the runtime keeps no
        // badges for a Dock reduced to its small form.
        const bool whole =
            !PanelState::isCollapsible(*dock) && (!dock->style.notch || dock->behavior.notchIdle == "show");
        if (whole || state.expanded()) visible.push_back(*dock);
    }
    environment_.runtime.setVisibleBadgeDocks(visible);
    environment_.runtime.setSurfacesVisible(!visible.empty());
}

// Takes one panel off at once, without animation, when it has lost its display. The entry stays in
// the map, and with lastPlacement cleared a later layout starts from scratch. Bubbles of the Dock
// close if they came from this display or name none.
void DockCoordinator::suspendOrphanedPresentation(const std::string& key) {
    Entry* current = entry(key);
    if (!current) return;
    parts_.editing->closeOn(*current->panel);
    for (DockFeedbackBubble* bubble : {parts_.windowOpeningBubble.get(), parts_.applicationDropBubble.get()}) {
        if (bubble->dock() != current->dockID) continue;
        const auto origin = bubble->display();
        if (!origin || *origin == current->displayID) bubble->close();
    }
    current->animation->stop();
    current->state->setPanelVisible(false);
    current->state->fullscreenRevealed = false;
    current->state->lastPlacement.reset();
    const std::optional<DockConfig> dock = liveDock(current->dockID);
    current->state->suspendInteraction(dock ? &*dock : nullptr);
}

// ---- Reserved work areas -------------------------------------------------------------------

DockCoordinator::WorkAreaReservations DockCoordinator::workAreaReservations(
    const std::optional<DesktopPresentation>& given) {
    // For each display, works out the area left over once its visible, resting Docks have taken
    // their edges, and lists the entries that took it. Docks that hide themselves, float, or sit
    // on a display in fullscreen reserve nothing.
    WorkAreaReservations result;
    const std::vector<DisplayInfo>& connected = environment_.displays.displays();
    const auto primary =
        std::find_if(connected.begin(), connected.end(), [](const DisplayInfo& info) { return info.primary; });
    // Both areas of each display are flipped about the top of the primary display, so all displays
    // share one origin. Without a primary the first display serves, and without any display the
    // line is 0.
    const double flipLine = primary != connected.end() ? primary->frame.maxY()
                            : connected.empty()        ? 0
                                                       : connected.front().frame.maxY();
    const DesktopPresentation presentation = given ? *given : parts_.presentation->state();
    const AppConfig& config = environment_.store.config();
    std::vector<std::string> keys;
    for (const auto& [key, entry] : entries_) keys.push_back(key);
    for (const DisplayInfo& info : connected) {
        std::vector<zavorovu::EdgeReservation> collected;
        for (const std::string& key : keys) {
            Entry* current = entry(key);
            if (!current || current->displayID != info.id) continue;
            const DockConfig* dock = findDock(config, current->dockID);
            if (!dock || dock->behavior.autoHide || !dock->behavior.reserveSpace) continue;
            if (!shouldShow(key, given, false) || presentation.fullscreenDisplays.contains(info.id)) continue;
            const auto placed = dock->screenPlacements.find(info.id);
            // A placement set for this display wins over the Dock's general one, so the same Dock
            // can reserve the left edge on one display and the bottom on another.
            const Edge edge = (placed != dock->screenPlacements.end() ? placed->second : dock->placement).edge;
            if (edge == Edge::floating) continue;
            // The resting frame is used instead of the current one, so the reserved space does not
            // change with every hover.
            collected.push_back({edge, current->state->restingFrame});
            result.reservers.push_back({key, edge, info.id});
        }
        const Rect usable = zavorovu::DockWorkArea::usable(info.visibleFrame, collected, reservationClearance);
        result.areas.push_back({info.id, zavorovu::DockWorkArea::flipped(info.visibleFrame, flipLine),
                                zavorovu::DockWorkArea::flipped(usable, flipLine)});
    }
    // Ordered by id, so a change in the order of the connected displays alone does not make the
    // result look different.
    std::stable_sort(result.areas.begin(), result.areas.end(),
                     [](const zavorovu::ScreenWorkArea& a, const zavorovu::ScreenWorkArea& b) { return a.id < b.id; });
    // When no display loses any space the whole result is empty, the list of reservers included.
    // This also covers having no displays, since all_of is true for an empty list.
    if (std::all_of(result.areas.begin(), result.areas.end(),
                    [](const zavorovu::ScreenWorkArea& area) { return area.bounds == area.usable; }))
        return {};
    return result;
}

// ---- Sleep and wake ----------------------------------------------------------------------

void DockCoordinator::prepareForSleep() {
    // Pointer input is suspended first, then editing, bubbles and monitors end, and only then are
    // the panels hidden. They are hidden directly because visibility() does nothing while halted.
    parts_.pointer->suspend();
    parts_.presentation->setSleeping(true);
    DockStore& store = environment_.store;
    if (const auto& session = store.editing().dockEditSession()) store.finishDockEditing(*session);
    parts_.editing->close();
    parts_.windowOpeningBubble->close();
    parts_.applicationDropBubble->close();
    parts_.reservation->suspend();
    parts_.systemDock->stopMonitoring();
    parts_.windowOverlap->stop();
    environment_.runtime.setSurfacesVisible(false);
    parts_.pointer->stopMouseMonitors();
    parts_.systemDock->stopConflictMonitor();
    for (auto& [key, entry] : entries_) {
        entry.state->fullscreenRevealed = false;
        const std::optional<DockConfig> dock = liveDock(entry.dockID);
        entry.state->suspendInteraction(dock ? &*dock : nullptr);
        // The next layout places the panel afresh.
        entry.state->lastPlacement.reset();
        // Hidden without a fade, so the panel does not depend on animation steps that sleep would
        // cut short.
        entry.animation->setVisible(false, false, false);
        entry.state->setPanelVisible(false);
    }
    parts_.trail->record("presentation-suspended", {{"docks", std::to_string(entries_.size())}});
}

// Runs once straight after waking and again for each settled phase, since displays may come back
// late; every step must therefore bear repeating. Only the immediate phase restarts the monitoring
// of the system Dock. A phase that arrives after the machine has gone back to sleep does nothing.
void DockCoordinator::recoverAfterWake(WakeRecovery::Phase phase) {
    if (wakeRecovery_.isSleeping() || wakeRecovery_.isStopped()) return;
    if (phase.isImmediate()) {
        parts_.systemDock->checkNow();
        parts_.systemDock->startMonitoring();
    }
    // The displays and the presentation are read anew before reconcile(), which would otherwise
    // close or place entries by what was true before sleep.
    environment_.displays.refresh();
    parts_.presentation->setSleeping(false);
    parts_.presentation->refresh(true);
    environment_.runtime.refreshApps();
    parts_.reservation->retryRefusedWindows();
    reconcile();
    parts_.trail->record("wake",
                         {{"phase", phase.isImmediate() ? "immediate" : "settled-" + std::to_string(phase.settled)},
                          {"screens", std::to_string(environment_.displays.displays().size())},
                          {"docks", std::to_string(entries_.size())}});
}

// ---- Shutdown ---------------------------------------------------------------------------

void DockCoordinator::shutdown() {
    // Every service is stopped once: a second stop of the system Dock would write back
    // its saved values again, over whatever the user chose since.
    if (shutDown_) return;
    // Set before any work, so a call that comes back in from one of the steps below returns at
    // once too.
    shutDown_ = true;
    DockStore& store = environment_.store;
    // Editing is finished while the services it may need are still running.
    if (const auto& session = store.editing().dockEditSession()) store.finishDockEditing(*session);
    parts_.editing->cancelDrops();
    parts_.editing->close();
    parts_.windowOpeningBubble->close();
    parts_.applicationDropBubble->close();
    // Ends wake recovery before the services, so a settled phase still waiting cannot start the
    // system Dock's monitoring again.
    wakeRecovery_.shutdown();
    parts_.systemDock->stopConflictMonitor();
    parts_.performance->stop();
    parts_.windowOverlap->stop();
    // Cleared as well as stopped, so a sample that still arrives does not start a visibility pass
    // during shutdown.
    parts_.windowOverlap->onSample = nullptr;
    parts_.reservation->cancelScheduled();
    parts_.trail->flush();
    parts_.presentation->shutdown();
    environment_.permissions.shutdown();
    parts_.systemDock->shutdown();
    parts_.reservation->shutdown();
    // Cancels pending layout work before the entries go.
    configurationWork_.cancel();
    notchWork_.clear();
    parts_.pointer->stopMouseMonitors();
    dragHover_->stop();
    for (auto& [key, entry] : entries_) {
        // The same order as in closeEntry(): first no more hover frames, then the interaction, the
        // animation and the panel. The entries are closed in place here and removed together
        // afterwards, so the loop's iterator stays valid.
        entry.hover->geometryChanged = nullptr;
        entry.state->suspendInteraction(nullptr);
        entry.animation->stop();
        entry.panel->close();
    }
    entries_.clear();
}

}  // namespace veskadock
