#pragma once

#include <cstdint>

class QWindow;

namespace platform::x11 {

// The one role a created window of ours has for the window manager, the compositor and
// accessibility tools. Qt's flags name only some, and add their own beside the one asked.
// A panel of controls that takes the keyboard (the stack browser, the switcher) is a dialog.
enum class WindowRole { popupMenu, dropdownMenu, tooltip, notification, dragImage, dialog };

// Names `window`'s role in _NET_WM_WINDOW_TYPE, replacing what Qt wrote; call it after the
// window is created and before each map (Qt may make the window anew). Nothing off X11.
void setWindowRole(QWindow& window, WindowRole role);

// A notification (_NET_WM_WINDOW_TYPE_NOTIFICATION), which Qt has no flag for.
inline void markAsNotification(QWindow& window) { setWindowRole(window, WindowRole::notification); }

// Names the window that a window of ours belongs to (WM_TRANSIENT_FOR), so that the window
// manager keeps the two together; 0 takes the name away. Nothing off X11.
void setTransientFor(QWindow& window, std::uint32_t owner);

// The atom of `name` on Qt's own connection, asked of the server; 0 off X11 or when the
// server gives none.
std::uint32_t qtConnectionAtom(const char* name);

// Sends the requests Qt's own connection holds. Qt buffers some writes to a window (its
// opacity among them) and sends them only with its next paint, round trip or event read,
// so a fade of a window that is drawn once and hears nothing would never reach the
// server. Nothing off X11.
void sendPendingRequests();

// Gives the keyboard to a shown window of ours that the window manager does not manage
// (override-redirect): no window manager hands it back once it left, and Qt's own request
// carries the time of its last event, which loses to any later change. Nothing off X11.
void takeInputFocus(QWindow& window);

// Whether the keyboard is that window's now, as the server has it (a round trip); false off
// X11.
bool hasInputFocus(QWindow& window);

}  // namespace platform::x11
