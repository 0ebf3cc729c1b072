#include "VeskaDock/docks/DockCoordinator.h"

#include <algorithm>
#include <set>
#include <utility>

#include "Platform/Platform.h"
#include "Platform/PointerInput.h"
#include "Platform/WindowLevels.h"
#include "VeskaDock/docks/DisplayService.h"
#include "VeskaDock/docks/PanelSurface.h"
#include "VeskaDock/docks/PermissionService.h"
#include "VeskaDock/runtime/RuntimeService.h"
#include "VeskaDock/store/DockEditState.h"
#include "VeskaDock/store/DockIconResizeState.h"
#include "VeskaDock/store/DockStore.h"
#include "ZavoRovu/operations/DockVisibility.h"
#include "ZavoRovu/rules/CollapseLayout.h"
#include "ZavoRovu/rules/DockContentFit.h"
#include "ZavoRovu/rules/DockGeometry.h"
#include "ZavoRovu/rules/DockHandleGeometry.h"
#include "ZavoRovu/rules/DockMagnification.h"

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

template <class T>
std::shared_ptr<T> orDefault(std::shared_ptr<T> part) {
    return part ? std::move(part) : std::make_shared<T>();
}

bool isTrue(const AppConfig& config, const std::string& key) {
    auto found = config.preferences.find(key);
    return found != config.preferences.end() && found->second == "true";
}

const DockConfig* findDock(const AppConfig& config, const zavorovu::Uuid& id) {
    for (const DockConfig& dock : config.docks)
        if (dock.id == id) return &dock;
    return nullptr;
}

Placement storedPlacement(const DockConfig& dock, const std::string& displayID) {
    auto found = dock.screenPlacements.find(displayID);
    return dock.presentedPlacement(found != dock.screenPlacements.end() ? found->second : dock.placement);
}

bool isVertical(const DockConfig& dock, Edge edge) {
    return dock.style.vertical || edge == Edge::left || edge == Edge::right;
}

std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const std::string& part : parts) text += (text.empty() ? "" : ",") + part;
    return text;
}

}  // namespace

DockCoordinator::DockCoordinator(DockCoordinatorEnvironment environment, DockCoordinatorParts parts, QObject* parent)
    : QObject(parent), environment_(std::move(environment)), parts_(std::move(parts)) {
    buildServices();
    // A crash while the system Dock was hidden: it was restored, and the option goes.
    if (parts_.systemDock->foundRecoveryOnLaunch() && environment_.store.hidesMacOSDock()) {
        environment_.store.setHidesMacOSDock(false);
        if (!environment_.store.hidesMacOSDock())
            environment_.store.flush();
        else
            dropFirstDesired_ = true;
    }
    subscribe();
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
    self_.reset();
    // Entries go before the parts their callbacks might reach.
    entries_.clear();
}

std::string DockCoordinator::entryKey(const zavorovu::Uuid& dock, const std::string& displayID) {
    return dock.text() + "/" + displayID;
}

DockCoordinator::Entry* DockCoordinator::entry(const std::string& key) {
    auto found = entries_.find(key);
    return found == entries_.end() ? nullptr : &found->second;
}

bool DockCoordinator::reduceMotion() const {
    if (environment_.store.config().reduceMotion) return true;
    return environment_.systemReduceMotion && environment_.systemReduceMotion();
}

bool DockCoordinator::halted() const {
    return wakeRecovery_.isSleeping() || wakeRecovery_.isStopped() || environment_.displays.isReconfiguring();
}

std::optional<DockConfig> DockCoordinator::liveDock(const zavorovu::Uuid& id) const {
    const DockConfig* dock = findDock(environment_.store.config(), id);
    return dock ? std::optional<DockConfig>(*dock) : std::nullopt;
}

const DisplayInfo* DockCoordinator::display(const std::string& id) const {
    for (const DisplayInfo& info : environment_.displays.displays())
        if (info.id == id) return &info;
    return nullptr;
}

// ---- Services and subscriptions ---------------------------------------------------------

void DockCoordinator::buildServices() {
    parts_.systemDock = orDefault(std::move(parts_.systemDock));
    parts_.presentation = orDefault(std::move(parts_.presentation));
    parts_.windowOverlap = orDefault(std::move(parts_.windowOverlap));
    parts_.reservation = orDefault(std::move(parts_.reservation));
    parts_.editing = orDefault(std::move(parts_.editing));
    parts_.windowOpeningBubble = orDefault(std::move(parts_.windowOpeningBubble));
    parts_.applicationDropBubble = orDefault(std::move(parts_.applicationDropBubble));
    parts_.pointer = orDefault(std::move(parts_.pointer));
    parts_.trail = orDefault(std::move(parts_.trail));
    parts_.performance = orDefault(std::move(parts_.performance));
    if (!parts_.makeEntryParts)
        parts_.makeEntryParts = [](const std::string&, DockPanel&, PanelState&) {
            return DockEntryParts{std::make_unique<DockEntryHover>(), std::make_unique<DockEntryGrip>(), nullptr};
        };
    if (!pointerLocation) {
        platform::PointerInput* input = &environment_.platform.pointerInput();
        pointerLocation = [input] { return input->location(); };
    }

    parts_.windowOverlap->attach(*this);
    parts_.pointer->attach(*this);
    parts_.reservation->attach(*this);
    Weak weak = self_;
    dragHover_ = makeDragHover();
    parts_.presentation->onChange = [weak] {
        if (auto self = weak.lock()) {
            (*self)->visibility();
            (*self)->parts_.pointer->pointerMoved(false);
        }
    };
    parts_.windowOverlap->onSample = [weak] {
        auto self = weak.lock();
        if (!self) return;
        DockCoordinator& coordinator = **self;
        bool flipped = false;
        for (auto& [key, entry] : coordinator.entries_)
            if (entry.state->windowOccluded != coordinator.parts_.windowOverlap->hidden(key)) flipped = true;
        coordinator.parts_.windowOverlap->refresh(std::nullopt);
        if (flipped) coordinator.visibility();
        coordinator.parts_.pointer->pointerMoved(true);
    };
}

void DockCoordinator::post(const char* label, std::function<void(DockCoordinator&)> work) {
    Weak weak = self_;
    environment_.scheduler.post(label, [weak, work = std::move(work)] {
        if (auto self = weak.lock()) work(**self);
    });
}

void DockCoordinator::layoutAll(bool hoverUpdate) {
    std::vector<std::string> keys;
    for (const auto& [key, entry] : entries_) keys.push_back(key);
    for (const std::string& key : keys) layout(key, hoverUpdate, true);
}

void DockCoordinator::edgeUpdate() {
    // Only Docks that are enabled and presented decide, so the presentation configuration.
    std::optional<std::string> edge =
        hiddenDockOrientation(environment_.store.presentationConfig(), environment_.displays.displays());
    if (lastEdge_ && *lastEdge_ == edge) return;
    lastEdge_ = edge;
    parts_.systemDock->setEdge(edge);
}

void DockCoordinator::subscribe() {
    DockStore& store = environment_.store;
    DisplayService& displays = environment_.displays;
    RuntimeService& runtime = environment_.runtime;
    Weak weak = self_;
    auto keep = [this](QMetaObject::Connection connection) { connections_.push_back(std::move(connection)); };
    auto reconcileSoon = [this](const char* label) { post(label, [](DockCoordinator& c) { c.reconcile(); }); };
    auto visibilitySoon = [this](const char* label) { post(label, [](DockCoordinator& c) { c.visibility(); }); };

    // Edge, then the wish to hide the system Dock: the edge must be known first.
    edgeUpdate();
    auto desired = [this](const AppConfig& config) {
        const bool hides = isTrue(config, "deepHideNativeDock");
        if (lastDesired_ == hides) return;
        const bool first = !lastDesired_.has_value();
        lastDesired_ = hides;
        if (first && dropFirstDesired_) return;
        parts_.systemDock->setDesired(hides);
    };
    auto trash = [this](const AppConfig& config) {
        const bool full = isTrue(config, "showTrashFullIcon");
        if (lastTrashFull_ == full) return;
        lastTrashFull_ = full;
        parts_.systemDock->watchTrashArtwork(full);
    };
    desired(store.config());
    trash(store.config());
    auto debounce = [this, weak] {
        configurationWork_ = environment_.scheduler.after(configurationDebounce, "docks.reconcile", [weak] {
            if (auto self = weak.lock()) (*self)->reconcile();
        });
    };
    debounce();
    keep(QObject::connect(&store, &DockStore::configChanged, this,
                          [this, desired, trash, debounce](const AppConfig& config) {
                              // The store announces before it assigns: the edge is read once it holds the value.
                              post("docks.edge", [](DockCoordinator& c) { c.edgeUpdate(); });
                              desired(config);
                              trash(config);
                              debounce();
                          }));
    auto iconLayout = [this] { post("docks.icon layout", [](DockCoordinator& c) { c.layoutAll(true); }); };
    lastIconResize_ = store.iconResize().dockIconResize();
    keep(QObject::connect(&store.iconResize(), &DockIconResizeState::dockIconResizeChanged, this,
                          [this, iconLayout](const std::optional<DockIconResize>& resize) {
                              if (lastIconResize_ == resize) return;
                              lastIconResize_ = resize;
                              iconLayout();
                          }));
    lastDirectRemoval_ = store.editing().dockDirectRemoval();
    keep(QObject::connect(&store.editing(), &DockEditState::dockDirectRemovalChanged, this,
                          [this, iconLayout](const std::optional<DockDirectRemoval>& removal) {
                              if (lastDirectRemoval_ == removal) return;
                              lastDirectRemoval_ = removal;
                              iconLayout();
                          }));
    lastEditSession_ = store.editing().dockEditSession();
    keep(QObject::connect(&store.editing(), &DockEditState::dockEditSessionChanged, this,
                          [this, reconcileSoon](const std::optional<DockEditSession>& session) {
                              if (lastEditSession_ == session) return;
                              lastEditSession_ = session;
                              reconcileSoon("docks.edit session");
                          }));
    keep(QObject::connect(&store, &DockStore::globallyHiddenChanged, this,
                          [reconcileSoon] { reconcileSoon("docks.global hiding"); }));
    reconcileSoon("docks.global hiding");
    keep(QObject::connect(&store, &DockStore::overlapRevealRequestsChanged, this,
                          [visibilitySoon] { visibilitySoon("docks.overlap reveal"); }));
    keep(QObject::connect(&store, &DockStore::hiddenDocksChanged, this,
                          [visibilitySoon] { visibilitySoon("docks.hidden docks"); }));
    visibilitySoon("docks.hidden docks");
    lastFocusOverrides_ = store.focusVisibilityOverrides();
    keep(QObject::connect(&store, &DockStore::focusVisibilityOverridesChanged, this,
                          [this, reconcileSoon](const DockStore::FocusVisibilityOverrides& overrides) {
                              if (lastFocusOverrides_ == overrides) return;
                              lastFocusOverrides_ = overrides;
                              reconcileSoon("docks.focus overrides");
                          }));
    lastFocusSelection_ = store.focusSelection();
    keep(QObject::connect(&store, &DockStore::focusSelectionChanged, this,
                          [this, reconcileSoon](const std::optional<zavorovu::FocusDockSelection>& selection) {
                              if (lastFocusSelection_ == selection) return;
                              lastFocusSelection_ = selection;
                              reconcileSoon("docks.focus selection");
                          }));
    keep(QObject::connect(&store, &DockStore::setupPendingChanged, this,
                          [visibilitySoon] { visibilitySoon("docks.setup"); }));

    displays.setOnDisplayConfigurationEvent([weak](platform::DisplayNumber number) {
        auto self = weak.lock();
        if (!self) return;
        for (auto& [key, entry] : (*self)->entries_) {
            DockPanel& panel = *entry.panel;
            const auto& bound = panel.presentationDisplay();
            if (!bound || bound->number != number || panel.displayPresentationSuppressed()) continue;
            if ((*self)->environment_.displays.canPresent(number, false)) continue;
            (*self)->suppressPanel(entry);
        }
    });
    displays.setOnDisplaysChanging([weak](const std::vector<DisplayInfo>& next) {
        auto self = weak.lock();
        if (!self) return;
        std::vector<std::string> keys;
        for (auto& [key, entry] : (*self)->entries_) {
            const bool listed = std::any_of(next.begin(), next.end(),
                                            [&](const DisplayInfo& info) { return info.id == entry.displayID; });
            if (!listed && !entry.panel->displayPresentationSuppressed()) keys.push_back(key);
        }
        for (const std::string& key : keys)
            if (Entry* found = (*self)->entry(key)) (*self)->suppressPanel(*found);
    });
    keep(QObject::connect(&displays, &DisplayService::displaysChanged, this, [this, reconcileSoon] {
        post("docks.edge", [](DockCoordinator& c) { c.edgeUpdate(); });
        reconcileSoon("docks.displays");
    }));
    reconcileSoon("docks.displays");
    runtime.setOnApplicationsChanged([weak] {
        auto self = weak.lock();
        if (!self) return;
        (*self)->parts_.editing->cancelInvalidDrops();
        (*self)->parts_.reservation->forgetLastRequest();
        (*self)->reconcile();
    });
    keep(QObject::connect(&environment_.permissions, &PermissionService::accessibilityChanged, this,
                          [visibilitySoon] { visibilitySoon("docks.accessibility"); }));
    keep(QObject::connect(&runtime, &RuntimeService::layoutChanges, this,
                          [this] { post("docks.runtime layout", [](DockCoordinator& c) { c.layoutAll(false); }); }));
}

void DockCoordinator::suppressPanel(Entry& entry) {
    // Hidden at once, before the new display list is published and reconcile closes it.
    entry.panel->suppressPresentation();
}

// ---- Entries and reconcile ----------------------------------------------------------------

DockCoordinator::Entry& DockCoordinator::createEntry(const DockConfig& dock, const DisplayInfo& info,
                                                     const std::string& key) {
    Weak weak = self_;
    platform::Platform& platform = environment_.platform;
    DockPanel::Environment panelEnvironment{
        &platform.displays(), &platform.pointerInput(), environment_.backgroundTest, {}, {}};
    Entry entry;
    const auto bundle = [this](const char* name) {
        return environment_.bundleInfo ? environment_.bundleInfo(name) : std::nullopt;
    };
    const std::string title = DockPanel::title(bundle("CFBundleDisplayName"), bundle("CFBundleName"), dock.name);
    entry.panel = std::make_unique<DockPanel>(environment_.makeWindow(key, title), std::move(panelEnvironment));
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
    hooks.withdrawGrip = [partOf] {
        if (Entry* e = partOf()) e->grip->cancel(false);
    };
    hooks.mouseLocation = [weak] {
        auto self = weak.lock();
        return self ? (*self)->pointerLocation() : zavorovu::Point{};
    };
    hooks.backgroundTest = environment_.backgroundTest;
    entry.state = std::make_unique<PanelState>(environment_.scheduler, std::move(hooks));
    entry.animation = std::make_unique<PanelAnimator>(
        std::make_unique<NativePanelSurface>(*entry.panel, environment_.backgroundTest), environment_.scheduler,
        PanelAnimator::Options::dockPanel(!environment_.backgroundTest || environment_.displayReview));
    DockEntryParts made = parts_.makeEntryParts(key, *entry.panel, *entry.state);
    entry.hover = made.hover ? std::move(made.hover) : std::make_unique<DockEntryHover>();
    entry.grip = made.grip ? std::move(made.grip) : std::make_unique<DockEntryGrip>();
    entry.content = std::move(made.content);
    entry.grip->dragged = [weak, id = dock.id, display = info.id](const Rect& frame, const zavorovu::Point& pointer) {
        if (auto self = weak.lock()) (*self)->previewDrag(id, display, frame, pointer);
    };
    entry.grip->moved = [weak, id = dock.id, display = info.id](const Rect& frame, const zavorovu::Point& pointer) {
        if (auto self = weak.lock()) (*self)->didMove(id, display, frame, pointer);
    };
    entry.panel->setContent(entry.content.get());
    entry.dockID = dock.id;
    entry.displayID = info.id;

    entry.state->refresh = [weak, key] {
        if (auto self = weak.lock()) (*self)->layout(key, false, true);
    };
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
    dragHover_->forget(entryKey(entry.dockID, entry.displayID));
    entry.panel->orderOutForDisplayChange();
    entry.hover->geometryChanged = nullptr;
    entry.state->suspendInteraction(nullptr);
    entry.animation->stop();
    entry.grip->close();
    entry.panel->close();
}

void DockCoordinator::reconcile() {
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
        auto node = entries_.extract(key);
        if (!node.empty()) closeEntry(node.mapped());
    };
    std::vector<std::string> gone;
    for (const auto& [key, entry] : entries_)
        if (std::find(ids.begin(), ids.end(), entry.displayID) == ids.end()) gone.push_back(key);
    for (const std::string& key : gone) dropAndClose(key);

    parts_.trail->record("configuration",
                         {{"docks", std::to_string(store.config().docks.size())}, {"screens", joined(ids)}});
    const AppConfig config = store.presentationConfig();
    environment_.runtime.applyDockConfiguration(config);
    parts_.pointer->updateMouseMonitor();

    const auto& session = store.editing().dockEditSession();
    std::set<std::string> kept;
    for (const DockConfig& dock : config.docks) {
        if (!dock.enabled) continue;
        std::vector<std::string> resolved = DockGeometry::resolvedDisplays(dock, ids, primary);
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
            current = entry(key);
            if (!current || current->state->isMoving) continue;
            PanelState& state = *current->state;
            bool hovering = true;
            if (!dock.behavior.autoHide) {
                state.cancelPendingHover();
                state.setRevealed(true);
                hovering = dock.behavior.collapse;
            }
            if (!state.pointerInside() && hovering) state.hover(false, dock, std::nullopt);
            updateWindowPresentation(*current, dock, parts_.presentation->state());
            const bool desktopDock =
                dock.behavior.level == "desktop" && (!dock.behavior.reserveSpace || dock.behavior.autoHide);
            if (desktopDock) {
                Weak weak = self_;
                current->hover->setPointerSource([weak] {
                    auto self = weak.lock();
                    return self ? (*self)->pointerLocation() : zavorovu::Point{};
                });
            } else {
                current->hover->setPointerSource({});
            }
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
    std::vector<std::string> unkept;
    for (const auto& [key, entry] : entries_)
        if (!kept.contains(key)) unkept.push_back(key);
    for (const std::string& key : unkept) dropAndClose(key);

    parts_.systemDock->updateConflict();
    visibility();
    parts_.pointer->pointerMoved(false);
}

// ---- Window presentation -------------------------------------------------------------

void DockCoordinator::updateWindowPresentation(Entry& entry, const DockConfig& dock,
                                               const DesktopPresentation& desktop) {
    const zavorovu::DockBehavior& behavior = dock.behavior;
    const bool revealed = entry.state->fullscreenRevealed;
    std::int32_t level = platform::windowLevels::floating;
    if (revealed)
        level = revealedOverFullscreenLevel;
    else if (desktop.missionControl)
        level = platform::windowLevels::dock;
    else if (!behavior.autoHide && behavior.reserveSpace)
        level = platform::windowLevels::dock;
    else if (behavior.level == "desktop")
        level = platform::windowLevels::desktopIcon + 1;
    PanelWindow& window = entry.panel->window();
    if (window.level() != level) window.setLevel(level);
    std::uint32_t flags = panelBehavior::stationary | panelBehavior::ignoresCycle;
    if (behavior.allSpaces) flags |= panelBehavior::canJoinAllSpaces;
    flags |= (!desktop.missionControl && behavior.hideFullscreen && !revealed) ? panelBehavior::fullScreenNone
                                                                               : panelBehavior::fullScreenAuxiliary;
    if (window.behavior() != flags) window.setBehavior(flags);
}

std::optional<std::string> DockCoordinator::hiddenDockOrientation(const AppConfig& config,
                                                                  const std::vector<DisplayInfo>& displays) {
    auto primary = std::find_if(displays.begin(), displays.end(), [](const DisplayInfo& d) { return d.primary; });
    if (primary == displays.end()) return std::nullopt;
    // A disabled Dock is not on screen, so it cannot stand for the system Dock's edge.
    const DockConfig* chosen = nullptr;
    for (const DockConfig& dock : config.docks)
        if (dock.enabled && dock.displayIDs.size() == 1 && dock.displayIDs.front() == primary->id) {
            chosen = &dock;
            break;
        }
    if (!chosen)
        for (const DockConfig& dock : config.docks) {
            const bool everywhere = dock.displayIDs.empty() || std::find(dock.displayIDs.begin(), dock.displayIDs.end(),
                                                                         "*") != dock.displayIDs.end();
            if (dock.enabled && everywhere) {
                chosen = &dock;
                break;
            }
        }
    if (!chosen) return std::nullopt;
    switch (storedPlacement(*chosen, primary->id).edge) {
        case Edge::bottom: return "bottom";
        case Edge::left: return "left";
        case Edge::right: return "right";
        default: return std::nullopt;
    }
}

// ---- Layout ----------------------------------------------------------------------------

DockCoordinator::BarSize DockCoordinator::expandedSize(const DockConfig& dock, const DisplayInfo& info,
                                                       const Placement& placement) const {
    const bool vertical = isVertical(dock, placement.edge);
    Placement bounded = placement;
    if (dock.style.notch) {
        bounded.offset = 0;
        bounded.topPadding = bounded.rightPadding = bounded.bottomPadding = bounded.leftPadding = 0;
    }
    const Rect bounds = DockGeometry::paddedBounds(bounded, info.visibleFrame);
    const bool handle = zavorovu::DockHandleGeometry::showsPermanentHandle(dock, placement);
    bool collapse = dock.behavior.collapse;
    if (dock.style.notch && !collapse)
        collapse = dock.behavior.notchIdle != "show" && dock.behavior.expandUsing == "click";
    const double available = vertical ? bounds.h : bounds.w;
    const zavorovu::DockContentFit fit =
        zavorovu::DockContentFit::layout(parts_.shownItems ? parts_.shownItems(dock, info) : dock.items, dock.style,
                                         vertical, handle, collapse, available - fitMargin, dock.behavior.collapseText);
    const double cross = std::max(fit.style.thickness, fit.style.iconSize + 2 * fit.style.padding + 1);
    const double along = dock.style.fullWidth ? available - fitMargin : fit.barLength;
    return vertical ? BarSize{cross, along} : BarSize{along, cross};
}

void DockCoordinator::layout(const std::string& key, bool hoverUpdate, bool animatePlacement) {
    if (halted()) return;
    Entry* current = entry(key);
    if (!current) return;
    PanelState& state = *current->state;
    DockPanel& panel = *current->panel;
    if (panel.displayPresentationSuppressed() || state.isMoving || state.repositioning) return;
    const std::optional<DockConfig> found = liveDock(current->dockID);
    const DisplayInfo* info = display(current->displayID);
    if (!found || !info) return;
    const DockConfig& dock = *found;
    const zavorovu::DockBehavior& behavior = dock.behavior;
    const bool notch = dock.style.notch;

    const bool hidden =
        (behavior.autoHide && !state.revealed()) || (notch && behavior.notchIdle == "hidden" && !state.expanded());
    const Placement placement = storedPlacement(dock, info->id);
    const Edge edge = placement.edge;
    const bool slides = behavior.autoHide && edge != Edge::floating && !notch;
    const bool collapsed = state.isCollapsed(dock, slides);
    const std::optional<Placement> previous = state.lastPlacement;
    state.lastPlacement = placement;
    if (notch && previous && *previous != placement && state.panelVisible() && !reduceMotion() &&
        !environment_.backgroundTest) {
        startNotchReplacement(key);
        return;
    }
    const bool vertical = isVertical(dock, edge);
    const BarSize size = expandedSize(dock, *info, placement);
    Rect screen = info->visibleFrame;
    if (notch && edge == Edge::top && placement.alignment == 0.5) {
        const auto described = environment_.displays.screen(info->id);
        if (described && described->topSafeAreaInset > 0) screen.h = info->frame.maxY() - info->visibleFrame.minY();
    }
    const Rect expanded = DockGeometry::frame(placement, screen, size.width, size.height);
    state.expandedFrame = expanded;
    const Rect bar = collapsed && !notch
                         ? zavorovu::CollapseLayout::frame(expanded, vertical, behavior.collapseAnchor, collapsedLength)
                         : expanded;
    std::optional<DockEdgeSlide> slide;
    if (edge != Edge::floating) {
        DockEdgeSlide made;
        made.edge = edge;
        made.screen = info->frame;
        for (const DisplayInfo& other : environment_.displays.displays())
            if (other.id != info->id) made.neighbors.push_back(other.frame);
        made.restingFrame = bar;
        slide = made;
    }
    Rect resting{};
    bool onScreen = true;
    if (hidden && slides) {
        resting = slide->hiddenFrame(bar);
        onScreen = false;
    } else if (hidden) {
        Placement sliver = placement;
        sliver.gap = 0;
        switch (edge) {
            case Edge::bottom: sliver.bottomPadding = 0; break;
            case Edge::top: sliver.topPadding = 0; break;
            case Edge::left: sliver.leftPadding = 0; break;
            case Edge::right: sliver.rightPadding = 0; break;
            case Edge::floating: break;
        }
        resting = vertical ? DockGeometry::frame(sliver, screen, sliverThickness, sliverLength)
                           : DockGeometry::frame(sliver, screen, sliverLength, sliverThickness);
    } else {
        resting = DockGeometry::frame(placement, screen, size.width, size.height);
    }
    bool skipClamp = false;
    if (collapsed && !hidden) {
        if (notch) {
            resting = vertical ? DockGeometry::frame(placement, screen, behavior.notchHeight, behavior.notchWidth)
                               : DockGeometry::frame(placement, screen, behavior.notchWidth, behavior.notchHeight);
        } else {
            resting = bar;
            skipClamp = true;
        }
    }
    if (!skipClamp && notch && edge == Edge::top && placement.alignment != 0.5) {
        resting.x = std::max(resting.x, screen.minX() + notchSideMargin);
        resting.x = std::min(resting.x, screen.maxX() - resting.w - notchSideMargin);
    }
    state.restingFrame = resting;
    Rect frame = resting;
    const bool grows = !hidden && !collapsed;
    if (grows) {
        const DockHoverPose pose = current->hover->pose();
        const bool full = dock.style.fullWidth;
        frame = zavorovu::DockMagnification::frame(resting, full ? 0 : std::max(0.0, pose.length - pose.restingLength),
                                                   full ? 0 : pose.offset,
                                                   std::max(0.0, pose.crossSize - pose.iconSize), vertical, edge,
                                                   DockGeometry::paddedBounds(placement, info->visibleFrame));
    } else {
        state.indicatorsNeedRevealRefresh = true;
        current->hover->reset();
    }
    if (state.reduceMotion() != reduceMotion()) state.setReduceMotion(reduceMotion());
    if (!hoverUpdate) {
        state.automaticSurfaceClipped = onScreen && hidden;
        if (grows && state.indicatorsNeedRevealRefresh) state.indicatorsNeedRevealRefresh = false;
    }
    bool envelope = false;
    if (const auto& resize = environment_.store.iconResize().dockIconResize()) {
        if (resize->dock == dock.id)
            envelope = !hidden && !collapsed;
        else
            envelope = !hidden && !collapsed && environment_.store.config().itemsMode != zavorovu::ItemsMode::separate;
    }
    panel.resizeEnvelope = envelope;
    PanelAnimator& animator = *current->animation;
    if (!hoverUpdate) {
        if (envelope) {
            animator.setHoverFrame(frame, edge, true);
        } else if (!panel.hoverEnvelope() || animator.targetFrame() != frame || panel.contentEdge != edge) {
            animator.setFrame(frame, edge, animatePlacement && !reduceMotion(), placementDuration, slide, !onScreen);
        }
        current->grip->update(std::nullopt);
        syncRuntimeVisibility();
        parts_.reservation->schedule();
        parts_.systemDock->offerConflict(key);
    } else {
        animator.setHoverFrame(frame, edge, envelope);
        current->grip->update(std::nullopt);
    }
}

void DockCoordinator::startNotchReplacement(const std::string& key) {
    Entry* current = entry(key);
    PanelState& state = *current->state;
    const bool wasExpanded = state.expanded();
    const PanelState::Token epoch = state.presentationEpoch();
    const PanelState* identity = &state;
    state.repositioning = true;
    state.cancelPopoverInteractions();
    state.assignExpanded(false);
    current->animation->setVisible(false, true, false);
    Weak weak = self_;
    auto valid = [weak, key, identity, epoch]() -> Entry* {
        auto self = weak.lock();
        if (!self || (*self)->wakeRecovery_.isSleeping() || (*self)->wakeRecovery_.isStopped()) return nullptr;
        Entry* found = (*self)->entry(key);
        if (!found || found->state.get() != identity || found->state->presentationEpoch() != epoch) return nullptr;
        return found;
    };
    notchWork_.push_back(environment_.scheduler.after(notchReplacementStep, "docks.notch hide", [weak, key, valid] {
        Entry* found = valid();
        if (!found) return;
        found->state->repositioning = false;
        (*weak.lock())->layout(key, false, true);
        (*weak.lock())->visibility();
    }));
    notchWork_.push_back(
        environment_.scheduler.after(2 * notchReplacementStep, "docks.notch expand", [valid, wasExpanded] {
            Entry* found = valid();
            if (found && wasExpanded) found->state->setExpanded(true);
        }));
    std::erase_if(notchWork_, [](const platform::ScopedCancellable& work) { return !work.isPending(); });
}

void DockCoordinator::commitHoverFrame(const std::string& key) {
    if (wakeRecovery_.isSleeping() || wakeRecovery_.isStopped()) return;
    Entry* current = entry(key);
    if (!current) return;
    PanelState& state = *current->state;
    if (!state.panelVisible() || !state.presentationAllowed || state.isMoving || state.repositioning) return;
    const std::optional<DockConfig> found = liveDock(current->dockID);
    const DisplayInfo* info = display(current->displayID);
    if (!found || !info) return;
    const DockConfig& dock = *found;
    const Rect& resting = state.restingFrame;
    if (resting.w <= 0 || resting.h <= 0) return;
    if (dock.behavior.autoHide && !state.revealed()) return;
    if (dock.behavior.collapse && !state.expanded()) return;
    if (dock.style.notch && dock.behavior.notchIdle != "show" && !state.expanded()) return;
    const Placement placement = storedPlacement(dock, info->id);
    if (state.lastPlacement != placement) return;
    const DockHoverPose pose = current->hover->pose();
    const bool full = dock.style.fullWidth;
    const Rect frame = zavorovu::DockMagnification::frame(
        resting, full ? 0 : std::max(0.0, pose.length - pose.restingLength), full ? 0 : pose.offset,
        std::max(0.0, pose.crossSize - pose.iconSize), isVertical(dock, placement.edge), placement.edge,
        DockGeometry::paddedBounds(placement, info->visibleFrame));
    current->animation->setHoverFrame(frame, placement.edge,
                                      current->hover->retainsEnvelope() || current->panel->resizeEnvelope);
    current->grip->update(std::nullopt);
}

zavorovu::DesktopPresentation DockCoordinator::presentationState() const { return parts_.presentation->state(); }

// ---- Visibility ----------------------------------------------------------------------

bool DockCoordinator::shouldShow(const std::string& key, const std::optional<DesktopPresentation>& given,
                                 bool includeWindowOverlap) {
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
    const bool reveal = DockVisibility::fullscreenBehavior(*dock, current->displayID, presentation) ==
                            DockVisibility::FullscreenBehavior::edgeReveal &&
                        current->state->fullscreenRevealed;
    if (includeWindowOverlap && !presentation.missionControl && !reveal && parts_.windowOverlap->hidden(key))
        return false;
    DockConfig enabled = *dock;
    enabled.enabled = true;
    return DockVisibility::shouldShow(enabled, current->displayID, false, false, presentation, reveal);
}

void DockCoordinator::visibility(std::optional<DesktopPresentation> given) {
    if (halted()) return;
    DockStore& store = environment_.store;
    const DesktopPresentation presentation = given ? *given : parts_.presentation->state();
    const std::optional<DesktopPresentation> passed = given;
    bool eligible = false;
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
    parts_.reservation->cancelScheduled();

    bool watch = false;
    if (!presentation.missionControl)
        for (const auto& [key, entry] : entries_) {
            const DockConfig* dock = findDock(store.config(), entry.dockID);
            if (!dock) continue;
            const auto& b = dock->behavior;
            if ((b.hideWindowOverlap || (b.level == "desktop" && (b.autoHide || !b.reserveSpace))) &&
                shouldShow(key, presentation, false))
                watch = true;
        }
    parts_.windowOverlap->setWatching(watch);
    parts_.windowOverlap->refresh(presentation);

    std::vector<std::string> fullscreen(presentation.fullscreenDisplays.begin(), presentation.fullscreenDisplays.end());
    std::vector<std::string> hiddenDocks;
    for (const zavorovu::Uuid& id : store.hiddenDocks()) hiddenDocks.push_back(id.text());
    std::sort(hiddenDocks.begin(), hiddenDocks.end());
    const DesktopPresentation monitored = parts_.presentation->state();
    std::vector<std::string> monitoredFullscreen(monitored.fullscreenDisplays.begin(),
                                                 monitored.fullscreenDisplays.end());
    parts_.trail->record("presentation", {{"overview", monitored.missionControl ? "true" : "false"},
                                          {"fullscreen", joined(monitoredFullscreen)},
                                          {"allHidden", store.globallyHidden() ? "true" : "false"},
                                          {"hiddenDocks", joined(hiddenDocks)}});

    std::vector<std::string> keys;
    for (const auto& [key, entry] : entries_) keys.push_back(key);
    bool relayout = false;
    for (const std::string& key : keys) {
        Entry* current = entry(key);
        if (!current) continue;
        const std::optional<DockConfig> dock = liveDock(current->dockID);
        if (!dock) continue;
        if (DockVisibility::fullscreenBehavior(*dock, current->displayID, presentation) !=
            DockVisibility::FullscreenBehavior::edgeReveal)
            current->state->fullscreenRevealed = false;
        const bool show = shouldShow(key, presentation, false);
        updateWindowPresentation(*current, *dock, presentation);
        if (current->state->synchronizeOverview(presentation.missionControl && show, *dock)) {
            relayout = true;
            layout(key, false, true);
            current = entry(key);
            if (!current) continue;
        }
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
        const bool fadeOnly =
            previousOcclusion || state.windowOccluded || presentation.fullscreenDisplays.contains(current->displayID);
        current->animation->setVisible(show, !reduceMotion(), fadeOnly);
        if (state.panelVisible() != show) state.setPanelVisible(show);
        if (show && !state.windowOccluded)
            current->grip->update(std::nullopt);
        else
            current->grip->cancel(false);
    }
    parts_.editing->sync(presentation);
    syncRuntimeVisibility();
    if (!given) parts_.presentation->setDemand(eligible);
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
        const bool whole =
            !PanelState::isCollapsible(*dock) && (!dock->style.notch || dock->behavior.notchIdle == "show");
        if (whole || state.expanded()) visible.push_back(*dock);
    }
    environment_.runtime.setVisibleBadgeDocks(visible);
    environment_.runtime.setSurfacesVisible(!visible.empty());
}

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
    WorkAreaReservations result;
    const std::vector<DisplayInfo>& connected = environment_.displays.displays();
    const auto primary =
        std::find_if(connected.begin(), connected.end(), [](const DisplayInfo& info) { return info.primary; });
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
            const Edge edge = (placed != dock->screenPlacements.end() ? placed->second : dock->placement).edge;
            if (edge == Edge::floating) continue;
            collected.push_back({edge, current->state->restingFrame});
            result.reservers.push_back({key, edge, info.id});
        }
        const Rect usable = zavorovu::DockWorkArea::usable(info.visibleFrame, collected, reservationClearance);
        result.areas.push_back({info.id, zavorovu::DockWorkArea::flipped(info.visibleFrame, flipLine),
                                zavorovu::DockWorkArea::flipped(usable, flipLine)});
    }
    std::stable_sort(result.areas.begin(), result.areas.end(),
                     [](const zavorovu::ScreenWorkArea& a, const zavorovu::ScreenWorkArea& b) { return a.id < b.id; });
    if (std::all_of(result.areas.begin(), result.areas.end(),
                    [](const zavorovu::ScreenWorkArea& area) { return area.bounds == area.usable; }))
        return {};
    return result;
}

// ---- Sleep and wake ----------------------------------------------------------------------

void DockCoordinator::prepareForSleep() {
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
        entry.animation->setVisible(false, false, false);
        entry.state->setPanelVisible(false);
    }
    parts_.trail->record("presentation-suspended", {{"docks", std::to_string(entries_.size())}});
}

void DockCoordinator::recoverAfterWake(WakeRecovery::Phase phase) {
    if (wakeRecovery_.isSleeping() || wakeRecovery_.isStopped()) return;
    if (phase.isImmediate()) {
        parts_.systemDock->checkNow();
        parts_.systemDock->startMonitoring();
    }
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
    shutDown_ = true;
    DockStore& store = environment_.store;
    if (const auto& session = store.editing().dockEditSession()) store.finishDockEditing(*session);
    parts_.editing->cancelDrops();
    parts_.editing->close();
    parts_.windowOpeningBubble->close();
    parts_.applicationDropBubble->close();
    wakeRecovery_.shutdown();
    parts_.systemDock->stopConflictMonitor();
    parts_.performance->stop();
    parts_.windowOverlap->stop();
    parts_.windowOverlap->onSample = nullptr;
    parts_.reservation->cancelScheduled();
    parts_.trail->flush();
    parts_.presentation->shutdown();
    environment_.permissions.shutdown();
    parts_.systemDock->shutdown();
    parts_.reservation->shutdown();
    configurationWork_.cancel();
    notchWork_.clear();
    parts_.pointer->stopMouseMonitors();
    dragHover_->stop();
    for (auto& [key, entry] : entries_) {
        entry.hover->geometryChanged = nullptr;
        entry.state->suspendInteraction(nullptr);
        entry.animation->stop();
        entry.panel->close();
    }
    entries_.clear();
}

}  // namespace veskadock
