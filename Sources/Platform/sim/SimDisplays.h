#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Platform/Displays.h"
#include "Platform/ManualScheduler.h"
#include "Platform/Subscribers.h"
#include "Platform/sim/CallLog.h"

namespace platform::sim {

// Displays in memory. The test adds, removes, moves, rescales and mirrors displays, gives
// them duplicate UUIDs, and chooses the thread the reconfiguration callbacks arrive on.
//
// Every change is one reconfiguration: a begin-configuration callback for each display it
// touches, then the change, then one callback per touched display with what happened to it
// (added, removed, moved, set mode, set main, mirror, unmirror, and desktop shape changed
// when the union of the frames changed). Afterwards all frames are shifted so that the
// primary display's bottom-left corner is the origin again, as the desktop does; displays
// shifted that way count as moved. `reconfigure` makes several changes one reconfiguration.
class SimDisplays final : public Displays {
public:
    enum class CallbackThread {
        caller,   // the callbacks run inside the call that changed the displays
        foreign,  // they run on a thread of their own, which the call waits for
    };

    struct Insets {
        double left = 0;
        double bottom = 0;
        double right = 0;
        double top = 0;
        friend bool operator==(const Insets&, const Insets&) = default;
    };

    // One callback as it was delivered.
    struct Delivery {
        DisplayNumber display = 0;
        DisplayChanges changes;
        std::thread::id thread;
        double time = 0;  // virtual
        friend bool operator==(const Delivery&, const Delivery&) = default;
    };

    SimDisplays(ManualScheduler& scheduler, CallLog& log);
    ~SimDisplays() override;

    // The interface; each call is recorded.
    std::vector<Screen> screens() const override;
    std::vector<DisplayNumber> onlineDisplays() const override;
    bool isOnline(DisplayNumber display) const override;
    bool isInMirrorSet(DisplayNumber display) const override;
    std::optional<DisplayNumber> mirrorsDisplay(DisplayNumber display) const override;
    DisplayNumber primaryDisplayInMirrorSet(DisplayNumber display) const override;
    Cancellable addReconfigurationCallback(ReconfigurationCallback callback) override;
    // Observers hear of a change through the scheduler, as a notification posted to the
    // main thread.
    Cancellable addScreenParametersObserver(std::function<void()> observer) override;
    std::optional<GlobalCoordinates> globalCoordinates() const override;

    // Scripting. A screen whose number is 0 gets the next free number; an empty visible
    // frame means the whole frame. Throws std::invalid_argument for a number in use or
    // unknown.
    DisplayNumber addDisplay(Screen screen);
    void removeDisplay(DisplayNumber display);
    void moveDisplay(DisplayNumber display, zavorovu::Point origin);
    // A new mode: the size in points, the backing scale and the refresh rate.
    void setMode(DisplayNumber display, double width, double height, double backingScale,
                 std::optional<int> maximumFramesPerSecond = std::nullopt);
    void setPrimary(DisplayNumber display);
    // `display` shows the picture of `source` and takes its frame until unmirrored.
    void mirror(DisplayNumber display, DisplayNumber source);
    void unmirror(DisplayNumber display);
    // Several changes as one reconfiguration.
    void reconfigure(const std::function<void()>& changes);

    // Changes that come with no reconfiguration callback; the visible frame (what the
    // desktop keeps of the display's edges; it follows the frame), the name and the inset
    // notify the screen-parameter observers, the others nobody.
    void setVisibleInsets(DisplayNumber display, Insets insets);
    void setName(DisplayNumber display, std::string name);
    void setTopSafeAreaInset(DisplayNumber display, double inset);
    void setUuid(DisplayNumber display, std::optional<zavorovu::Uuid> uuid);
    void setUnit(DisplayNumber display, std::uint32_t unit);
    // An offline display stays among the screens (a moment the desktop has not caught up
    // with) but not among the online displays.
    void setOnline(DisplayNumber display, bool online);
    // Where the primary display's top-left corner is in Qt's global coordinates, as when
    // a display left of or above it widens the X root; the screen-parameter observers hear
    // of it.
    void setRootOrigin(zavorovu::Point origin);

    void setCallbackThread(CallbackThread thread) { callbackThread_ = thread; }
    // Callbacks as they are, with no change of the displays (a burst of the platform's).
    void sendCallbacks(const std::vector<std::pair<DisplayNumber, DisplayChanges>>& callbacks);
    // Later registrations fail.
    void failRegistrations(bool fail) { failRegistrations_ = fail; }

    std::size_t registeredCallbacks() const { return callbacks_.count(); }
    // Every callback delivered so far, in order.
    std::vector<Delivery> deliveries() const;

private:
    struct Entry {
        Screen screen;  // its own frame, also while it mirrors another display
        Insets insets;
        bool online = true;
        std::optional<DisplayNumber> mirrorOf;
    };
    using Layout = std::vector<Entry>;

    static std::vector<Screen> present(const Layout& layout);
    static const Entry* find(const Layout& layout, DisplayNumber display);
    Entry& entry(Layout& layout, DisplayNumber display) const;
    enum class Notice { reconfiguration, none };
    void change(const std::function<void(Layout&)>& edit, Notice notice = Notice::reconfiguration);
    void commit(Layout next, Notice notice);
    void run(const std::function<void()>& sequence);
    void deliver(DisplayNumber display, DisplayChanges changes);
    void record(std::string name, std::string argument = {}) const;
    void notifyParameterObservers();

    ManualScheduler& scheduler_;
    CallLog& log_;
    mutable std::mutex mutex_;
    Layout layout_;
    zavorovu::Point rootOrigin_{};
    std::optional<Layout> batch_;
    DisplayNumber nextNumber_ = 1;
    CallbackThread callbackThread_ = CallbackThread::caller;
    bool failRegistrations_ = false;
    Subscribers<ReconfigurationCallback> callbacks_;
    // Shared, so a notice still on its way finds them gone with the sim.
    std::shared_ptr<Subscribers<std::function<void()>>> parameterObservers_ =
        std::make_shared<Subscribers<std::function<void()>>>();
    mutable std::mutex deliveriesMutex_;
    std::vector<Delivery> deliveries_;
};

}  // namespace platform::sim
