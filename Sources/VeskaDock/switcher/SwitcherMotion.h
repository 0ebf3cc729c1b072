#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Cancellable.h"
#include "VeskaDock/switcher/SwitcherViewModel.h"

namespace platform {
class Scheduler;
}

namespace veskadock {

// How a value moves from its start to its end: the usual ease curves, or a spring that
// may overshoot and settles by itself.
struct SwitcherCurve {
    enum class Kind { easeIn, easeOut, spring };
    Kind kind = Kind::easeOut;
    double duration = 0;
    // A spring's period and damping fraction (below 1 overshoots).
    double response = 0;
    double damping = 1;

    static SwitcherCurve easeIn(double duration) { return {Kind::easeIn, duration}; }
    static SwitcherCurve easeOut(double duration) { return {Kind::easeOut, duration}; }
    // Its duration is the time its swing takes to die down below a thousandth.
    static SwitcherCurve spring(double response, double damping);

    // The share of the way travelled `elapsed` seconds in: 0 at the start, exactly 1 from
    // the end on.
    double progress(double elapsed) const;
};

// What the state alone says of the accent line, the mini map's accented display and the
// map's active tile.
bool switcherAccentLine(const SwitcherState& state);
// The display the mini map fills with the accent: the one focused, unless it is here or
// the send picker is open.
std::optional<std::string> switcherMiniMapAccent(const SwitcherState& state);
// The display of the selected item, in map mode.
std::optional<std::string> switcherActiveTile(const SwitcherState& state);
// How much of `display`'s accented look shows, 0 to 1, while `model` moves.
double switcherMiniMapWeight(const SwitcherViewModel& model, const std::string& display);
double switcherTileWeight(const SwitcherViewModel& model, const std::string& display);

// The switcher's motion: the scrim fading in and the panel's pop at opening, the bump at an
// edge, the cross-fade of the body, the strips sliding between displays, the selected
// card's spring, captures fading in, and the accent line, the mini map and the map's tiles
// easing to a new look. It writes the moving values into the view model on a frame timer
// of the scheduler and calls `frame` after each step. With reduced motion (the model's
// `reduceMotion`) nothing moves or springs: the scrim and the accents still fade, a
// closing card fades quicker, and captures and the selection show at once.
// Main thread only.
class SwitcherMotion {
public:
    static constexpr double frameInterval = 1.0 / 60;
    static constexpr double popStart = 0.985;
    static constexpr double bumpDistance = 5;
    static constexpr double slideDistance = 22;

    SwitcherMotion(platform::Scheduler& scheduler, SwitcherViewModel& model, std::function<void()> frame);
    ~SwitcherMotion();
    SwitcherMotion(const SwitcherMotion&) = delete;
    SwitcherMotion& operator=(const SwitcherMotion&) = delete;

    // Before the panel is shown: the scrim clear and the panel a little small.
    void prepareOpening();
    // Once it is shown: the scrim fades in, the panel springs to its size.
    void open();
    // Nothing further that way (-1 up, +1 down, 0 none): a short push and back.
    void bump(int direction);
    // The body fades in anew.
    void crossFade();
    // The strip now shows another display, `previous` the state it showed before.
    void slide(int direction, std::optional<SwitcherState> previous);
    // The cards of the model's `closing` windows shrink and fade away.
    void closeCards();
    // The model's state was `before` until now: the selected card springs, the accent
    // line, the mini map and the map's active tile ease to what the new state shows.
    void follow(const std::optional<SwitcherState>& before);
    // These windows' captures are new in the model's thumbnails: they fade in.
    void capturesArrived(const std::vector<std::uint32_t>& windows);
    // Everything at rest at once, nothing running.
    void stop();

    bool running() const { return !tracks_.empty(); }

private:
    struct Step {
        double from = 0;
        double to = 0;
        double begin = 0;
        SwitcherCurve curve;
    };
    struct Track {
        // One track a name: a new one takes its place.
        std::string name;
        std::function<void(double)> set;
        // In time order; each takes over from the one before once it begins.
        std::vector<Step> steps;
        // After the last value is set.
        std::function<void()> done;
    };

    void run(std::string name, double SwitcherViewModel::*field, std::vector<Step> steps);
    void run(std::string name, std::function<void(double)> set, std::vector<Step> steps,
             std::function<void()> done = {});
    void tick();

    platform::Scheduler& scheduler_;
    SwitcherViewModel& model_;
    std::function<void()> frame_;
    std::vector<Track> tracks_;
    platform::ScopedCancellable timer_;
};

}  // namespace veskadock
