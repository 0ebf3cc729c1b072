#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Cancellable.h"
#include "Platform/Displays.h"
#include "Platform/PointerInput.h"
#include "VeskaDock/diagnostics/ActivationLogMessage.h"
#include "VeskaDock/docks/PanelWindow.h"
#include "VeskaDock/store/DisplayInfo.h"
#include "ZavoRovu/model/Edge.h"
#include "ZavoRovu/rules/Rect.h"

namespace veskadock {

// The context menu of a Dock item or of the Dock's background.
class DockMenuAnchor {
public:
    virtual ~DockMenuAnchor() = default;
    // Opens the menu for the triggering event at a screen point; false when it did not.
    virtual bool openMenu(const platform::PointerEvent& event, std::optional<zavorovu::Point> atScreen) = 0;
};

// The bar view a Dock panel hosts, as the panel asks it. Points are in screen space.
class DockPanelContent {
public:
    struct Hit {
        // The anchor the hit view is, or belongs to (the one item cell it lies in).
        DockMenuAnchor* anchor = nullptr;
        // The hit view's type name, for the activation log; empty when nothing was hit.
        std::string view;
    };

    virtual ~DockPanelContent() = default;
    // Whether the point is on the presented plate, a visible icon or the Dock's surface.
    virtual bool containsHoverInput(zavorovu::Point point) const = 0;
    // Where hover input may be taken at all, for the window's input shape; nothing: the
    // Dock's content frame.
    virtual std::optional<zavorovu::Rect> hoverInputBounds() const { return std::nullopt; }
    // The window needed for full magnification around the resting frame.
    virtual zavorovu::Rect maximumWindowFrame(const zavorovu::Rect& resting) const = 0;
    // The backing scale it draws for, when it knows one.
    virtual std::optional<double> preferredBackingScale() const { return std::nullopt; }
    // The icon strip's plate as presented; nothing when not known.
    virtual std::optional<zavorovu::Rect> presentedPlateScreenFrame() const { return std::nullopt; }
    // The collapse control while it shows, in screen space; nothing without one.
    virtual std::optional<zavorovu::Rect> collapseControlScreenFrame() const { return std::nullopt; }
    // Lays out at once (which also synchronizes its geometry).
    virtual void layoutNow() = 0;
    virtual void synchronizeGeometry() = 0;
    // Hover over an icon drawn in the magnified pose; true when it handled the event.
    virtual bool trackCompositedHover(const platform::PointerEvent&) { return false; }
    // The menu anchor of the drawn item under the point.
    virtual DockMenuAnchor* itemMenuAnchor(zavorovu::Point) { return nullptr; }
    // The view under the point.
    virtual Hit hitTest(zavorovu::Point) { return {}; }
    virtual void refreshDividerCursor(zavorovu::Point) {}
    // Drops the divider cursor the strip claims.
    virtual void clearDividerCursor() {}
    // Files another application drags over the Dock: what dropping them at the point would
    // do is shown (or nothing, with no item there).
    virtual void previewDraggedFiles(const std::vector<std::string>& /*files*/, zavorovu::Point) {}
    // That preview ends, unless the bar's own drag runs.
    virtual void clearDraggedFilesPreview() {}
    // No icon is highlighted for a file drop any more (the whole Dock is being dragged).
    virtual void clearFileDropHover() {}
};

// The window of one Dock on one display. It is bound to its display and hides itself for
// good (until bound again) when that display goes away; it aligns every frame to device
// pixels and covers a small gap to the screen edge; it holds a larger window while icons
// are magnified and lets clicks outside the Dock pass through; it clips a slide to its
// own screen; and it routes secondary clicks to the menus of its items. Main thread only.
class DockPanel {
public:
    using AvailabilityCheck = std::function<bool(std::uint32_t display, bool checkScreens)>;

    struct Environment {
        // The screens, for the backing scale of a frame outside the bound display.
        platform::Displays* displays = nullptr;
        // Whether a mouse button is held.
        platform::PointerInput* pointer = nullptr;
        // The background test mode: hover input is never switched.
        bool backgroundTest = false;
        // The activation log.
        std::function<void(const ActivationLogMessage&)> log;
        // The panel goes off screen: the window previews that belong to it close.
        std::function<void()> orderedOut;
    };

    DockPanel(std::unique_ptr<PanelWindow> window, Environment environment);
    ~DockPanel();
    DockPanel(const DockPanel&) = delete;
    DockPanel& operator=(const DockPanel&) = delete;

    PanelWindow& window() { return *window_; }
    const PanelWindow& window() const { return *window_; }

    // Called once each time the panel hides itself for a lost display.
    std::function<void()> onPresentationDisplayLost;
    // Called by the window previews after they closed over this panel.
    std::function<void()> previewRegionChanged;
    // The hover envelope may grow: an icon-size preview of this Dock is live.
    bool resizeEnvelope = false;
    // The edge the content is aligned to; set with every frame request.
    zavorovu::Edge contentEdge = zavorovu::Edge::bottom;

    // The bar view it hosts, or none.
    void setContent(DockPanelContent* content) { content_ = content; }
    DockPanelContent* content() const { return content_; }

    const std::optional<DisplayInfo>& presentationDisplay() const { return display_; }
    bool displayPresentationSuppressed() const { return suppressed_; }
    const std::optional<zavorovu::Rect>& requestedLogicalFrame() const { return requestedLogicalFrame_; }
    const std::optional<zavorovu::Rect>& slideFrame() const { return slideFrame_; }
    const std::optional<zavorovu::Rect>& hoverEnvelope() const { return hoverEnvelope_; }
    bool hoverInputSuspended() const { return hoverInputSuspended_; }
    int nativeFrameCommits() const { return nativeFrameCommits_; }
    // The content's frame in the window's own coordinates.
    zavorovu::Rect logicalFrame() const { return logicalFrame_; }
    // How often the hosted content changed size.
    int sizeCommits() const { return sizeCommits_; }
    bool hasViewport() const { return hasViewport_; }

    // Binds or re-binds the panel to its display; true when the caller must lay the panel
    // out again without animation.
    bool bindPresentationDisplay(const DisplayInfo& display, AvailabilityCheck isAvailable);
    // Orders out the child windows (each child's children first), then the panel.
    void orderOutForDisplayChange();
    // Its display is going away: hidden at once and for good (until bound again), and
    // onPresentationDisplayLost is called. Nothing when already suppressed.
    void suppressPresentation();

    // The content's frame in screen space; during a slide only its part inside the window.
    zavorovu::Rect dockContentFrame() const;
    // Whether a screen point lies on the Dock's visible surface; never during a slide.
    bool dockSurfaceContains(zavorovu::Point point) const;

    // Every frame request of the layout and the animator ends here.
    void setFrame(const zavorovu::Rect& frame, bool display);
    // Moves the whole window (a drag of the Dock).
    void setFrameOrigin(zavorovu::Point origin);
    // The frame a move of the whole window to `proposed` (on the display `screen`, when
    // known) may take.
    zavorovu::Rect constrainFrameRect(const zavorovu::Rect& proposed, std::optional<platform::DisplayNumber> screen);
    bool shouldBlockMove(const zavorovu::Rect& rect, std::optional<platform::DisplayNumber> screen);
    void orderFrontRegardless();
    void orderOut();
    // Final: observers, content, envelope and bar view go; the window closes.
    void close();

    // Places the content at a new frame while icons are magnified, inside a hover envelope.
    void setHoverContentFrame(const zavorovu::Rect& frame, bool retainingEnvelope);
    // Places the content at a slide frame with the window kept to the viewport.
    void setSlideFrame(const zavorovu::Rect& frame, const zavorovu::Rect& viewport);
    // Switches mouse transparency for the pointer's screen point.
    void updateHoverInput(zavorovu::Point point);
    // The menu a secondary click at a screen point opens.
    DockMenuAnchor* secondaryMenuAnchor(zavorovu::Point point);
    // Routes a pointer event that reached the window; true when it was consumed.
    bool sendEvent(const platform::PointerEvent& event);

    // The frame on whole device pixels: an even pixel count along the edge, centred, and
    // flush with the side facing the screen edge. A scale that is not a positive finite
    // number counts as 1.
    static zavorovu::Rect alignedDockFrame(const zavorovu::Rect& frame, zavorovu::Edge edge, double scale);
    // The frame widened over a gap of at most 24 points to its screen edge, so that the
    // pointer at the very edge still hits the panel.
    static zavorovu::Rect coveringEdgeGutter(const zavorovu::Rect& rect, zavorovu::Edge edge,
                                             const std::optional<DisplayInfo>& display);
    // The window title: the product's display name (else its bundle name, else
    // "Wharfline") and the Dock's name.
    static std::string title(const std::optional<std::string>& displayName,
                             const std::optional<std::string>& bundleName, const std::string& dockName);
    // "{x, y}", as the activation log writes points.
    static std::string describe(zavorovu::Point point);

private:
    bool suppressIfDisplayLost(bool checkScreens);
    void installMoveObservers();
    double backingScale(const zavorovu::Rect& request) const;
    std::optional<double> windowScreenScale() const;
    void commitWindowFrame(const zavorovu::Rect& frame, bool display = false);
    void placeHost(const zavorovu::Rect& hostInWindow);
    void resumeMouseInput();
    void updateInputRegion();
    void orderOutTree(PanelWindow& window);

    std::unique_ptr<PanelWindow> window_;
    Environment environment_;
    std::optional<DisplayInfo> display_;
    AvailabilityCheck displayIsAvailable_;
    std::vector<platform::ScopedCancellable> moveObservers_;
    bool suppressed_ = false;
    bool hasViewport_ = true;
    DockPanelContent* content_ = nullptr;
    std::optional<zavorovu::Rect> requestedLogicalFrame_;
    std::optional<zavorovu::Rect> slideFrame_;
    std::optional<zavorovu::Rect> hoverEnvelope_;
    bool hoverInputSuspended_ = false;
    int nativeFrameCommits_ = 0;
    zavorovu::Rect logicalFrame_{};
    zavorovu::Rect hostFrame_{};
    int sizeCommits_ = 0;
    bool clipsSlide_ = false;
};

}  // namespace veskadock
