#pragma once

#include "ZavoRovu/model/DockBehaviorSettings.h"
#include "ZavoRovu/model/DockDisplayMode.h"

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace zavorovu {

// What a Dock does: hiding and revealing, collapsing, level, clicks, its shortcut,
// badges, handle, reveal zone and notch size. Times are seconds, lengths points.
// Setting texts are kept as stored; normalisation repairs those outside their sets,
// and code reads them through setting<...>().
struct DockBehavior {
    static constexpr double defaultHideDelay = 0.1;
    // The default hide delay was once 0.8; a stored 0.8 is taken as never chosen.
    static constexpr double migratedHideDelay(double stored) { return stored == 0.8 ? defaultHideDelay : stored; }

    bool autoHide = false;
    double hideDelay = defaultHideDelay;
    double revealDelay = 0.15;
    bool collapse = false;
    bool hoverToExpand = true;
    std::string collapseAnchor{rawValue(CollapseAnchor::start)};
    std::string collapseSymbol;
    bool hideFullscreen = false;
    bool hideWindowOverlap = false;
    bool allSpaces = true;
    std::optional<std::uint64_t> spaceID;
    std::string level{rawValue(DockLevel::dock)};
    bool bringToScreen = true;
    bool activeSpaceOnly = false;
    bool reserveSpace = true;
    std::string frontClick = "nothing";
    std::int64_t shortcutKey = -1;
    std::uint32_t shortcutModifiers = 6400;
    std::string shortcutLabel;
    bool badges = true;
    std::vector<std::string> badgeExclusions;
    bool positionLocked = false;
    std::string handlePosition{rawValue(HandlePosition::start)};
    bool floatingHandleVisible = true;
    std::string floatingHandleSide{rawValue(FloatingHandleSide::automatic)};
    std::string expandTrigger{rawValue(ExpandTrigger::hover)};
    std::string expandUsing{rawValue(ExpandUsing::automatic)};
    double extraHoverArea = 0;
    std::string revealMode{rawValue(RevealMode::edge)};
    std::string revealArea{rawValue(RevealArea::standard)};
    double floatingRevealDistance = 12;
    std::string notchIdle{rawValue(NotchIdle::pill)};
    double notchWidth = 100;
    double notchHeight = 28;
    std::string collapseText;

    // The setting's stored text as its case; none for a text outside its set.
    template <BehaviorSetting Setting>
    std::optional<Setting> setting() const {
        return fromRawValue<Setting>(this->*settingText<Setting>());
    }
    // Stores the case's text.
    template <BehaviorSetting Setting>
    void set(Setting value) {
        this->*settingText<Setting>() = rawValue(value);
    }

    // autoHide wins over reserveSpace.
    DockDisplayMode displayMode() const;
    // Writes autoHide, reserveSpace and level only.
    void setDisplayMode(DockDisplayMode mode);

    friend bool operator==(const DockBehavior&, const DockBehavior&) = default;

private:
    // The member that holds the setting's text.
    template <BehaviorSetting Setting>
    static constexpr auto settingText() {
        if constexpr (std::is_same_v<Setting, CollapseAnchor>)
            return &DockBehavior::collapseAnchor;
        else if constexpr (std::is_same_v<Setting, HandlePosition>)
            return &DockBehavior::handlePosition;
        else if constexpr (std::is_same_v<Setting, FloatingHandleSide>)
            return &DockBehavior::floatingHandleSide;
        else if constexpr (std::is_same_v<Setting, ExpandTrigger>)
            return &DockBehavior::expandTrigger;
        else if constexpr (std::is_same_v<Setting, ExpandUsing>)
            return &DockBehavior::expandUsing;
        else if constexpr (std::is_same_v<Setting, RevealMode>)
            return &DockBehavior::revealMode;
        else if constexpr (std::is_same_v<Setting, RevealArea>)
            return &DockBehavior::revealArea;
        else if constexpr (std::is_same_v<Setting, NotchIdle>)
            return &DockBehavior::notchIdle;
        else if constexpr (std::is_same_v<Setting, DockLevel>)
            return &DockBehavior::level;
    }
};

}  // namespace zavorovu
