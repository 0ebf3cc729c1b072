#pragma once

#include <cstdint>

#include <xcb/xcb.h>

#include "Platform/Cancellable.h"
#include "Platform/KeyboardGrab.h"

namespace platform::x11 {

class XcbConnection;

// An active keyboard grab on the root window: the events arrive on our connection,
// reported to the root. A grab another client holds answers AlreadyGrabbed.
class X11KeyboardGrab final : public KeyboardGrab {
public:
    explicit X11KeyboardGrab(XcbConnection& connection);
    ~X11KeyboardGrab() override;

    KeyboardGrabResult grab(Handler handler) override;
    void release() override;
    bool held() const override { return held_; }
    ModifierFlags heldModifiers() override;

private:
    void key(const xcb_generic_event_t& event, bool pressed);

    XcbConnection& connection_;
    Handler handler_;
    bool held_ = false;
    std::uint16_t grabSequence_ = 0;
    Cancellable presses_;
    Cancellable releases_;
};

}  // namespace platform::x11
