#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>

#include <QImage>

#include "VeskaDock/switcher/SwitcherState.h"

namespace veskadock {

class SwitcherWallpapers;

enum class SwitcherTrigger { option, command };

// What the switcher's panel draws; the controller writes it, the panel only reads it.
struct SwitcherViewModel {
    // None while closed.
    std::optional<SwitcherState> state;
    // The windows' pictures by window number; none without capture access.
    std::map<std::uint32_t, QImage> thumbnails;
    // Windows whose cards fade out while they close.
    std::set<std::uint32_t> closing;
    // The note that window contents are off (no capture access).
    bool contentsNote = false;
    bool dark = true;
    bool reduceMotion = false;
    // The pointer moved far enough since the opening for hovering to select.
    bool hoverArmed = false;
    SwitcherTrigger trigger = SwitcherTrigger::option;
    // The search field's caret: a byte offset into the query, where a character begins.
    std::size_t caret = 0;
    // What the input method composes at the caret, not searched for until committed; its
    // own caret a byte offset into it.
    std::string preedit;
    std::size_t preeditCaret = 0;
    // The modifier whose release switches, as its key cap names it ("Alt", "Super").
    std::string triggerKey = "Alt";
    // One more each time a display's desktop picture arrived for the map.
    int wallpaperTick = 0;
    // The map's desktop pictures; none: tiles of a gradient.
    const SwitcherWallpapers* wallpapers = nullptr;

    // What the motion of the switcher stands at (`SwitcherMotion`); the defaults are at rest.
    // The scrim's share of its full darkness.
    double scrim = 1;
    // The panel's scale about its centre, and its vertical nudge in points.
    double popScale = 1;
    double bumpOffset = 0;
    // The body's opacity while modes or displays cross-fade.
    double swapOpacity = 1;
    // -1 or +1: the strip of another display comes in from 22 pt that way, the old one leaves
    // the other way.
    double slideDirection = 1;
    double stripShift = 0;
    double stripOpacity = 1;
    // How far the closing cards have shrunk and faded away: 1, gone.
    double closingShare = 1;
    // The strip being replaced, while it leaves.
    std::optional<SwitcherState> leaving;
    double leavingShift = 0;
    double leavingOpacity = 0;
    // How far the selected card has sprung to its selected look (a spring passes 1 on its
    // way), and the window whose card lets go of it meanwhile, by the rest of the way.
    double selectionShare = 1;
    std::optional<std::uint32_t> selectionLeaving;
    // Captures fading in over their icon cards: their opacity by window number.
    std::map<std::uint32_t, double> captureFades;
    // The accent line's opacity while it fades; none: as the state has it.
    std::optional<double> accentLine;
    // The mini map's accented display and the map's active tile ease over to the new one:
    // the new one by the share, the one left by the rest.
    double miniMapShare = 1;
    std::optional<std::string> miniMapLeaving;
    double tileShare = 1;
    std::optional<std::string> tileLeaving;
};

}  // namespace veskadock
