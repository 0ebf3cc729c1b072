#include "VeskaDock/switcher/SwitcherMotion.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "Platform/Scheduler.h"

namespace veskadock {
namespace {

// A cubic Bézier from (0, 0) to (1, 1) through (x1, y1) and (x2, y2), read at x.
double bezier(double x1, double y1, double x2, double y2, double x) {
    const auto at = [](double a, double b, double t) {
        const double u = 1 - t;
        return 3 * u * u * t * a + 3 * u * t * t * b + t * t * t;
    };
    double low = 0;
    double high = 1;
    for (int step = 0; step < 40; ++step) {
        const double mid = (low + high) / 2;
        (at(x1, x2, mid) < x ? low : high) = mid;
    }
    return at(y1, y2, (low + high) / 2);
}

}  // namespace

SwitcherCurve SwitcherCurve::spring(double response, double damping) {
    const double omega = 2 * std::numbers::pi / response;
    return {Kind::spring, std::log(1000.0) / (std::min(damping, 1.0) * omega), response, damping};
}

double SwitcherCurve::progress(double elapsed) const {
    if (elapsed <= 0) return 0;
    if (elapsed >= duration) return 1;
    switch (kind) {
        case Kind::easeIn: return bezier(0.42, 0, 1, 1, elapsed / duration);
        case Kind::easeOut: return bezier(0, 0, 0.58, 1, elapsed / duration);
        case Kind::spring: {
            const double omega = 2 * std::numbers::pi / response;
            if (damping >= 1) return 1 - std::exp(-omega * elapsed) * (1 + omega * elapsed);
            const double decay = damping * omega;
            const double ringing = omega * std::sqrt(1 - damping * damping);
            return 1 - std::exp(-decay * elapsed) *
                           (std::cos(ringing * elapsed) + decay / ringing * std::sin(ringing * elapsed));
        }
    }
    return 1;
}

SwitcherMotion::SwitcherMotion(platform::Scheduler& scheduler, SwitcherViewModel& model, std::function<void()> frame)
    : scheduler_(scheduler), model_(model), frame_(std::move(frame)) {}

SwitcherMotion::~SwitcherMotion() = default;

void SwitcherMotion::prepareOpening() {
    stop();
    model_.scrim = 0;
    model_.popScale = model_.reduceMotion ? 1 : popStart;
}

void SwitcherMotion::open() {
    run(&SwitcherViewModel::scrim, {{model_.scrim, 1, 0, SwitcherCurve::easeOut(0.12)}});
    if (!model_.reduceMotion)
        run(&SwitcherViewModel::popScale, {{model_.popScale, 1, 0, SwitcherCurve::spring(0.16, 0.55)}});
}

void SwitcherMotion::bump(int direction) {
    if (model_.reduceMotion) return;
    const double far = bumpDistance * direction;
    run(&SwitcherViewModel::bumpOffset,
        {{model_.bumpOffset, far, 0, SwitcherCurve::easeOut(0.09)}, {far, 0, 0.09, SwitcherCurve::easeOut(0.13)}});
}

void SwitcherMotion::crossFade() {
    if (model_.reduceMotion) return;
    model_.swapOpacity = 0;
    run(&SwitcherViewModel::swapOpacity, {{0, 1, 0, SwitcherCurve::easeOut(0.2)}});
    // The body the state just published is drawn faded out from the first frame on.
    if (frame_) frame_();
}

void SwitcherMotion::slide(int direction, std::optional<SwitcherState> previous) {
    if (model_.reduceMotion) return;
    model_.slideDirection = direction < 0 ? -1 : 1;
    const double distance = slideDistance * model_.slideDirection;
    model_.stripShift = distance;
    model_.stripOpacity = 0;
    run(&SwitcherViewModel::stripShift, {{distance, 0, 0.06, SwitcherCurve::easeOut(0.15)}});
    run(&SwitcherViewModel::stripOpacity, {{0, 1, 0.06, SwitcherCurve::easeOut(0.15)}});
    model_.leaving = std::move(previous);
    if (!model_.leaving) return;
    model_.leavingShift = 0;
    model_.leavingOpacity = 1;
    run(&SwitcherViewModel::leavingShift, {{0, -distance, 0, SwitcherCurve::easeIn(0.12)}});
    run(&SwitcherViewModel::leavingOpacity, {{1, 0, 0, SwitcherCurve::easeIn(0.12)}});
}

void SwitcherMotion::closeCards() {
    model_.closingShare = 0;
    run(&SwitcherViewModel::closingShare,
        {{0, 1, 0, model_.reduceMotion ? SwitcherCurve::easeOut(0.12) : SwitcherCurve::easeIn(0.16)}});
}

void SwitcherMotion::stop() {
    tracks_.clear();
    timer_ = {};
    const SwitcherViewModel rest;
    model_.scrim = rest.scrim;
    model_.popScale = rest.popScale;
    model_.bumpOffset = rest.bumpOffset;
    model_.swapOpacity = rest.swapOpacity;
    model_.closingShare = rest.closingShare;
    model_.stripShift = rest.stripShift;
    model_.stripOpacity = rest.stripOpacity;
    model_.leaving.reset();
    model_.leavingShift = rest.leavingShift;
    model_.leavingOpacity = rest.leavingOpacity;
}

void SwitcherMotion::run(double SwitcherViewModel::*field, std::vector<Step> steps) {
    const double now = scheduler_.uptime();
    for (Step& step : steps) step.begin += now;
    std::erase_if(tracks_, [&](const Track& track) { return track.field == field; });
    tracks_.push_back({field, std::move(steps)});
    if (!timer_.isPending()) timer_ = scheduler_.every(frameInterval, "switcher.motion", [this] { tick(); });
}

void SwitcherMotion::tick() {
    const double now = scheduler_.uptime();
    for (const Track& track : tracks_) {
        const Step* current = &track.steps.front();
        for (const Step& step : track.steps)
            if (step.begin <= now) current = &step;
        const double share = current->curve.progress(now - current->begin);
        model_.*track.field = current->from + (current->to - current->from) * share;
    }
    std::erase_if(tracks_, [&](const Track& track) {
        const Step& last = track.steps.back();
        return now >= last.begin + last.curve.duration;
    });
    if (model_.leavingOpacity <= 0) model_.leaving.reset();
    if (tracks_.empty()) timer_ = {};
    if (frame_) frame_();
}

}  // namespace veskadock
