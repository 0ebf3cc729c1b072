#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform/Displays.h"
#include "ZavoRovu/foundation/Uuid.h"
#include "ZavoRovu/rules/Rect.h"

// The rules that turn what RandR and Qt report into the displays the application sees,
// free of any connection so that they are tested without an X server.
namespace platform::x11 {

// One RandR output as read from the server. Frames are in window-server space (X root
// coordinates).
struct OutputReading {
    DisplayNumber id = 0;
    // The connector's name ("DP-1"), which is also the name of its QScreen.
    std::string name{};
    bool connected = false;
    // The CRTC that drives the output; 0 while it is switched off.
    std::uint32_t crtc = 0;
    // The CRTC's area of the root window.
    zavorovu::Rect frame{};
    std::uint32_t widthMillimetres = 0;
    std::uint32_t heightMillimetres = 0;
    // The EDID property; empty when the output has none.
    std::vector<std::uint8_t> edid{};
    // Of the CRTC's mode, in hertz; 0 when unknown.
    double refreshRate = 0;

    bool online() const { return connected && crtc != 0; }

    friend bool operator==(const OutputReading&, const OutputReading&) = default;
};

// One QScreen as Qt presents it, in Qt's global coordinates (X root, y downward).
struct QtScreenReading {
    std::string name{};
    zavorovu::Rect geometry{};
    zavorovu::Rect availableGeometry{};
    double devicePixelRatio = 1;
    double refreshRate = 0;

    friend bool operator==(const QtScreenReading&, const QtScreenReading&) = default;
};

// The displays at one moment, as the queries answer.
struct DisplaySnapshot {
    struct Display {
        DisplayNumber number = 0;
        // The display whose picture its mirror set shows; the display itself when it is
        // in no mirror set.
        DisplayNumber mirrorSetPrimary = 0;
        bool inMirrorSet = false;

        // The display it mirrors; nothing for the one whose picture the set shows.
        std::optional<DisplayNumber> mirrors() const {
            if (mirrorSetPrimary == number) return std::nullopt;
            return mirrorSetPrimary;
        }

        friend bool operator==(const Display&, const Display&) = default;
    };

    // Screen space, the primary display first.
    std::vector<Screen> screens{};
    // The primary display's top-left corner in X root coordinates: the origin of
    // window-server space.
    zavorovu::Point rootOrigin{};
    // The online displays in the server's output order, mirrored ones included.
    std::vector<Display> online{};

    const Display* find(DisplayNumber number) const;

    friend bool operator==(const DisplaySnapshot&, const DisplaySnapshot&) = default;
};

// The identity of a display: a name-based UUID (SHA-1, version 5) of its EDID, so that a
// monitor keeps it on any connector; without an EDID, of the connector's name and the
// physical size. The position is left out on purpose: moving a display keeps its identity.
zavorovu::Uuid displayUuid(const std::vector<std::uint8_t>& edid, std::string_view connector,
                           std::uint32_t widthMillimetres, std::uint32_t heightMillimetres);

// Joins the outputs (in the server's order) with Qt's screens by name. The screens are
// the online outputs, the primary one first (`primaryOutput` when it is online, else the
// output of Qt's first screen, else the first online output), then in output order. An
// online output that Qt does not show yet, or shows where its CRTC no longer is (Qt reads
// the server on its own connection and catches up later), is taken from RandR, in points
// of Qt's scale; a screen whose output is off is left out. Outputs whose frames are
// equal form a mirror set (one CRTC, or several showing the same area). Frames are
// moved so that the primary display's top-left corner is the origin, then flipped into
// screen space about the bottom of the primary display. Without any output (a server without RandR) the screens are
// Qt's, numbered from 1.
DisplaySnapshot makeSnapshot(const std::vector<OutputReading>& outputs, std::optional<DisplayNumber> primaryOutput,
                             const std::vector<QtScreenReading>& qtScreens);

// What happened to each display from `before` to `after`, for the reconfiguration
// callbacks: the displays of `after` in their order, then those removed; displays with
// no change are left out.
std::vector<std::pair<DisplayNumber, DisplayChanges>> changesBetween(const DisplaySnapshot& before,
                                                                     const DisplaySnapshot& after);

}  // namespace platform::x11
