/*
 * Finds out which application a drag entering one of our windows comes from. A native event filter
 * notes the source window of each XdndEnter message that Qt receives and leaves the message to Qt.
 * The window is examined only when current() is asked: its process, class and executable are read
 * over our own connection, then matched to a running application or a desktop entry. The result is
 * kept until the next XdndEnter.
 */
#include "Platform/linux/X11DragSources.h"

#include <sys/uio.h>
#include <xcb/xcbext.h>

#include <filesystem>
#include <system_error>

#include <QCoreApplication>

#include "Platform/linux/DesktopEntries.h"
#include "Platform/linux/ProcessInfo.h"
#include "Platform/linux/XcbConnection.h"

namespace platform::x11 {

namespace {

// How long a read of the source may hold the drag up: a local server answers at once.
constexpr double sourceReadTimeout = 0.2;

// libxcb fills in the number at first use and finds its cached data by it, so the object has to
// outlive the calls and be the same one each time.
xcb_extension_t resourceExtension{"X-Resource", 0};

// X-Resource's QueryClientIds and the reply's fixed part.
constexpr std::uint8_t queryClientIds = 4;
constexpr std::uint32_t localClientPid = 2;
// Laid out as sent: a head of four bytes, then one pair of client and mask.
struct ClientIdsRequest {
    std::uint8_t major = 0;
    std::uint8_t minor = 0;
    std::uint16_t length = 0;
    std::uint32_t specs = 1;
    std::uint32_t client = 0;
    std::uint32_t mask = localClientPid;
};
// Exactly the 32 bytes each X reply starts with; the ids follow directly after it, which is why
// clientPid() reads from `reply.get() + 1`.
struct ClientIdsReply {
    std::uint8_t responseType;
    std::uint8_t pad0;
    std::uint16_t sequence;
    std::uint32_t length;
    std::uint32_t ids;
    std::uint8_t pad1[20];
};

// The process of the local client that made `window`, as the server knows it.
std::optional<std::int32_t> clientPid(XcbConnection& connection, xcb_window_t window) {
    xcb_connection_t* raw = connection.raw();
    const xcb_query_extension_reply_t* present = xcb_get_extension_data(raw, &resourceExtension);
    if (!present || !present->present) return std::nullopt;
    ClientIdsRequest request;
    request.client = window;
    // libxcb writes the opcodes and the length into the request's head.
    xcb_protocol_request_t protocol{1, &resourceExtension, queryClientIds, 0};
    // libxcb uses the two entries in front of the vector it is given for itself, so the request
    // sits in the third and `parts + 2` is passed.
    iovec parts[3];
    parts[2].iov_base = &request;
    parts[2].iov_len = sizeof request;
    const unsigned int sequence = xcb_send_request(raw, XCB_REQUEST_CHECKED, parts + 2, &protocol);
    // Sequence 0 means the connection is broken and no reply will come.
    if (sequence == 0) return std::nullopt;
    const auto reply = connection.reply<ClientIdsReply>(sequence, sourceReadTimeout);
    if (!reply) return std::nullopt;
    const auto* words = reinterpret_cast<const std::uint32_t*>(reply.get() + 1);
    const std::size_t available = reply->length;
    std::size_t at = 0;
    // Each id is three words (client, mask, byte count) followed by its value. With a length of 4
    // the header ends at 3, and words[3] is the process id. Both bounds are checked against
    // `available`, so a short reply ends the search without reading past it.
    for (std::uint32_t id = 0; id < reply->ids && at + 3 <= available; ++id) {
        const std::uint32_t mask = words[at + 1];
        const std::uint32_t bytes = words[at + 2];
        at += 3;
        if ((mask & localClientPid) && bytes == 4 && at < available) return static_cast<std::int32_t>(words[at]);
        at += bytes / 4;
    }
    return std::nullopt;
}

}  // namespace

// A running application with the source's process id decides at once, even when it has no
// identifier and the result is empty. The desktop entries are asked only when no live application
// has that id.
std::string dragSourceEntry(const DragSourceWindow& source, const std::vector<RunningApplicationPtr>& running,
                            const DesktopEntries& entries) {
    if (source.pid)
        for (const auto& application : running)
            if (application && application->pid() == *source.pid && !application->isTerminated())
                return application->bundleIdentifier().value_or(std::string());
    ApplicationTraits traits;
    traits.className = source.className;
    traits.instanceName = source.instanceName;
    traits.executable = source.executable;
    // With nothing to match by, the entries are not consulted.
    if (traits.className.empty() && traits.instanceName.empty() && traits.executable.empty()) return {};
    const auto entry = entries.match(traits);
    return entry ? entry->id : std::string();
}

X11DragSources::X11DragSources(XcbConnection& connection, Workspace& workspace, const DesktopEntries& entries)
    : connection_(connection), workspace_(workspace), entries_(entries) {
    // Atoms are the server's: ours names the same atom as Qt's connection does.
    enter_ = connection_.atom("XdndEnter");
    if (auto* application = QCoreApplication::instance()) application->installNativeEventFilter(this);
}

X11DragSources::~X11DragSources() {
    if (auto* application = QCoreApplication::instance()) application->removeNativeEventFilter(this);
}

// Returns false on every path, so Qt still handles each message.
bool X11DragSources::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t" || !message || enter_ == XCB_ATOM_NONE) return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks events sent by another client, as XDND messages are: 161 & 0x7f is 33, a
    // client message.
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
    const auto* client = reinterpret_cast<const xcb_client_message_event_t*>(event);
    if (client->type != enter_ || client->format != 32) return false;
    // The first word is the source window (XDND); Qt goes on with the message as ever.
    source_ = client->data.data32[0];
    // Only the old answer is dropped here; reading the window now would hold up Qt's event
    // handling for a round trip.
    read_.reset();
    return false;
}

std::optional<DragSourceWindow> X11DragSources::read(xcb_window_t window) {
    auto* ewmh = connection_.ewmh();
    const auto replies = connection_.properties(window, {ewmh->_NET_WM_PID, XCB_ATOM_WM_CLASS}, sourceReadTimeout);
    if (replies.size() != 2) return std::nullopt;
    DragSourceWindow source;
    // A process id of 0 counts as not given, which lets the server be asked further down.
    if (const auto values = XcbConnection::values32(replies[0].get()); !values.empty() && values.front() > 0)
        source.pid = static_cast<std::int32_t>(values.front());
    if (replies[1]) {
        const std::string value = XcbConnection::text(replies[1].get());
        // WM_CLASS holds two zero-terminated strings, instance then class. For "term\0Term\0"
        // `end` is 4, the rest is "Term\0", and the resize cuts its terminator. Without any zero
        // the whole value is the instance and the class stays empty.
        const auto end = value.find('\0');
        source.instanceName = value.substr(0, end);
        if (end != std::string::npos) {
            source.className = value.substr(end + 1);
            if (const auto second = source.className.find('\0'); second != std::string::npos)
                source.className.resize(second);
        }
    }
    // The window's own property comes first; the server's knowledge fills in for clients that set
    // none.
    if (!source.pid) source.pid = clientPid(connection_, window);
    if (source.pid)
        if (const auto executable = process::executablePath(*source.pid)) {
            std::error_code error;
            // The form with an error code does not throw; a path that cannot be resolved is kept
            // as it was reported.
            const auto canonical = std::filesystem::canonical(*executable, error);
            source.executable = error ? *executable : canonical.string();
        }
    return source;
}

std::optional<DragSource> X11DragSources::current() {
    if (source_ == XCB_WINDOW_NONE) return std::nullopt;
    if (!read_) {
        const auto window = read(source_);
        // `read_` has two levels: the outer one says whether the window was read, the inner one
        // whether that gave a source. Storing an empty inner value remembers a failure, so
        // repeated calls during one drag do not wait for the timeout again.
        if (!window)
            read_.emplace(std::nullopt);
        else
            read_.emplace(
                DragSource{window->pid, dragSourceEntry(*window, workspace_.runningApplications(), entries_)});
    }
    return *read_;
}

}  // namespace platform::x11
