#include "Platform/linux/QtFrameExtentsWatch.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QObject>

#include <xcb/xcb.h>

#include "Platform/linux/QtWindowType.h"

namespace platform::x11 {

class FrameExtentsWatch::Filter final : public QObject, public QAbstractNativeEventFilter {
public:
    Filter(std::function<std::uintptr_t()> window, std::function<void()> changed, xcb_atom_t extents)
        : window_(std::move(window)), changed_(std::move(changed)), extents_(extents) {}

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        const auto* generic = static_cast<const xcb_generic_event_t*>(message);
        if ((generic->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
        const auto* event = static_cast<const xcb_property_notify_event_t*>(message);
        if (event->atom != extents_ || event->window == XCB_WINDOW_NONE || event->window != window_()) return false;
        // Qt reads the event after this filter: the call waits until Qt has the new value.
        QMetaObject::invokeMethod(
            this, [this] { changed_(); }, Qt::QueuedConnection);
        return false;
    }

private:
    std::function<std::uintptr_t()> window_;
    std::function<void()> changed_;
    xcb_atom_t extents_;
};

FrameExtentsWatch::FrameExtentsWatch(std::function<std::uintptr_t()> window, std::function<void()> changed) {
    if (!QCoreApplication::instance() || !window || !changed) return;
    const xcb_atom_t extents = qtConnectionAtom("_NET_FRAME_EXTENTS");
    if (extents == XCB_ATOM_NONE) return;
    filter_ = std::make_unique<Filter>(window, std::move(changed), extents);
    QCoreApplication::instance()->installNativeEventFilter(filter_.get());
}

FrameExtentsWatch::~FrameExtentsWatch() {
    if (filter_ && QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(filter_.get());
}

}  // namespace platform::x11
