#include "Platform/linux/X11DesktopOverview.h"

#include "Platform/linux/XcbConnection.h"

namespace platform::x11 {

X11DesktopOverview::X11DesktopOverview(XcbConnection& connection) : connection_(connection) {
    connection_.selectEvents(connection_.root(), XCB_EVENT_MASK_PROPERTY_CHANGE);
    events_ = connection_.onEvent(XCB_PROPERTY_NOTIFY, [this](const xcb_generic_event_t& event) {
        const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(event);
        if (notify.window != connection_.root() || notify.atom != connection_.ewmh()->_NET_SHOWING_DESKTOP) return;
        const std::optional<bool> showing = isShowing();
        if (!showing || showing == last_) return;
        last_ = showing;
        observers_.forEach([value = *showing](const std::function<void(bool)>& handler) {
            handler(value);
            return true;
        });
    });
    last_ = isShowing();
}

X11DesktopOverview::~X11DesktopOverview() { events_.cancel(); }

std::optional<bool> X11DesktopOverview::isShowing() {
    const auto reply = connection_.property(connection_.root(), connection_.ewmh()->_NET_SHOWING_DESKTOP);
    if (!reply) return std::nullopt;
    const std::vector<std::uint32_t> values = XcbConnection::values32(reply.get());
    // A window manager that never entered the mode may not have set the property at all.
    return !values.empty() && values.front() != 0;
}

Cancellable X11DesktopOverview::observe(std::function<void(bool)> changed) {
    return observers_.add(std::move(changed));
}

}  // namespace platform::x11
