#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "VeskaDock/switcher/SwitcherGeometry.h"
#include "VeskaDock/switcher/SwitcherHints.h"
#include "VeskaDock/switcher/SwitcherValues.h"

namespace veskadock {

// What the controller does after a transition. Effects that carry an item carry a
// window cell.
struct SwitcherEffect {
    enum class Kind { bump, slide, commit, closeWindow, quit, bring, send, none, render, crossFade, dismiss };

    Kind kind = Kind::none;
    // bump: -1, +1 or 0; slide: -1 or +1.
    int direction = 0;
    std::optional<SwitcherItem> item{};
    // send: the target display.
    std::string to{};

    static SwitcherEffect bump(int direction) { return {Kind::bump, direction}; }
    static SwitcherEffect slide(int direction) { return {Kind::slide, direction}; }
    static SwitcherEffect with(Kind kind, SwitcherItem item) { return {kind, 0, std::move(item)}; }
    static SwitcherEffect send(SwitcherItem item, std::string to) {
        return {Kind::send, 0, std::move(item), std::move(to)};
    }
    static SwitcherEffect of(Kind kind) { return {kind}; }

    friend bool operator==(const SwitcherEffect&, const SwitcherEffect&) = default;
};

// The whole switcher as one value: transitions change it and return what the
// controller does next; items, hints, footer and grids are derived on every read.
struct SwitcherState {
    std::vector<SwitcherDisplay> displays{};
    // The display the switcher opened on.
    std::string here{};
    // The display the strip shows.
    std::string view{};
    SwitcherMode mode = SwitcherMode::strip;
    // Into items(); out of range selects nothing.
    int selection = 0;
    std::string query{};
    bool sendPick = false;
    SwitcherFeatures features{};
    double maxInnerWidth = 0;
    double maxBodyHeight = 0;
    double screenHeight = 0;

    SwitcherState() = default;
    SwitcherState(std::vector<SwitcherDisplay> displays, std::string here, SwitcherFeatures features,
                  SwitcherSize screen);

    // The selectable cells of the current mode.
    std::vector<SwitcherItem> items() const;
    std::optional<SwitcherItem> selected() const;
    const SwitcherDisplay* display(const std::string& id) const;
    // `here` first, then the others in stored order.
    std::vector<const SwitcherDisplay*> orderedDisplays() const;
    // With exactly two displays, the one that is not `here`.
    std::optional<std::string> onlyOtherDisplay() const;
    // The nearest display mainly above (-1) or below (+1) the display `id`.
    std::optional<std::string> neighbor(const std::string& id, int direction) const;

    // Transitions.
    SwitcherEffect next(int step);
    SwitcherEffect commit();
    SwitcherEffect bring();
    SwitcherEffect send(const std::optional<std::string>& to);
    SwitcherEffect toggleMap();
    SwitcherEffect jump(int number);
    SwitcherEffect arrow(SwitcherArrow arrow, const SwitcherSpatialChoice& spatial);
    SwitcherEffect closeSelectedWindow();
    SwitcherEffect quitSelectedApp();

    // Updates that keep the state in step with the desktop.
    void addMinimized(const std::vector<SwitcherWindow>& windows);
    void updateTitles(const std::map<std::uint32_t, std::string>& titles);
    void remove(const std::set<std::uint32_t>& windows);
    void remove(std::int32_t pid);

    // The strip grid's thumbnail centres of the current mode's items.
    SwitcherCenters stripCenters() const;
    // The union of the rectangles; nothing for none.
    static std::optional<zavorovu::Rect> bounds(const std::vector<zavorovu::Rect>& rects);

    std::vector<SwitcherHint> hints() const;
    std::vector<SwitcherFooterItem> footer() const;

    friend bool operator==(const SwitcherState&, const SwitcherState&) = default;

private:
    std::vector<SwitcherItem> searchItems() const;
    std::vector<SwitcherItem> mapItems() const;
    std::string shortName(const std::string& id) const;
    int windowCount() const;
    void clampSelection();
    void selectKey(const std::string& key);
};

// The display whose desk holds the largest part of `bounds` (positive width and height
// only; the earlier on a tie), or nothing.
std::optional<std::size_t> displayOverlappingMost(const std::vector<SwitcherDisplay>& displays,
                                                  const zavorovu::Rect& bounds);

}  // namespace veskadock
