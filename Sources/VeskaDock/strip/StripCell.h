#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "VeskaDock/strip/DockRenderedItem.h"
#include "VeskaDock/view/ViewGeometry.h"
#include "ZavoRovu/model/DockItem.h"
#include "ZavoRovu/model/DockStyle.h"
#include "ZavoRovu/rules/Rect.h"

// One entry's cell of the icon strip, as values the strip paints: the cell's frame, its
// face image layers, its running dot and its click target's wiring. The strip owns the
// cells; nothing here draws. Coordinates are the strip's, y growing downward.
namespace veskadock {

struct StripPoint {
    double x = 0;
    double y = 0;

    friend bool operator==(const StripPoint&, const StripPoint&) = default;
};

// The key of a rendered face image. Object fields compare by identity.
struct VisualKey {
    zavorovu::DockItem item;
    zavorovu::DockStyle style;
    ViewSize size;
    double density = 1;  // pixels per point
    bool dark = false;
    double layoutScale = 1;
    // Both held, not only pointed at: a picture the cache let go of (a stack's, drawn again
    // as its pictures come) cannot come back at the same address and pass for the one
    // this face shows.
    std::shared_ptr<const void> artwork;
    std::shared_ptr<const void> symbol;
    bool awaited = false;
    std::optional<std::string> badge;
    bool dimmed = false;
    std::optional<std::string> stamp;
    bool ejecting = false;
    const void* thumbnail = nullptr;
    const void* thumbnailIcon = nullptr;
    std::optional<zavorovu::Rect> minimizedWindow;

    // The same picture at another size: an icon-size drag keeps the image it has.
    bool sameFace(const VisualKey& other) const;

    friend bool operator==(const VisualKey&, const VisualKey&) = default;
};

// A layer holding one flat image: moved and scaled so that its contents exactly cover
// a rectangle. Every property is written only when it changes, so that poses applied
// at display rate mostly write nothing.
struct ArtworkLayer {
    ViewSize imageSize;  // the contents' natural size, points
    std::optional<StripPoint> lastCenter;
    std::optional<ViewSize> lastScale;  // x and y scale of the transform
    bool artworkVisible = false;
    double opacity = 1;
    int positionWrites = 0;
    int transformWrites = 0;

    // Nothing for contents without a positive, finite size or a rectangle that is not
    // finite, so that no transform is ever infinite or NaN.
    void place(const ViewRect& rect);
    void setVisible(bool visible);
};

// What the click target of a cell is wired to do.
struct CellWiring {
    bool resizeMode = false;  // a divider that drags the icon size
    std::optional<bool> resizeCursorVertical;
    bool enabled = false;
    bool hidden = true;
    std::string identifier;
    bool longPress = false;
    bool editing = false;  // as the wiring saw it
    int wirings = 0;
};

// A darkening layer over a dimmed icon: black at 30 %, masked by the face image where
// there is one, else a rounded rectangle over the icon.
struct Scrim {
    enum class Host { visual, overflowArtwork, host };
    Host host = Host::host;
    ViewRect frame;  // in its host's coordinates
    bool masked = false;
    double cornerRadius = 0;

    static constexpr double alpha = 0.3;

    friend bool operator==(const Scrim&, const Scrim&) = default;
};

struct StripCell {
    DockRenderedItem entry;
    ViewSize baseSize;
    ViewRect frame;   // in the strip
    ViewRect bounds;  // (0, 0, baseSize) unless scaled by its frame
    ViewRect hostFrame;
    ArtworkLayer visual;
    ArtworkLayer overflowArtwork;
    std::optional<StripPoint> indicatorCenter;
    double indicatorOpacity = 1;
    std::optional<VisualKey> visualKey;
    std::shared_ptr<const void> visualImage;
    double visualInset = 12;
    ViewRect hostAnchorRect;
    bool needsCalibration = true;
    ViewRect presentedRect;
    bool usesLayerPose = false;
    ViewRect calibratedRect;
    double hostAlpha = 1;
    bool hostNeedsLayout = false;
    bool hidden = false;  // hidden while dragged or held for removal
    bool mounted = false;
    bool closed = false;
    bool menuDimmed = false;
    bool dropDimmed = false;
    bool dropEjecting = false;
    std::vector<Scrim> dimLayers;
    int calibrationPasses = 0;
    CellWiring wiring;
    // The screen frame that `presentedRect` is relative to while the bar presents.
    std::function<std::optional<zavorovu::Rect>()> screenFrame;
    std::function<bool(zavorovu::Point)> reaches;

    StripCell(DockRenderedItem entry, ViewSize size);

    bool hasImage() const { return visualImage != nullptr; }
    bool hasSuperview() const { return mounted && !closed; }

    // Presents the cell at `rect`, by its face layer while `layerPose` (and it has an
    // image and a superview) or else by its own frame, scaled from its base bounds.
    void place(const ViewRect& rect, bool layerPose, const std::optional<ViewRect>& presentationRect,
               bool menuArtworkVisible);
    void setVisual(std::shared_ptr<const void> image, const VisualKey& key, double inset);
    // Rebuilds the scrims from the two dimming reasons and the current image.
    void updateDimming();
    // Moves the hosted view so that the icon's rectangle `anchor` (cell coordinates)
    // rests against `side` and is centred across; none when the anchor is empty.
    bool alignContent(ViewEdge side, const ViewRect& anchor);
    // The icon as presented, in screen space: through `screenFrame` while the bar
    // presents, else through `toScreen` (the strip's conversion); none without a
    // superview or with an empty base size.
    std::optional<zavorovu::Rect> presentedAnchorFrame(
        const std::function<zavorovu::Rect(const ViewRect&)>& toScreen = {}) const;
    void close();
};
using StripCellPtr = std::shared_ptr<StripCell>;

namespace StripCellGeometry {

// The shift that puts an icon rectangle against a side of a cell and centres it across.
StripPoint calibrationShift(ViewEdge side, ViewSize base, const ViewRect& anchor);

// A side × side square against one edge of `rect`, centred along it and shifted by
// `offset`.
ViewRect square(ViewEdge edge, double side, const ViewRect& rect, double offset);

// A scrim's corner radius without an image mask.
double scrimRadius(const ViewRect& frame);

// A rectangle grown by `dx` and `dy` on each side.
ViewRect grown(const ViewRect& rect, double dx, double dy);

// A strip-local rectangle in a presented frame `screen` (screen space, y up).
zavorovu::Rect toScreen(const zavorovu::Rect& screen, const ViewRect& local);

bool positive(ViewSize size);

}  // namespace StripCellGeometry

}  // namespace veskadock
