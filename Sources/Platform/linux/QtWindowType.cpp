#include "Platform/linux/QtWindowType.h"

#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace platform::x11 {

std::uint32_t qtConnectionAtom(const char* name) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) return XCB_ATOM_NONE;
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

void setWindowRole(QWindow& window, WindowRole role) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) return;
    const char* name = "_NET_WM_WINDOW_TYPE_NOTIFICATION";
    switch (role) {
        case WindowRole::popupMenu: name = "_NET_WM_WINDOW_TYPE_POPUP_MENU"; break;
        case WindowRole::dropdownMenu: name = "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU"; break;
        case WindowRole::tooltip: name = "_NET_WM_WINDOW_TYPE_TOOLTIP"; break;
        case WindowRole::notification: break;
        case WindowRole::dragImage: name = "_NET_WM_WINDOW_TYPE_DND"; break;
        case WindowRole::dialog: name = "_NET_WM_WINDOW_TYPE_DIALOG"; break;
    }
    xcb_connection_t* connection = x11->connection();
    const xcb_atom_t type = qtConnectionAtom("_NET_WM_WINDOW_TYPE");
    const xcb_atom_t value = qtConnectionAtom(name);
    if (type == XCB_ATOM_NONE || value == XCB_ATOM_NONE) return;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window.winId()), type,
                        XCB_ATOM_ATOM, 32, 1, &value);
    xcb_flush(connection);
}

void setTransientFor(QWindow& window, std::uint32_t owner) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) return;
    xcb_connection_t* connection = x11->connection();
    const auto id = static_cast<xcb_window_t>(window.winId());
    if (owner)
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1,
                            &owner);
    else
        xcb_delete_property(connection, id, XCB_ATOM_WM_TRANSIENT_FOR);
    xcb_flush(connection);
}

void sendPendingRequests() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 && x11->connection()) xcb_flush(x11->connection());
}

void takeInputFocus(QWindow& window) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection() || !window.isVisible()) return;
    xcb_connection_t* connection = x11->connection();
    // The server's own time: newer than whatever moved the focus away.
    xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, static_cast<xcb_window_t>(window.winId()),
                        XCB_CURRENT_TIME);
    xcb_flush(connection);
}

bool hasInputFocus(QWindow& window) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) return false;
    xcb_connection_t* connection = x11->connection();
    xcb_get_input_focus_reply_t* reply =
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
    const bool ours = reply && reply->focus == static_cast<xcb_window_t>(window.winId());
    std::free(reply);
    return ours;
}

}  // namespace platform::x11
