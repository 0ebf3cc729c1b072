/*
 * Animates the switcher by writing changing numbers into the view model and asking for a frame
 * after each tick. Callers start named tracks, each a list of timed steps with a curve; one
 * repeating timer drives them all and is dropped when none is left. State changes go through
 * follow(), which compares the earlier state with the one already in the model, so the model must
 * be updated first. While something fades, the model holds both the item being left and a share
 * from 0 to 1, and the weight functions turn these into a strength for each display.
 */
#include "VeskaDock/switcher/SwitcherMotion.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "Platform/Scheduler.h"

namespace veskadock {
namespace {

// A cubic Bézier from (0, 0) to (1, 1) through (x1, y1) and (x2, y2), read at x.
double bezier(double x1, double y1, double x2, double y2, double x) {
    // The end points 0 and 1 are built in: the first term vanishes and the last is plain t cubed.
    const auto at = [](double a, double b, double t) {
        const double u = 1 - t;
        return 3 * u * u * t * a + 3 * u * t * t * b + t * t * t;
    };
    double low = 0;
    double high = 1;
    // With control points between 0 and 1, x only grows with t, so halving finds the t for this x;
    // 40 halvings leave an interval of about 1e-12.
    for (int step = 0; step < 40; ++step) {
        const double mid = (low + high) / 2;
        (at(x1, x2, mid) < x ? low : high) = mid;
    }
    return at(y1, y2, (low + high) / 2);
}

}  // namespace

// The duration is the time the decay exp(-damping * omega * t) takes to fall to a thousandth. A
// response of 0.16 with damping 0.55 gives omega of about 39.3 and a duration of about 0.32 s,
// twice the response.
SwitcherCurve SwitcherCurve::spring(double response, double damping) {
    const double omega = 2 * std::numbers::pi / response;
    return {Kind::spring, std::log(1000.0) / (std::min(damping, 1.0) * omega), response, damping};
}

// Both ends are exact: 0 before the start, so a delayed step holds its first value, and 1 from the
// duration on, which removes the rest of a spring's swing. In between, an underdamped spring may
// pass 1.
double SwitcherCurve::progress(double elapsed) const {
    if (elapsed <= 0) return 0;
    if (elapsed >= duration) return 1;
    switch (kind) {
        case Kind::easeIn: return bezier(0.42, 0, 1, 1, elapsed / duration);
        case Kind::easeOut: return bezier(0, 0, 0.58, 1, elapsed / duration);
        case Kind::spring: {
            const double omega = 2 * std::numbers::pi / response;
            // Critical damping needs its own formula, because the ringing frequency below would be
            // 0 and is divided by.
            if (damping >= 1) return 1 - std::exp(-omega * elapsed) * (1 + omega * elapsed);
            const double decay = damping * omega;
            const double ringing = omega * std::sqrt(1 - damping * damping);
            return 1 - std::exp(-decay * elapsed) *
                           (std::cos(ringing * elapsed) + decay / ringing * std::sin(ringing * elapsed));
        }
    }
    return 1;
}

bool switcherAccentLine(const SwitcherState& state) {
    return state.mode == SwitcherMode::strip && state.view != state.here;
}

// In strip mode the accent follows the viewed display, otherwise the selected item's display, or
// `here` with nothing selected. The result is empty when that is `here` itself, and while a send
// target is being picked.
std::optional<std::string> switcherMiniMapAccent(const SwitcherState& state) {
    if (state.sendPick) return std::nullopt;
    std::string focus = state.view;
    if (state.mode != SwitcherMode::strip) {
        const auto selected = state.selected();
        focus = selected ? selected->display : state.here;
    }
    if (focus == state.here) return std::nullopt;
    return focus;
}

std::optional<std::string> switcherActiveTile(const SwitcherState& state) {
    if (state.mode != SwitcherMode::map) return std::nullopt;
    const auto selected = state.selected();
    if (!selected) return std::nullopt;
    return selected->display;
}

namespace {

// At a share of 0.25 the new display gets 0.25 and the one being left 0.75; a display that is both
// gets 1. An empty optional equals no display, so fading to or from nothing works too.
double weight(const std::optional<std::string>& now, const std::optional<std::string>& leaving, double share,
              const std::string& display) {
    double made = 0;
    if (now == display) made += share;
    if (leaving == display) made += 1 - share;
    return std::clamp(made, 0.0, 1.0);
}

}  // namespace

double switcherMiniMapWeight(const SwitcherViewModel& model, const std::string& display) {
    if (!model.state) return 0;
    return weight(switcherMiniMapAccent(*model.state), model.miniMapLeaving, model.miniMapShare, display);
}

double switcherTileWeight(const SwitcherViewModel& model, const std::string& display) {
    if (!model.state) return 0;
    return weight(switcherActiveTile(*model.state), model.tileLeaving, model.tileShare, display);
}

SwitcherMotion::SwitcherMotion(platform::Scheduler& scheduler, SwitcherViewModel& model, std::function<void()> frame)
    : scheduler_(scheduler), model_(model), frame_(std::move(frame)) {}

SwitcherMotion::~SwitcherMotion() = default;

// Goes before open(), which starts from the values set here. stop() comes first because it would
// put them back to rest.
void SwitcherMotion::prepareOpening() {
    stop();
    model_.scrim = 0;
    model_.popScale = model_.reduceMotion ? 1 : popStart;
}

void SwitcherMotion::open() {
    run("scrim", &SwitcherViewModel::scrim, {{model_.scrim, 1, 0, SwitcherCurve::easeOut(0.12)}});
    if (!model_.reduceMotion)
        run("pop", &SwitcherViewModel::popScale, {{model_.popScale, 1, 0, SwitcherCurve::spring(0.16, 0.55)}});
}

// Starts at the current offset, so a second bump during the first doesn't jump. The way back
// begins at 0.09 s, just as the way out ends.
void SwitcherMotion::bump(int direction) {
    if (model_.reduceMotion) return;
    const double far = bumpDistance * direction;
    run("bump", &SwitcherViewModel::bumpOffset,
        {{model_.bumpOffset, far, 0, SwitcherCurve::easeOut(0.09)}, {far, 0, 0.09, SwitcherCurve::easeOut(0.13)}});
}

void SwitcherMotion::crossFade() {
    if (model_.reduceMotion) return;
    model_.swapOpacity = 0;
    run("swap", &SwitcherViewModel::swapOpacity, {{0, 1, 0, SwitcherCurve::easeOut(0.2)}});
    // The body the state just published is drawn faded out from the first frame on.
    if (frame_) frame_();
}

// The old strip leaves over 0.12 s while the new one waits 0.06 s and arrives at 0.21 s, so they
// overlap briefly. The start values are written at once because a track writes nothing before its
// first tick.
void SwitcherMotion::slide(int direction, std::optional<SwitcherState> previous) {
    if (model_.reduceMotion) return;
    model_.slideDirection = direction < 0 ? -1 : 1;
    const double distance = slideDistance * model_.slideDirection;
    model_.stripShift = distance;
    model_.stripOpacity = 0;
    run("strip.shift", &SwitcherViewModel::stripShift, {{distance, 0, 0.06, SwitcherCurve::easeOut(0.15)}});
    run("strip.opacity", &SwitcherViewModel::stripOpacity, {{0, 1, 0.06, SwitcherCurve::easeOut(0.15)}});
    model_.leaving = std::move(previous);
    if (!model_.leaving) return;
    model_.leavingShift = 0;
    model_.leavingOpacity = 1;
    run("leaving.shift", &SwitcherViewModel::leavingShift, {{0, -distance, 0, SwitcherCurve::easeIn(0.12)}});
    run("leaving.opacity", &SwitcherViewModel::leavingOpacity, {{1, 0, 0, SwitcherCurve::easeIn(0.12)}});
}

// Runs under reduced motion too, with a shorter, gentler curve.
void SwitcherMotion::closeCards() {
    model_.closingShare = 0;
    run("closing", &SwitcherViewModel::closingShare,
        {{0, 1, 0, model_.reduceMotion ? SwitcherCurve::easeOut(0.12) : SwitcherCurve::easeIn(0.16)}});
}

// Dropped tracks don't get their `done` called, so what those callbacks would clear is cleared
// here. The resting numbers come from a default-constructed model, which keeps them in one place.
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
    model_.selectionShare = rest.selectionShare;
    model_.selectionLeaving.reset();
    model_.captureFades.clear();
    model_.accentLine.reset();
    model_.miniMapShare = rest.miniMapShare;
    model_.miniMapLeaving.reset();
    model_.tileShare = rest.tileShare;
    model_.tileLeaving.reset();
}

void SwitcherMotion::follow(const std::optional<SwitcherState>& before) {
    if (!before || !model_.state) return;
    const SwitcherState& after = *model_.state;
    // The selected card springs to its grown look while the one before springs back, on
    // the same strip only: a strip of another display or mode comes in as it is.
    const auto selectedWindow = [](const SwitcherState& state) -> std::optional<std::uint32_t> {
        const auto item = state.selected();
        if (!item || !item->window) return std::nullopt;
        return item->window->id;
    };
    const auto was = selectedWindow(*before);
    const auto now = selectedWindow(after);
    if (!model_.reduceMotion && after.mode != SwitcherMode::map && before->mode == after.mode &&
        before->view == after.view && was != now) {
        model_.selectionLeaving = was;
        model_.selectionShare = 0;
        run("selection", &SwitcherViewModel::selectionShare, {{0, 1, 0, SwitcherCurve::spring(0.18, 0.62)}});
        // run() appends its track last, so back() is the one just started.
        tracks_.back().done = [this] { model_.selectionLeaving.reset(); };
    }
    const bool accentBefore = switcherAccentLine(*before);
    if (accentBefore != switcherAccentLine(after)) {
        // A change back in mid-fade continues from the value reached: at 0.4 on the way up, it
        // goes from 0.4 to 0. `accentLine` holds a value only while the fade runs.
        const double from = model_.accentLine.value_or(accentBefore ? 1 : 0);
        const double to = accentBefore ? 0 : 1;
        model_.accentLine = from;
        run(
            "accent", [this](double value) { model_.accentLine = value; },
            {{from, to, 0, SwitcherCurve::easeOut(0.15)}}, [this] { model_.accentLine.reset(); });
    }
    // Fades from one optional display to another; the leaving one is kept until the track ends,
    // since its weight is 1 minus the share.
    const auto ease = [&](const char* name, std::optional<std::string> was, std::optional<std::string> now,
                          double SwitcherViewModel::*share, std::optional<std::string> SwitcherViewModel::*leaving,
                          double duration) {
        if (was == now) return;
        model_.*leaving = std::move(was);
        model_.*share = 0;
        run(name, share, {{0, 1, 0, SwitcherCurve::easeOut(duration)}});
        tracks_.back().done = [this, leaving] { (model_.*leaving).reset(); };
    };
    ease("minimap", switcherMiniMapAccent(*before), switcherMiniMapAccent(after), &SwitcherViewModel::miniMapShare,
         &SwitcherViewModel::miniMapLeaving, 0.18);
    ease("tile", switcherActiveTile(*before), switcherActiveTile(after), &SwitcherViewModel::tileShare,
         &SwitcherViewModel::tileLeaving, 0.15);
}

// Each window has its own track name, so captures fade independently and a repeated arrival
// restarts only its own. The entry is erased at the end, leaving the map with running fades only.
void SwitcherMotion::capturesArrived(const std::vector<std::uint32_t>& windows) {
    if (model_.reduceMotion) return;
    for (const std::uint32_t window : windows) {
        model_.captureFades[window] = 0;
        run(
            "capture." + std::to_string(window), [this, window](double value) { model_.captureFades[window] = value; },
            {{0, 1, 0, SwitcherCurve::easeOut(0.12)}}, [this, window] { model_.captureFades.erase(window); });
    }
}

void SwitcherMotion::run(std::string name, double SwitcherViewModel::*field, std::vector<Step> steps) {
    run(
        std::move(name), [this, field](double value) { model_.*field = value; }, std::move(steps));
}

// Steps come in with begins relative to now, in rising order, and there must be at least one. A
// track of the same name is replaced without its `done` being called, so the old run can't clear
// what the new one has just set.
void SwitcherMotion::run(std::string name, std::function<void(double)> set, std::vector<Step> steps,
                         std::function<void()> done) {
    const double now = scheduler_.uptime();
    for (Step& step : steps) step.begin += now;
    std::erase_if(tracks_, [&](const Track& track) { return track.name == name; });
    tracks_.push_back({std::move(name), std::move(set), std::move(steps), std::move(done)});
    if (!timer_.isPending()) timer_ = scheduler_.every(frameInterval, "switcher.motion", [this] { tick(); });
}

void SwitcherMotion::tick() {
    const double now = scheduler_.uptime();
    for (const Track& track : tracks_) {
        // The last step already begun wins; before any has, the first holds its starting value. In
        // a bump at 0.1 s that is the second step, 0.01 s in.
        const Step* current = &track.steps.front();
        for (const Step& step : track.steps)
            if (step.begin <= now) current = &step;
        const double share = current->curve.progress(now - current->begin);
        track.set(current->from + (current->to - current->from) * share);
    }
    // Callbacks are collected and called after the erasing, so one that starts a new track doesn't
    // change the list while it is being walked.
    std::vector<std::function<void()>> finished;
    std::erase_if(tracks_, [&](Track& track) {
        const Step& last = track.steps.back();
        if (now < last.begin + last.curve.duration) return false;
        if (track.done) finished.push_back(std::move(track.done));
        return true;
    });
    for (const auto& done : finished) done();
    // The leaving strip has no `done` of its own; it is released once it has faded out.
    if (model_.leavingOpacity <= 0) model_.leaving.reset();
    if (tracks_.empty()) timer_ = {};
    // Comes last, so the frame sees the final values and the cleared leftovers together.
    if (frame_) frame_();
}

}  // namespace veskadock
