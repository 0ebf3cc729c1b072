#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "Platform/Displays.h"
#include "Platform/Spaces.h"
#include "Platform/linux/XcbConnection.h"

namespace platform::x11 {

// The Spaces of the X desktop: the window manager's EWMH desktops, read on every call.
// X11 desktops span every display, so each display lists the same Spaces with the same
// current one. Space ids are desktop indexes + 1. A window is on one desktop or on all;
// requests the window manager cannot express are refused (false). Any thread.
class X11Spaces final : public Spaces {
public:
    // `displays` names the displays; it outlives this.
    X11Spaces(XcbConnection& connection, const Displays& displays);

    std::optional<std::vector<DisplaySpaces>> managedDisplaySpaces() override;
    std::optional<std::vector<std::uint64_t>> spacesForWindows(const std::vector<std::uint32_t>& windows) override;
    std::optional<std::map<std::uint32_t, std::vector<std::uint64_t>>> spacesOfEachWindow(
        const std::vector<std::uint32_t>& windows) override;
    bool addWindowsToSpaces(const std::vector<std::uint32_t>& windows,
                            const std::vector<std::uint64_t>& spaces) override;
    bool removeWindowsFromSpaces(const std::vector<std::uint32_t>& windows,
                                 const std::vector<std::uint64_t>& spaces) override;
    bool moveWindowsToSpace(const std::vector<std::uint32_t>& windows, std::uint64_t space) override;

private:
    // What one batch read of the desktops and the windows' desktops found.
    struct Reading {
        std::uint32_t count = 0;
        std::uint32_t current = 0;
        // Per window asked, its _NET_WM_DESKTOP; nothing for a window that went or has none.
        std::vector<std::optional<std::uint32_t>> desktops;
    };
    // Nothing when the window manager has no desktops or the server did not answer.
    std::optional<Reading> read(const std::vector<std::uint32_t>& windows);
    bool change(const std::vector<std::uint32_t>& windows, const std::vector<std::uint64_t>& spaces, bool adding);

    XcbConnection& connection_;
    const Displays& displays_;
};

}  // namespace platform::x11
