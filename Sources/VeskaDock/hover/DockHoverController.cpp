/*
 * Turns pointer positions into magnified strip poses and eases from one to the next on the frame
 * clock. move() sets a target and starts the clock, tick() advances the pose through a two-stage
 * filter, and finish() lands exactly on the target. Those paths, like settle() and reset(),
 * publish through commit(), which keeps the presentation and the geometry listeners in step. While
 * a hold is active, pointer moves are recorded but the pose stays put.
 */
#include "VeskaDock/hover/DockHoverController.h"

#include <cmath>
#include <limits>
#include <utility>

#include "VeskaDock/docks/DockAnimationClock.h"

namespace veskadock {

using zavorovu::MagnifiedStrip;
using zavorovu::PreparedDockMagnification;

namespace {

constexpr double unlimited = std::numeric_limits<double>::infinity();

// NaN and infinity count as no pointer, so they lead to the resting layout.
std::optional<double> finite(std::optional<double> value) {
    if (value && !std::isfinite(*value)) return std::nullopt;
    return value;
}

}  // namespace

DockHoverController::DockHoverController(std::function<double()> now, DockAnimationClock& clock)
    : now_(std::move(now)),
      clock_(clock),
      pose_(PreparedDockMagnification({}, {}, 0, 48, 1, unlimited).layout(std::nullopt)),
      geometry_({}, {}, 6, 48, 1, unlimited) {
    inputs_.spacing = 6;
    inputs_.lengthLimit = unlimited;
    clock_.callback = [this] { tick(); };
    clock_.diagnosticContext = [this] {
        return nlohmann::json{
            {"nativePresentation", presentation_ ? presentation_->presentationDiagnostics() : nlohmann::json::object()},
            {"swiftUIPosePublications", posePublications_},
            {"usesNativePresentation", presentation_ != nullptr}};
    };
}

DockHoverController::~DockHoverController() {
    // The clock is only referenced here and its callbacks capture this object, so they are cleared
    // before it goes.
    clock_.callback = nullptr;
    clock_.diagnosticContext = nullptr;
}

bool DockHoverController::easing() const { return clock_.isRunning(); }

void DockHoverController::attach(DockHoverPresentation* presentation) {
    presentation_ = presentation;
    if (presentation_) presentation_->prepareHoverPose(pose_);
}

void DockHoverController::detach(DockHoverPresentation* presentation) {
    // A late detach from a presentation that has already been replaced leaves the new one
    // attached.
    if (presentation_ == presentation) presentation_ = nullptr;
}

MagnifiedStrip DockHoverController::layout(std::optional<double> pointer) {
    ++layoutEvaluations_;
    return geometry_.layout(pointer);
}

void DockHoverController::dropEasing() {
    clock_.stop();
    target_.reset();
    filteredTarget_.reset();
    lastTick_.reset();
    pendingTarget_ = false;
}

void DockHoverController::dismiss() {
    if (dismissNames) dismissNames();
}

void DockHoverController::configure(const MagnificationInputs& inputs, bool reduceMotion) {
    reduceMotion_ = reduceMotion;
    HoverFacts facts;
    facts.pointer = pointer_;
    facts.holders = holds();
    facts.settlesNextConfiguration = settlesNextConfiguration;
    facts.reduceMotion = reduceMotion;
    facts.clockRunning = clock_.isRunning();
    const int evaluations = magnification_.layoutEvaluations;
    const MagnificationPlan plan = planMagnification(magnification_, inputs, facts);
    // The planner's counter is cumulative, so only the layouts made by this call are added.
    layoutEvaluations_ += magnification_.layoutEvaluations - evaluations;
    if (plan.change == MagnificationChange::unchanged) {
        if (plan.finishEasing) finish();
        return;
    }
    ++geometryPreparations_;
    geometry_ = *magnification_.geometry;
    inputs_ = magnification_.stored;
    if (plan.change == MagnificationChange::rescaled) {
        // The ease is not stopped here: with the clock running and a pointer present, move() marks
        // the target stale and the next tick lays it out with the new geometry.
        move(pointer_);
        return;
    }
    clock_.stop();
    target_.reset();
    filteredTarget_.reset();
    lastTick_.reset();
    restingLength_ = magnification_.restingLength;
    // Used up only by a full reconfiguration; an unchanged or rescaled one returns earlier and
    // leaves the flag set.
    settlesNextConfiguration = false;
    if (plan.commit) commit(*plan.commit);
    if (plan.move) move(pointer_);
}

void DockHoverController::move(std::optional<double> pointer) {
    // Stored before the hold check, so the pose can resume at the latest pointer once the hold
    // ends.
    pointer_ = finite(pointer);
    if (holds()) return;
    // While easing, moves between frames only mark the target stale: one layout a frame.
    if (clock_.isRunning() && !reduceMotion_ && pointer_) {
        pendingTarget_ = true;
        return;
    }
    pendingTarget_ = false;
    MagnifiedStrip next = layout(pointer_);
    if ((target_ && *target_ == next) || (next == pose_ && !clock_.isRunning())) {
        if (presentation_) presentation_->refreshHoverNames();
        return;
    }
    target_ = std::move(next);
    if (reduceMotion_) return finish();
    if (*target_ == pose_ && (!filteredTarget_ || *filteredTarget_ == pose_)) return finish();
    // A new target during a running ease keeps filteredTarget_ and lastTick_, so the motion
    // carries on without a jump in speed.
    if (clock_.isRunning()) return;
    // Starting the filter at the current pose makes the ease begin from standstill.
    filteredTarget_ = pose_;
    lastTick_ = now_();
    clock_.start();
}

double DockHoverController::frameTime() const {
    // Both sources must share one origin and unit, because lastTick_ starts from now_() and is
    // then compared with the presentation time.
    if (const auto& presented = clock_.presentationTime()) return *presented;
    return now_();
}

void DockHoverController::tick() {
    if (pendingTarget_) {
        pendingTarget_ = false;
        target_ = layout(pointer_);
    }
    if (!target_) return;
    const MagnifiedStrip& target = *target_;
    // The filtered target must be close as well, since a pose near the target would still be drawn
    // away by a filter that lags elsewhere.
    if (pose_.distance(target) < finishDistance &&
        (!filteredTarget_ || filteredTarget_->distance(target) < finishDistance))
        return finish();
    const double t = frameTime();
    const double dt = std::max(t - lastTick_.value_or(t), 0.0);
    lastTick_ = t;
    // A zero step would make 1 - w zero and the division below invalid.
    if (!(dt > 0)) return;
    const double x = dt / timeConstant;
    const double w = std::exp(-x);
    const MagnifiedStrip f = filteredTarget_ ? *filteredTarget_ : pose_;
    // Exact step of two chained low-pass filters, so the result for a fixed target does not depend
    // on the frame rate. Easing from 0 to 1 with x = 1: w is 0.368, the filter reaches 0.632, lead
    // is 0.418 and the pose becomes 0.264.
    const MagnifiedStrip lead = target.interpolated(f, x * w / (1 - w));
    filteredTarget_ = f.interpolated(target, 1 - w);
    MagnifiedStrip next = pose_.interpolated(lead, 1 - w);
    if (next.distance(target) >= finishDistance || filteredTarget_->distance(target) >= finishDistance)
        return commit(next);
    finish();
}

void DockHoverController::finish() {
    if (pendingTarget_) target_ = layout(pointer_);
    // Copied, because dropEasing() clears target_ before the commit.
    MagnifiedStrip final = target_ ? *target_ : pose_;
    dropEasing();
    commit(final);
}

void DockHoverController::commit(const MagnifiedStrip& pose) {
    ++commits_;
    if (!presentation_) {
        ++posePublications_;
        // Runs while pose_ still holds the previous pose; geometryChanged below already sees the
        // new one.
        if (posePublished) posePublished();
    }
    pose_ = pose;
    if (presentation_) presentation_->prepareHoverPose(pose_);
    if (geometryChanged) geometryChanged();
    if (presentation_) presentation_->presentHoverPose();
}

void DockHoverController::settle() {
    if (holds()) return;
    target_ = layout(pointer_);
    finish();
}

void DockHoverController::reset() {
    // Selections are forgotten but context menus are not. A later setTextSelecting(owner, false)
    // then finds nothing to erase and moves nothing.
    textSelections_.clear();
    pointer_.reset();
    pendingTarget_ = false;
    dismiss();
    MagnifiedStrip rest = layout(std::nullopt);
    if (rest == pose_ && !target_) return;
    target_ = std::move(rest);
    finish();
}

void DockHoverController::beginContextMenu(const zavorovu::Uuid& owner) {
    contextMenus_.insert(owner);
    // Freezes the pose where it stands, even halfway through an ease.
    dropEasing();
    dismiss();
    if (closePreviews) closePreviews();
}

void DockHoverController::endContextMenu(const zavorovu::Uuid& owner, bool resume) {
    // An owner that is not registered, or was already released, changes nothing. Without resume
    // the pose stays as it is until something else moves it.
    if (contextMenus_.erase(owner) == 0) return;
    if (resume && !holds()) move(pointer_);
}

void DockHoverController::setTextSelecting(const zavorovu::Uuid& owner, bool active) {
    if (active) {
        textSelections_.insert(owner);
        dropEasing();
        dismiss();
        return;
    }
    // Only the last selection to end resumes the pointer, and then only if no context menu is
    // open.
    if (textSelections_.erase(owner) == 0 || !textSelections_.empty()) return;
    if (contextMenus_.empty()) move(pointer_);
}

bool DockHoverController::keepsNativeCanvas() const {
    if (!presentation_) return false;
    if (clock_.isRunning()) return true;
    // With magnification on, the canvas stays while the pointer is inside or the pose is still
    // larger than at rest: a cross size of 60 for 48 icons leaves 12, which keeps it.
    return inputs_.maximumScale > 1 &&
           (pointer_.has_value() || pose_.length > restingLength_ || pose_.crossSize - inputs_.iconSize > 0);
}

void DockHoverController::setInvertMagnification(bool inverted) {
    if (invertMagnification_ == inverted) return;
    invertMagnification_ = inverted;
    if (invertMagnificationChanged) invertMagnificationChanged(inverted);
}

}  // namespace veskadock
