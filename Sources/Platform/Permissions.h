#pragma once

#include <cstdint>
#include <string>

namespace platform {

// What the user grants this process in the system's privacy settings.
enum class Permission {
    accessibility,    // reading and acting on other applications' windows
    screenRecording,  // pictures of other applications' windows
    listenEvents,     // watching keyboard and pointer events of the whole desktop
    postEvents,       // sending synthetic keyboard and pointer events
};

std::string describe(Permission permission);

// Whether this process may send automation events to another one.
enum class AutomationPermission {
    granted,
    denied,
    wouldRequireConsent,  // the user has not decided, and was not asked
    targetNotRunning,
};

// The privacy permissions of this process. Main thread only.
class Permissions {
public:
    virtual ~Permissions() = default;

    // Whether the process holds the permission now; never asks the user.
    virtual bool isGranted(Permission permission) const = 0;
    // Whether the desktop makes the user grant it at all; false: every process holds it.
    virtual bool gates(Permission permission) const = 0;
    // Asks the user where the platform has a prompt for it (the user answers in the
    // system's settings, later), and answers whether the process holds it now.
    virtual bool request(Permission permission) = 0;
    // Whether the process may automate the process `pid`. With `askIfNeeded`, a user who
    // has not decided is asked first, and the call waits for the answer.
    virtual AutomationPermission automation(std::int32_t pid, bool askIfNeeded) = 0;
};

}  // namespace platform
