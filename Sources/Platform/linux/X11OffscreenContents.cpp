#include "Platform/linux/X11OffscreenContents.h"

#include <sys/uio.h>

#include <xcb/xcbext.h>

namespace platform::x11 {

namespace {

xcb_extension_t compositeExtension = {"Composite", 0};

constexpr std::uint8_t queryVersionOpcode = 0;
constexpr std::uint8_t nameWindowPixmapOpcode = 6;

struct QueryVersionRequest {
    std::uint8_t majorOpcode;
    std::uint8_t minorOpcode;
    std::uint16_t length;
    std::uint32_t clientMajor;
    std::uint32_t clientMinor;
};

struct QueryVersionReply {
    std::uint8_t responseType;
    std::uint8_t pad0;
    std::uint16_t sequence;
    std::uint32_t length;
    std::uint32_t majorVersion;
    std::uint32_t minorVersion;
    std::uint8_t pad1[16];
};

struct NameWindowPixmapRequest {
    std::uint8_t majorOpcode;
    std::uint8_t minorOpcode;
    std::uint16_t length;
    std::uint32_t window;
    std::uint32_t pixmap;
};

// One request of the extension, as libxcb's generated code sends it: two leading slots of
// the vector are libxcb's own.
template <class Request>
unsigned int send(xcb_connection_t* connection, std::uint8_t opcode, bool isVoid, Request& request) {
    const xcb_protocol_request_t info = {1, &compositeExtension, opcode, static_cast<std::uint8_t>(isVoid ? 1 : 0)};
    iovec parts[3];
    parts[2].iov_base = &request;
    parts[2].iov_len = sizeof request;
    return xcb_send_request(connection, XCB_REQUEST_CHECKED, parts + 2, &info);
}

// The depths every server we meet lays out at 32 bits a pixel.
QImage picture(const xcb_get_image_reply_t& image, int columns, int rows) {
    if (image.depth != 24 && image.depth != 32) return {};
    const auto length = xcb_get_image_data_length(&image);
    if (length < 0 || static_cast<long long>(length) < static_cast<long long>(columns) * rows * 4) return {};
    // A frame of depth 24 leaves the top byte undefined; only a 32-bit frame has alpha.
    const QImage::Format format = image.depth == 32 ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    return QImage(xcb_get_image_data(&image), columns, rows, columns * 4, format).copy();
}

}  // namespace

X11OffscreenContents::X11OffscreenContents(ClientWindows& windows)
    : windows_(windows), connection_(windows.connection()) {
    connect(&windows_, &ClientWindows::windowAdded, this, [this](const ClientWindow& window) { follow(window.id); });
    connect(&windows_, &ClientWindows::windowRemoved, this, [this](const ClientWindow& window) { release(window.id); });
    // Openbox may hand a client a new frame, or none yet when it was first seen.
    connect(&windows_, &ClientWindows::windowChanged, this, [this](const ClientWindow& window, ClientChanges changes) {
        if (!window.mapped) return;
        if (changes.contains(ClientChange::mapping)) follow(window.id);
        // The frame may have been resized before its client: a client of another size is
        // read again; a move changes nothing of the pixmap.
        else if (changes.contains(ClientChange::geometry) && !keptAtSize(window))
            name(window.id);
    });
    subscriptions_.emplace_back(connection_.onEvent(XCB_MAP_NOTIFY, [this](const xcb_generic_event_t& event) {
        onFrameEvent(reinterpret_cast<const xcb_map_notify_event_t&>(event).window);
    }));
    subscriptions_.emplace_back(connection_.onEvent(XCB_CONFIGURE_NOTIFY, [this](const xcb_generic_event_t& event) {
        const auto& notify = reinterpret_cast<const xcb_configure_notify_event_t&>(event);
        const auto width = frameWidths_.find(notify.window);
        const auto height = frameHeights_.find(notify.window);
        if (width == frameWidths_.end() || height == frameHeights_.end()) return;
        // Only a new size gives the frame a new pixmap.
        if (width->second == notify.width && height->second == notify.height) return;
        onFrameEvent(notify.window);
    }));
    for (const auto& window : windows_.windows()) follow(window.id);
}

X11OffscreenContents::~X11OffscreenContents() {
    std::lock_guard lock(mutex_);
    for (const auto& [client, kept] : kept_) xcb_free_pixmap(connection_.raw(), kept.pixmap);
    connection_.flush();
}

bool X11OffscreenContents::compositeReady() {
    if (composite_) return *composite_;
    composite_ = false;
    if (!connection_.extensionOpcode(&compositeExtension)) return false;
    // The extension is used only once its version was asked; naming pixmaps came in 0.2.
    QueryVersionRequest request{0, queryVersionOpcode, 0, 0, 4};
    const auto reply = connection_.reply<QueryVersionReply>(send(connection_.raw(), queryVersionOpcode, false, request),
                                                            roundTripTimeout);
    composite_ = reply && (reply->majorVersion > 0 || reply->minorVersion >= 2);
    return *composite_;
}

std::optional<xcb_window_t> X11OffscreenContents::frameOf(xcb_window_t client) {
    xcb_window_t current = client;
    // Frames nest a few windows deep at most.
    for (int depth = 0; depth < 8; ++depth) {
        const auto tree = connection_.reply<xcb_query_tree_reply_t>(xcb_query_tree(connection_.raw(), current).sequence,
                                                                    roundTripTimeout);
        if (!tree) return std::nullopt;
        if (tree->parent == tree->root || tree->parent == XCB_NONE) return current;
        current = tree->parent;
    }
    return std::nullopt;
}

void X11OffscreenContents::follow(xcb_window_t client) {
    if (!compositeReady()) return;
    const auto frame = frameOf(client);
    if (!frame) return;
    if (const auto known = frames_.find(client); known != frames_.end() && known->second != *frame) {
        clientsOfFrames_.erase(known->second);
        frameWidths_.erase(known->second);
        frameHeights_.erase(known->second);
    }
    frames_[client] = *frame;
    clientsOfFrames_[*frame] = client;
    connection_.selectEvents(*frame, XCB_EVENT_MASK_STRUCTURE_NOTIFY);
    name(client);
}

bool X11OffscreenContents::keptAtSize(const ClientWindow& window) const {
    std::lock_guard lock(mutex_);
    const auto found = kept_.find(window.id);
    return found != kept_.end() && found->second.width == window.contentFrame.w &&
           found->second.height == window.contentFrame.h;
}

void X11OffscreenContents::onFrameEvent(xcb_window_t frame) {
    const auto client = clientsOfFrames_.find(frame);
    if (client != clientsOfFrames_.end()) name(client->second);
}

void X11OffscreenContents::name(xcb_window_t client) {
    const auto frame = frames_.find(client);
    if (frame == frames_.end()) return;
    auto* raw = connection_.raw();
    const auto frameGeometry = xcb_get_geometry(raw, frame->second);
    const auto clientGeometry = xcb_get_geometry(raw, client);
    const auto offset = xcb_translate_coordinates(raw, client, frame->second, 0, 0);
    const auto outer = connection_.reply<xcb_get_geometry_reply_t>(frameGeometry.sequence, roundTripTimeout);
    const auto inner = connection_.reply<xcb_get_geometry_reply_t>(clientGeometry.sequence, roundTripTimeout);
    const auto place = connection_.reply<xcb_translate_coordinates_reply_t>(offset.sequence, roundTripTimeout);
    if (!outer || !inner || !place) return;
    frameWidths_[frame->second] = outer->width;
    frameHeights_[frame->second] = outer->height;
    // The pixmap holds the frame's border too.
    const int x = place->dst_x + outer->border_width;
    const int y = place->dst_y + outer->border_width;
    // Openbox shrinks a frame step by step as it iconifies it: a frame that no longer
    // holds its client keeps the pixmap named before, with the whole window in it.
    if (x < 0 || y < 0 || x + inner->width > outer->width + 2 * outer->border_width ||
        y + inner->height > outer->height + 2 * outer->border_width)
        return;
    // The frame's pixmap exists only while it is viewable; an unmapped frame keeps the
    // pixmap named before.
    const xcb_pixmap_t pixmap = xcb_generate_id(raw);
    NameWindowPixmapRequest request{0, nameWindowPixmapOpcode, 0, frame->second, pixmap};
    const xcb_void_cookie_t cookie{send(raw, nameWindowPixmapOpcode, true, request)};
    if (!connection_.check(cookie, roundTripTimeout)) return;
    Kept kept;
    kept.frame = frame->second;
    kept.pixmap = pixmap;
    kept.x = static_cast<std::int16_t>(x);
    kept.y = static_cast<std::int16_t>(y);
    kept.width = inner->width;
    kept.height = inner->height;
    std::optional<xcb_pixmap_t> previous;
    {
        std::lock_guard lock(mutex_);
        if (const auto found = kept_.find(client); found != kept_.end()) previous = found->second.pixmap;
        kept_[client] = kept;
    }
    if (previous) xcb_free_pixmap(raw, *previous);
    connection_.flush();
}

void X11OffscreenContents::release(xcb_window_t client) {
    if (const auto frame = frames_.find(client); frame != frames_.end()) {
        clientsOfFrames_.erase(frame->second);
        frameWidths_.erase(frame->second);
        frameHeights_.erase(frame->second);
        frames_.erase(frame);
    }
    std::optional<xcb_pixmap_t> pixmap;
    {
        std::lock_guard lock(mutex_);
        if (const auto found = kept_.find(client); found != kept_.end()) {
            pixmap = found->second.pixmap;
            kept_.erase(found);
        }
    }
    if (pixmap) {
        xcb_free_pixmap(connection_.raw(), *pixmap);
        connection_.flush();
    }
}

QImage X11OffscreenContents::lastContents(std::uint32_t window) {
    Kept kept;
    {
        std::lock_guard lock(mutex_);
        const auto found = kept_.find(window);
        if (found == kept_.end()) return {};
        kept = found->second;
    }
    if (kept.width == 0 || kept.height == 0 || kept.width > maximumSide || kept.height > maximumSide) return {};
    // The pixmap may have been freed meanwhile: the read then fails and finds nothing.
    const auto image = connection_.reply<xcb_get_image_reply_t>(
        xcb_get_image(connection_.raw(), XCB_IMAGE_FORMAT_Z_PIXMAP, kept.pixmap, kept.x, kept.y, kept.width,
                      kept.height, ~0u)
            .sequence,
        roundTripTimeout);
    if (!image) return {};
    return picture(*image, kept.width, kept.height);
}

}  // namespace platform::x11
