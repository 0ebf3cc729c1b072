/*
 * Fills the coordinator's missing parts and connects it to the store, displays, runtime and
 * permissions. buildServices keeps supplied parts and installs callbacks; subscribe records
 * starting values, connects signals and turns changes into reconcile, visibility, layout or edge
 * work. Much of that work goes through post, which queues it behind a weak reference, so a job
 * left over from a destroyed coordinator does nothing. The last-seen members stop notifications
 * that repeat a known value. subscribe uses parts_.systemDock straight away, so it must be set by
 * then, which buildServices ensures.
 */
#include "VeskaDock/docks/DockCoordinator.h"

#include <utility>

#include "Platform/Platform.h"
#include "Platform/PointerInput.h"
#include "VeskaDock/docks/DisplayService.h"
#include "VeskaDock/docks/PermissionService.h"
#include "VeskaDock/runtime/RuntimeService.h"
#include "VeskaDock/store/DockEditState.h"
#include "VeskaDock/store/DockIconResizeState.h"
#include "VeskaDock/store/DockStore.h"

namespace veskadock {

using zavorovu::AppConfig;
using zavorovu::Edge;

namespace {

// A supplied part is kept and an empty pointer is replaced by a new T. T must be default
// constructible even where a part is supplied, since both branches are compiled.
template <class T>
std::shared_ptr<T> orDefault(std::shared_ptr<T> part) {
    return part ? std::move(part) : std::make_shared<T>();
}

// A missing key counts as false, and so does any text other than exactly "true", such as "1" or
// "True".
bool isTrue(const AppConfig& config, const std::string& key) {
    auto found = config.preferences.find(key);
    return found != config.preferences.end() && found->second == "true";
}

}  // namespace

// ---- Services and subscriptions ---------------------------------------------------------

void DockCoordinator::buildServices() {
    // Each pointer is moved out and assigned back, so a part set beforehand survives. None of
    // these parts is null by the time the callbacks below use them.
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
    // The fallback factory gives an entry a plain hover and grip and leaves the third part null,
    // so users of that part must cope with null.
    if (!parts_.makeEntryParts)
        parts_.makeEntryParts = [](const std::string&, DockPanel&, PanelState&) {
            return DockEntryParts{std::make_unique<DockEntryHover>(), std::make_unique<DockEntryGrip>(), nullptr};
        };
    // A location source set earlier wins. The default captures a raw pointer to the platform's
    // pointer input, which therefore has to outlive pointerLocation.
    if (!pointerLocation) {
        platform::PointerInput* input = &environment_.platform.pointerInput();
        pointerLocation = [input] { return input->location(); };
    }

    parts_.windowOverlap->attach(*this);
    parts_.pointer->attach(*this);
    parts_.reservation->attach(*this);
    // The parts are shared and may outlive the coordinator, so their callbacks hold a weak
    // reference instead of this. Locking yields a pointer to the coordinator, hence the double
    // dereference.
    Weak weak = self_;
    dragHover_ = makeDragHover();
    // The hovers hear of the space change first, then visibility is settled, and the pointer pass
    // comes last so that it judges the Docks as they are now shown.
    parts_.presentation->onChange = [weak] {
        if (auto self = weak.lock()) {
            for (auto& [key, entry] : (*self)->entries_)
                if (entry.hover) entry.hover->spaceChanged();
            (*self)->visibility();
            (*self)->parts_.pointer->pointerMoved(false);
        }
    };
    // Visibility is worked out again just when some entry's occlusion differs from the new sample.
    // The pointer pass runs on each sample, with a desktop rescan, because a window can come or go
    // under a resting pointer.
    parts_.windowOverlap->onSample = [weak] {
        auto self = weak.lock();
        if (!self) return;
        DockCoordinator& coordinator = **self;
        bool flipped = false;
        // Compared before refresh runs, so the test uses the occlusion the entries held when the
        // sample arrived.
        for (auto& [key, entry] : coordinator.entries_)
            if (entry.state->windowOccluded != coordinator.parts_.windowOverlap->hidden(key)) flipped = true;
        coordinator.parts_.windowOverlap->refresh(std::nullopt);
        if (flipped) coordinator.visibility();
        coordinator.parts_.pointer->pointerMoved(true);
    };
}

// Runs work later from the scheduler with the live coordinator, or drops it when the coordinator
// has gone. The label names the job for the scheduler.
void DockCoordinator::post(const char* label, std::function<void(DockCoordinator&)> work) {
    Weak weak = self_;
    environment_.scheduler.post(label, [weak, work = std::move(work)] {
        if (auto self = weak.lock()) work(**self);
    });
}

void DockCoordinator::layoutAll(bool hoverUpdate) {
    // The keys are copied so that a layout call that adds or removes entries cannot invalidate the
    // loop.
    std::vector<std::string> keys;
    for (const auto& [key, entry] : entries_) keys.push_back(key);
    for (const std::string& key : keys) layout(key, hoverUpdate, true);
}

void DockCoordinator::edgeUpdate() {
    // Only Docks that are enabled and presented decide, so the presentation configuration.
    std::optional<std::string> edge =
        hiddenDockOrientation(environment_.store.presentationConfig(), environment_.displays.displays());
    // An empty lastEdge_ never stops the call, so the first result reaches setEdge even when no
    // edge was found.
    if (lastEdge_ && *lastEdge_ == edge) return;
    lastEdge_ = edge;
    parts_.systemDock->setEdge(edge);
}

// Signals report later changes only, so the starting config, global hiding, hidden Docks and
// displays are also applied from here. Values with a last-seen member are recorded before their
// signal is connected.
void DockCoordinator::subscribe() {
    DockStore& store = environment_.store;
    DisplayService& displays = environment_.displays;
    RuntimeService& runtime = environment_.runtime;
    Weak weak = self_;
    // A Qt connection handle does not disconnect when it is destroyed, so the handles are kept for
    // an explicit disconnect. With this as context object, Qt also ends the connections when the
    // coordinator is destroyed.
    auto keep = [this](QMetaObject::Connection connection) { connections_.push_back(std::move(connection)); };
    // These helpers queue the work, so a reconcile or visibility change does not run inside the
    // signal that asked for it.
    auto reconcileSoon = [this](const char* label) { post(label, [](DockCoordinator& c) { c.reconcile(); }); };
    auto visibilitySoon = [this](const char* label) { post(label, [](DockCoordinator& c) { c.visibility(); }); };

    // Edge, then the wish to hide the system Dock: the edge must be known first.
    edgeUpdate();
    // Sends the wish on only when it changes. With dropFirstDesired_ set, a first value of false
    // is merely recorded; a later true goes to setDesired, and a repeated true stops at the
    // comparison.
    auto desired = [this](const AppConfig& config) {
        const bool hides = isTrue(config, "deepHideNativeDock");
        if (lastDesired_ == hides) return;
        const bool first = !lastDesired_.has_value();
        // Recorded before the drop check: otherwise each later value would still count as the
        // first and be dropped as well.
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
    // Each call puts a new timer into configurationWork_ in place of the last, so a burst of
    // config changes leads to a reconcile once configurationDebounce has passed.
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
                              // desired and trash work on the config carried by the signal, so
                              // they need not wait for the store to assign it.
                              desired(config);
                              trash(config);
                              debounce();
                          }));
    // Icon resizing and direct removal need a new layout but no reconcile. They pass true for
    // hoverUpdate, while the runtime layout signal below passes false.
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
    // An edit session that starts, ends or changes goes through a full reconcile, unlike the two
    // layout-only states above.
    lastEditSession_ = store.editing().dockEditSession();
    keep(QObject::connect(&store.editing(), &DockEditState::dockEditSessionChanged, this,
                          [this, reconcileSoon](const std::optional<DockEditSession>& session) {
                              if (lastEditSession_ == session) return;
                              lastEditSession_ = session;
                              reconcileSoon("docks.edit session");
                          }));
    // No last-seen value is compared here, so each emission queues a reconcile.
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

    // Acts at once instead of posting, so the panels bound to that display number are hidden while
    // the display changes. Unbound and already suppressed panels are skipped, as are those whose
    // display can still present.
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
    // Receives the coming display list before it is published. With entries on displays A and B
    // and a list that holds only A, the panel on B is suppressed.
    displays.setOnDisplaysChanging([weak](const std::vector<DisplayInfo>& next) {
        auto self = weak.lock();
        if (!self) return;
        std::vector<std::string> keys;
        for (auto& [key, entry] : (*self)->entries_) {
            const bool listed = std::any_of(next.begin(), next.end(),
                                            [&](const DisplayInfo& info) { return info.id == entry.displayID; });
            if (!listed && !entry.panel->displayPresentationSuppressed()) keys.push_back(key);
        }
        // Each entry is looked up again by key, so one that disappeared in the meantime is
        // skipped.
        for (const std::string& key : keys)
            if (Entry* found = (*self)->entry(key)) (*self)->suppressPanel(*found);
    });
    keep(QObject::connect(&displays, &DisplayService::displaysChanged, this, [this, reconcileSoon] {
        // Posted ahead of the reconcile, so the system Dock's edge is queued for update first.
        post("docks.edge", [](DockCoordinator& c) { c.edgeUpdate(); });
        reconcileSoon("docks.displays");
    }));
    reconcileSoon("docks.displays");
    // Runs directly, in this order: drops that became invalid and the remembered reservation
    // request are cleared before reconcile works with the new applications.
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

}  // namespace veskadock
