/*
 * Keeps a map from open menu windows to their processes, fed by the root's map, unmap and destroy
 * events, and tells when a process opens its first menu or loses its last. A mapped window is
 * judged by its properties and tied to its process's start time before it is entered. The map is
 * changed before the callback runs, so a query made from inside it sees the new state.
 */
#include "Platform/linux/X11MenuWindows.h"

#include <algorithm>
#include <utility>

#include "Platform/linux/ClientWindows.h"
#include "Platform/linux/ProcessStat.h"
#include "Platform/linux/XcbConnection.h"

namespace platform::x11 {

// The window's own pid wins over that of its transient owner: for a menu, pid 300 with owner 812
// gives 300, pid 0 with owner 812 gives 812. A negative owner counts as 0.
std::int32_t X11MenuWindows::menuOwner(const std::vector<xcb_atom_t>& types, const std::vector<xcb_atom_t>& menuTypes,
                                       std::int32_t pid, std::int32_t transientOwner) {
    const bool menu = std::any_of(types.begin(), types.end(), [&](xcb_atom_t type) {
        return std::find(menuTypes.begin(), menuTypes.end(), type) != menuTypes.end();
    });
    if (!menu) return 0;
    return pid > 0 ? pid : std::max(transientOwner, 0);
}

X11MenuWindows::X11MenuWindows(XcbConnection& connection, ClientWindows& clients)
    : connection_(connection), clients_(clients) {}

X11MenuWindows::~X11MenuWindows() { stop(); }

void X11MenuWindows::start(Changed changed) {
    changed_ = std::move(changed);
    // A second start only replaces the callback; menus already open are not told to it.
    if (!subscriptions_.empty()) return;
    xcb_ewmh_connection_t* ewmh = connection_.ewmh();
    menuTypes_ = {ewmh->_NET_WM_WINDOW_TYPE_POPUP_MENU, ewmh->_NET_WM_WINDOW_TYPE_DROPDOWN_MENU,
                  ewmh->_NET_WM_WINDOW_TYPE_MENU};
    const xcb_window_t root = connection_.root();
    // Menus are override-redirect children of the root: its structure events tell of them.
    connection_.selectEvents(root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
    subscriptions_.push_back(connection_.onEvent(XCB_MAP_NOTIFY, [this, root](const xcb_generic_event_t& event) {
        const auto& notify = reinterpret_cast<const xcb_map_notify_event_t&>(event);
        // The same event can also be reported to the window itself; only the root's copy counts,
        // so a menu is not handled twice.
        if (notify.event == root && notify.override_redirect) mapped(notify.window);
    }));
    subscriptions_.push_back(connection_.onEvent(XCB_UNMAP_NOTIFY, [this, root](const xcb_generic_event_t& event) {
        const auto& notify = reinterpret_cast<const xcb_unmap_notify_event_t&>(event);
        if (notify.event == root) unmapped(notify.window);
    }));
    // The server unmaps a mapped window before destroying it, so the entry is usually gone by now
    // and unmapped() finds nothing to do.
    subscriptions_.push_back(connection_.onEvent(XCB_DESTROY_NOTIFY, [this, root](const xcb_generic_event_t& event) {
        const auto& notify = reinterpret_cast<const xcb_destroy_notify_event_t&>(event);
        if (notify.event == root) unmapped(notify.window);
    }));
}

void X11MenuWindows::stop() {
    // The empty list is also what lets a later start subscribe again.
    subscriptions_.clear();
    menus_.clear();
    changed_ = nullptr;
}

bool X11MenuWindows::isOpen(const WindowOwner& owner) const {
    return owner.pid > 0 &&
           std::any_of(menus_.begin(), menus_.end(), [&owner](const auto& menu) { return menu.second == owner; });
}

bool X11MenuWindows::namesPid(std::int32_t pid) const {
    return pid > 0 &&
           std::any_of(menus_.begin(), menus_.end(), [pid](const auto& menu) { return menu.second.pid == pid; });
}

void X11MenuWindows::mapped(xcb_window_t window) {
    xcb_ewmh_connection_t* ewmh = connection_.ewmh();
    const auto replies =
        connection_.properties(window, {ewmh->_NET_WM_WINDOW_TYPE, ewmh->_NET_WM_PID, XCB_ATOM_WM_TRANSIENT_FOR});
    // The replies are read by position, in the order asked; a window whose type cannot be read is
    // not taken for a menu.
    if (replies.size() != 3 || !replies[0]) return;
    const std::vector<std::uint32_t> types = XcbConnection::values32(replies[0].get());
    const std::vector<std::uint32_t> pids =
        replies[1] ? XcbConnection::values32(replies[1].get()) : std::vector<std::uint32_t>{};
    const std::vector<std::uint32_t> transient =
        replies[2] ? XcbConnection::values32(replies[2].get()) : std::vector<std::uint32_t>{};
    std::int32_t transientOwner = 0;
    if (!transient.empty())
        if (const auto client = clients_.window(transient.front())) transientOwner = client->pid;
    const std::int32_t owner = menuOwner(std::vector<xcb_atom_t>(types.begin(), types.end()), menuTypes_,
                                         pids.empty() ? 0 : static_cast<std::int32_t>(pids.front()), transientOwner);
    if (owner <= 0 || menus_.contains(window)) return;
    // A process that ended meanwhile has no menu open.
    const auto stat = readProcessStat(owner);
    if (!stat || !stat->isRunning()) return;
    const WindowOwner process{owner, stat->startTime};
    // Asked before the window is entered, or its own entry would make the process seem to have a
    // menu open already.
    const bool first = !isOpen(process);
    menus_[window] = process;
    if (first && changed_) changed_(process, true);
}

void X11MenuWindows::unmapped(xcb_window_t window) {
    const auto found = menus_.find(window);
    if (found == menus_.end()) return;
    // Copied, as the erase destroys the entry it comes from.
    const WindowOwner owner = found->second;
    menus_.erase(found);
    // Asked after the erase: of two menus of one process, closing the first tells nothing and
    // closing the second tells false.
    if (!isOpen(owner) && changed_) changed_(owner, false);
}

}  // namespace platform::x11
