/*
 * Works out what a Dock's plate is made of and where it lies in its view. The policy picks a
 * composition, and the surface functions derive fill, blur, rim and hairline from it. The shape
 * cuts a band out of the view's rectangle, then insets that band for the outline. No state is kept
 * between calls.
 */
#include "VeskaDock/bar/DockGlass.h"

#include <algorithm>
#include <cmath>

namespace veskadock {

DockGlassComposition DockGlassPolicy::composition(std::optional<zavorovu::DockGlassEffect> effect,
                                                  bool reduceTransparency, bool supportsLiquidGlass) {
    if (reduceTransparency) return DockGlassComposition::opaque;
    // An unset effect is not frosted, so it takes the glass as well.
    if (supportsLiquidGlass && effect != zavorovu::DockGlassEffect::frosted)
        return DockGlassComposition::foregroundGlass;
    return DockGlassComposition::behindWindow;
}

ViewRect DockGlassShape::plate(const ViewRect& rect) const {
    if (!crossSize) return rect;
    // std::max would let a NaN through, so it becomes a zero thickness first.
    const double thickness = std::isnan(*crossSize) ? 0 : std::max(*crossSize, 0.0);
    if (vertical) {
        const double width = std::min(thickness, rect.w);
        const double x = edge == ViewEdge::trailing ? rect.right() - width : rect.x;
        return {x, rect.y, width, rect.h};
    }
    const double height = std::min(thickness, rect.h);
    const double y = edge == ViewEdge::top ? rect.y : rect.bottom() - height;
    return {rect.x, y, rect.w, height};
}

double DockGlassShape::resolvedRadius(const ViewRect& rect) const {
    const double shorter = std::max(rect.shorterSide(), 0.0);
    // For a 200 × 60 rectangle the automatic radius is 0.3 * 60 = 18, while an explicit 50 is cut
    // to 30 below.
    double value = radius ? *radius : automaticRadiusFraction * shorter;
    if (!std::isfinite(value) || value < 0) value = 0;
    return std::min(value, 0.5 * shorter);
}

ViewRect DockGlassShape::outline(const ViewRect& rect) const {
    const ViewRect p = plate(rect);
    // Stops at half of either side, so the size never turns negative: a 100 × 20 plate inset by 15
    // uses 10 and leaves 80 × 0.
    const double inset = std::min({insetAmount, p.w / 2, p.h / 2});
    return {p.x + inset, p.y + inset, p.w - 2 * inset, p.h - 2 * inset};
}

DockGlassShape DockGlassShape::inset(double amount) const {
    DockGlassShape copy = *this;
    // Insets add up: 2 and then 3 give 5.
    copy.insetAmount += amount;
    return copy;
}

std::optional<double> DockSurface::cornerRadius(const zavorovu::DockStyle& style,
                                                std::optional<double> overrideRadius) {
    if (overrideRadius) return overrideRadius;
    if (style.notch) return notchCornerRadius;
    return std::nullopt;
}

DockSurface::Material DockSurface::material(DockGlassComposition composition, bool compositing,
                                            bool blurBehindOffered) {
    Material result;
    result.composition = composition;
    // The composition stays as asked even where the missing compositor forces the default opaque
    // fill.
    if (composition == DockGlassComposition::opaque || !compositing) return result;
    result.fill = Fill::translucent;
    result.blurBehind = blurBehindOffered;
    return result;
}

bool DockSurface::showsGlassRim(DockGlassComposition composition, const zavorovu::DockStyle& style) {
    return composition == DockGlassComposition::foregroundGlass && !style.notch &&
           (!style.glassEffect || *style.glassEffect == zavorovu::DockGlassEffect::system);
}

bool DockSurface::showsHairline(DockGlassComposition composition, const zavorovu::DockStyle& style, bool dark) {
    return dark && showsGlassRim(composition, style);
}

}  // namespace veskadock
