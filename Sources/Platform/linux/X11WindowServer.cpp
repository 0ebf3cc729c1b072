#include "Platform/linux/X11WindowServer.h"

#include "Platform/WindowLevels.h"
#include "Platform/linux/ClientWindows.h"
#include "Platform/linux/ReplyBatch.h"

namespace platform::x11 {

namespace {

// The requests of one window, all sent before any reply is awaited.
struct WindowRequests {
    unsigned int pid = 0, wmClass = 0, netName = 0, wmName = 0, frameExtents = 0, types = 0, states = 0, desktop = 0,
                 attributes = 0, geometry = 0, position = 0;
    // Not asked while the server has not named the atom.
    std::optional<unsigned int> opacity;
};

std::optional<std::uint32_t> first32(const xcb_get_property_reply_t* reply) {
    const auto values = XcbConnection::values32(reply);
    if (values.empty()) return std::nullopt;
    return values.front();
}

}  // namespace

X11WindowServer::X11WindowServer(XcbConnection& connection) : connection_(connection) {}

X11WindowServer::X11WindowServer(XcbConnection& connection, ClientWindows& clients)
    : connection_(connection), announces_(true) {
    // Everything the list is read from: the client list, each client's properties, frame
    // and mapping, the stacking order and the current desktop.
    QObject::connect(&clients, &ClientWindows::windowAdded, &context_, [this] { changed(); });
    QObject::connect(&clients, &ClientWindows::windowRemoved, &context_, [this] { changed(); });
    QObject::connect(&clients, &ClientWindows::windowChanged, &context_, [this] { changed(); });
    QObject::connect(&clients, &ClientWindows::stackingChanged, &context_, [this] { changed(); });
    QObject::connect(&clients, &ClientWindows::desktopsChanged, &context_, [this] { changed(); });
}

X11WindowServer::~X11WindowServer() = default;

Cancellable X11WindowServer::observeChanges(std::function<void()> changed) {
    if (!announces_) return {};
    return observers_.add(std::move(changed));
}

void X11WindowServer::changed() {
    // The events of one pass (a window moving sends a burst) make one notice.
    if (noticePending_) return;
    noticePending_ = true;
    QMetaObject::invokeMethod(
        &context_,
        [this] {
            noticePending_ = false;
            observers_.forEach([](const std::function<void()>& handler) {
                const auto copy = handler;
                if (copy) copy();
                return true;
            });
        },
        Qt::QueuedConnection);
}

WindowLevelAtoms X11WindowServer::levelAtoms() const {
    const auto& ewmh = *connection_.ewmh();
    return WindowLevelAtoms{
        .dockType = ewmh._NET_WM_WINDOW_TYPE_DOCK,
        .desktopType = ewmh._NET_WM_WINDOW_TYPE_DESKTOP,
        .ordinaryTypes = {ewmh._NET_WM_WINDOW_TYPE_NORMAL, ewmh._NET_WM_WINDOW_TYPE_DIALOG,
                          ewmh._NET_WM_WINDOW_TYPE_UTILITY, ewmh._NET_WM_WINDOW_TYPE_TOOLBAR,
                          ewmh._NET_WM_WINDOW_TYPE_MENU, ewmh._NET_WM_WINDOW_TYPE_SPLASH,
                          ewmh._NET_WM_WINDOW_TYPE_DROPDOWN_MENU, ewmh._NET_WM_WINDOW_TYPE_POPUP_MENU,
                          ewmh._NET_WM_WINDOW_TYPE_TOOLTIP, ewmh._NET_WM_WINDOW_TYPE_NOTIFICATION,
                          ewmh._NET_WM_WINDOW_TYPE_COMBO, ewmh._NET_WM_WINDOW_TYPE_DND},
        .aboveState = ewmh._NET_WM_STATE_ABOVE,
        .hiddenState = ewmh._NET_WM_STATE_HIDDEN,
    };
}

std::optional<X11WindowServer::Desktop> X11WindowServer::read() {
    if (!connection_.isConnected()) return std::nullopt;
    auto& ewmh = *connection_.ewmh();
    // Interned once, then known without a round trip.
    const xcb_atom_t opacityAtom = connection_.atom("_NET_WM_WINDOW_OPACITY");
    const xcb_window_t root = connection_.root();

    Desktop desktop;
    {
        const unsigned int stacking = askProperty(connection_, root, ewmh._NET_CLIENT_LIST_STACKING);
        const unsigned int current = askProperty(connection_, root, ewmh._NET_CURRENT_DESKTOP);
        ReplyBatch batch(connection_);
        auto stackingReply = batch.property(stacking);
        auto currentReply = batch.property(current);
        if (batch.failed() || !stackingReply) return std::nullopt;
        desktop.currentDesktop = first32(currentReply.get());
        for (const std::uint32_t id : XcbConnection::values32(stackingReply.get()))
            desktop.bottomToTop.push_back(WindowReading{.id = id});
    }

    xcb_connection_t* raw = connection_.raw();
    std::vector<WindowRequests> requests;
    requests.reserve(desktop.bottomToTop.size());
    for (const auto& reading : desktop.bottomToTop) {
        const xcb_window_t id = reading.id;
        requests.push_back(WindowRequests{
            .pid = askProperty(connection_, id, ewmh._NET_WM_PID),
            .wmClass = askProperty(connection_, id, XCB_ATOM_WM_CLASS),
            .netName = askProperty(connection_, id, ewmh._NET_WM_NAME),
            .wmName = askProperty(connection_, id, XCB_ATOM_WM_NAME),
            .frameExtents = askProperty(connection_, id, ewmh._NET_FRAME_EXTENTS),
            .types = askProperty(connection_, id, ewmh._NET_WM_WINDOW_TYPE),
            .states = askProperty(connection_, id, ewmh._NET_WM_STATE),
            .desktop = askProperty(connection_, id, ewmh._NET_WM_DESKTOP),
            .attributes = xcb_get_window_attributes(raw, id).sequence,
            .geometry = xcb_get_geometry(raw, id).sequence,
            .position = xcb_translate_coordinates(raw, id, root, 0, 0).sequence,
            .opacity =
                opacityAtom == XCB_ATOM_NONE ? std::nullopt : std::optional(askProperty(connection_, id, opacityAtom)),
        });
    }

    ReplyBatch batch(connection_);
    for (std::size_t index = 0; index < requests.size(); ++index) {
        const auto& asked = requests[index];
        WindowReading& reading = desktop.bottomToTop[index];
        bool& gone = reading.gone;

        if (auto pid = batch.property(asked.pid, gone)) {
            if (const auto value = first32(pid.get()); value && *value > 0 && *value <= 0x7FFFFFFF)
                reading.pid = static_cast<std::int32_t>(*value);
        }
        if (auto wmClass = batch.property(asked.wmClass, gone))
            reading.className = wmClassName(XcbConnection::text(wmClass.get()));
        auto netName = batch.property(asked.netName, gone);
        auto wmName = batch.property(asked.wmName, gone);
        if (netName && netName->type == ewmh.UTF8_STRING) {
            reading.name = XcbConnection::text(netName.get());
        } else if (wmName && wmName->format == 8) {
            const std::string text = XcbConnection::text(wmName.get());
            reading.name = wmName->type == XCB_ATOM_STRING ? latin1ToUtf8(text) : text;
        }
        if (auto extents = batch.property(asked.frameExtents, gone))
            reading.frameExtents = XcbConnection::values32(extents.get());
        if (asked.opacity) {
            if (auto opacity = batch.property(*asked.opacity, gone)) reading.opacity = first32(opacity.get());
        }
        if (auto types = batch.property(asked.types, gone)) reading.types = XcbConnection::values32(types.get());
        if (auto states = batch.property(asked.states, gone)) reading.states = XcbConnection::values32(states.get());
        if (auto onDesktop = batch.property(asked.desktop, gone)) reading.desktop = first32(onDesktop.get());
        if (auto attributes = batch.take<xcb_get_window_attributes_reply_t>(asked.attributes, gone))
            reading.viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        auto geometry = batch.take<xcb_get_geometry_reply_t>(asked.geometry, gone);
        auto position = batch.take<xcb_translate_coordinates_reply_t>(asked.position, gone);
        if (geometry && position) {
            const double border = geometry->border_width;
            reading.clientArea =
                connection_.windowServerRect({position->dst_x - border, position->dst_y - border,
                                              geometry->width + 2 * border, geometry->height + 2 * border});
        }
    }
    if (batch.failed()) return std::nullopt;
    return desktop;
}

std::optional<std::vector<WindowListEntry>> X11WindowServer::windowList(WindowListOptions options) {
    const auto desktop = read();
    if (!desktop) return std::nullopt;
    return windowListEntries(desktop->bottomToTop, desktop->currentDesktop, levelAtoms(), options);
}

std::int32_t X11WindowServer::windowLevel(WindowLevelKey key) { return windowLevels::of(key); }

std::optional<WindowListEntry> X11WindowServer::windowAt(zavorovu::Point point) {
    const auto list = windowList({.onScreenOnly = true});
    if (!list) return std::nullopt;
    return frontmostAt(*list, point);
}

}  // namespace platform::x11
