#pragma once

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <QObject>

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include "Platform/Cancellable.h"
#include "Platform/Subscribers.h"
#include "ZavoRovu/rules/Rect.h"

class QSocketNotifier;

namespace platform::x11 {

// Thrown when no connection to the X server can be made.
class XcbError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A reply of libxcb, freed with free().
struct FreeDeleter {
    void operator()(void* pointer) const { std::free(pointer); }
};
template <class Reply>
using ReplyPtr = std::unique_ptr<Reply, FreeDeleter>;

// How long a round trip may take before the server counts as not answering. A local
// server answers in microseconds; this only bounds a hung one.
inline constexpr double defaultRoundTripTimeout = 2.0;

// Our own connection to the X server, apart from the one Qt keeps for its windows.
// Requests and bounded round trips may be made from any thread (libxcb is thread-safe);
// events are read on the main thread through a socket notifier and handed to the
// subscribers there.
class XcbConnection final : public QObject {
    Q_OBJECT

public:
    using EventHandler = std::function<void(const xcb_generic_event_t&)>;

    // Connects to `display` (the DISPLAY variable when empty). Main thread.
    explicit XcbConnection(const std::string& display = {});
    ~XcbConnection() override;

    xcb_connection_t* raw() const { return connection_; }
    // The EWMH atoms and helpers of this connection.
    xcb_ewmh_connection_t* ewmh() { return &ewmh_; }
    const xcb_screen_t& screen() const { return *screen_; }
    xcb_window_t root() const { return screen_->root; }
    int screenNumber() const { return screenNumber_; }
    // False once the server closed the connection; every later request fails.
    bool isConnected() const;

    // The atom of `name`, interned on first use (a bounded round trip); XCB_ATOM_NONE
    // when the server does not answer. Any thread.
    xcb_atom_t atom(std::string_view name);
    // The name of an atom; empty when unknown.
    std::string atomName(xcb_atom_t atom, double timeout = defaultRoundTripTimeout);

    // Waits at most `timeout` seconds for the reply to `sequence`; null on an error (then
    // `error`, when given, gets the error code) and on time-out, when the reply is
    // discarded on arrival. Flushes first. Any thread.
    template <class Reply>
    ReplyPtr<Reply> reply(unsigned int sequence, double timeout = defaultRoundTripTimeout,
                          std::uint8_t* error = nullptr) {
        return ReplyPtr<Reply>(static_cast<Reply*>(waitForReply(sequence, timeout, error)));
    }
    // Waits for a checked request without a reply; true when it succeeded.
    bool check(xcb_void_cookie_t cookie, double timeout = defaultRoundTripTimeout, std::uint8_t* error = nullptr);
    // Waits until the server handled every request sent before; false on time-out.
    bool sync(double timeout = defaultRoundTripTimeout);
    void flush();

    // A length of a million 32-bit units reads any property of ours whole.
    static constexpr std::uint32_t wholeProperty = 1u << 20;
    // What is read of a property any client sets on its windows (titles, classes, ids,
    // paths, atom lists), in 32-bit units: 4 KiB, a path's longest. A client that sets
    // megabytes and changes them all the time costs the readers no more than this, and a
    // title of tens of kilobytes would hold up every menu that shows it.
    static constexpr std::uint32_t clientPropertyLongs = 1024;

    // One property of a window, read whole; null when the window is gone or the server
    // did not answer.
    ReplyPtr<xcb_get_property_reply_t> property(xcb_window_t window, xcb_atom_t property,
                                                xcb_atom_t type = XCB_GET_PROPERTY_TYPE_ANY,
                                                double timeout = defaultRoundTripTimeout);
    // Several properties of one window in one round trip, in the order asked, each up to
    // `longs` 32-bit units.
    std::vector<ReplyPtr<xcb_get_property_reply_t>> properties(xcb_window_t window,
                                                               const std::vector<xcb_atom_t>& names,
                                                               double timeout = defaultRoundTripTimeout,
                                                               std::uint32_t longs = wholeProperty);
    // The values of a 32-bit property (CARDINAL, WINDOW, ATOM lists).
    static std::vector<std::uint32_t> values32(const xcb_get_property_reply_t* reply);
    // The bytes of an 8-bit property (STRING, UTF8_STRING).
    static std::string text(const xcb_get_property_reply_t* reply);

    // Sends a client message to the root window, as EWMH asks of pagers and taskbars.
    void sendRootMessage(xcb_window_t window, xcb_atom_t type, std::uint32_t d0, std::uint32_t d1 = 0,
                         std::uint32_t d2 = 0, std::uint32_t d3 = 0, std::uint32_t d4 = 0);

    // Adds `mask` to the events this connection selects on `window` (masks of several
    // services add up). Main thread.
    void selectEvents(xcb_window_t window, std::uint32_t mask);
    // Forgets the selection of a window that is gone.
    void forgetWindow(xcb_window_t window);

    // The first event number of an extension (RandR), or nothing when the server lacks it.
    std::optional<std::uint8_t> extensionEventBase(xcb_extension_t* extension);
    // The major opcode of an extension, for its generic events (XInput 2).
    std::optional<std::uint8_t> extensionOpcode(xcb_extension_t* extension);

    // Calls `handler` on the main thread for every event of `responseType` (the type
    // without the sent-event bit), until the handle is cancelled.
    Cancellable onEvent(std::uint8_t responseType, EventHandler handler);
    // Likewise for the generic events of one extension (its major opcode) and type.
    Cancellable onGenericEvent(std::uint8_t extension, std::uint16_t eventType, EventHandler handler);

    // Window-server space has its origin at the top-left corner of the primary display,
    // X root coordinates at the top-left corner of the whole screen. The displays service
    // keeps the primary display's root position here (main thread; announced with
    // rootOriginChanged), and every conversion between the two goes through these. Any
    // thread.
    zavorovu::Point rootOrigin() const { return {originX_.load(), originY_.load()}; }
    void setRootOrigin(zavorovu::Point origin);
    zavorovu::Rect windowServerRect(const zavorovu::Rect& root) const;
    zavorovu::Point windowServerPoint(zavorovu::Point root) const;
    zavorovu::Point rootPoint(zavorovu::Point windowServer) const;

    // Reads and dispatches every event that has arrived. The notifier calls it; a test
    // that waits for an event calls it too.
    void dispatchPending();

signals:
    // The server closed the connection.
    void disconnected();
    // The primary display's root position changed: positions read before are stale.
    void rootOriginChanged();

private:
    void* waitForReply(unsigned int sequence, double timeout, std::uint8_t* error);
    // A read on any thread may have queued events that the socket no longer announces:
    // the main thread is asked, once until it has looked, to dispatch them.
    void wakeMainThread();
    void dispatch(const xcb_generic_event_t& event);

    xcb_connection_t* connection_ = nullptr;
    int screenNumber_ = 0;
    const xcb_screen_t* screen_ = nullptr;
    xcb_ewmh_connection_t ewmh_{};
    bool ewmhReady_ = false;
    QSocketNotifier* notifier_ = nullptr;
    bool reportedDisconnect_ = false;
    std::atomic<double> originX_ = 0;
    std::atomic<double> originY_ = 0;
    std::atomic<bool> wakePosted_{false};

    std::mutex atomsMutex_;
    std::unordered_map<std::string, xcb_atom_t> atoms_;

    std::unordered_map<xcb_window_t, std::uint32_t> selected_;
    std::unordered_map<std::uint8_t, std::unique_ptr<Subscribers<EventHandler>>> handlers_;
    std::unordered_map<std::uint32_t, std::unique_ptr<Subscribers<EventHandler>>> genericHandlers_;
};

}  // namespace platform::x11
