/*
 * Keeps one libxcb connection and turns its asynchronous replies and events into bounded waits and
 * main-thread callbacks. A request goes out, then waitForReply polls for its sequence number until
 * the reply, an error or the deadline comes; sync, check, atom and the property readers build on
 * that. Such a read can leave events in libxcb's queue, so it posts a wake-up to the main thread,
 * where dispatchPending drains the queue and dispatch looks up the subscribers by event type. The
 * notifier and the event loop's aboutToBlock signal lead to the same drain.
 */
#include "Platform/linux/XcbConnection.h"

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QSocketNotifier>

#include <xcb/xcbext.h>

#include "Platform/Coordinates.h"

namespace platform::x11 {

namespace {

using SteadyClock = std::chrono::steady_clock;

// A negative timeout counts as zero, so the deadline is then the present moment rather than one in
// the past.
SteadyClock::time_point deadlineAfter(double seconds) {
    return SteadyClock::now() +
           std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(std::max(0.0, seconds)));
}

// Generic events carry their extension and type beyond the common header.
std::uint32_t genericKey(std::uint8_t extension, std::uint16_t eventType) {
    // The extension fills the bits above the 16 of the event type, so no two pairs share a key:
    // extension 2 with type 5 gives 2 * 65536 + 5 = 131077.
    return (std::uint32_t{extension} << 16) | eventType;
}

}  // namespace

XcbConnection::XcbConnection(const std::string& display) {
    connection_ = xcb_connect(display.empty() ? nullptr : display.c_str(), &screenNumber_);
    if (!connection_ || xcb_connection_has_error(connection_)) {
        // A failed xcb_connect still returns an object, which has to be released with
        // xcb_disconnect. The destructor does not run when the constructor throws, so each failure
        // path here cleans up by itself.
        if (connection_) xcb_disconnect(connection_);
        connection_ = nullptr;
        throw XcbError("cannot connect to the X server" + (display.empty() ? std::string() : " " + display));
    }
    auto iterator = xcb_setup_roots_iterator(xcb_get_setup(connection_));
    // Steps to the screen the display string named: for screen 1 of two, one step is made and rem
    // is still 1. If the server has fewer screens, rem reaches 0 and the loop ends early, which
    // the next test catches.
    for (int index = 0; iterator.rem && index < screenNumber_; ++index) xcb_screen_next(&iterator);
    if (!iterator.rem) {
        xcb_disconnect(connection_);
        throw XcbError("the X server has no screen " + std::to_string(screenNumber_));
    }
    screen_ = iterator.data;

    // The EWMH atoms come in one batch; the sync bounds the wait, after which reading
    // the replies no longer blocks.
    xcb_intern_atom_cookie_t* cookies = xcb_ewmh_init_atoms(connection_, &ewmh_);
    if (sync()) {
        ewmhReady_ = xcb_ewmh_init_atoms_replies(&ewmh_, cookies, nullptr) != 0;
    } else {
        // The call that reads the replies also frees the cookie array. It is not made when the
        // sync failed, so the array is freed here.
        std::free(cookies);
    }
    if (!ewmhReady_) {
        xcb_disconnect(connection_);
        throw XcbError("the X server did not answer");
    }

    notifier_ = new QSocketNotifier(xcb_get_file_descriptor(connection_), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &XcbConnection::dispatchPending);
    // A reply read on any thread may bring events along into libxcb's queue without
    // the socket becoming readable again; they are picked up before the loop sleeps.
    if (auto* dispatcher = QAbstractEventDispatcher::instance(thread())) {
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &XcbConnection::dispatchPending);
    }
}

XcbConnection::~XcbConnection() {
    // The notifier watches the connection's descriptor, which xcb_disconnect closes, so it has to
    // go first.
    delete notifier_;
    notifier_ = nullptr;
    if (ewmhReady_) xcb_ewmh_connection_wipe(&ewmh_);
    if (connection_) xcb_disconnect(connection_);
}

bool XcbConnection::isConnected() const { return connection_ && !xcb_connection_has_error(connection_); }

void XcbConnection::flush() {
    if (isConnected()) xcb_flush(connection_);
}

void* XcbConnection::waitForReply(unsigned int sequence, double timeout, std::uint8_t* error) {
    if (error) *error = 0;
    if (!isConnected()) return nullptr;
    // Requests wait in libxcb's output buffer until flushed. Without this the server might not
    // have seen the request, and the loop would run to its deadline.
    xcb_flush(connection_);
    const auto deadline = deadlineAfter(timeout);
    const int descriptor = xcb_get_file_descriptor(connection_);
    for (;;) {
        void* reply = nullptr;
        xcb_generic_error_t* failure = nullptr;
        // Polled before the deadline is looked at, so a reply that has already arrived is returned
        // even with a timeout of 0. A nonzero result means the request is settled: either `reply`
        // is set or, for an X error, `failure` is, and the caller gets null with the error code.
        if (xcb_poll_for_reply(connection_, sequence, &reply, &failure)) {
            wakeMainThread();
            if (failure) {
                if (error) *error = failure->error_code;
                std::free(failure);
            }
            return reply;
        }
        if (xcb_connection_has_error(connection_)) return nullptr;
        const auto now = SteadyClock::now();
        if (now >= deadline) {
            // Nobody will ask for this sequence again. Discarding it lets libxcb free a late reply
            // instead of keeping it for as long as the connection lives.
            xcb_discard_reply(connection_, sequence);
            wakeMainThread();
            return nullptr;
        }
        // Short waits: another thread may read the socket meanwhile and queue our reply.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
        // The time left is cut to whole milliseconds, so 0.4 ms becomes 0; the lower bound of 1
        // keeps that from turning into a busy loop. With 2000 ms left the wait is 5 ms, then the
        // reply is polled for again.
        pollfd readable{descriptor, POLLIN, 0};
        ::poll(&readable, 1, static_cast<int>(std::clamp<long long>(left, 1, 5)));
    }
}

bool XcbConnection::check(xcb_void_cookie_t cookie, double timeout, std::uint8_t* error) {
    // A checked request without a reply answers through the sync that follows it.
    if (!sync(timeout)) return false;
    if (error) *error = 0;
    // The reply to the later sync request is in, so the outcome of this earlier one is already
    // known and the call does not block.
    xcb_generic_error_t* failure = xcb_request_check(connection_, cookie);
    wakeMainThread();
    if (!failure) return true;
    if (error) *error = failure->error_code;
    std::free(failure);
    return false;
}

bool XcbConnection::sync(double timeout) {
    if (!isConnected()) return false;
    // The server handles the requests of a connection in order, so an answer to this cheap one
    // shows that those sent before it have been processed. What has the focus is of no interest.
    const auto cookie = xcb_get_input_focus(connection_);
    return reply<xcb_get_input_focus_reply_t>(cookie.sequence, timeout) != nullptr;
}

xcb_atom_t XcbConnection::atom(std::string_view name) {
    const std::string key(name);
    {
        std::lock_guard lock(atomsMutex_);
        // The lock covers the map only, not the round trip below, so a slow server does not hold
        // up threads whose atoms are known. Two threads may then intern the same name at once; the
        // server gives both the same atom, and the second store changes nothing.
        if (auto found = atoms_.find(key); found != atoms_.end()) return found->second;
    }
    if (!isConnected()) return XCB_ATOM_NONE;
    const auto cookie = xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(key.size()), key.data());
    auto answer = reply<xcb_intern_atom_reply_t>(cookie.sequence);
    // A failure is not stored, so the next call for this name asks the server again.
    if (!answer) return XCB_ATOM_NONE;
    std::lock_guard lock(atomsMutex_);
    atoms_[key] = answer->atom;
    return answer->atom;
}

std::string XcbConnection::atomName(xcb_atom_t atom, double timeout) {
    if (!isConnected() || atom == XCB_ATOM_NONE) return {};
    auto answer = reply<xcb_get_atom_name_reply_t>(xcb_get_atom_name(connection_, atom).sequence, timeout);
    if (!answer) return {};
    // The name in the reply has no terminating zero, so its length has to be passed along.
    return std::string(xcb_get_atom_name_name(answer.get()),
                       static_cast<std::size_t>(xcb_get_atom_name_name_length(answer.get())));
}

ReplyPtr<xcb_get_property_reply_t> XcbConnection::property(xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                                                           double timeout) {
    if (!isConnected()) return nullptr;
    const auto cookie = xcb_get_property(connection_, 0, window, property, type, 0, wholeProperty);
    auto answer = reply<xcb_get_property_reply_t>(cookie.sequence, timeout);
    // The server answers a request for a property the window lacks with a reply of type None, not
    // with an error. Callers see null in both cases.
    if (answer && answer->type == XCB_ATOM_NONE) return nullptr;
    return answer;
}

std::vector<ReplyPtr<xcb_get_property_reply_t>> XcbConnection::properties(xcb_window_t window,
                                                                          const std::vector<xcb_atom_t>& names,
                                                                          double timeout, std::uint32_t longs) {
    // One slot for each name, in the same order; a slot stays null when its property is missing or
    // its reply failed.
    std::vector<ReplyPtr<xcb_get_property_reply_t>> answers(names.size());
    if (!isConnected()) return answers;
    std::vector<unsigned int> sequences;
    sequences.reserve(names.size());
    // All requests are sent before the first wait. Waiting inside this loop would cost a round
    // trip for each property.
    for (const xcb_atom_t name : names) {
        sequences.push_back(
            xcb_get_property(connection_, 0, window, name, XCB_GET_PROPERTY_TYPE_ANY, 0, longs).sequence);
    }
    const auto deadline = deadlineAfter(timeout);
    for (std::size_t index = 0; index < sequences.size(); ++index) {
        // The timeout covers the whole batch: of 2.0 seconds, a first reply that took 1.5 leaves
        // 0.5 for the rest. Once it is used up, the remaining replies are still taken if they are
        // already here.
        const double left = std::chrono::duration<double>(deadline - SteadyClock::now()).count();
        answers[index] = reply<xcb_get_property_reply_t>(sequences[index], std::max(0.0, left));
        if (answers[index] && answers[index]->type == XCB_ATOM_NONE) answers[index].reset();
    }
    return answers;
}

std::vector<std::uint32_t> XcbConnection::values32(const xcb_get_property_reply_t* reply) {
    if (!reply || reply->format != 32) return {};
    const auto* begin = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
    // The length is in bytes: 12 bytes are 3 values.
    const int count = xcb_get_property_value_length(reply) / 4;
    return std::vector<std::uint32_t>(begin, begin + std::max(0, count));
}

// Returns the bytes as they are, embedded zeros included: a property that holds several
// zero-separated strings comes back as one string, and the encoding is not checked.
std::string XcbConnection::text(const xcb_get_property_reply_t* reply) {
    if (!reply || reply->format != 8) return {};
    const auto* begin = static_cast<const char*>(xcb_get_property_value(reply));
    return std::string(begin, static_cast<std::size_t>(std::max(0, xcb_get_property_value_length(reply))));
}

void XcbConnection::sendRootMessage(xcb_window_t window, xcb_atom_t type, std::uint32_t d0, std::uint32_t d1,
                                    std::uint32_t d2, std::uint32_t d3, std::uint32_t d4) {
    if (!isConnected()) return;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = type;
    message.data.data32[0] = d0;
    message.data.data32[1] = d1;
    message.data.data32[2] = d2;
    message.data.data32[3] = d3;
    message.data.data32[4] = d4;
    // The event goes to the root window, while `window` in the message names the window it is
    // about. A window manager selects substructure redirection on the root, so this mask reaches
    // it.
    xcb_send_event(connection_, 0, root(), XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection_);
}

void XcbConnection::selectEvents(xcb_window_t window, std::uint32_t mask) {
    if (!isConnected()) return;
    std::uint32_t& selected = selected_[window];
    // Nothing is sent when the bits are already selected.
    if ((selected | mask) == selected) return;
    selected |= mask;
    // The server replaces this connection's mask for the window with the one sent, so the sum of
    // all masks goes out; `mask` alone would end the events an earlier caller selected.
    xcb_change_window_attributes(connection_, window, XCB_CW_EVENT_MASK, &selected);
    xcb_flush(connection_);
}

// The server may give the number of a destroyed window to a new one. With the old entry still
// here, selectEvents would take the new window's events for selected and send nothing.
void XcbConnection::forgetWindow(xcb_window_t window) { selected_.erase(window); }

std::optional<std::uint8_t> XcbConnection::extensionEventBase(xcb_extension_t* extension) {
    if (!isConnected()) return std::nullopt;
    const auto* data = xcb_get_extension_data(connection_, extension);
    if (!data || !data->present) return std::nullopt;
    return data->first_event;
}

std::optional<std::uint8_t> XcbConnection::extensionOpcode(xcb_extension_t* extension) {
    if (!isConnected()) return std::nullopt;
    const auto* data = xcb_get_extension_data(connection_, extension);
    if (!data || !data->present) return std::nullopt;
    return data->major_opcode;
}

Cancellable XcbConnection::onEvent(std::uint8_t responseType, EventHandler handler) {
    // The sent-event bit is cleared here as in dispatch, so both use the same key.
    auto& subscribers = handlers_[static_cast<std::uint8_t>(responseType & 0x7f)];
    if (!subscribers) subscribers = std::make_unique<Subscribers<EventHandler>>();
    return subscribers->add(std::move(handler));
}

Cancellable XcbConnection::onGenericEvent(std::uint8_t extension, std::uint16_t eventType, EventHandler handler) {
    auto& subscribers = genericHandlers_[genericKey(extension, eventType)];
    if (!subscribers) subscribers = std::make_unique<Subscribers<EventHandler>>();
    return subscribers->add(std::move(handler));
}

void XcbConnection::wakeMainThread() {
    // While a wake-up is pending, further reads post no other; the one already queued will find
    // their events too.
    if (wakePosted_.exchange(true)) return;
    // Dropped with this object when it goes first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the queue is drained: a read that queues events during the drain then
            // posts a new wake-up. Cleared afterwards, such events could be left waiting.
            wakePosted_ = false;
            dispatchPending();
        },
        Qt::QueuedConnection);
}

void XcbConnection::setRootOrigin(zavorovu::Point origin) {
    if (origin == rootOrigin()) return;
    // Both coordinates are stored before the signal, so its receivers already convert with the new
    // origin.
    originX_ = origin.x;
    originY_ = origin.y;
    emit rootOriginChanged();
}

zavorovu::Rect XcbConnection::windowServerRect(const zavorovu::Rect& root) const {
    return RootOffset(rootOrigin()).windowServerRect(root);
}

zavorovu::Point XcbConnection::windowServerPoint(zavorovu::Point root) const {
    return RootOffset(rootOrigin()).windowServerPoint(root);
}

zavorovu::Point XcbConnection::rootPoint(zavorovu::Point windowServer) const {
    return RootOffset(rootOrigin()).rootPoint(windowServer);
}

void XcbConnection::dispatchPending() {
    if (!connection_) return;
    // Runs until the queue is empty, since events libxcb has already read do not make the socket
    // readable again. What arrived before a lost connection is handed out before the loss is
    // reported.
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        std::unique_ptr<xcb_generic_event_t, FreeDeleter> owned(event);
        dispatch(*event);
    }
    if (xcb_connection_has_error(connection_) && !reportedDisconnect_) {
        reportedDisconnect_ = true;
        // A closed socket stays readable, so an enabled notifier would fire without end.
        if (notifier_) notifier_->setEnabled(false);
        emit disconnected();
    }
}

void XcbConnection::dispatch(const xcb_generic_event_t& event) {
    const std::uint8_t type = event.response_type & 0x7f;
    if (type == 0) return;  // an error of a request nobody checked
    Subscribers<EventHandler>* subscribers = nullptr;
    // Generic events share one response type, so the extension and its own event type pick the
    // subscribers instead.
    if (type == XCB_GE_GENERIC) {
        const auto& generic = reinterpret_cast<const xcb_ge_generic_event_t&>(event);
        if (auto found = genericHandlers_.find(genericKey(generic.extension, generic.event_type));
            found != genericHandlers_.end()) {
            subscribers = found->second.get();
        }
    } else if (auto found = handlers_.find(type); found != handlers_.end()) {
        subscribers = found->second.get();
    }
    if (!subscribers) return;
    subscribers->forEach([&event](const EventHandler& handler) {
        handler(event);
        return true;
    });
}

}  // namespace platform::x11
