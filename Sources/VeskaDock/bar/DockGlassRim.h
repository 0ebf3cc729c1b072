#pragma once

#include <array>
#include <optional>

#include <QColor>
#include <QImage>
#include <QPainterPath>

#include "VeskaDock/view/ViewGeometry.h"

class QPainter;

namespace veskadock {

// One stroke of the rim: its outline, colour and width, and the mask that limits it.
struct RimStroke {
    enum class Mask {
        none,
        edgeBands,  // only along the top and bottom edges, corners included
        fade,       // only in the middle band of the height, fading in and out
    };
    QColor colour;
    bool hidden = false;
    Mask mask = Mask::none;
    bool inset = false;  // the outline inset by one pixel
};

// The specular rim of a glass plate: thin strokes along the plate's rounded outline
// that brighten its top and bottom edges and shade its ends, with a hole that can be
// cut out behind one icon. Widths are device pixels. It renders into an image of its
// own and redraws it only when what it shows changed; the caches only skip work and
// never change the picture. Main thread.
class DockGlassRim {
public:
    static constexpr double margin = 2;  // room around the frame for strokes and masks

    // Lays the rim out and colours it for a plate in the coordinates it is painted in.
    void configure(const ViewRect& plate, double radius, double scale, bool dark, bool directional, double shade);
    // Cuts `icon` (rim coordinates: the frame's origin at 0, 0) out of the rim, or ends
    // the cut-out for none or a rect that misses the rim.
    void exclude(const std::optional<ViewRect>& icon);
    // The bar took the rim off its plate: the cut-out goes with it.
    void detach();

    // Six gradient locations of the fading masks for a height.
    static std::array<double, 6> shadeStops(double height);

    // Paints the rendered rim at its frame.
    void paint(QPainter& painter);
    // The rendered rim: the frame grown by `margin`, at the configured scale.
    const QImage& image();

    const ViewRect& frame() const { return frame_; }
    double cornerRadius() const { return radius_; }
    double pixel() const { return pixel_; }
    const RimStroke& bright() const { return bright_; }
    const RimStroke& glow() const { return glow_; }
    const RimStroke& shade() const { return shade_; }
    const RimStroke& glint() const { return glint_; }
    bool masked() const { return lastIcon_.has_value(); }
    const std::optional<ViewRect>& lastIcon() const { return lastIcon_; }
    // The rim's outline path in its own coordinates: corners c × c of the frame.
    QPainterPath outline(bool inset) const;
    QPainterPath edgeBands() const;
    QPainterPath exclusion() const { return exclusion_; }

    int colourings() const { return colourings_; }
    int layouts() const { return layouts_; }
    int cutOuts() const { return cutOuts_; }
    int renders() const { return renders_; }

private:
    ViewRect frame_;
    double radius_ = 0;
    double pixel_ = 1;
    double scale_ = 1;
    RimStroke bright_, glow_, shade_, glint_;
    QPainterPath exclusion_;
    std::optional<ViewRect> lastIcon_;
    ViewRect maskBounds_;
    std::optional<bool> darkAppearance_;
    std::optional<bool> directional_;
    std::optional<double> shadeAlpha_;
    struct Drawn {
        double w, h, radius, pixel;
        friend bool operator==(const Drawn&, const Drawn&) = default;
    };
    std::optional<Drawn> drawn_;
    QImage image_;
    bool dirty_ = true;
    int colourings_ = 0;
    int layouts_ = 0;
    int cutOuts_ = 0;
    int renders_ = 0;
};

// A one-pixel darkening line along the outline of the plate's tone, fading out towards
// the ends of the height. Main thread.
class DockHairlineDepth {
public:
    // Drawn as a veil of black at this opacity: what lies below darkens by 15 of 255
    // parts, as a plus-darker grey of 240 would darken it.
    static constexpr double darkening = 15.0 / 255.0;

    void configure(const ViewRect& plate, double radius, double scale, bool visible);
    void paint(QPainter& painter);
    const QImage& image();

    bool hidden() const { return hidden_; }
    const ViewRect& frame() const { return plate_; }
    double pixel() const { return pixel_; }
    // The stroke's path in the hairline's coordinates.
    QPainterPath line() const;
    int layouts() const { return layouts_; }
    int renders() const { return renders_; }

private:
    bool hidden_ = true;
    ViewRect plate_;
    double radius_ = 0;
    double pixel_ = 1;
    double scale_ = 1;
    struct Drawn {
        ViewRect plate;
        double radius, pixel;
        friend bool operator==(const Drawn&, const Drawn&) = default;
    };
    std::optional<Drawn> drawn_;
    QImage image_;
    bool dirty_ = true;
    int layouts_ = 0;
    int renders_ = 0;
};

}  // namespace veskadock
