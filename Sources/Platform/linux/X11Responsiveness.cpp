/*
 * Pings one window of a process and turns either its pong or a deadline into a single answer.
 * probe files the request in pending_ under a fresh stamp, onMessage matches client messages on
 * the root window against that map, and both the pong and the deadline end in finish. Whichever
 * comes second finds the entry gone and does nothing.
 */
#include "Platform/linux/X11Responsiveness.h"

#include <algorithm>
#include <utility>

#include "Platform/Scheduler.h"
#include "Platform/linux/ClientWindows.h"
#include "Platform/linux/XcbConnection.h"

namespace platform::x11 {

X11Responsiveness::X11Responsiveness(XcbConnection& connection, const ClientWindows& clients, Scheduler& scheduler)
    : connection_(connection),
      clients_(clients),
      scheduler_(scheduler),
      protocols_(connection.atom("WM_PROTOCOLS")),
      ping_(connection.atom("_NET_WM_PING")) {
    // Clients send their pongs to the root window, for structure or substructure listeners.
    connection_.selectEvents(connection_.root(), XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
    messages_ = connection_.onEvent(XCB_CLIENT_MESSAGE, [this](const xcb_generic_event_t& event) { onMessage(event); });
}

// Requests still open are dropped without an answer; their deadlines must be cancelled because
// they capture this.
X11Responsiveness::~X11Responsiveness() {
    messages_.cancel();
    for (auto& [stamp, pending] : pending_) pending.deadline.cancel();
}

bool X11Responsiveness::listsPing(xcb_window_t window) {
    const auto reply = connection_.property(window, protocols_, XCB_ATOM_ATOM);
    if (!reply) return false;
    const auto atoms = XcbConnection::values32(reply.get());
    return std::find(atoms.begin(), atoms.end(), ping_) != atoms.end();
}

void X11Responsiveness::probe(std::int32_t pid, double timeout, Answer answered) {
    xcb_window_t target = 0;
    if (ping_ != XCB_ATOM_NONE && protocols_ != XCB_ATOM_NONE && pid > 0)
        for (const ClientWindow& window : clients_.windowsOf(pid))
            if (listsPing(window.id)) {
                target = window.id;
                break;
            }
    // Posted rather than called directly, so the callback does not run inside probe. A lost
    // connection also counts as answering.
    if (!target || !connection_.isConnected()) {
        scheduler_.post("x11.responsiveness.unasked", [answered = std::move(answered)] { answered(true); });
        return;
    }
    const std::uint32_t stamp = nextStamp_++;
    // After 4294967295 the counter wraps to 0, which is skipped, so stamps run from 1.
    if (nextStamp_ == 0) nextStamp_ = 1;
    Pending& pending = pending_[stamp];
    pending.window = target;
    pending.answered = std::move(answered);
    pending.deadline = scheduler_.after(std::max(0.0, timeout), "x11.responsiveness.deadline",
                                        [this, stamp] { finish(stamp, false); });

    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = target;
    message.type = protocols_;
    message.data.data32[0] = ping_;
    message.data.data32[1] = stamp;
    message.data.data32[2] = target;
    // With an empty event mask X delivers the event to the client that created the window.
    xcb_send_event(connection_.raw(), 0, target, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    connection_.flush();
}

void X11Responsiveness::onMessage(const xcb_generic_event_t& event) {
    const auto& message = reinterpret_cast<const xcb_client_message_event_t&>(event);
    if (message.format != 32 || message.type != protocols_ || message.data.data32[0] != ping_) return;
    // A ping names its target in this field, while a pong names the root; the target is then
    // carried in data32[2].
    if (message.window != connection_.root()) return;
    const auto found = pending_.find(message.data.data32[1]);
    if (found == pending_.end() || found->second.window != message.data.data32[2]) return;
    finish(found->first, true);
}

void X11Responsiveness::finish(std::uint32_t stamp, bool answered) {
    const auto found = pending_.find(stamp);
    if (found == pending_.end()) return;
    // Moved out and erased before the callback runs, so the callback may start another probe
    // without disturbing this entry.
    Pending pending = std::move(found->second);
    pending_.erase(found);
    pending.deadline.cancel();
    if (pending.answered) pending.answered(answered);
}

}  // namespace platform::x11
