#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include <xcb/xcb.h>

#include "Platform/GlobalHotKeys.h"
#include "Platform/Subscribers.h"

namespace platform::x11 {

class XcbConnection;

// Hot keys as passive key grabs on the root window, one for each state of Caps Lock and
// Num Lock, so that neither keeps a combination from firing. The server refuses a grab
// that another client holds (BadAccess): that is a conflict, and whatever part of it was
// taken is given back. Presses arrive as key events on our connection. The keyboard
// itself is never grabbed. Round trips are bounded.
class X11GlobalHotKeys final : public GlobalHotKeys {
public:
    explicit X11GlobalHotKeys(XcbConnection& connection);
    ~X11GlobalHotKeys() override;

    bool registerHotKey(HotKeyID id, const HotKey& key) override;
    void unregisterHotKey(HotKeyID id) override;
    Cancellable onPressed(std::function<void(HotKeyID id)> handler) override;

private:
    struct Grab {
        HotKey key;
        std::uint8_t keycode = 0;
        std::uint16_t state = 0;
    };

    // The keycode that types `keySym`, read from the server's keyboard mapping.
    std::optional<std::uint8_t> keycode(std::uint32_t keySym);
    std::uint16_t numLockMask();
    bool grab(const Grab& grab);
    void ungrab(const Grab& grab);
    void pressed(const xcb_generic_event_t& event);
    // The keyboard layout changed: the same keys now have other keycodes.
    void remap();

    XcbConnection& connection_;
    std::map<HotKeyID, Grab> grabs_;
    std::optional<std::vector<std::vector<std::uint32_t>>> keySyms_;  // by keycode - minimum
    std::uint8_t minimumKeycode_ = 0;
    std::optional<std::uint16_t> numLockMask_;
    Subscribers<std::function<void(HotKeyID)>> handlers_;
    Cancellable pressEvents_;
    Cancellable mappingEvents_;
};

}  // namespace platform::x11
