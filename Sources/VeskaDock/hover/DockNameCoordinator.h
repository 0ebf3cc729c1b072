#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QImage>

#include "Platform/Cancellable.h"
#include "VeskaDock/docks/PanelAnimator.h"
#include "VeskaDock/hover/DockNameMeasure.h"
#include "VeskaDock/hover/DockNameSurface.h"
#include "ZavoRovu/model/Edge.h"
#include "ZavoRovu/rules/Rect.h"

namespace platform {
class Scheduler;
}

namespace veskadock {

// Where the window previews of a hovered application meet the name label: they may hold
// the pointer's aim, and a label never shows over the previews of its own icon. The
// default has no previews.
class DockNamePreviews {
public:
    virtual ~DockNamePreviews() = default;
    // The previews of another icon keep the pointer; `retry` when that grace ends.
    virtual bool holdsAim(const std::string& /*key*/, std::function<void()> /*retry*/) { return false; }
    // Where the hovered icon's Dock meets the pointer.
    struct Reach {
        // The Dock's frame as it shows (screen space); none: the icon stands for it.
        std::optional<zavorovu::Rect> dock;
        // Whether the strip's cell of the hovered item is under a screen point, wherever
        // it moved; none: only the icon's frame counts.
        std::function<bool(zavorovu::Point)> overItem;
        // The icon's picture, whose opaque part the previews stand beside; none: the icon's frame.
        std::function<QImage()> artwork;
    };
    // The icon of an application is hovered (its previews start or follow it).
    virtual void hovered(const std::string& /*key*/, std::int32_t /*pid*/, const zavorovu::Rect& /*icon*/,
                         zavorovu::Edge /*edge*/, Reach /*reach*/, std::function<void()> /*hideName*/) {}
    // The previews of that key are open on screen.
    virtual bool showing(const std::string& /*key*/) const { return false; }
    // The label of that key goes: the previews' pending capture stops or they close.
    virtual void released(const std::string& /*key*/) {}
    // The labels of that scope closed for good (a menu or popover opens over the Dock, the
    // Dock hides): the previews they started close as well.
    virtual void withdrawn(const std::string& /*scope*/) {}
    // Whether the open previews of that scope hold the pointer at a screen point.
    virtual bool holdsDock(const std::string& /*scope*/, zavorovu::Point /*point*/) const { return false; }
};

// The name label of one Dock bar: at most one at a time, moved from icon to icon while
// the pointer travels, hidden a short moment after it leaves. Main thread.
class DockNameCoordinator {
public:
    static constexpr double exitDelay = 0.05;
    static constexpr double spaceCheckLifetime = 0.12;

    struct Environment {
        platform::Scheduler* scheduler = nullptr;
        std::function<double()> now;
        // The label's window, made on first use; none: no label is ever shown (the headless
        // test mode). The scheduler runs its fades.
        std::function<std::unique_ptr<DockNameWindow>()> makePanel;
        // The text layout of the label's fonts, and which fonts those are now.
        DockNameMeasure::Text text;
        std::function<std::size_t()> fonts;
        // Whether a window (by its id) is visible, takes the pointer and shows on the
        // current workspace; none: always.
        std::function<bool(std::uintptr_t window)> windowEligible;
        std::function<zavorovu::Point()> nativePointerLocation;
        DockNamePreviews* previews = nullptr;
    };

    struct Request {
        std::string owner;
        std::string name;
        std::string detail;
        zavorovu::Rect icon;  // screen space
        zavorovu::Edge edge = zavorovu::Edge::bottom;
        std::optional<zavorovu::Rect> screen;  // the usable area of the icon's display
        double scale = 1;
        std::optional<std::int32_t> pid;
        // The Dock's panel; none: the label floats on its own.
        const DockPanel* parent = nullptr;
        // Whether the strip's cell of this item is under a screen point, and its picture.
        std::function<bool(zavorovu::Point)> overItem;
        std::function<QImage()> artwork;
    };

    explicit DockNameCoordinator(Environment environment);
    ~DockNameCoordinator();
    DockNameCoordinator(const DockNameCoordinator&) = delete;
    DockNameCoordinator& operator=(const DockNameCoordinator&) = delete;

    void present(const Request& request);
    // Only the current owner's label goes: at once, or after the exit delay (a pending
    // exit is never pushed back).
    void dismiss(const std::string& owner, bool immediate);
    void dismissAll();
    // Hidden, and the window given up; the next label makes a new one.
    void close();
    // Whether a label may show for an icon in that window (checked at most every 0.12 s).
    bool canPresent(std::uintptr_t window);
    // The workspace changed: the next check asks the window again.
    void spaceChanged() { checkedWindow_.reset(); }

    std::function<bool()> pointerAllowed;
    std::function<zavorovu::Point()> pointerLocation;
    // Asks the anchors to judge the pointer again.
    std::function<void()> refreshAnchors;
    void refreshPointer() {
        if (refreshAnchors) refreshAnchors();
    }

    const std::optional<std::string>& owner() const { return owner_; }
    bool exitPending() const { return exitDeadline_.has_value(); }
    bool hasPanel() const { return animation_ != nullptr; }
    const DockNameSurface* surface() const { return surface_; }
    const PanelAnimator* animation() const { return animation_.get(); }
    const std::optional<DockNameSurface::Label>& label() const { return label_; }
    std::size_t panelsMade() const { return panelsMade_; }
    DockNameMeasure& measure() { return measure_; }
    bool reduceMotion = false;
    // The preview key of an owner: this coordinator's scope, "/", the owner.
    std::string previewKey(const std::string& owner) const { return scope_ + "/" + owner; }
    const std::string& previewScope() const { return scope_; }

private:
    bool prepare();
    void armExit(double seconds);
    void tick();
    void cancelExit();
    DockNamePreviews& previews() const;

    Environment environment_;
    DockNameMeasure measure_;
    // The fades of the label's surface, which the animator owns.
    std::unique_ptr<PanelAnimator> animation_;
    DockNameSurface* surface_ = nullptr;
    std::optional<std::string> owner_;
    std::optional<DockNameSurface::Label> label_;
    std::optional<double> exitDeadline_;
    platform::ScopedCancellable exitTimer_;
    std::optional<std::uintptr_t> checkedWindow_;
    double checkedAt_ = 0;
    bool checkedActive_ = false;
    std::string scope_;
    std::size_t panelsMade_ = 0;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace veskadock
