#pragma once

class QWindow;

namespace platform::x11 {

// Names a created, not yet mapped window of ours a notification for the window manager
// (_NET_WM_WINDOW_TYPE_NOTIFICATION), which Qt has no flag for. Nothing off X11.
void markAsNotification(QWindow& window);

}  // namespace platform::x11
