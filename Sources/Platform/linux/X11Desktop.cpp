#include "Platform/linux/X11Desktop.h"

#include <cstdlib>

#include <unistd.h>

#include <QDBusConnection>

#include "Platform/SerialQueue.h"

#include "Platform/linux/ClientWindows.h"
#include "Platform/linux/DBusApplicationBus.h"
#include "Platform/linux/DBusMenuBar.h"
#include "Platform/linux/DesktopEntries.h"
#include "Platform/linux/LinuxPermissions.h"
#include "Platform/linux/LogindSleepWake.h"
#include "Platform/linux/X11Accessibility.h"
#include "Platform/linux/X11Appearance.h"
#include "Platform/linux/X11DesktopOverview.h"
#include "Platform/linux/X11DesktopPictures.h"
#include "Platform/linux/X11Displays.h"
#include "Platform/linux/X11DragSources.h"
#include "Platform/linux/X11FrameClock.h"
#include "Platform/linux/X11GlobalHotKeys.h"
#include "Platform/linux/IBusInputMethod.h"
#include "Platform/linux/X11KeyboardGrab.h"
#include "Platform/linux/X11OffscreenContents.h"
#include "Platform/linux/X11PointerInput.h"
#include "Platform/linux/X11ReservableWindows.h"
#include "Platform/linux/X11Responsiveness.h"
#include "Platform/linux/X11Spaces.h"
#include "Platform/linux/X11WindowCapture.h"
#include "Platform/linux/X11WindowReservation.h"
#include "Platform/linux/X11WindowServer.h"
#include "Platform/linux/X11Workspace.h"
#include "Platform/linux/XcbConnection.h"

namespace platform::x11 {

X11Desktop::X11Desktop(Scheduler& scheduler, const std::string& display)
    : connection_(std::make_unique<XcbConnection>(display)) {
    // The displays come first: they set the origin of window-server space that every
    // window frame is read in.
    displays_ = std::make_unique<X11Displays>(*connection_);
    clients_ = std::make_unique<ClientWindows>(*connection_);
    entries_ = std::make_unique<DesktopEntries>(
        DesktopEnvironment::fromEnvironment([](const char* name) -> std::optional<std::string> {
            const char* value = std::getenv(name);
            if (!value) return std::nullopt;
            return std::string(value);
        }));
    workspace_ = std::make_unique<X11Workspace>(*clients_, *entries_, startDetached);
    windowServer_ = std::make_unique<X11WindowServer>(*connection_, *clients_);
    spaces_ = std::make_unique<X11Spaces>(*connection_, *displays_);
    accessibility_ = std::make_unique<X11Accessibility>(*clients_);
    pointerInput_ = std::make_unique<X11PointerInput>(*connection_, *displays_, scheduler);
    // logind is on the system bus; without one there are no sleep notices.
    sleepWake_ = std::make_unique<LogindSleepWake>(QDBusConnection::systemBus());
    frameClock_ = std::make_unique<X11FrameClock>(*displays_, scheduler);
    permissions_ = std::make_unique<LinuxPermissions>(*connection_);
    // The appearance portal is on the session bus; without one the desktop is light.
    appearance_ = std::make_unique<X11Appearance>(*connection_, QDBusConnection::sessionBus());
    desktopOverview_ = std::make_unique<X11DesktopOverview>(*connection_);
    hotKeys_ = std::make_unique<X11GlobalHotKeys>(*connection_);
    windowReservation_ = std::make_unique<X11WindowReservation>(*connection_, *displays_);
    reservationReads_ = std::make_unique<ThreadedSerialQueue>(scheduler, "zidiv.edadadova.reservation-read");
    reservableWindows_ =
        std::make_unique<X11ReservableWindows>(*clients_, *pointerInput_, *reservationReads_, ::getpid());
    windowCapture_ = std::make_unique<X11WindowCapture>(*clients_);
    desktopPictures_ = std::make_unique<X11DesktopPictures>(
        *connection_, std::getenv("XDG_CURRENT_DESKTOP") ? std::getenv("XDG_CURRENT_DESKTOP") : "",
        X11DesktopPictures::runProcess);
    keyboardGrab_ = std::make_unique<X11KeyboardGrab>(*connection_);
    responsiveness_ = std::make_unique<X11Responsiveness>(*connection_, *clients_, scheduler);
    // Without a session bus every call is refused and the launchers go the other way.
    applicationBus_ = std::make_unique<DBusApplicationBus>(QDBusConnection::sessionBus(), *entries_);
    offscreenContents_ = std::make_unique<X11OffscreenContents>(*clients_);
    dragSources_ = std::make_unique<X11DragSources>(*connection_, *workspace_, *entries_);
    // The menus applications export on the session bus; without one none is found.
    menuBar_ = std::make_unique<DBusMenuBar>(QDBusConnection::sessionBus(), *clients_);
    // The held keyboard bypasses the toolkit's input method: the daemon is asked itself.
    inputMethod_ = std::make_unique<IBusInputMethod>([](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    });
    platform_ = std::make_unique<Platform>(Platform::Services{
        .workspace = workspace_.get(),
        .windowServer = windowServer_.get(),
        .spaces = spaces_.get(),
        .accessibility = accessibility_.get(),
        .displays = displays_.get(),
        .pointerInput = pointerInput_.get(),
        .sleepWake = sleepWake_.get(),
        .frameClock = frameClock_.get(),
        .permissions = permissions_.get(),
        .appearance = appearance_.get(),
        .desktopOverview = desktopOverview_.get(),
        .globalHotKeys = hotKeys_.get(),
        .windowReservation = windowReservation_.get(),
        .reservableWindows = reservableWindows_.get(),
        .windowCapture = windowCapture_.get(),
        .desktopPictures = desktopPictures_.get(),
        .keyboardGrab = keyboardGrab_.get(),
        .responsiveness = responsiveness_.get(),
        .applicationBus = applicationBus_.get(),
        .offscreenContents = offscreenContents_.get(),
        .menuBar = menuBar_.get(),
        .inputMethod = inputMethod_.get(),
    });
}

X11DragSources& X11Desktop::dragSources() { return *dragSources_; }

X11Desktop::~X11Desktop() {
    // The services go before what they listen to.
    platform_.reset();
    inputMethod_.reset();
    dragSources_.reset();
    menuBar_.reset();
    offscreenContents_.reset();
    applicationBus_.reset();
    responsiveness_.reset();
    keyboardGrab_.reset();
    desktopPictures_.reset();
    windowCapture_.reset();
    hotKeys_.reset();
    reservableWindows_.reset();
    reservationReads_.reset();
    windowReservation_.reset();
    desktopOverview_.reset();
    appearance_.reset();
    permissions_.reset();
    frameClock_.reset();
    sleepWake_.reset();
    pointerInput_.reset();
    accessibility_.reset();
    spaces_.reset();
    windowServer_.reset();
    workspace_.reset();
    clients_.reset();
    displays_.reset();
    entries_.reset();
    connection_.reset();
}

}  // namespace platform::x11
