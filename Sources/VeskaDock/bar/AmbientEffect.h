#pragma once

#include <string_view>
#include <vector>

#include "VeskaDock/view/ViewGeometry.h"

// The decorative animation on a Dock's plate, as plain shapes. A frame depends only on
// the kind, the size and the time, so two Docks of one kind and size agree.
namespace veskadock::AmbientEffect {

enum class Kind { rays, sparks, dots };

// "rays"; "fireworks" and "stars" both burst sparks; every other kind rises dots.
Kind kind(std::string_view name);

// Whose colour a shape takes.
enum class Colour {
    accent,   // the palette's highlight colour
    primary,  // the palette's text colour
};

struct Beam {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // view space
    double width = 0;

    friend bool operator==(const Beam&, const Beam&) = default;
};

struct Dot {
    ViewRect bounds;  // an ellipse in this rectangle
    double opacity = 0;

    friend bool operator==(const Dot&, const Dot&) = default;
};

struct Frame {
    Colour colour = Colour::primary;
    double beamOpacity = 0;
    std::vector<Beam> beams;
    std::vector<Dot> dots;
};

// At most this many frames a second.
inline constexpr double framesPerSecond = 30;

// The frame of a canvas of `size` at `seconds`.
Frame frame(Kind kind, ViewSize size, double seconds);

}  // namespace veskadock::AmbientEffect
