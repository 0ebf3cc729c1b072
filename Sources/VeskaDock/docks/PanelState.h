#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

#include <QObject>

#include "Platform/Cancellable.h"
#include "Platform/Scheduler.h"
#include "VeskaDock/diagnostics/ActivationLogMessage.h"
#include "ZavoRovu/model/DockBehavior.h"
#include "ZavoRovu/model/DockConfig.h"
#include "ZavoRovu/model/Edge.h"
#include "ZavoRovu/model/Placement.h"
#include "ZavoRovu/rules/DockEdgeDwell.h"
#include "ZavoRovu/rules/Rect.h"

namespace veskadock {

// The presentation state of one Dock panel: shown or not, revealed or tucked, expanded or
// collapsed, edited, under the overview; the delayed reveal and hide when the pointer
// enters or leaves; and the tokens of the popovers and context menus that hold the Dock
// revealed while they are open. Delayed work carries the epochs it was scheduled under
// and does nothing once either was renewed. Main thread only.
class PanelState final : public QObject {
    Q_OBJECT

public:
    // Identifies an open popover or context menu, and an epoch.
    using Token = std::uint64_t;

    // What the state asks of the Dock's other parts.
    struct Hooks {
        // The magnification controller: back to the resting pose, labels dismissed.
        std::function<void()> resetHover;
        // Its name label closes.
        std::function<void()> closeNames;
        // Every name label is dismissed.
        std::function<void()> dismissNames;
        // Magnification is held for a context menu, and released (resuming at the last
        // pointer position when asked).
        std::function<void(Token)> holdMagnification;
        std::function<void(Token, bool resume)> releaseMagnification;
        std::function<void()> clearInvertMagnification;
        // The pointer tracker re-delivers the last pointer position.
        std::function<void()> refreshPointer;
        // The drop target previewed on the Dock goes.
        std::function<void()> clearFileDropHover;
        // The floating move grip withdraws without animation.
        std::function<void()> withdrawGrip;
        // The activation log, and the pointer position it notes.
        std::function<void(const ActivationLogMessage&)> log;
        std::function<zavorovu::Point()> mouseLocation;
        bool backgroundTest = false;
    };

    PanelState(platform::Scheduler& scheduler, Hooks hooks, QObject* parent = nullptr);

    // Published values; each change is announced by objectWillChange before it is made.
    bool overviewActive() const { return overviewActive_; }
    bool revealed() const { return revealed_; }
    // Going from revealed to tucked remembers the expansion in expandedBeforeTuck.
    void setRevealed(bool revealed);
    bool panelVisible() const { return panelVisible_; }
    // Hiding clears the previewed drop target.
    void setPanelVisible(bool visible);
    bool desktopPointerBlocked() const { return desktopPointerBlocked_; }
    void setDesktopPointerBlocked(bool blocked);
    bool expanded() const { return expanded_; }
    // The plain value, as the passes write it; setExpanded is the user's action.
    void assignExpanded(bool expanded);
    bool reduceMotion() const { return reduceMotion_; }
    void setReduceMotion(bool reduce);
    bool editing() const { return editing_; }
    int popoverCount() const { return static_cast<int>(popoverOwners_.size()); }
    // Renewed when every popover is cancelled; an open popover closes when it changes.
    Token popoverGeneration() const { return popoverGeneration_; }
    int contextMenuCount() const { return static_cast<int>(contextMenuOwners_.size()); }
    const std::optional<zavorovu::Edge>& snapEdge() const { return snapEdge_; }
    void setSnapEdge(std::optional<zavorovu::Edge> edge);

    struct Restoration {
        bool revealed = false;
        bool expanded = false;
        friend bool operator==(const Restoration&, const Restoration&) = default;
    };
    const std::optional<Restoration>& overviewRestoration() const { return overviewRestoration_; }
    const std::optional<bool>& expandedBeforeTuck() const { return expandedBeforeTuck_; }
    bool pointerInside() const { return pointerInside_; }
    Token presentationEpoch() const { return presentationEpoch_; }
    Token hoverEpoch() const { return hoverEpoch_; }
    bool hasPendingReveal() const { return revealWork_.isPending(); }
    bool hasPendingHide() const { return hideWork_.isPending(); }

    // Plain values the coordinator's passes write and read.
    bool automaticSurfaceClipped = false;
    bool indicatorsNeedRevealRefresh = true;
    zavorovu::Rect restingFrame{};
    zavorovu::Rect expandedFrame{};
    std::optional<zavorovu::Placement> lastPlacement;
    bool repositioning = false;
    // Cleared by suspendInteraction; set again by the visibility pass.
    bool presentationAllowed = true;
    bool resizeTracking = false;
    bool isMoving = false;
    std::optional<bool> dragHandleAtEnd;
    zavorovu::DockEdgeDwell edgeDwell{};
    platform::ScopedCancellable edgeDwellWork;
    bool fullscreenRevealed = false;
    bool windowOccluded = false;
    // The length a drag's gap opens between the icons: the bar grows by it while it lasts.
    double dropGap = 0;
    // Lays this entry out again.
    std::function<void()> refresh;
    // A drag of the whole Dock starts (true) or ends (false).
    std::function<void(bool)> movementChanged;

    // The pointer entered or left the Dock; with no delay given, the behaviour's.
    void hover(bool inside, const zavorovu::DockConfig& config, std::optional<double> revealDelay);
    std::optional<Token> beginPopover(const zavorovu::DockConfig& config);
    void endPopover(Token token, const zavorovu::DockConfig& config);
    std::optional<Token> beginContextMenu(const zavorovu::DockConfig& config, std::function<void()> cancel);
    void endContextMenu(Token token, const zavorovu::DockConfig& config);
    // Drops the pending reveal and hide.
    void cancelPendingHover() { cancelHoverWork(); }
    // The pointer no longer counts as inside (a window covers the Dock).
    void forgetPointer() {
        cancelHoverWork();
        pointerInside_ = false;
    }
    // Closes every open popover and context menu.
    void cancelPopoverInteractions();
    void setEditing(bool editing, const zavorovu::DockConfig* config);
    // Expands or collapses a collapsible Dock.
    void setExpanded(bool expand);
    // Withdraws the Dock from interaction; work queued before does nothing.
    void suspendInteraction(const zavorovu::DockConfig* config);
    // Enters or leaves the overview; whether it changed.
    bool synchronizeOverview(bool active, const zavorovu::DockConfig& config);
    bool isCollapsed(const zavorovu::DockConfig& config, bool retainTuckedSurface) const;
    // Whether hover over the icons may count now.
    bool acceptsIconPointer(const zavorovu::DockConfig& config) const;
    // Whether the reveal settings changed since the last call (never on the first).
    bool revealInputChanged(const zavorovu::DockBehavior& behavior);

    static bool isCollapsible(const zavorovu::DockConfig& config);

signals:
    void objectWillChange();

private:
    struct RevealInput {
        std::string mode;
        std::string area;
        double floatingDistance = 0;
        double delay = 0;
        friend bool operator==(const RevealInput&, const RevealInput&) = default;
    };

    template <class T>
    void publish(T& member, T value) {
        if (member == value) return;
        emit objectWillChange();
        member = std::move(value);
    }
    void cancelHoverWork();
    void revealFired(Token presentation, Token hover, const zavorovu::DockConfig& config);
    void hideFired(Token presentation, Token hover, const zavorovu::DockConfig& config);
    void callRefresh() const {
        if (refresh) refresh();
    }
    static void call(const std::function<void()>& hook) {
        if (hook) hook();
    }
    bool hasInteractions() const { return !popoverOwners_.empty() || !contextMenuOwners_.empty(); }

    platform::Scheduler& scheduler_;
    Hooks hooks_;
    Token lastToken_ = 0;
    Token next() { return ++lastToken_; }

    bool overviewActive_ = false;
    std::optional<Restoration> overviewRestoration_;
    bool revealed_ = true;
    std::optional<bool> expandedBeforeTuck_;
    bool panelVisible_ = false;
    bool desktopPointerBlocked_ = false;
    bool expanded_ = false;
    bool reduceMotion_ = false;
    bool editing_ = false;
    Token popoverGeneration_ = next();
    std::set<Token> popoverOwners_;
    std::map<Token, std::function<void()>> contextMenuOwners_;
    std::optional<zavorovu::Edge> snapEdge_;
    Token presentationEpoch_ = next();
    Token hoverEpoch_ = next();
    bool pointerInside_ = false;
    std::optional<RevealInput> revealInput_;
    platform::ScopedCancellable hideWork_;
    platform::ScopedCancellable revealWork_;
};

}  // namespace veskadock
