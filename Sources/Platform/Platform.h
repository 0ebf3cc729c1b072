/*
 * Bundles pointers to the platform services and hands them out as references. The builder fills a
 * Services with pointers and passes it to the constructor, which copies it and throws if one is
 * null. From then on each accessor dereferences its stored pointer without a test. Nothing here
 * creates or deletes a service.
 */
#pragma once

namespace platform {

// Declarations are enough here, since only pointers and references to these types appear. Code
// that calls a service includes that service's own header as well.
class Accessibility;
class ApplicationBus;
class Appearance;
class DesktopOverview;
class DesktopPictures;
class Displays;
class FrameClock;
class GlobalHotKeys;
class InputMethod;
class KeyboardGrab;
class MenuBar;
class Permissions;
class PointerInput;
class ReservableWindows;
class Responsiveness;
class SleepWake;
class WindowCapture;
class Spaces;
class WindowServer;
class Workspace;
class WindowReservation;
class OffscreenWindowContents;

// Holds one instance of each platform service; handed to the application at start.
// Product code asks it for the services it needs, never for a particular
// implementation. It refers to the services; whoever builds it keeps them alive for as
// long. Services join it together with the code that first needs them.
class Platform {
public:
    // Every service is required.
    struct Services {
        // The null defaults turn a field the builder forgot into an exception at construction
        // instead of an uninitialized pointer.
        Workspace* workspace = nullptr;
        WindowServer* windowServer = nullptr;
        Spaces* spaces = nullptr;
        Accessibility* accessibility = nullptr;
        Displays* displays = nullptr;
        PointerInput* pointerInput = nullptr;
        SleepWake* sleepWake = nullptr;
        FrameClock* frameClock = nullptr;
        Permissions* permissions = nullptr;
        Appearance* appearance = nullptr;
        DesktopOverview* desktopOverview = nullptr;
        GlobalHotKeys* globalHotKeys = nullptr;
        WindowReservation* windowReservation = nullptr;
        ReservableWindows* reservableWindows = nullptr;
        WindowCapture* windowCapture = nullptr;
        DesktopPictures* desktopPictures = nullptr;
        KeyboardGrab* keyboardGrab = nullptr;
        Responsiveness* responsiveness = nullptr;
        ApplicationBus* applicationBus = nullptr;
        OffscreenWindowContents* offscreenContents = nullptr;
        MenuBar* menuBar = nullptr;
        InputMethod* inputMethod = nullptr;
    };

    // Throws std::invalid_argument when a service is missing.
    explicit Platform(Services services);

    // The accessors are const but return non-const references: a const Platform can't be pointed
    // at other services, yet its callers may still change the services themselves. A new service
    // needs a declaration, a field, a term in the constructor's test and an accessor.
    Workspace& workspace() const { return *services_.workspace; }
    WindowServer& windowServer() const { return *services_.windowServer; }
    Spaces& spaces() const { return *services_.spaces; }
    Accessibility& accessibility() const { return *services_.accessibility; }
    Displays& displays() const { return *services_.displays; }
    PointerInput& pointerInput() const { return *services_.pointerInput; }
    SleepWake& sleepWake() const { return *services_.sleepWake; }
    FrameClock& frameClock() const { return *services_.frameClock; }
    Permissions& permissions() const { return *services_.permissions; }
    Appearance& appearance() const { return *services_.appearance; }
    DesktopOverview& desktopOverview() const { return *services_.desktopOverview; }
    GlobalHotKeys& globalHotKeys() const { return *services_.globalHotKeys; }
    WindowReservation& windowReservation() const { return *services_.windowReservation; }
    ReservableWindows& reservableWindows() const { return *services_.reservableWindows; }
    WindowCapture& windowCapture() const { return *services_.windowCapture; }
    DesktopPictures& desktopPictures() const { return *services_.desktopPictures; }
    KeyboardGrab& keyboardGrab() const { return *services_.keyboardGrab; }
    Responsiveness& responsiveness() const { return *services_.responsiveness; }
    ApplicationBus& applicationBus() const { return *services_.applicationBus; }
    OffscreenWindowContents& offscreenContents() const { return *services_.offscreenContents; }
    MenuBar& menuBar() const { return *services_.menuBar; }
    InputMethod& inputMethod() const { return *services_.inputMethod; }

private:
    // No pointer in here is null once the constructor has returned, and no member changes them
    // later. Copying a Platform copies just the pointers, so both copies refer to the same
    // services.
    Services services_;
};

}  // namespace platform
