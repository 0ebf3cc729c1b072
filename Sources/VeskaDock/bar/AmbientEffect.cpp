/*
 * Computes a frame afresh from its arguments and keeps no state between calls. The kind selects
 * one of three generators, which fill a list of beams or dots and name the colour for the whole
 * frame.
 */
#include "VeskaDock/bar/AmbientEffect.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace veskadock::AmbientEffect {

Kind kind(std::string_view name) {
    if (name == "rays") return Kind::rays;
    if (name == "fireworks" || name == "stars") return Kind::sparks;
    return Kind::dots;
}

namespace {

constexpr double kDot = 2;

Frame rays(ViewSize size, double t) {
    Frame f;
    f.colour = Colour::accent;
    f.beamOpacity = 0.08;
    // A beam swings across the width and back in 2π / 0.18, about 35 seconds; the 0.7 step spreads
    // the seven along that swing.
    const double phase = 0.18 * t;
    for (int k = 0; k < 7; ++k) {
        const double x = size.w * (std::sin(phase + k * 0.7) * 0.5 + 0.5);
        f.beams.push_back({x - 30, 0, x + 16, size.h, 22});
    }
    return f;
}

Frame sparks(ViewSize size, double t) {
    Frame f;
    f.colour = Colour::accent;
    for (int i = 0; i < 6; ++i) {
        // Six bursts of three seconds, staggered by 0.63. Halfway, at cycle 1.5, the radius is
        // 22.5 and the opacity 0.2.
        const double g = std::fmod(t + 0.63 * i, 3.0);
        const double cycle = g < 0 ? g + 3 : g;  // times before the epoch still run forward
        const double x = size.w * (i + 1) / 7;
        const double y = size.h / 2;
        const double r = cycle / 3 * 45;
        const double opacity = (1 - cycle / 3) * 0.4;
        for (int j = 0; j < 8; ++j) {
            const double theta = j * std::numbers::pi / 4;
            f.dots.push_back({{x + r * std::cos(theta), y + r * std::sin(theta), kDot, kDot}, opacity});
        }
    }
    return f;
}

Frame risingDots(ViewSize size, double t) {
    Frame f;
    f.colour = Colour::primary;
    // Keeps the divisors below from being zero, for which fmod gives NaN.
    const double w = std::max(size.w, 1.0);
    const double h = std::max(size.h, 1.0);
    for (int i = 0; i < 24; ++i) {
        const double x = std::fmod(41.0 * i + 7 * std::sin(t + i), w);
        // Wraps at the top: with h = 100 and t = 0, dot 10 has risen 190, which becomes 90.
        const double rise = std::fmod(14 * t + 19.0 * i, h);
        f.dots.push_back({{x, size.h - rise, kDot, kDot}, 0.2});
    }
    return f;
}

}  // namespace

Frame frame(Kind kind, ViewSize size, double seconds) {
    switch (kind) {
        case Kind::rays: return rays(size, seconds);
        case Kind::sparks: return sparks(size, seconds);
        case Kind::dots: break;
    }
    return risingDots(size, seconds);
}

}  // namespace veskadock::AmbientEffect
