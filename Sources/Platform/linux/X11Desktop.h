#pragma once

#include <memory>
#include <string>

#include "Platform/Platform.h"

namespace platform {
class Scheduler;
class ThreadedSerialQueue;
}  // namespace platform

namespace platform::x11 {

class ClientWindows;
class DesktopEntries;
class LinuxPermissions;
class LogindSleepWake;
class X11Accessibility;
class X11Appearance;
class X11DesktopOverview;
class X11DesktopPictures;
class X11Displays;
class X11FrameClock;
class X11GlobalHotKeys;
class X11KeyboardGrab;
class X11WindowCapture;
class X11PointerInput;
class X11Spaces;
class X11WindowServer;
class X11Workspace;
class X11WindowReservation;
class X11ReservableWindows;
class X11Responsiveness;
class DBusApplicationBus;
class DBusMenuBar;
class IBusInputMethod;
class X11OffscreenContents;
class X11DragSources;
class XcbConnection;

// The desktop of an X11 session: our own connection to the server and one of each
// platform service on it, held together as the `Platform` the application is handed.
// What Linux lacks (a system Dock, Mission Control) has no service here: the
// application runs without it, as on a machine that refuses that permission.
class X11Desktop {
public:
    // Connects to `display` (the DISPLAY variable when empty) and reads the desktop.
    // Throws XcbError when there is no X server. Main thread, with a QGuiApplication;
    // `scheduler` outlives the desktop.
    explicit X11Desktop(Scheduler& scheduler, const std::string& display = {});
    ~X11Desktop();
    X11Desktop(const X11Desktop&) = delete;
    X11Desktop& operator=(const X11Desktop&) = delete;

    Platform& platform() { return *platform_; }
    XcbConnection& connection() { return *connection_; }
    ClientWindows& clientWindows() { return *clients_; }
    DesktopEntries& desktopEntries() { return *entries_; }
    // Who the drag that last entered one of our windows comes from.
    X11DragSources& dragSources();

private:
    // In the order they depend on each other; destroyed the other way round.
    std::unique_ptr<XcbConnection> connection_;
    std::unique_ptr<ClientWindows> clients_;
    std::unique_ptr<DesktopEntries> entries_;
    std::unique_ptr<X11Displays> displays_;
    std::unique_ptr<X11Workspace> workspace_;
    std::unique_ptr<X11WindowServer> windowServer_;
    std::unique_ptr<X11Spaces> spaces_;
    std::unique_ptr<X11Accessibility> accessibility_;
    std::unique_ptr<X11PointerInput> pointerInput_;
    std::unique_ptr<LogindSleepWake> sleepWake_;
    std::unique_ptr<X11FrameClock> frameClock_;
    std::unique_ptr<LinuxPermissions> permissions_;
    std::unique_ptr<X11Appearance> appearance_;
    std::unique_ptr<X11DesktopOverview> desktopOverview_;
    std::unique_ptr<X11GlobalHotKeys> hotKeys_;
    std::unique_ptr<X11WindowReservation> windowReservation_;
    std::unique_ptr<ThreadedSerialQueue> reservationReads_;
    std::unique_ptr<X11ReservableWindows> reservableWindows_;
    std::unique_ptr<X11WindowCapture> windowCapture_;
    std::unique_ptr<X11DesktopPictures> desktopPictures_;
    std::unique_ptr<X11KeyboardGrab> keyboardGrab_;
    std::unique_ptr<X11Responsiveness> responsiveness_;
    std::unique_ptr<DBusApplicationBus> applicationBus_;
    std::unique_ptr<X11OffscreenContents> offscreenContents_;
    std::unique_ptr<X11DragSources> dragSources_;
    std::unique_ptr<DBusMenuBar> menuBar_;
    std::unique_ptr<IBusInputMethod> inputMethod_;
    std::unique_ptr<Platform> platform_;
};

}  // namespace platform::x11
