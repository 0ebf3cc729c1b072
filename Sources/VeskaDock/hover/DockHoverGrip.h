#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Cancellable.h"
#include "Platform/Scheduler.h"
#include "VeskaDock/docks/DockCoordinatorParts.h"
#include "VeskaDock/docks/DockPanel.h"
#include "VeskaDock/docks/PanelAnimator.h"
#include "VeskaDock/docks/PanelWindow.h"
#include "ZavoRovu/model/DockConfig.h"
#include "ZavoRovu/rules/DockHandleGeometry.h"
#include "ZavoRovu/rules/Rect.h"

namespace veskadock {

// The tile the grip panel shows: the six-dot grip on the Dock's surface, whose drag moves
// the Dock's own panel and whose secondary click opens the Dock's operations.
class HoverGripTile {
public:
    // What a tile is drawn for.
    struct Render {
        zavorovu::DockStyle style;
        bool vertical = false;
        bool end = false;
        friend bool operator==(const Render&, const Render&) = default;
    };
    struct Callbacks {
        // A drag of the Dock began (true) or ended (false).
        std::function<void(bool)> moving;
        std::function<void(const zavorovu::Rect&, const zavorovu::Point&)> moved;
        std::function<void(const zavorovu::Rect&, const zavorovu::Point&)> dragged;
    };

    virtual ~HoverGripTile() = default;
    virtual void render(const Render& render) = 0;
    // Ends a drag in progress; its end is told to `moving`.
    virtual void cancelDrag() = 0;
};

// The grip panel: its window and the tile inside it.
struct HoverGripPanel {
    std::unique_ptr<PanelWindow> window;
    std::unique_ptr<HoverGripTile> tile;
};

// What the grip reads of its Dock's panel state.
struct HoverGripOwner {
    bool presentationAllowed = true;
    bool overviewActive = false;
    bool panelVisible = true;
    bool revealed = true;
    bool desktopPointerBlocked = false;
    bool windowOccluded = false;
    bool editing = false;
    bool repositioning = false;
    int popovers = 0;
    int contextMenus = 0;
    bool expanded = true;
    bool reduceMotion = false;
    zavorovu::Rect restingFrame;
};

// The grip a floating Dock without a permanent handle offers beside itself once the
// pointer has rested on it for a moment: dragging it drags the whole Dock. It follows the
// Dock, stays still under the pointer while the Dock magnifies beneath it, keeps its side
// during a drag, and goes when the pointer leaves Dock and grip, when the Dock stops being
// eligible, or when its placement or display changes. It also stands for the bar's
// permanent handle, which is cancelled and closed with it. Main thread.
class DockHoverGrip final : public DockEntryGrip {
public:
    struct Environment {
        platform::Scheduler& scheduler;
        // The Dock's own panel; it outlives the grip.
        DockPanel& parent;
        std::string displayID;
        // The panel state; none once it is gone.
        std::function<std::optional<HoverGripOwner>()> owner;
        // The Dock with that id in the store's configuration now; none when it is gone.
        std::function<std::optional<zavorovu::DockConfig>(const zavorovu::Uuid&)> dock;
        // The store lets the Dock show on the displays connected now.
        std::function<bool(const zavorovu::DockConfig&)> displayAllowed;
        // Where the pointer is, in screen space.
        std::function<zavorovu::Point()> pointer;
        // Makes the grip panel, at the first placement; its tile reports to the callbacks.
        std::function<HoverGripPanel(HoverGripTile::Callbacks)> makePanel;
        // The panel may go on screen (not in a headless run).
        bool orderingAllowed = true;
        double delay = offerDelay;
    };

    static constexpr double offerDelay = 0.85;
    // The pointer within this distance of the grip is on it.
    static constexpr double margin = 6;

    // `handle`: the bar's permanent handle, which the grip stands for besides itself.
    DockHoverGrip(Environment environment, std::unique_ptr<DockEntryGrip> handle);
    ~DockHoverGrip() override;

    // DockEntryGrip
    bool update(const DockGripContext& context, zavorovu::Point pointer) override;
    void cancel(bool animated) override;
    void close() override;
    std::optional<bool> atEnd() const override;

    // Whether the Dock may be offered a grip now.
    bool eligible() const;
    // Places the grip for the current state, or withdraws it.
    void refreshGeometry();

    bool offered() const { return offered_; }
    bool dragging() const { return dragging_; }
    bool pending() const { return pending_.isPending(); }
    const std::optional<zavorovu::HoverHandlePlacement>& placement() const { return placement_; }
    PanelWindow* window() const { return panel_.window.get(); }
    PanelAnimator* animator() const { return paint_.get(); }
    DockEntryGrip* handle() const { return handle_.get(); }

private:
    // The grip alone goes; the bar's handle is left alone.
    void withdraw(bool animated);
    void offer(std::uint64_t ticket);
    void syncPresentation();
    void detach();
    bool near(zavorovu::Point point) const;
    zavorovu::Rect dockRect() const;
    std::optional<zavorovu::DockConfig> liveDock() const;
    void tileMoving(bool moving);

    Environment environment_;
    std::unique_ptr<DockEntryGrip> handle_;
    std::uint64_t ticket_ = 0;
    std::optional<DockGripContext> context_;
    HoverGripPanel panel_;
    std::unique_ptr<PanelAnimator> paint_;
    std::optional<HoverGripTile::Render> rendered_;
    std::optional<std::string> displayedSide_;
    bool invalidating_ = false;
    bool attached_ = false;
    platform::ScopedCancellable pending_;
    bool offered_ = false;
    bool dragging_ = false;
    std::optional<zavorovu::HoverHandlePlacement> placement_;
    platform::ScopedCancellable parentMoves_;
    std::shared_ptr<DockHoverGrip*> self_ = std::make_shared<DockHoverGrip*>(this);
};

}  // namespace veskadock
