/*
 * Keeps one desktop presentation state for the Docks by merging background reads with the
 * overview's own signal. Window changes, poll ticks, the signal and the demand or sleep setters
 * all end in a request to the reader, whose result comes back through consume() and is published
 * only when it says something new. The signal path publishes at once and then asks for a read to
 * confirm it. Work is requested only while the monitor is active, and callbacks hold a weak
 * handle, so one that arrives after destruction does nothing.
 */
#include "VeskaDock/docks/DesktopPresentationMonitor.h"

#include <utility>

#include "ZavoRovu/operations/DockVisibility.h"

namespace veskadock {

using zavorovu::DesktopPresentation;

// Without desktop observation a snapshot counts as present from the start, because no read will
// ever supply one. The read function captures copies of `read` and `overview` rather than the
// monitor, since it runs on the reader's queue.
DesktopPresentationMonitor::DesktopPresentationMonitor(Environment environment)
    : environment_(std::move(environment)),
      hasSnapshot_(!environment_.observesDesktop),
      reader_(environment_.readQueue,
              [read = environment_.read, overview = environment_.overview](const DesktopReadContext& context) {
                  // With no `read` function the result is empty. An overview mode that reports
                  // nothing leaves the reading as it is; otherwise either source is enough:
                  // isShowing() false with a reading of true gives true, and false with no reading
                  // gives false.
                  DesktopReadResult result = read ? read(context) : DesktopReadResult{};
                  // Where the window manager has an overview mode, it is the overview.
                  if (overview)
                      if (const std::optional<bool> showing = overview->isShowing())
                          result.overview = *showing || result.overview.value_or(false);
                  return result;
              }) {
    std::weak_ptr<DesktopPresentationMonitor*> weak = self_;
    reader_.setPublish([weak](const DesktopReadContext& context, DesktopReadResult result) {
        if (auto self = weak.lock()) (*self)->consume(context, result);
    });
    if (!environment_.observesDesktop) return;
    if (environment_.windowServer)
        windowChanges_ = environment_.windowServer->observeChanges([weak](const platform::WindowChanges& changes) {
            if (auto self = weak.lock()) (*self)->windowsChanged(changes);
        });
    refresh(false);
    schedulePoll();
}

DesktopPresentationMonitor::~DesktopPresentationMonitor() { shutdown(); }

// The change flag is cleared before the request, so a window change announced while the read runs
// sets it again and the next poll tick does not skip.
void DesktopPresentationMonitor::refresh(bool invalidating) {
    if (!active()) return;
    const DesktopReadContext context = environment_.context ? environment_.context(invalidating) : DesktopReadContext{};
    updateObserver();
    windowsChanged_ = false;
    reader_.request(context, invalidating);
}

void DesktopPresentationMonitor::windowsChanged(const platform::WindowChanges& changes) {
    using platform::WindowChange;
    // A title changes nothing a display shows.
    constexpr platform::WindowChangeKinds shown = WindowChange::appeared | WindowChange::went | WindowChange::frame |
                                                  WindowChange::state | WindowChange::level | WindowChange::opacity |
                                                  WindowChange::desktop | WindowChange::owner;
    if (!changes.stacking && !changes.desktops && !changes.any(shown)) return;
    // Set even while inactive or when a read is already posted, so that pollTick() cannot take the
    // last reading for current.
    windowsChanged_ = true;
    // The exchange lets only the first of several announcements post a read; the rest find the
    // flag up and return. While inactive it is not reached, so the flag stays down.
    if (!active() || std::exchange(readPosted_, true)) return;
    std::weak_ptr<DesktopPresentationMonitor*> weak = self_;
    environment_.scheduler.post("presentation.window changes", [weak] {
        auto self = weak.lock();
        if (!self) return;
        DesktopPresentationMonitor& monitor = **self;
        // Lowered before the activity check: if the monitor became inactive meanwhile, a flag left
        // up would block every later post.
        monitor.readPosted_ = false;
        if (!monitor.active()) return;
        const DesktopReadContext context =
            monitor.environment_.context ? monitor.environment_.context(false) : DesktopReadContext{};
        monitor.updateObserver();
        monitor.windowsChanged_ = false;
        // A read in flight began before the change: it publishes nothing, its follow-up does.
        monitor.reader_.request(context, true);
    });
}

void DesktopPresentationMonitor::pollTick() {
    if (!active()) return;
    // A tick is skipped only if changes are announced, none came, no read is pending and an
    // earlier one exists. The input must also be equal, since a different screen list needs a read
    // even when no window moved.
    if (environment_.windowServer && environment_.windowServer->announcesChanges() && !windowsChanged_ &&
        !reader_.isPending() && reader_.latest()) {
        const DesktopReadContext context = environment_.context ? environment_.context(false) : DesktopReadContext{};
        if (*reader_.latest() == context) return;
    }
    refresh(false);
}

void DesktopPresentationMonitor::updateObserver() {
    // One registration at a time; `observing_` stays up until removeObserver() cancels it.
    if (observing_ || !environment_.overview) return;
    std::weak_ptr<DesktopPresentationMonitor*> weak = self_;
    observer_ = environment_.overview->observe([weak](bool showing) {
        if (auto self = weak.lock()) (*self)->received(showing);
    });
    observing_ = true;
}

void DesktopPresentationMonitor::removeObserver() {
    observer_.cancel();
    observing_ = false;
    verification_.cancel();
    // Callers have already made the monitor inactive, so this call cancels the poll instead of
    // starting one.
    schedulePoll();
}

void DesktopPresentationMonitor::received(bool showing) {
    if (!active()) return;
    // Each signal replaces the check of the one before; only an opening schedules a new one, 0.65
    // s later, to find out whether the overview is still up.
    verification_.cancel();
    // Uptime, so that a change of the wall clock neither stretches nor cuts the hold.
    const double now = environment_.scheduler.uptime();
    if (showing) {
        overview_.entered(now);
        std::weak_ptr<DesktopPresentationMonitor*> weak = self_;
        verification_ = environment_.scheduler.after(verificationDelay, "presentation.verify-overview", [weak] {
            if (auto self = weak.lock()) (*self)->refresh(false);
        });
    } else {
        overview_.exited();
    }
    // A copy of the current state, so that only the overview flag changes and the Spaces and
    // full-screen displays last read are kept.
    DesktopPresentation next = state_;
    next.missionControl = overview_.active;
    if (next != state_) publish(std::move(next));
    refresh(true);
}

// A result can arrive after the monitor went inactive; it is dropped so that it does not count as
// a snapshot.
void DesktopPresentationMonitor::consume(const DesktopReadContext& context, const DesktopReadResult& result) {
    if (closed_ || sleeping_ || !eligible_) return;
    overview_.sample(result.overview, environment_.scheduler.uptime());
    DesktopPresentation next;
    next.missionControl = overview_.active;
    // Turns frames measured upwards into rectangles measured downwards from the first screen's top
    // edge. With a first screen of height 1080 at y 0, a screen above it from 1080 to 1980 gets
    // the top 1080 - 1980 = -900.
    const double flipLine = context.screens.empty() ? 0 : context.screens.front().frame.maxY();
    for (std::size_t index = 0; index < context.screens.size(); ++index) {
        const DesktopScreenSnapshot& screen = context.screens[index];
        auto space = result.spaces.find(screen.id);
        // Only the first screen falls back to the shared key; the others then have no current
        // Space and are judged by their windows alone.
        if (space == result.spaces.end() && index == 0) space = result.spaces.find(sharedSpaceKey);
        std::optional<std::int64_t> type;
        if (space != result.spaces.end()) {
            next.currentSpaces[screen.id] = space->second.id;
            if (space->second.type) type = *space->second.type;
        }
        const zavorovu::Rect rect{screen.frame.minX(), flipLine - screen.frame.maxY(), screen.frame.w, screen.frame.h};
        const auto windows = result.windows.find(screen.id);
        static const std::vector<zavorovu::Rect> none;
        // Judged from the window's own word too: a frame the window manager grows by its
        // decoration no longer matches the display.
        if (zavorovu::DockVisibility::isFullscreen(type, rect,
                                                   windows == result.windows.end() ? none : windows->second) ||
            result.fullScreenWindows.contains(screen.id))
            next.fullscreenDisplays.insert(screen.id);
    }
    // The first reading is published even if it equals the default state, because listeners also
    // need to learn that a snapshot now exists.
    const bool first = !hasSnapshot_;
    hasSnapshot_ = true;
    if (!first && next == state_) return;
    publish(std::move(next));
}

void DesktopPresentationMonitor::publish(DesktopPresentation presentation) {
    // Stored before the callback, so a listener that calls state() sees the new value.
    state_ = std::move(presentation);
    schedulePoll();
    if (onChange) onChange();
}

void DesktopPresentationMonitor::schedulePoll() {
    if (!active()) {
        poll_.cancel();
        return;
    }
    // A running timer is left alone, so frequent publications do not keep pushing the next tick
    // back.
    if (poll_.isPending()) return;
    std::weak_ptr<DesktopPresentationMonitor*> weak = self_;
    poll_ = environment_.scheduler.every(pollInterval, "presentation.poll", [weak] {
        if (auto self = weak.lock()) (*self)->pollTick();
    });
}

void DesktopPresentationMonitor::lose() {
    reader_.reset();
    // Forgetting the snapshot makes the next reading publish even when nothing changed. The old
    // state remains readable until then.
    hasSnapshot_ = !environment_.observesDesktop;
    removeObserver();
}

void DesktopPresentationMonitor::setDemand(bool eligible) {
    if (eligible == eligible_) {
        schedulePoll();
        return;
    }
    // The flag changes before either branch, since both refresh() and the poll scheduling test it
    // through active().
    eligible_ = eligible;
    if (eligible) {
        schedulePoll();
        refresh(true);
    } else {
        lose();
    }
}

void DesktopPresentationMonitor::setSleeping(bool sleeping) {
    if (sleeping == sleeping_) return;
    sleeping_ = sleeping;
    if (sleeping) {
        lose();
    } else {
        schedulePoll();
        refresh(true);
    }
}

void DesktopPresentationMonitor::shutdown() {
    // Runs again from the destructor after an explicit call, hence the guard. Closing is final:
    // nothing lowers the flag again.
    if (closed_) return;
    closed_ = true;
    reader_.reset();
    removeObserver();
    poll_.cancel();
}

}  // namespace veskadock
