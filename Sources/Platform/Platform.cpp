/*
 * Tests once, at construction, that no service pointer is null, which lets the accessors
 * dereference without a test of their own.
 */
#include "Platform/Platform.h"

#include <stdexcept>

namespace platform {

Platform::Platform(Services services) : services_(services) {
    // A field added to Services needs its own term here, or a null in it goes unnoticed until its
    // accessor is called.
    if (!services_.workspace || !services_.windowServer || !services_.spaces || !services_.accessibility ||
        !services_.displays || !services_.pointerInput || !services_.sleepWake || !services_.frameClock ||
        !services_.permissions || !services_.appearance || !services_.desktopOverview || !services_.globalHotKeys ||
        !services_.windowReservation || !services_.reservableWindows || !services_.windowCapture ||
        !services_.desktopPictures || !services_.keyboardGrab || !services_.responsiveness ||
        !services_.applicationBus || !services_.offscreenContents || !services_.menuBar || !services_.inputMethod)
        throw std::invalid_argument("the platform needs every one of its services");
}

}  // namespace platform
