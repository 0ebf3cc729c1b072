#pragma once

namespace platform {

class Displays;
class FrameClock;
class Permissions;
class PointerInput;
class SleepWake;

// Holds one instance of each platform service; handed to the application at start.
// Product code asks it for the services it needs, never for a particular
// implementation. Services join it together with the code that first needs them.
class Platform {
public:
    virtual ~Platform() = default;

    virtual Displays& displays() = 0;
    virtual PointerInput& pointerInput() = 0;
    virtual SleepWake& sleepWake() = 0;
    virtual FrameClock& frameClock() = 0;
    virtual Permissions& permissions() = 0;
};

}  // namespace platform
