/*
 * Polls for a conflict with the system Dock and shows a short-lived warning panel. `update` stores
 * the input, requests a read at once and keeps a repeating timer; for each read `probe` gathers
 * preferences and the process id, and `read` then measures the tile on the reader's queue. The
 * result leaves through `changed`, and the owner calls `offer` to show the panel. `stop` undoes
 * the watch, but the record of edges already warned about lasts as long as the monitor.
 */
#include "VeskaDock/systemdock/SystemDockConflictMonitor.h"

#include <algorithm>

#include <QPointer>

#include "Platform/Accessibility.h"
#include "Platform/PreferenceDomain.h"
#include "Platform/Scheduler.h"
#include "Platform/SerialQueue.h"
#include "Platform/Workspace.h"
#include "VeskaDock/store/DockStore.h"
#include "VeskaDock/systemdock/SystemDockBadgeReader.h"
#include "VeskaDock/systemdock/SystemDockTileList.h"
#include "ZavoRovu/foundation/RawValues.h"

namespace veskadock {

using zavorovu::Edge;

SystemDockConflictMonitor::SystemDockConflictMonitor(Environment environment, QObject* parent)
    : QObject(parent), environment_(std::move(environment)) {}

// Cancels both timers before closing the panel, and does not go through `stop`, so `changed` is
// not called during destruction.
SystemDockConflictMonitor::~SystemDockConflictMonitor() {
    timer_.cancel();
    dismissWork_.cancel();
    if (panel_) panel_->close();
}

bool SystemDockConflictMonitor::inert() const {
    return environment_.backgroundTest || !environment_.domain || !environment_.accessibility ||
           !environment_.workspace;
}

// Made at the first use, so a monitor that never watches creates no queue. The read closure holds
// the accessibility pointer instead of `this`, so background work does not touch the monitor's
// members.
platform::BackgroundSnapshot<SystemDockConflictMonitor::Probe, std::optional<SystemDockConflict>>&
SystemDockConflictMonitor::reader() {
    if (!reader_) {
        platform::Accessibility* accessibility = environment_.accessibility;
        reader_ = std::make_unique<platform::BackgroundSnapshot<Probe, std::optional<SystemDockConflict>>>(
            environment_.makeQueue(queueLabel),
            [accessibility](const Probe& probe) { return read(*accessibility, probe); });
    }
    return *reader_;
}

void SystemDockConflictMonitor::update(std::vector<SystemDockConflict> candidates,
                                       std::map<std::string, zavorovu::Rect> screens) {
    if (inert() || candidates.empty()) {
        // Stops only a running watch; repeated empty updates would otherwise call `changed` each
        // time.
        if (input_) stop();
        return;
    }
    Input next{std::move(candidates), std::move(screens)};
    // An equal input neither restarts the timer nor causes an extra read.
    if (input_ == next) return;
    input_ = std::move(next);
    reader().setPublish(
        [self = QPointer<SystemDockConflictMonitor>(this)](const Probe&, std::optional<SystemDockConflict> result) {
            // The guarded pointer turns null when the monitor is destroyed, so a late result is
            // dropped. `changed` may also be unset.
            if (self && self->changed) self->changed(result);
        });
    // Reads now, so a new input does not wait 1.25 seconds for the first tick.
    reader().request(probe(*input_), false);
    // A pending timer keeps its rhythm when the input changes; its callback takes whatever
    // `input_` holds at the tick.
    if (!timer_.isPending())
        timer_ = environment_.scheduler.every(interval, "systemDock.conflict",
                                              [self = QPointer<SystemDockConflictMonitor>(this)] {
                                                  // A tick is skipped while a read is still running,
                                                  // so slow reads do not pile up.
                                                  if (!self || !self->input_ || self->reader().isInFlight()) return;
                                                  self->reader().request(self->probe(*self->input_), false);
                                              });
}

// Returns the input with an empty orientation and pid as soon as one check fails. `read` takes
// that as no conflict and does not query the system Dock's tiles.
SystemDockConflictMonitor::Probe SystemDockConflictMonitor::probe(const Input& input) const {
    Probe result{input, std::nullopt, std::nullopt};
    platform::PreferenceDomain& domain = *environment_.domain;
    if (!domain.synchronize()) return result;
    const auto hides = domain.value("autohide");
    // Only a stored boolean true counts; a missing value or one of another type means the system
    // Dock does not hide.
    if (!hides || std::get_if<bool>(&*hides) == nullptr || !std::get<bool>(*hides)) return result;
    const auto stored = domain.value("orientation");
    const auto* text = stored ? std::get_if<std::string>(&*stored) : nullptr;
    // A missing or non-text orientation counts as the bottom edge, while a text that names no
    // `Edge` ends the probe.
    const auto orientation = zavorovu::fromRawValue<Edge>(text ? *text : std::string("bottom"));
    if (!orientation) return result;
    // The tiles are read only when some candidate shares the system Dock's edge.
    if (std::ranges::none_of(input.candidates, [&](const SystemDockConflict& c) { return c.edge == *orientation; }))
        return result;
    if (!environment_.accessibility->isProcessTrusted()) return result;
    const auto docks = environment_.workspace->runningApplications(SystemDockBadgeReader::identifier);
    if (docks.empty() || !docks.front()) return result;
    result.orientation = orientation;
    result.pid = docks.front()->pid();
    return result;
}

// Runs on the reader's queue, so it is static and works only from the probe's own copy of the
// input. It finds the display that hosts the first application tile and looks for a candidate on
// that display and edge.
std::optional<SystemDockConflict> SystemDockConflictMonitor::read(platform::Accessibility& accessibility,
                                                                  const Probe& probe) {
    if (!probe.orientation || !probe.pid) return std::nullopt;
    const auto tile = SystemDockTileList::firstAppFrame(accessibility, *probe.pid);
    if (!tile) return std::nullopt;
    const auto host = SystemDockConflict::hostOf(*tile, *probe.orientation, probe.input.screens);
    if (!host) return std::nullopt;
    // If several Docks share that display edge, the first in the list is returned.
    for (const SystemDockConflict& candidate : probe.input.candidates)
        if (candidate.displayID == *host && candidate.edge == *probe.orientation) return candidate;
    return std::nullopt;
}

void SystemDockConflictMonitor::stop() {
    timer_.cancel();
    // Cleared before `changed` is called below, so a listener already sees the watch as ended.
    input_.reset();
    // Uses the member directly, because `reader()` would create a reader just to reset it.
    if (reader_) reader_->reset();
    dismiss();
    if (changed) changed(std::nullopt);
}

void SystemDockConflictMonitor::offer(const SystemDockConflict& conflict, DockStore& store,
                                      const zavorovu::Rect& anchor, const zavorovu::Rect& screen,
                                      std::uint32_t collection) {
    // The edge is recorded before the panel is made, so it counts as offered even if no panel
    // results. The key leaves out the Dock, so a second Dock on the same display edge gets no
    // warning of its own.
    if (!shown_.insert(Key{conflict.displayID, conflict.edge}).second) return;
    // A panel for another edge may still be open, and `panel_` holds only one.
    dismiss();
    // The panel's actions can run after the monitor or the store is gone, so both are held through
    // guarded pointers and tested separately.
    const QPointer<SystemDockConflictMonitor> self(this);
    const QPointer<DockStore> target(&store);
    SystemDockConflictPanelModel model = SystemDockConflictPanelModel::make(conflict, collection);
    model.close = [self] {
        if (self) self->dismiss();
    };
    model.hide = [self, target] {
        if (target) target->setHidesMacOSDock(true);
        if (self) self->dismiss();
    };
    // Captures a copy of the conflict, because the parameter is a reference that may not outlive
    // this call.
    model.move = [self, target, conflict] {
        if (target) conflict.move(*target);
        if (self) self->dismiss();
    };
    if (!environment_.makePanel) return;
    panel_ = environment_.makePanel(model);
    if (!panel_) return;
    const auto [width, height] = panel_->intrinsicSize();
    panel_->setFrame(SystemDockConflictPanelModel::frame(anchor, screen, conflict.edge, width, height));
    panel_->orderFront();
    // Closes the panel by itself after its lifetime, unless `dismiss` comes first and cancels
    // this.
    dismissWork_ =
        environment_.scheduler.after(SystemDockConflictPanelModel::lifetime, "systemDock.conflictPanel", [self] {
            if (self) self->dismiss();
        });
}

void SystemDockConflictMonitor::dismiss() {
    // Cancelled even without a panel, so that a timer left from an earlier one cannot close the
    // next too soon.
    dismissWork_.cancel();
    if (!panel_) return;
    // Forgotten before it closes: a close that calls back finds nothing to close.
    const auto panel = std::move(panel_);
    panel->close();
}

}  // namespace veskadock
