#pragma once

#include <cstdint>
#include <optional>
#include <unordered_set>
#include <vector>

#include <QObject>

#include <xcb/xcb.h>

#include "Platform/Displays.h"
#include "Platform/PointerInput.h"
#include "Platform/Scheduler.h"
#include "Platform/Subscribers.h"
#include "Platform/linux/PointerMapping.h"
#include "Platform/linux/XcbConnection.h"

class QEvent;

namespace platform::x11 {

// The pointer of the X desktop. Global monitors hear the raw XInput 2 events of every
// master device, selected on the root window (never a grab, so every application still
// gets its own events). Raw events carry no position: each is followed by a pointer
// query, a bounded round trip on our connection, for the position, the buttons and the
// modifier state; motion arriving in one burst is read once. Events over one of our
// own windows (and the drags that begin there) are left to the local monitors, which
// see Qt's events to our windows before the windows do. Key events count only for
// flags changed: to the local monitors while one of our windows has the keyboard focus,
// else to the global ones. Without XInput 2.1 the global monitors hear nothing and the
// state is that of the last read.
//
// A warp by another client brings no raw event, nor may an absolute move of a synthetic
// device: `queryLocation` reads the pointer when asked, and so does each crossing into or
// out of one of our windows, which comes however the pointer moved; the events to our
// windows carry the place too. Areas watched for arrivals are input-only windows kept on
// top, whose crossing events X sends for warps as for any move.
//
// Raw button numbers are the device's, before a button mapping the user set (a
// left-handed mapping swaps the core buttons only).
class X11PointerInput final : public QObject, public PointerInput {
    Q_OBJECT

public:
    // Reads the pointer once. `clock` gives the events' timestamps. Main thread.
    X11PointerInput(XcbConnection& connection, const Displays& displays, const Scheduler& clock);
    ~X11PointerInput() override;

    // Whether the server gives raw events (XInput 2.1 and up) and they are selected.
    bool hearsRawEvents() const { return hearsRawEvents_; }

    zavorovu::Point location() const override;
    MouseButtonMask pressedButtons() const override;
    ModifierFlags modifiers() const override;
    void queryLocation() override;
    Cancellable watchArrivals(std::vector<zavorovu::Rect> areas) override;
    Cancellable addGlobalMonitor(PointerEventMask mask, GlobalHandler handler) override;
    Cancellable addLocalMonitor(PointerEventMask mask, LocalHandler handler) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Global {
        PointerEventMask mask;
        GlobalHandler handler;
    };
    struct Local {
        PointerEventMask mask;
        LocalHandler handler;
    };

    void selectRawEvents();
    // Queries the pointer; false when the server did not answer (the last state stays).
    bool read();
    void onRawMotion();
    void readMotion();
    void onRawButton(const xcb_generic_event_t& event, bool press);
    void onRawKey();
    bool isOverOwnWindow();
    // Sends flags changed when the modifiers differ from those last reported.
    LocalEventDisposition reportModifiers(bool toOwnWindow);
    PointerEvent pointerEvent(PointerEventType type, zavorovu::Point screenLocation) const;
    zavorovu::Point screenPoint(zavorovu::Point windowServerPoint) const;
    void sendGlobal(const PointerEvent& event);
    LocalEventDisposition sendLocal(const PointerEvent& event);
    bool filterMouse(QEvent* event);
    void onEnter(const xcb_generic_event_t& event);
    // Another window came up or moved in the stack: the arrival windows go back on top.
    void onStackChange(const xcb_generic_event_t& event);
    void destroyArrivalWindows(const std::vector<xcb_window_t>& windows);

    XcbConnection& connection_;
    const Displays& displays_;
    const Scheduler& clock_;
    bool hearsRawEvents_ = false;

    // The last read, in window-server space.
    zavorovu::Point windowServerLocation_{};
    MouseButtonMask coreButtons_ = 0;
    // Buttons beyond the core state's, kept from the raw events.
    MouseButtonMask otherButtons_ = 0;
    ModifierFlags modifiers_{};
    xcb_window_t childUnderPointer_ = XCB_NONE;
    // Since the last crossing or read: the pointer is over one of our windows.
    bool overOwnWindow_ = false;

    ModifierFlags reportedModifiers_{};
    bool motionPending_ = false;
    bool motionReadPosted_ = false;
    // Where the events of a held button go: where its press went.
    bool dragToOwnWindow_ = false;
    ClickCounter globalClicks_;
    ClickCounter localClicks_;
    bool lastLocalPressConsumed_ = false;

    Subscribers<Global> globalMonitors_;
    Subscribers<Local> localMonitors_;
    Subscribers<std::vector<xcb_window_t>> arrivalWatches_;
    std::unordered_set<xcb_window_t> arrivalWindows_;
    bool raisePosted_ = false;
    std::vector<ScopedCancellable> subscriptions_;
    std::vector<ScopedCancellable> stackSubscriptions_;
};

}  // namespace platform::x11
