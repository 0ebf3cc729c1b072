/*
 * Joins three parts: the platform's windows, the frame transactions that write to them, and the
 * scheduler that gathers change notices. The first snapshot request also starts observation, and
 * what is observed comes back as notices that ask the engine to read again. The live check gates
 * reads, writes and notices alike. Callbacks given to the platform hold only a weak handle to this
 * object.
 */
#include "VeskaDock/reservation/NativeReservationBackend.h"

#include <utility>

#include "ZavoRovu/rules/DockWorkArea.h"

namespace veskadock {

using zavorovu::Rect;

NativeReservationBackend::NativeReservationBackend(platform::Scheduler& scheduler, platform::ReservableWindows& windows,
                                                   std::function<bool()> live)
    : scheduler_(scheduler),
      windows_(windows),
      live_(std::move(live)),
      changes_(scheduler),
      transactions_(
          scheduler, {}, [this](const std::string& id) { return windows_.menuOpen(id); },
          [this](const std::string& id) { return live_() ? windows_.frame(id) : std::nullopt; },
          [this](const std::string& id, ReservationFrameTransactions::Attribute attribute, const Rect& frame) {
              // Checked again at each write, as a menu may open between the first attribute and
              // the second. The refusal counts as a failed write and ends the transaction.
              if (!live_() || windows_.menuOpen(id)) return false;
              return windows_.apply(id,
                                    attribute == ReservationFrameTransactions::Attribute::size
                                        ? platform::ReservableWindows::Attribute::size
                                        : platform::ReservableWindows::Attribute::position,
                                    frame);
          },
          [this](const std::string& id) { scheduleID(id); }) {
    changes_.onChange = [this](const Ids& ids) {
        if (live_() && onChange) onChange(ids);
    };
}

NativeReservationBackend::~NativeReservationBackend() {
    // The handle goes first, so a callback that arrives from here on finds it expired and returns.
    self_.reset();
    if (observing_) windows_.stopObserving();
    if (pointerTracking_) windows_.setPointerTracking(false);
}

void NativeReservationBackend::scheduleID(const std::optional<std::string>& id) {
    if (live_()) changes_.request(id);
}

bool NativeReservationBackend::menuSuspends(const std::string& id) { return windows_.menuOpen(id); }

void NativeReservationBackend::setPointerTracking(bool enabled) {
    // While not live, a request to turn tracking on becomes one to turn it off.
    enabled = enabled && live_();
    if (enabled == pointerTracking_) return;
    pointerTracking_ = enabled;
    windows_.setPointerTracking(enabled);
}

void NativeReservationBackend::stopObserving(bool) {
    // Raised even when nothing is observed, so each snapshot still on its way completes with an
    // empty list.
    ++generation_;
    changes_.cancel();
    setPointerTracking(false);
    if (!observing_) return;
    observing_ = false;
    windows_.stopObserving();
}

void NativeReservationBackend::requestSnapshot(const Ids& ids,
                                               std::function<void(std::vector<ReservableWindow>)> completion) {
    if (!live_()) {
        completion({});
        return;
    }
    std::weak_ptr<NativeReservationBackend*> weak = self_;
    if (!observing_) {
        // Set before observing starts; the observer is installed once and stays until
        // stopObserving.
        observing_ = true;
        platform::ReservableWindows::Observer observer;
        observer.changed = [weak](const Ids& changed) {
            auto self = weak.lock();
            if (!self) return;
            // No ids means that anything may have changed, which asks for a full rescan.
            if (!changed) return (*self)->scheduleID(std::nullopt);
            for (const std::string& id : *changed) (*self)->scheduleID(id);
        };
        // Another desktop, or the user's hand on a window: what was on its way is moot.
        const auto restart = [weak] {
            auto self = weak.lock();
            if (!self) return;
            (*self)->transactions_.cancelAll(true);
            (*self)->scheduleID(std::nullopt);
        };
        observer.desktopSwitched = restart;
        observer.dragged = restart;
        // Opening a menu pauses the writes of the held windows; closing it drops them. The rescan
        // then lets the engine decide anew from the frames as they are.
        observer.menus = [weak](const std::set<std::string>& held, bool open) {
            auto self = weak.lock();
            if (!self) return;
            if (open)
                (*self)->transactions_.pause(held);
            else
                (*self)->transactions_.resume(held);
            (*self)->scheduleID(std::nullopt);
        };
        windows_.observe(std::move(observer));
    }
    // If observation stops while the read is under way, the numbers differ, say 4 here and 5 on
    // return, and the stale windows are withheld. The completion still runs.
    const unsigned generation = generation_;
    windows_.snapshot(ids,
                      [weak, generation, completion = std::move(completion)](std::vector<ReservableWindow> windows) {
                          auto self = weak.lock();
                          if (!self || (*self)->generation_ != generation || !(*self)->live_()) return completion({});
                          completion(std::move(windows));
                      });
}

std::optional<Rect> NativeReservationBackend::write(const std::string& id, const Rect& frame, const Rect& expected) {
    const std::optional<Rect> current = live_() ? windows_.frame(id) : std::nullopt;
    if (!current) {
        scheduleID(id);
        return std::nullopt;
    }
    // A window that is halfway through our own move is accepted. With 100 expected, a move from
    // 100 to 140 in flight and the window now at 120, the frames differ by more than 1 but the
    // transaction owns 120, so the new write goes ahead.
    if (!zavorovu::DockWorkArea::approximatelyEqual(*current, expected, 1) && !transactions_.owns(id, *current)) {
        // Not where the engine last saw it: it reads the window again.
        scheduleID(id);
        return std::nullopt;
    }
    // Nothing is scheduled here, since the menu's closing brings its own rescan.
    if (windows_.menuOpen(id)) return std::nullopt;
    return transactions_.write(id, frame);
}

}  // namespace veskadock
