#pragma once

#include <optional>
#include <string>
#include <vector>

#include "VeskaDock/switcher/SwitcherValues.h"

// What the header's chips and the footer's actions announce; derived from the state
// alone (SwitcherState::hints and SwitcherState::footer).
namespace veskadock {

struct SwitcherHint {
    enum class Kind {
        above,               // name: Up at the top row goes there
        below,               // name: Down at the bottom row goes there
        aboveAndBelow,       // name: Up and Down both go there
        displayNumbers,      // count: typing a number shows that display's strip
        openDisplayNumbers,  // count: in the map, typing a number opens it
        mapReturn,           // name or nothing (this display): A returns to a strip
        matches,             // count of total
        rows,
        allDisplays,
        search,
        move,
        pickDisplay,
    };

    Kind kind = Kind::search;
    std::optional<std::string> name{};
    int count = 0;
    int total = 0;

    static SwitcherHint above(std::string name) { return {Kind::above, std::move(name)}; }
    static SwitcherHint below(std::string name) { return {Kind::below, std::move(name)}; }
    static SwitcherHint aboveAndBelow(std::string name) { return {Kind::aboveAndBelow, std::move(name)}; }
    static SwitcherHint displayNumbers(int count) { return {Kind::displayNumbers, std::nullopt, count}; }
    static SwitcherHint openDisplayNumbers(int count) { return {Kind::openDisplayNumbers, std::nullopt, count}; }
    static SwitcherHint mapReturn(std::optional<std::string> name) { return {Kind::mapReturn, std::move(name)}; }
    static SwitcherHint matches(int count, int of) { return {Kind::matches, std::nullopt, count, of}; }
    static SwitcherHint of(Kind kind) { return {kind}; }

    friend bool operator==(const SwitcherHint&, const SwitcherHint&) = default;
};

struct SwitcherFooterItem {
    enum class Kind {
        sendTo,       // name: the target, or nothing when the picker will ask
        quit,         // name: the application
        openDisplay,  // name: the display of the more-windows cell
        sendPicker,   // title and targets
        releaseToSwitchThere,
        bringHere,
        releaseToRestore,
        releaseToShow,
        closeWindow,
        close,
        tabNext,
        returnSwitch,
        shiftReturnBring,
        back,
        cancel,
    };

    Kind kind = Kind::close;
    std::optional<std::string> name{};
    std::string title{};
    std::vector<SwitcherSendTarget> targets{};

    static SwitcherFooterItem sendTo(std::optional<std::string> name) { return {Kind::sendTo, std::move(name)}; }
    static SwitcherFooterItem quit(std::string app) { return {Kind::quit, std::move(app)}; }
    static SwitcherFooterItem openDisplay(std::string name) { return {Kind::openDisplay, std::move(name)}; }
    static SwitcherFooterItem sendPicker(std::string title, std::vector<SwitcherSendTarget> targets) {
        return {Kind::sendPicker, std::nullopt, std::move(title), std::move(targets)};
    }
    static SwitcherFooterItem of(Kind kind) { return {kind}; }

    friend bool operator==(const SwitcherFooterItem&, const SwitcherFooterItem&) = default;
};

}  // namespace veskadock
