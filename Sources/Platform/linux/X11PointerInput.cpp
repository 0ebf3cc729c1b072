/*
 * Turns X server events and Qt events into PointerEvents for two separate sets of monitors. Raw
 * events act mostly as triggers: a handler calls read() for position, core buttons and modifiers,
 * decides who owns the event, and ends in sendGlobal. Events to our own windows come through
 * eventFilter and filterMouse and end in sendLocal, whose answer decides whether Qt delivers them.
 * Both paths share the last-read state plus overOwnWindow_ and dragToOwnWindow_, which keep the
 * global path silent for what the local one covers. Motion reads and window raises are queued on
 * the event loop behind a flag, so one burst costs one pass.
 */
#include "Platform/linux/X11PointerInput.h"

#include <cmath>
#include <unordered_set>
#include <utility>

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleHints>
#include <QWheelEvent>
#include <QWindow>

#include <xcb/xinput.h>

namespace platform::x11 {

namespace {

// A pointer query answers in microseconds; the bound only keeps a hung server from
// holding the main thread.
constexpr double pointerQueryTimeout = 0.25;
// The frame windows of a window manager nest a client two or three deep.
constexpr int maximumWindowDepth = 8;

// Qt gives milliseconds and the click counters get seconds: 400 becomes 0.4.
double doubleClickInterval() {
    return static_cast<double>(QGuiApplication::styleHints()->mouseDoubleClickInterval()) / 1000.0;
}

double doubleClickDistance() { return QGuiApplication::styleHints()->mouseDoubleClickDistance(); }

// The X windows of our own top-level Qt windows that are on screen.
std::unordered_set<xcb_window_t> ownVisibleWindows() {
    std::unordered_set<xcb_window_t> windows;
    // The handle is tested before winId(), because winId() would create a native window for a
    // QWindow that has none yet.
    for (QWindow* window : QGuiApplication::topLevelWindows())
        if (window->handle() && window->isVisible()) windows.insert(static_cast<xcb_window_t>(window->winId()));
    return windows;
}

}  // namespace

X11PointerInput::X11PointerInput(XcbConnection& connection, const Displays& displays, const Scheduler& clock)
    : connection_(connection), displays_(displays), clock_(clock) {
    // The first read comes before the baseline is taken, so a modifier already held at
    // construction is not reported as a change. It also comes before any handler is installed, so
    // nothing is sent from here.
    read();
    reportedModifiers_ = modifiers_;
    selectRawEvents();
    // A filter on the application object sees the events of all its main-thread objects, which is
    // why eventFilter sorts out the windows itself.
    if (auto* application = QCoreApplication::instance()) application->installEventFilter(this);
}

X11PointerInput::~X11PointerInput() {
    // The braces copy the set into a vector: destroyArrivalWindows erases from arrivalWindows_
    // while it walks its argument.
    destroyArrivalWindows({arrivalWindows_.begin(), arrivalWindows_.end()});
}

// Each early return leaves hearsRawEvents_ false and no handler installed; the object then still
// answers from read() and Qt's events.
void X11PointerInput::selectRawEvents() {
    const auto opcode = connection_.extensionOpcode(&xcb_input_id);
    if (!opcode) return;
    // Raw events reach the root window whatever grabs are active from version 2.1 on.
    const auto version = connection_.reply<xcb_input_xi_query_version_reply_t>(
        xcb_input_xi_query_version(connection_.raw(), 2, 2).sequence);
    // 2.0 is turned down, 2.1 and 3.0 pass.
    if (!version || version->major_version < 2 || (version->major_version == 2 && version->minor_version < 1)) return;

    // The request expects the mask words directly behind the header, so both sit in one struct and
    // the address of the head is passed. mask_len counts 32-bit words, here one.
    struct {
        xcb_input_event_mask_t head;
        std::uint32_t bits;
    } mask{};
    mask.head.deviceid = XCB_INPUT_DEVICE_ALL_MASTER;
    mask.head.mask_len = 1;
    mask.bits = XCB_INPUT_XI_EVENT_MASK_RAW_MOTION | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS |
                XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_RELEASE | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS |
                XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE;
    if (!connection_.check(xcb_input_xi_select_events_checked(connection_.raw(), connection_.root(), 1, &mask.head)))
        return;

    subscriptions_.emplace_back(connection_.onGenericEvent(*opcode, XCB_INPUT_RAW_MOTION,
                                                           [this](const xcb_generic_event_t&) { onRawMotion(); }));
    subscriptions_.emplace_back(connection_.onGenericEvent(
        *opcode, XCB_INPUT_RAW_BUTTON_PRESS, [this](const xcb_generic_event_t& event) { onRawButton(event, true); }));
    subscriptions_.emplace_back(
        connection_.onGenericEvent(*opcode, XCB_INPUT_RAW_BUTTON_RELEASE,
                                   [this](const xcb_generic_event_t& event) { onRawButton(event, false); }));
    for (const std::uint16_t type : {std::uint16_t{XCB_INPUT_RAW_KEY_PRESS}, std::uint16_t{XCB_INPUT_RAW_KEY_RELEASE}})
        subscriptions_.emplace_back(
            connection_.onGenericEvent(*opcode, type, [this](const xcb_generic_event_t&) { onRawKey(); }));
    hearsRawEvents_ = true;
}

// The conversion runs on every call, so the result follows a change of displays without a new
// read.
zavorovu::Point X11PointerInput::location() const { return screenPoint(windowServerLocation_); }

MouseButtonMask X11PointerInput::pressedButtons() const { return coreButtons_ | otherButtons_; }

ModifierFlags X11PointerInput::modifiers() const { return modifiers_; }

// Setting motionPending_ keeps readMotion from returning at once. The read is synchronous: global
// monitors hear of a changed position before this returns.
void X11PointerInput::queryLocation() {
    motionPending_ = true;
    readMotion();
}

// Creates one window per usable area and returns a single handle for all of them. Without a
// connection the list stays empty and the watch is registered all the same.
Cancellable X11PointerInput::watchArrivals(std::vector<zavorovu::Rect> areas) {
    std::vector<xcb_window_t> windows;
    if (connection_.isConnected()) {
        // Installed by the first call and kept from then on; later calls only add windows.
        if (stackSubscriptions_.empty()) {
            // The root's substructure tells of every window mapped or restacked above ours.
            connection_.selectEvents(connection_.root(), XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
            stackSubscriptions_.emplace_back(connection_.onEvent(
                XCB_ENTER_NOTIFY, [this](const xcb_generic_event_t& event) { onEnter(event); }));
            for (const std::uint8_t type : {std::uint8_t{XCB_MAP_NOTIFY}, std::uint8_t{XCB_CONFIGURE_NOTIFY}})
                stackSubscriptions_.emplace_back(
                    connection_.onEvent(type, [this](const xcb_generic_event_t& event) { onStackChange(event); }));
        }
        const auto flip = displays_.coordinateFlip().value_or(CoordinateFlip(connection_.screen().height_in_pixels));
        for (const zavorovu::Rect& area : areas) {
            const zavorovu::Rect windowServer = flip.windowServerRect(area);
            const zavorovu::Point origin = connection_.rootPoint({windowServer.x, windowServer.y});
            const double x = std::floor(origin.x);
            const double y = std::floor(origin.y);
            // The area grows outward to whole pixels so that no edge is lost: with origin.x 10.4
            // and a width of 5.2, x is 10, the right edge is ceil(15.6) = 16 and the width is 6.
            const double width = std::ceil(origin.x + windowServer.w) - x;
            const double height = std::ceil(origin.y + windowServer.h) - y;
            // X refuses a window with a side of zero, so an empty area is skipped and the others
            // still get theirs.
            if (width < 1 || height < 1) continue;
            const xcb_window_t window = xcb_generate_id(connection_.raw());
            // The values must stand in the order of their mask bits, override-redirect before the
            // event mask. Override-redirect keeps the window manager from framing or placing the
            // window.
            const std::uint32_t values[] = {1, XCB_EVENT_MASK_ENTER_WINDOW};
            // An input-only window must have depth 0 and border 0; it draws nothing and so stays
            // invisible.
            xcb_create_window(connection_.raw(), 0, window, connection_.root(), static_cast<std::int16_t>(x),
                              static_cast<std::int16_t>(y), static_cast<std::uint16_t>(width),
                              static_cast<std::uint16_t>(height), 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                              XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
            xcb_map_window(connection_.raw(), window);
            windows.push_back(window);
            arrivalWindows_.insert(window);
        }
        connection_.flush();
    }
    // The callback holds its own copy of the ids, so it destroys the windows of this call and
    // leaves those of other watches alone.
    return arrivalWatches_.add(windows, [this, windows] { destroyArrivalWindows(windows); });
}

// The ids leave arrivalWindows_ even when the connection is gone; only the requests to the server
// depend on it. The argument must not be a view of arrivalWindows_, which shrinks during the loop.
void X11PointerInput::destroyArrivalWindows(const std::vector<xcb_window_t>& windows) {
    for (const xcb_window_t window : windows) {
        arrivalWindows_.erase(window);
        if (connection_.isConnected()) xcb_destroy_window(connection_.raw(), window);
    }
    if (!windows.empty() && connection_.isConnected()) connection_.flush();
}

void X11PointerInput::onEnter(const xcb_generic_event_t& event) {
    const auto& enter = reinterpret_cast<const xcb_enter_notify_event_t&>(event);
    // The handler is registered by event type alone, so crossings of other windows can arrive here
    // too.
    if (!arrivalWindows_.contains(enter.event)) return;
    queryLocation();
}

void X11PointerInput::onStackChange(const xcb_generic_event_t& event) {
    // With nothing to raise, or a raise already queued, the change needs no work.
    if (arrivalWindows_.empty() || raisePosted_) return;
    // The top bit marks an event sent by another client; without the mask such an event would not
    // compare equal to its type.
    const std::uint8_t type = event.response_type & 0x7f;
    const xcb_window_t changed = type == XCB_MAP_NOTIFY
                                     ? reinterpret_cast<const xcb_map_notify_event_t&>(event).window
                                     : reinterpret_cast<const xcb_configure_notify_event_t&>(event).window;
    // For a substructure event this field is the window it was selected on, so the root here means
    // that a top-level window changed.
    const xcb_window_t parent = type == XCB_MAP_NOTIFY
                                    ? reinterpret_cast<const xcb_map_notify_event_t&>(event).event
                                    : reinterpret_cast<const xcb_configure_notify_event_t&>(event).event;
    // Raising our arrival windows brings configure events of its own. Without this test each raise
    // would queue the next one, endlessly.
    if (parent != connection_.root() || arrivalWindows_.contains(changed)) return;
    // One raise for the changes of one burst.
    raisePosted_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before anything else, so that a change arriving after this point can queue a
            // new raise, also when the connection is down now.
            raisePosted_ = false;
            if (!connection_.isConnected()) return;
            const std::uint32_t above = XCB_STACK_MODE_ABOVE;
            // The set has no fixed order, so overlapping arrival windows have no defined order
            // among themselves.
            for (const xcb_window_t window : arrivalWindows_)
                xcb_configure_window(connection_.raw(), window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
            connection_.flush();
        },
        Qt::QueuedConnection);
}

Cancellable X11PointerInput::addGlobalMonitor(PointerEventMask mask, GlobalHandler handler) {
    return globalMonitors_.add({mask, std::move(handler)});
}

Cancellable X11PointerInput::addLocalMonitor(PointerEventMask mask, LocalHandler handler) {
    return localMonitors_.add({mask, std::move(handler)});
}

zavorovu::Point X11PointerInput::screenPoint(zavorovu::Point windowServerPoint) const {
    // Without a display the whole X screen stands in for the primary one.
    const auto flip = displays_.coordinateFlip().value_or(CoordinateFlip(connection_.screen().height_in_pixels));
    return flip.screenPoint(windowServerPoint);
}

// Changes nothing on failure, so callers keep a consistent older state. It does not touch
// otherButtons_, which onRawButton keeps.
bool X11PointerInput::read() {
    if (!connection_.isConnected()) return false;
    const auto answer = connection_.reply<xcb_query_pointer_reply_t>(
        xcb_query_pointer(connection_.raw(), connection_.root()).sequence, pointerQueryTimeout);
    if (!answer) return false;
    // On another X screen the position is not ours to read; the buttons and keys are.
    if (answer->same_screen) {
        windowServerLocation_ =
            connection_.windowServerPoint({static_cast<double>(answer->root_x), static_cast<double>(answer->root_y)});
        childUnderPointer_ = answer->child;
    } else {
        childUnderPointer_ = XCB_NONE;
    }
    coreButtons_ = buttonsOfX11State(answer->mask);
    modifiers_ = modifierFlagsOfX11State(answer->mask);
    return true;
}

// Starts from the child found by the last successful read(), so callers read first. A failed query
// on the way down counts as not ours.
bool X11PointerInput::isOverOwnWindow() {
    if (childUnderPointer_ == XCB_NONE) return false;
    const auto own = ownVisibleWindows();
    if (own.empty()) return false;
    // Down from the top-level window under the pointer (a frame of the window manager)
    // to the deepest one; ours when one of ours is on the way.
    xcb_window_t window = childUnderPointer_;
    // With frame, wrapper and then our client, the client is found at depth 2 after two further
    // queries. The bound limits the round trips made on the main thread.
    for (int depth = 0; depth < maximumWindowDepth && window != XCB_NONE; ++depth) {
        if (own.contains(window)) return true;
        const auto answer = connection_.reply<xcb_query_pointer_reply_t>(
            xcb_query_pointer(connection_.raw(), window).sequence, pointerQueryTimeout);
        if (!answer || !answer->same_screen) return false;
        window = answer->child;
    }
    return false;
}

// Takes the modifiers of the last read; filterMouse replaces them with those of the Qt event.
PointerEvent X11PointerInput::pointerEvent(PointerEventType type, zavorovu::Point screenLocation) const {
    return {.type = type, .location = screenLocation, .modifiers = modifiers_, .timestamp = clock_.uptime()};
}

void X11PointerInput::sendGlobal(const PointerEvent& event) {
    globalMonitors_.forEach([&](const Global& monitor) {
        if (monitor.mask.contains(event.type)) monitor.handler(event);
        return true;
    });
}

// Asks the monitors in turn and stops at the first that does not pass the event on, so later ones
// do not hear it. With no interested monitor the event passes on.
LocalEventDisposition X11PointerInput::sendLocal(const PointerEvent& event) {
    auto disposition = LocalEventDisposition::passOn;
    localMonitors_.forEach([&](const Local& monitor) {
        if (!monitor.mask.contains(event.type)) return true;
        disposition = monitor.handler(event);
        return disposition == LocalEventDisposition::passOn;
    });
    return disposition;
}

LocalEventDisposition X11PointerInput::reportModifiers(bool toOwnWindow) {
    if (modifiers_ == reportedModifiers_) return LocalEventDisposition::passOn;
    // Stored before sending, so a handler that leads back here does not report the same change
    // again. Both kinds of monitor share this value: a change told to one is not repeated to the
    // other.
    reportedModifiers_ = modifiers_;
    const auto changed = pointerEvent(PointerEventType::flagsChanged, location());
    if (toOwnWindow) return sendLocal(changed);
    sendGlobal(changed);
    return LocalEventDisposition::passOn;
}

// While a button is held the motion is read even over our window, because readMotion then goes by
// where the press went.
void X11PointerInput::onRawMotion() {
    // Over our window Qt's events carry the place; a leave reads it again.
    if (overOwnWindow_ && pressedButtons() == 0) return;
    motionPending_ = true;
    if (motionReadPosted_) return;
    // One read for the motion of one burst of events, after the burst.
    motionReadPosted_ = true;
    // Queued so that it runs after the events now being handled. If a button event calls
    // readMotion first, the queued call finds motionPending_ false and does nothing.
    QMetaObject::invokeMethod(
        this,
        [this] {
            motionReadPosted_ = false;
            readMotion();
        },
        Qt::QueuedConnection);
}

void X11PointerInput::readMotion() {
    if (!motionPending_) return;
    motionPending_ = false;
    const auto before = windowServerLocation_;
    // An unchanged position is not a move: a queryLocation with the pointer at rest sends nothing.
    if (!read() || windowServerLocation_ == before) return;
    const MouseButtonMask held = pressedButtons();
    // Worked out only with no button held; during a drag the events belong to the place of the
    // press, whatever lies under the pointer.
    if (held == 0) overOwnWindow_ = isOverOwnWindow();
    const bool toOwnWindow = held != 0 ? dragToOwnWindow_ : overOwnWindow_;
    if (toOwnWindow) return;
    // Modifiers go out before the motion, so a monitor learns of the change before an event that
    // already carries it.
    reportModifiers(false);
    if (const auto button = draggingButton(held)) {
        auto dragged = pointerEvent(draggedType(*button), location());
        dragged.buttonNumber = *button;
        sendGlobal(dragged);
    } else {
        sendGlobal(pointerEvent(PointerEventType::mouseMoved, location()));
    }
}

void X11PointerInput::onRawButton(const xcb_generic_event_t& raw, bool press) {
    // The motion before the button comes first.
    readMotion();
    // Press and release share one layout in xcb, so this cast serves both.
    const auto& button = reinterpret_cast<const xcb_input_raw_button_press_event_t&>(raw);
    // Taken before the read below, which may already show this button's new state.
    const MouseButtonMask heldBefore = pressedButtons();
    read();

    if (const auto scroll = scrollDeltaOfX11Button(button.detail)) {
        // A wheel step presses and releases its button; the press is the step.
        if (!press) return;
        // With a button held the wheel follows that button's press; otherwise the read just made
        // decides.
        if (heldBefore != 0 ? dragToOwnWindow_ : isOverOwnWindow()) return;
        reportModifiers(false);
        auto wheel = pointerEvent(PointerEventType::scrollWheel, location());
        wheel.scrollDeltaX = scroll->x;
        wheel.scrollDeltaY = scroll->y;
        sendGlobal(wheel);
        return;
    }
    const auto number = buttonNumberOfX11Button(button.detail);
    if (!number) return;
    // The core state has no bits for these buttons, so read() cannot supply them and they are
    // tracked by press and release.
    if (*number > middleMouseButton) {
        if (press)
            otherButtons_ |= mouseButtonBit(*number);
        else
            otherButtons_ &= ~mouseButtonBit(*number);
    }
    // The first press fixes the owner until all buttons are up; a second button joins it. The
    // button's own bit is masked out because the query in readMotion may already have seen this
    // press: heldBefore may then hold just that bit, and the press still counts as the first.
    if (press && (heldBefore & ~mouseButtonBit(*number)) == 0) dragToOwnWindow_ = isOverOwnWindow();
    // A release reaches this test with the value set at the press, so both go to the same side
    // even when the pointer has left the window.
    if (dragToOwnWindow_) return;

    reportModifiers(false);
    auto sent = pointerEvent(press ? downType(*number) : upType(*number), location());
    sent.buttonNumber = *number;
    // globalClicks_ counts only what gets this far, and filterMouse counts in localClicks_, so a
    // click in our window does not add to one outside it.
    sent.clickCount = press ? globalClicks_.press(*number, windowServerLocation_, sent.timestamp, doubleClickInterval(),
                                                  doubleClickDistance())
                            : globalClicks_.release(*number);
    sendGlobal(sent);
}

void X11PointerInput::onRawKey() {
    // Keys go to the focused window: while it is one of ours, the local monitors hear the
    // change from Qt's key event.
    if (QGuiApplication::focusWindow()) return;
    // Pending motion goes out first. The second read is needed because readMotion does nothing
    // without pending motion; a key that changes no modifier then ends in reportModifiers without
    // an event.
    readMotion();
    if (!read()) return;
    reportModifiers(false);
}

// Returning true withholds the event from its window, which happens only when a local monitor
// consumed it.
bool X11PointerInput::eventFilter(QObject* watched, QEvent* event) {
    // Qt gives each event to the window first, then to its widgets; the window is where
    // it arrives.
    if (!watched->isWindowType()) return false;
    switch (event->type()) {
        case QEvent::MouseMove:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel: return filterMouse(event);
        // The pointer crossed into or out of one of our windows, however it moved: where
        // it went is read, and a leave to another application's window is a move there.
        case QEvent::Enter:
        case QEvent::Leave:
            // Set before the query: if the position has not changed, readMotion stops early and
            // this value stands.
            overOwnWindow_ = event->type() == QEvent::Enter;
            queryLocation();
            return false;
        case QEvent::Hide:
            // A leave may not follow when a window vanishes under the pointer; a stale true would
            // make onRawMotion drop the motion after it.
            overOwnWindow_ = false;
            return false;
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            // Without local monitors the round trip is saved and the change stays unreported, to
            // be sent by the next reportModifiers.
            if (localMonitors_.count() == 0 || !read()) return false;
            // A monitor that consumes the flags change also keeps the key event from the window.
            return reportModifiers(true) == LocalEventDisposition::consume;
        default: return false;
    }
}

bool X11PointerInput::filterMouse(QEvent* qtEvent) {
    // An event to our window tells where the pointer is, however it moved there.
    if (qtEvent->type() != QEvent::Wheel) {
        // Done before the monitor check, so location() stays current even when nobody listens.
        const auto* mouse = static_cast<QMouseEvent*>(qtEvent);
        const QPointF global = mouse->globalPosition();
        windowServerLocation_ = connection_.windowServerPoint({global.x(), global.y()});
        // Without a button held (no grab) the event comes from over the window.
        if (mouse->buttons() == Qt::NoButton && qtEvent->type() == QEvent::MouseMove) overOwnWindow_ = true;
    }
    if (localMonitors_.count() == 0) return false;
    const auto consumed = [](LocalEventDisposition disposition) {
        return disposition == LocalEventDisposition::consume;
    };

    if (qtEvent->type() == QEvent::Wheel) {
        const auto* wheel = static_cast<QWheelEvent*>(qtEvent);
        const QPointF global = wheel->globalPosition();
        // Qt's global positions are X root coordinates.
        auto sent = pointerEvent(PointerEventType::scrollWheel,
                                 screenPoint(connection_.windowServerPoint({global.x(), global.y()})));
        // The event's own modifiers are those at its time; the last read may be older.
        sent.modifiers = modifierFlags(wheel->modifiers());
        // Qt's eighths of a degree: 120 are one step of a wheel.
        sent.scrollDeltaX = wheel->angleDelta().x() / 120.0 * pointsPerWheelStep;
        // The division is in floating point, so fine wheels keep their fractions: 60 gives half of
        // pointsPerWheelStep.
        sent.scrollDeltaY = wheel->angleDelta().y() / 120.0 * pointsPerWheelStep;
        return consumed(sendLocal(sent));
    }

    const auto* mouse = static_cast<QMouseEvent*>(qtEvent);
    // The second press of a double click comes as a press, then as a double click.
    if (qtEvent->type() == QEvent::MouseButtonDblClick) return lastLocalPressConsumed_;

    const QPointF global = mouse->globalPosition();
    const zavorovu::Point windowServerPoint = connection_.windowServerPoint({global.x(), global.y()});
    auto sent = pointerEvent(PointerEventType::mouseMoved, screenPoint(windowServerPoint));
    sent.modifiers = modifierFlags(mouse->modifiers());
    if (qtEvent->type() == QEvent::MouseMove) {
        // With no button to name, the type stays mouseMoved as set above.
        if (const auto button = draggingButton(buttonsOfQtButtons(mouse->buttons()))) {
            sent.type = draggedType(*button);
            sent.buttonNumber = *button;
        }
        return consumed(sendLocal(sent));
    }
    const auto number = buttonNumberOfQtButton(mouse->button());
    // A button without a number is not offered to the monitors and goes on to the window.
    if (!number) return false;
    sent.buttonNumber = *number;
    if (qtEvent->type() == QEvent::MouseButtonPress) {
        sent.type = downType(*number);
        sent.clickCount = localClicks_.press(*number, windowServerPoint, sent.timestamp, doubleClickInterval(),
                                             doubleClickDistance());
        // Kept for the double-click event that may follow this press.
        lastLocalPressConsumed_ = consumed(sendLocal(sent));
        return lastLocalPressConsumed_;
    }
    sent.type = upType(*number);
    sent.clickCount = localClicks_.release(*number);
    return consumed(sendLocal(sent));
}

}  // namespace platform::x11
