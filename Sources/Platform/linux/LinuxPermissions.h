#pragma once

#include "Platform/Permissions.h"
#include "Platform/linux/XcbConnection.h"

namespace platform::x11 {

// The permissions of a process on an X11 desktop: the server gates none of them. Any
// client may read and act on other clients' windows, capture them and hear the input
// of the whole desktop; it may post synthetic input where the server has XTEST. Nothing
// asks the user, so a request answers what holds now.
class LinuxPermissions final : public Permissions {
public:
    // Asks the server for XTEST once (a bounded round trip). Main thread.
    explicit LinuxPermissions(XcbConnection& connection);

    bool isGranted(Permission permission) const override;
    // None: XTEST is there or not, no user decides.
    bool gates(Permission) const override { return false; }
    bool request(Permission permission) override;
    // Granted for any process that exists; no process is asked.
    AutomationPermission automation(std::int32_t pid, bool askIfNeeded) override;

private:
    bool hasXTest_ = false;
};

}  // namespace platform::x11
