/*
 * Runs the label that names the hovered Dock item, and tells the window previews which item has
 * the pointer. A hover enters through present, which consults the previews first, then has prepare
 * make the window if needed, measures the text and hands the result to the surface and its
 * animator. Leaving goes through dismiss, which sets a deadline that a timer and tick carry out,
 * unless a new label cancels it. The current owner ties these steps together: dismissals and late
 * callbacks for another owner change nothing. The animator owns the surface, so the raw surface
 * pointer is cleared whenever the animator goes.
 */
#include "VeskaDock/hover/DockNameCoordinator.h"

#include <cmath>

#include "Platform/Scheduler.h"
#include "VeskaDock/docks/DockPanel.h"
#include "ZavoRovu/foundation/Uuid.h"
#include "ZavoRovu/rules/DockNameGeometry.h"

namespace veskadock {

using zavorovu::Edge;
using zavorovu::Rect;

namespace {

// NaN or infinity in one field is enough to reject the frame; a zero width or height passes.
bool finite(const Rect& r) {
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.w) && std::isfinite(r.h);
}

}  // namespace

// environment_ is declared before measure_, so the text functions are read from the member already
// moved in, not from the emptied parameter. The random scope keeps equal owner names in two
// coordinators from sharing a preview key.
DockNameCoordinator::DockNameCoordinator(Environment environment)
    : environment_(std::move(environment)), measure_(environment_.text), scope_(zavorovu::Uuid::random().text()) {}

DockNameCoordinator::~DockNameCoordinator() {
    exitTimer_.cancel();
    surface_ = nullptr;
    animation_.reset();
}

// The fallback object is shared by all coordinators without previews; its base methods keep no
// state, so callers need no null check.
DockNamePreviews& DockNameCoordinator::previews() const {
    static DockNamePreviews none;
    return environment_.previews ? *environment_.previews : none;
}

void DockNameCoordinator::present(const Request& request) {
    if (pointerAllowed && !pointerAllowed()) return dismissAll();
    const std::string key = previewKey(request.owner);
    std::weak_ptr<int> life = life_;
    // While other previews hold the aim, the current label and owner stay as they are. The retry
    // may outlive this object, so it tests the weak pointer before touching it.
    if (previews().holdsAim(key, [this, life] {
            if (!life.expired()) refreshPointer();
        }))
        return;
    if (request.pid) {
        DockNamePreviews::Reach reach{std::nullopt, request.overItem, request.artwork};
        if (request.parent) reach.dock = request.parent->dockContentFrame();
        previews().hovered(key, *request.pid, request.icon, request.edge, std::move(reach),
                           [this, life, owner = request.owner] {
            // The pointer may have moved on by the time this runs, hence the owner check. Only the
            // label hides: owner_ stays set, so a later dismiss still releases the previews.
            if (life.expired() || owner_ != owner || !animation_) return;
            animation_->setVisible(false, false, false);
        });
    } else if (owner_ && *owner_ != request.owner) {
        previews().released(previewKey(*owner_));
    }
    if (previews().showing(key)) return;
    // Nothing to point at, nothing to say: no label (the previews above still start).
    if (!finite(request.icon) || !std::isfinite(request.scale)) return;
    if (DockNameMeasure::shownName(request.name).empty() || !prepare()) return;

    cancelExit();
    owner_ = request.owner;
    const DockNameMeasure::Size size =
        measure_.measure(request.name, request.detail, environment_.fonts ? environment_.fonts() : 0);
    // The tip adds depth on the side facing the Dock: a 90 by 30 text size becomes 90 + tipDepth
    // wide at a left or right edge, and 30 + tipDepth high otherwise.
    const bool across = request.edge == Edge::left || request.edge == Edge::right;
    const double width = size.w + (across ? DockNameMeasure::tipDepth : 0);
    const double height = size.h + (across ? 0 : DockNameMeasure::tipDepth);
    DockNameSurface::Label label;
    label.name = DockNameMeasure::shownName(request.name);
    label.detail = DockNameMeasure::shownDetail(request.detail);
    label.frame =
        zavorovu::DockNameGeometry::frame(request.icon, width, height, request.edge, request.screen, request.scale);
    if (request.edge != Edge::floating) label.tipEdge = request.edge;
    label.body = DockNameMeasure::body({label.frame.w, label.frame.h}, label.tipEdge);
    label.tip = DockNameMeasure::tipPosition(request.icon, label.frame, request.edge, !label.detail.empty());
    label_ = label;
    surface_->setLabel(label);
    surface_->prepareCanvas(request.parent, request.edge, label.frame);
    // The label belongs to its Dock's window while it shows; a hidden one is let go.
    DockNameWindow& window = surface_->window();
    const PanelWindow* parent = request.parent ? &request.parent->window() : nullptr;
    if (window.parent() != parent) window.setParent(parent);
    // The label moves from icon to icon at once; only its coming and going fade.
    animation_->setHoverFrame(label.frame, request.edge, false);
    if (!animation_->wantsVisible()) animation_->setVisible(true, !reduceMotion, false);
    surface_->placeLabel();
}

void DockNameCoordinator::dismiss(const std::string& owner, bool immediate) {
    // Moving from a to b may present b before a is dismissed; that late dismissal must not take
    // b's label down.
    if (!owner_ || *owner_ != owner) return;
    previews().released(previewKey(owner));
    if (immediate) return dismissAll();
    // With a deadline of 10.05 set at 10.00, another dismissal at 10.03 leaves it at 10.05.
    if (exitDeadline_) return;
    const double now = environment_.now ? environment_.now() : 0;
    exitDeadline_ = now + exitDelay;
    armExit(exitDelay);
}

void DockNameCoordinator::armExit(double seconds) {
    if (!environment_.scheduler) return;
    std::weak_ptr<int> life = life_;
    exitTimer_ = environment_.scheduler->after(seconds, "name label exit", [this, life] {
        if (!life.expired()) tick();
    });
}

void DockNameCoordinator::tick() {
    if (!exitDeadline_) return;
    // Without a clock the deadline itself counts as now, so the first firing ends the label
    // instead of rearming.
    const double now = environment_.now ? environment_.now() : *exitDeadline_;
    // A coarse timer (or a clock of its own) can fire before the deadline: it waits out
    // the rest rather than leaving the label up for good.
    if (*exitDeadline_ > now) return armExit(*exitDeadline_ - now);
    exitDeadline_.reset();
    exitTimer_.cancel();
    owner_.reset();
    label_.reset();
    if (animation_) animation_->setVisible(false, !reduceMotion, false);
}

void DockNameCoordinator::cancelExit() {
    exitDeadline_.reset();
    exitTimer_.cancel();
}

void DockNameCoordinator::dismissAll() {
    // The key is built from owner_, so the release has to come before the reset.
    if (owner_) previews().released(previewKey(*owner_));
    owner_.reset();
    label_.reset();
    cancelExit();
    if (animation_) animation_->setVisible(false, false, false);
}

void DockNameCoordinator::close() {
    dismissAll();
    // Withdraws the whole scope even if no label window was ever made, since previews can start
    // without one.
    previews().withdrawn(scope_);
    if (!animation_) return;
    animation_->stop();
    surface_->window().setParent(nullptr);
    surface_ = nullptr;
    animation_.reset();
}

bool DockNameCoordinator::canPresent(std::uintptr_t window) {
    const double now = environment_.now ? environment_.now() : 0;
    // A yes given at 5.00 still answers at 5.11, but at 5.13 the window is asked again. Without a
    // clock the age stays 0, so a yes lasts until another window is checked or the workspace
    // changes.
    if (checkedWindow_ == window && now - checkedAt_ < spaceCheckLifetime) return checkedActive_;
    checkedWindow_ = window;
    checkedAt_ = now;
    checkedActive_ = !environment_.windowEligible || environment_.windowEligible(window);
    // A no is not kept: forgetting the window makes the next call ask afresh, so a label is not
    // held back once the window becomes eligible.
    if (!checkedActive_) checkedWindow_.reset();
    return checkedActive_;
}

bool DockNameCoordinator::prepare() {
    if (animation_) return true;
    if (!environment_.makePanel || !environment_.scheduler) return false;
    std::unique_ptr<DockNameWindow> window = environment_.makePanel();
    if (!window) return false;
    auto surface = std::make_unique<DockNameSurface>(std::move(window));
    // Taken before the move below, which hands ownership to the animator.
    surface_ = surface.get();
    animation_ = std::make_unique<PanelAnimator>(std::move(surface), *environment_.scheduler,
                                                 PanelAnimator::Options::nameLabel());
    // A hidden label is let go by its Dock and starts the next show without a canvas.
    animation_->completed = [surface = surface_](bool visible) {
        if (visible) return;
        surface->window().setParent(nullptr);
        surface->resetCanvas();
    };
    ++panelsMade_;
    return true;
}

}  // namespace veskadock
