#pragma once

#include "ZavoRovu/model/DockDisplayMode.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zavorovu {

// What a Dock does: hiding and revealing, collapsing, level, clicks, its shortcut,
// badges, handle, reveal zone and notch size. Times are seconds, lengths points.
// Setting texts are plain texts; normalisation repairs those outside their sets.
struct DockBehavior {
    static constexpr double defaultHideDelay = 0.1;
    // The default hide delay was once 0.8; a stored 0.8 is taken as never chosen.
    static constexpr double migratedHideDelay(double stored) { return stored == 0.8 ? defaultHideDelay : stored; }

    bool autoHide = false;
    double hideDelay = defaultHideDelay;
    double revealDelay = 0.15;
    bool collapse = false;
    bool hoverToExpand = true;
    std::string collapseAnchor = "start";
    std::string collapseSymbol;
    bool hideFullscreen = false;
    bool hideWindowOverlap = false;
    bool allSpaces = true;
    std::optional<std::uint64_t> spaceID;
    std::string level = "dock";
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
    std::string handlePosition = "start";
    bool floatingHandleVisible = true;
    std::string floatingHandleSide = "automatic";
    std::string expandTrigger = "hover";
    std::string expandUsing = "automatic";
    double extraHoverArea = 0;
    std::string revealMode = "edge";
    std::string revealArea = "standard";
    double floatingRevealDistance = 12;
    std::string notchIdle = "pill";
    double notchWidth = 100;
    double notchHeight = 28;
    std::string collapseText;

    // autoHide wins over reserveSpace.
    DockDisplayMode displayMode() const;
    // Writes autoHide, reserveSpace and level only.
    void setDisplayMode(DockDisplayMode mode);

    friend bool operator==(const DockBehavior&, const DockBehavior&) = default;
};

}  // namespace zavorovu
