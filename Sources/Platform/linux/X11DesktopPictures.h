#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/DesktopPictures.h"
#include "Platform/linux/XcbConnection.h"

namespace platform::x11 {

// The desktop picture as the desktop that draws it names it: GNOME's background setting
// (its dark variant when the desktop prefers dark), Xfce's backdrop of the output, else the
// picture the desktop left on the root window (_XROOTPMAP_ID), of which each display shows
// its part. The settings are asked only under the desktop they belong to, so a stale
// setting of another desktop is never taken for the picture on screen.
class X11DesktopPictures final : public DesktopPictures {
public:
    // Runs a command; its standard output, or nothing when it failed, could not start or
    // took longer than `timeout` seconds (then it is killed).
    using RunCommand = std::function<std::optional<std::string>(const std::vector<std::string>& argv, double timeout)>;

    static constexpr double settingsTimeout = 1.0;

    // `currentDesktop`: XDG_CURRENT_DESKTOP, a colon-separated list.
    X11DesktopPictures(XcbConnection& connection, std::string currentDesktop, RunCommand run);

    std::optional<DesktopPictureSource> source(const std::string& displayName) override;
    QImage rootPicture(const zavorovu::Rect& area, int maximumPixels) override;

    // A command run as a process with a bound; any thread.
    static std::optional<std::string> runProcess(const std::vector<std::string>& argv, double timeout);
    // The path of a gsettings value such as "'file:///home/a/b%20c.jpg'"; nothing for
    // another scheme or an empty value.
    static std::optional<std::string> settingsFile(std::string_view value);
    // Whether the colon-separated desktop list names `desktop`, ignoring case.
    static bool namesDesktop(std::string_view list, std::string_view desktop);

private:
    std::optional<std::uint32_t> rootPixmap();

    XcbConnection& connection_;
    std::string currentDesktop_;
    RunCommand run_;
};

}  // namespace platform::x11
