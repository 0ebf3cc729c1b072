#include "VeskaDock/docks/WindowOverlap.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "VeskaDock/docks/DockCoordinator.h"
#include "VeskaDock/store/DockEditState.h"
#include "VeskaDock/store/DockStore.h"

namespace veskadock {

using zavorovu::Rect;

namespace {

bool finite(double value) { return std::isfinite(value); }

bool holds(const Rect& rect, double x, double y) {
    return x >= rect.minX() && x < rect.maxX() && y >= rect.minY() && y < rect.maxY();
}

const zavorovu::DockConfig* findDock(const zavorovu::AppConfig& config, const zavorovu::Uuid& id) {
    for (const zavorovu::DockConfig& dock : config.docks)
        if (dock.id == id) return &dock;
    return nullptr;
}

bool isDesktopDock(const zavorovu::DockConfig& dock) {
    return dock.behavior.level == "desktop" && (!dock.behavior.reserveSpace || dock.behavior.autoHide);
}

}  // namespace

bool WindowOverlapSnapshot::valid(const Rect& r) {
    return finite(r.x) && finite(r.y) && finite(r.w) && finite(r.h) && finite(r.maxX()) && finite(r.maxY()) &&
           r.w > 0 && r.h > 0;
}

bool WindowOverlapSnapshot::overlaps(const Rect& rect, std::int32_t ownPID) const {
    if (!valid(rect) || !finite(desktopTop)) return false;
    const Rect flipped{rect.x, desktopTop - rect.maxY(), rect.w, rect.h};
    for (const OverlapWindow& window : windows) {
        if (window.layer != 0 || window.pid <= 0 || window.pid == ownPID || !window.onScreen) continue;
        if (!(window.alpha > 0) || !finite(window.alpha) || !valid(window.frame)) continue;
        const double w = std::min(flipped.maxX(), window.frame.maxX()) - std::max(flipped.minX(), window.frame.minX());
        const double h = std::min(flipped.maxY(), window.frame.maxY()) - std::max(flipped.minY(), window.frame.minY());
        if (w > 0 && h > 0) return true;
    }
    return false;
}

bool WindowOverlapSnapshot::pointerIsCovered(zavorovu::Point point, std::int32_t ownPID, std::int32_t level,
                                             const std::set<std::uint32_t>& excluding) const {
    if (!finite(point.x) || !finite(point.y) || !finite(desktopTop)) return true;
    const double x = point.x;
    const double y = desktopTop - point.y;
    for (const OverlapWindow& window : windows) {
        if (excluding.contains(window.id)) continue;
        if (window.pid <= 0 || !window.onScreen || !(window.alpha > 0) || !finite(window.alpha)) continue;
        if (!valid(window.frame) || !holds(window.frame, x, y)) continue;
        // Panels carry no window number here: this process's windows at the Dock's level
        // are the Dock's own family.
        if (window.layer > level || (window.layer == level && window.pid != ownPID)) return true;
    }
    return false;
}

std::optional<WindowOverlapSnapshot> WindowOverlapSnapshot::from(
    const std::optional<std::vector<platform::WindowListEntry>>& list, double desktopTop) {
    if (!list) return std::nullopt;
    WindowOverlapSnapshot snapshot{desktopTop, {}};
    for (const platform::WindowListEntry& entry : *list) {
        if (!entry.ownerPid || !entry.layer || !entry.number || !entry.bounds || !entry.onScreen.value_or(false))
            continue;
        snapshot.windows.push_back(
            OverlapWindow{*entry.ownerPid, *entry.bounds, *entry.layer, entry.alpha.value_or(1), true, *entry.number});
    }
    return snapshot;
}

// ---- Monitor ------------------------------------------------------------------------------

WindowOverlapMonitor::WindowOverlapMonitor(platform::Scheduler& scheduler, bool allowed,
                                           std::function<std::optional<WindowOverlapSnapshot>()> read,
                                           platform::WindowServer* windowServer)
    : scheduler_(scheduler), allowed_(allowed), read_(std::move(read)), windowServer_(windowServer) {}

bool WindowOverlapMonitor::followsAnnouncements() const { return windowServer_ && windowServer_->announcesChanges(); }

void WindowOverlapMonitor::setWatching(bool watching) {
    if (!watching || !allowed_) {
        stop();
        return;
    }
    if (watching_) return;
    watching_ = true;
    if (followsAnnouncements()) {
        std::weak_ptr<WindowOverlapMonitor*> weak = self_;
        changes_ = windowServer_->observeChanges([weak](const platform::WindowChanges& changes) {
            if (const auto self = weak.lock()) (*self)->windowsChanged(changes);
        });
        readCurrent();
        return;
    }
    readCurrent();
    timer_ = scheduler_.every(interval, "overlap.sample", [this] {
        if (!allowed_ || !timer_.isPending()) return;
        readCurrent();
        if (onSample) onSample();
    });
}

void WindowOverlapMonitor::windowsChanged(const platform::WindowChanges& changes) {
    using platform::WindowChange;
    constexpr platform::WindowChangeKinds covering = WindowChange::appeared | WindowChange::went | WindowChange::frame |
                                                     WindowChange::state | WindowChange::level | WindowChange::opacity |
                                                     WindowChange::desktop | WindowChange::owner;
    if (!watching_ || (!changes.stacking && !changes.desktops && !changes.any(covering))) return;
    changed_ = true;
    if (std::exchange(samplePosted_, true)) return;
    // One sample for the announcements of a pass.
    std::weak_ptr<WindowOverlapMonitor*> weak = self_;
    scheduler_.post("overlap.window changes", [weak] {
        const auto self = weak.lock();
        if (!self) return;
        (*self)->samplePosted_ = false;
        (*self)->sample();
    });
}

void WindowOverlapMonitor::sample() {
    if (!watching_ || !allowed_) return;
    // A follow-up after no announcement has the list it had.
    if (changed_) readCurrent();
    if (onSample) onSample();
}

void WindowOverlapMonitor::sampleAt(double uptime) {
    if (!watching_ || !followsAnnouncements()) return;
    if (followUp_.isPending() && followUpAt_ && *followUpAt_ <= uptime) return;
    followUpAt_ = uptime;
    std::weak_ptr<WindowOverlapMonitor*> weak = self_;
    followUp_ = scheduler_.after(uptime - scheduler_.uptime(), "overlap.follow-up", [weak] {
        const auto self = weak.lock();
        if (!self) return;
        (*self)->followUpAt_.reset();
        (*self)->sample();
    });
}

void WindowOverlapMonitor::stop() {
    watching_ = false;
    timer_.cancel();
    changes_.cancel();
    followUp_.cancel();
    followUpAt_.reset();
    changed_ = true;
    snapshot_.reset();
    sampledAt_.reset();
    latestReadSucceeded_ = false;
}

void WindowOverlapMonitor::readCurrent() {
    std::optional<WindowOverlapSnapshot> read = read_ ? read_() : std::nullopt;
    sampledAt_ = scheduler_.uptime();
    latestReadSucceeded_ = read.has_value();
    // An unreadable list is read again at the next chance.
    changed_ = !latestReadSucceeded_;
    if (read) snapshot_ = std::move(read);
}

std::optional<WindowOverlapSnapshot> WindowOverlapMonitor::pointerSnapshot() {
    if (!allowed_ || !watching_) return std::nullopt;
    const double now = scheduler_.uptime();
    if (followsAnnouncements()) {
        // The last sample holds until a change is announced.
        if (changed_) readCurrent();
    } else if (!sampledAt_ || now < *sampledAt_ || now - *sampledAt_ >= pointerFreshness) {
        readCurrent();
    }
    return latestReadSucceeded_ ? snapshot_ : std::nullopt;
}

// ---- Per-Dock hiding ----------------------------------------------------------------------

DockWindowOverlap::DockWindowOverlap(Environment environment)
    : environment_(std::move(environment)),
      monitor_(environment_.scheduler, environment_.allowed, environment_.read, environment_.windowServer) {
    monitor_.onSample = [this] {
        if (onSample) onSample();
    };
}

bool DockWindowOverlap::hidden(const std::string& key) const { return advance(key); }

bool DockWindowOverlap::advance(const std::string& key) const {
    DockCoordinator::Entry* entry = coordinator_ ? coordinator_->entry(key) : nullptr;
    if (!entry) return false;
    DockStore& store = environment_.store;
    // Explicit editing keeps the Dock shown; an icon dragged off it does not.
    if (const auto& session = store.editing().dockEditSession();
        session && session->dock == entry->dockID && !session->quiet)
        return false;
    Visibility& v = states_[key];
    PanelState& state = *entry->state;
    const double now = environment_.scheduler.uptime();
    const bool wasRevealing = v.revealActive;
    const std::optional<zavorovu::Uuid> wasConsumed = v.consumedRequest;
    const bool pointerInside = state.pointerInside();

    std::optional<bool> overlap;
    if (monitor_.latestReadSucceeded() && monitor_.snapshot())
        overlap = monitor_.snapshot()->overlaps(state.restingFrame, environment_.ownPID);
    const auto& requests = store.overlapRevealRequests();
    const auto request = requests.find(entry->dockID);
    const zavorovu::DockConfig* dock = findDock(store.config(), entry->dockID);
    const bool exempt = !dock || !dock->behavior.hideWindowOverlap;
    const bool busy = state.isMoving || state.repositioning || state.popoverCount() > 0 || state.contextMenuCount() > 0;

    const std::optional<zavorovu::Uuid> requestID =
        request == requests.end() ? std::nullopt : std::optional<zavorovu::Uuid>(request->second.id);
    if (requestID != v.consumedRequest) {
        v.consumedRequest = requestID;
        if (request != requests.end() && request->second.issuedAt <= now &&
            now < request->second.issuedAt + revealWindow) {
            v.revealDeadline = request->second.issuedAt + revealWindow;
            v.revealEngaged = false;
        }
    }
    if (exempt || busy) {
        v.occluded = false;
        v.clearSince.reset();
        v.revealDeadline.reset();
        v.revealEngaged = false;
        v.revealActive = false;
        return false;
    }
    if (!overlap) {
        v.clearSince.reset();
    } else if (*overlap) {
        v.occluded = true;
        v.clearSince.reset();
    } else if (v.occluded) {
        if (!v.clearSince) {
            v.clearSince = now;
        } else if (now - *v.clearSince >= clearDelay) {
            v.occluded = false;
            v.clearSince.reset();
        }
    } else {
        v.clearSince.reset();
    }

    bool hiddenNow = v.occluded;
    if (!v.revealDeadline) {
        v.revealActive = false;
    } else if (pointerInside) {
        v.revealEngaged = true;
        v.revealActive = true;
        hiddenNow = false;
    } else if (v.revealEngaged || now >= *v.revealDeadline) {
        v.revealDeadline.reset();
        v.revealEngaged = false;
        v.revealActive = false;
    } else {
        v.revealActive = true;
        hiddenNow = false;
    }

    if ((v.revealActive && !wasRevealing) || v.consumedRequest != wasConsumed) {
        if (v.revealActive) {
            state.cancelPendingHover();
            state.setRevealed(true);
            if (state.refresh) state.refresh();
        }
    }
    if (wasRevealing && !v.revealActive && !pointerInside && dock) state.hover(false, *dock, std::nullopt);
    return hiddenNow;
}

void DockWindowOverlap::refresh(const std::optional<zavorovu::DesktopPresentation>& given) {
    if (!coordinator_) return;
    const zavorovu::DesktopPresentation presentation = given ? *given : coordinator_->presentationState();
    // The states of entries that went wait for nothing.
    std::erase_if(states_, [this](const auto& state) { return !coordinator_->entry(state.first); });
    DockStore::DockIDSet hiddenDocks;
    if (!presentation.missionControl) {
        std::vector<std::string> keys;
        for (const auto& [key, entry] : coordinator_->entries()) keys.push_back(key);
        for (const std::string& key : keys) {
            DockCoordinator::Entry* entry = coordinator_->entry(key);
            if (entry && coordinator_->shouldShow(key, presentation, false) && advance(key))
                hiddenDocks.insert(entry->dockID);
        }
    }
    if (hiddenDocks != environment_.store.windowOverlapHiddenDocks())
        environment_.store.setWindowOverlapHiddenDocks(std::move(hiddenDocks));
    // Where nothing samples on a timer, a clearance or a reveal still ends on time.
    if (const auto due = nextDeadline()) monitor_.sampleAt(*due);
}

std::optional<double> DockWindowOverlap::nextDeadline() const {
    // Just past the instant, so that the sample then finds it passed.
    constexpr double margin = 0.001;
    const double now = environment_.scheduler.uptime();
    std::optional<double> due;
    const auto earliest = [&](double at) {
        if (at + margin > now) due = due ? std::min(*due, at + margin) : at + margin;
    };
    for (const auto& [key, v] : states_) {
        if (v.clearSince) earliest(*v.clearSince + clearDelay);
        if (v.revealDeadline && !v.revealEngaged) earliest(*v.revealDeadline);
    }
    return due;
}

bool DockWindowOverlap::desktopPointerAllowed(const std::string& key, zavorovu::Point point) {
    DockCoordinator::Entry* entry = coordinator_ ? coordinator_->entry(key) : nullptr;
    if (!entry) return true;
    if (entry->state->overviewActive()) return true;
    const zavorovu::DockConfig* dock = findDock(environment_.store.config(), entry->dockID);
    if (!dock) return true;
    if (!isDesktopDock(*dock) || entry->state->isMoving || entry->state->repositioning) return true;
    const std::optional<WindowOverlapSnapshot> snapshot = monitor_.pointerSnapshot();
    if (!snapshot) return false;
    return !snapshot->pointerIsCovered(point, environment_.ownPID, entry->panel->window().level());
}

}  // namespace veskadock
