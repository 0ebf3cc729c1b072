#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include <QDeadlineTimer>
#include <QObject>
#include <QTimer>

#include <xcb/xcb.h>

#include "Platform/Displays.h"
#include "Platform/Subscribers.h"
#include "Platform/linux/DisplayLayout.h"
#include "Platform/linux/XcbConnection.h"

class QScreen;

namespace platform::x11 {

// The displays of an X server: Qt's screens joined with the RandR outputs of our own
// connection. Display numbers are output ids. The queries answer from a snapshot and may
// be made from any thread; the snapshot is read again on the main thread when RandR or
// Qt report a change. A burst of RandR events (one xrandr call sends several) becomes
// one reconfiguration once the events stop for a moment: a begin-configuration callback
// for each display it touches, the new snapshot, one callback per touched display with
// what happened to it, then the screen-parameter observers. Callbacks run on the main
// thread. RandR keeps one event selection per client and window, so this is the one
// RandR listener of its connection: another selection on the same root replaces its own.
class X11Displays final : public Displays {
public:
    // Reads the displays at once. Main thread, with a QGuiApplication.
    explicit X11Displays(XcbConnection& connection);
    ~X11Displays() override;
    X11Displays(const X11Displays&) = delete;
    X11Displays& operator=(const X11Displays&) = delete;

    std::vector<Screen> screens() const override;
    std::optional<GlobalCoordinates> globalCoordinates() const override;
    std::vector<DisplayNumber> onlineDisplays() const override;
    bool isOnline(DisplayNumber display) const override;
    bool isInMirrorSet(DisplayNumber display) const override;
    std::optional<DisplayNumber> mirrorsDisplay(DisplayNumber display) const override;
    DisplayNumber primaryDisplayInMirrorSet(DisplayNumber display) const override;
    Cancellable addReconfigurationCallback(ReconfigurationCallback callback) override;
    Cancellable addScreenParametersObserver(std::function<void()> observer) override;

    // The struts of these windows of ours, and of no others, do not narrow the visible
    // frames: they reserve space for Docks that are placed in those frames. Each call names
    // every such window, so windows that went or stopped reserving are forgotten. Main
    // thread.
    void setOwnStrutWindows(const std::set<xcb_window_t>& windows);

private:
    struct RandrReading {
        std::vector<OutputReading> outputs;
        std::optional<DisplayNumber> primary;
    };

    std::optional<RandrReading> readRandr(bool allowProbe = true);
    std::vector<QtScreenReading> readQtScreens() const;
    // The work area of each screen from the struts of every other managed window.
    void withoutOwnStruts(std::vector<QtScreenReading>& screens) const;
    void watch(QScreen* screen);
    void onRandrEvent();
    void onQtChange();
    void step();

    XcbConnection& connection_;
    bool hasRandr_ = false;
    std::set<xcb_window_t> ownStrutWindows_;
    // Some window of ours reserved space once: the work area is worked out from the
    // others' struts from then on, so a strut just taken off never counts.
    bool ownStruts_ = false;
    xcb_atom_t edidAtom_ = XCB_ATOM_NONE;
    // Main thread: the last reading of RandR and the burst in progress.
    RandrReading randr_;
    // Outputs driven by a CRTC while said to be disconnected, probed once already.
    std::set<DisplayNumber> probed_;
    bool randrPending_ = false;
    QDeadlineTimer burstDeadline_;
    QObject context_;
    QTimer settle_;

    mutable std::mutex mutex_;
    DisplaySnapshot snapshot_;

    Subscribers<ReconfigurationCallback> callbacks_;
    Subscribers<std::function<void()>> observers_;
    std::vector<ScopedCancellable> subscriptions_;
};

}  // namespace platform::x11
