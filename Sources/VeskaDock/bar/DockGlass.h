#pragma once

#include <optional>
#include <string_view>

#include "VeskaDock/view/ViewGeometry.h"
#include "ZavoRovu/foundation/RawValues.h"
#include "ZavoRovu/model/DockGlassEffect.h"
#include "ZavoRovu/model/DockStyle.h"

namespace veskadock {

// The kind of plate behind a Dock's icons.
enum class DockGlassComposition {
    foregroundGlass,  // the platform's glass drawn with the content; no such material here
    behindWindow,     // a plate that lets what lies behind the window show through
    opaque,           // a solid plate in the window background colour
};

}  // namespace veskadock

template <>
struct zavorovu::RawValues<veskadock::DockGlassComposition> {
    static constexpr std::array cases{
        std::pair{veskadock::DockGlassComposition::foregroundGlass, std::string_view("foregroundGlass")},
        std::pair{veskadock::DockGlassComposition::behindWindow, std::string_view("behindWindow")},
        std::pair{veskadock::DockGlassComposition::opaque, std::string_view("opaque")}};
};

namespace veskadock {

namespace DockGlassPolicy {

// Reduce transparency always gives the opaque plate; a platform glass serves every
// effect but frosted; otherwise the plate is blended with what lies behind.
DockGlassComposition composition(std::optional<zavorovu::DockGlassEffect> effect, bool reduceTransparency,
                                 bool supportsLiquidGlass);

// No desktop this application runs on offers a glass drawn with the content.
inline constexpr bool supportsLiquidGlass = false;

}  // namespace DockGlassPolicy

// The rounded plate of a Dock inside a view's rectangle: a band of `crossSize` hugging
// `edge` (the whole rectangle without one), its corners continuous.
struct DockGlassShape {
    std::optional<double> radius;     // none: 30 % of the plate's shorter side
    std::optional<double> crossSize;  // none: the whole rectangle
    bool vertical = false;
    ViewEdge edge = ViewEdge::bottom;
    double insetAmount = 0;

    static constexpr double automaticRadiusFraction = 0.3;

    ViewRect plate(const ViewRect& rect) const;
    // The corner radius for a rectangle: never negative, never above half its shorter side.
    double resolvedRadius(const ViewRect& rect) const;
    // The outline's rectangle and radius: the plate, inset by the accumulated inset.
    ViewRect outline(const ViewRect& rect) const;
    DockGlassShape inset(double amount) const;

    friend bool operator==(const DockGlassShape&, const DockGlassShape&) = default;
};

namespace DockSurface {

// The corner radius the surface asks for: the caller's override, else 6 points for a
// notch Dock, else none (the shape's automatic radius).
std::optional<double> cornerRadius(const zavorovu::DockStyle& style, std::optional<double> overrideRadius);

inline constexpr double notchCornerRadius = 6;

// The rim is white at this opacity.
constexpr double rimOpacity(bool dark) { return dark ? 0.18 : 0.5; }

// How the plate is filled on this desktop.
enum class Fill {
    translucent,  // a see-through tint over an alpha-blended window
    opaque,       // the palette's window colour
};

struct Material {
    DockGlassComposition composition = DockGlassComposition::opaque;
    Fill fill = Fill::opaque;
    // Ask the window manager to blur what lies behind the plate.
    bool blurBehind = false;

    friend bool operator==(const Material&, const Material&) = default;
};

// A blended plate needs a compositor to blend at all; without one it is opaque. Blur
// behind is asked for only of a window manager that offers it, and only for a
// translucent plate.
Material material(DockGlassComposition composition, bool compositing, bool blurBehindOffered);

// The glass rim lights a glass plate, except on a notch Dock or with a clear or frosted glass.
bool showsGlassRim(DockGlassComposition composition, const zavorovu::DockStyle& style);
// The hairline deepens the tone of a dark glass plate on the same Docks.
bool showsHairline(DockGlassComposition composition, const zavorovu::DockStyle& style, bool dark);

// The opacity of the translucent tint: enough to read icons against any wallpaper.
constexpr double translucentAlpha(bool dark) { return dark ? 0.62 : 0.7; }

// Where nothing blurs what lies behind a plate, at least this opaque: text of a window
// behind it no longer reads through its rows.
inline constexpr double unblurredAlpha = 0.95;
// The opacity of a plate with text, tinted at `alpha` where what is behind it is blurred.
constexpr double legibleAlpha(double alpha, bool blurred) {
    return blurred || alpha >= unblurredAlpha ? alpha : unblurredAlpha;
}

}  // namespace DockSurface

}  // namespace veskadock
