#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ZavoRovu/model/Edge.h"
#include "ZavoRovu/rules/Rect.h"

namespace veskadock {

// A card that points at a Dock and explains one thing once. Geometry and texts only;
// Qt-free.
namespace CoachMark {

enum class Kind { welcome, switcher };

// Where a Dock is on screen (screen space) and the edge it sits on.
struct Anchor {
    zavorovu::Rect frame;
    zavorovu::Edge edge = zavorovu::Edge::bottom;

    friend bool operator==(const Anchor&, const Anchor&) = default;
};

// The transparent margin around the card; the visible card stands this far inside.
struct Size {
    double w = 0;
    double h = 0;
};

inline constexpr double cardPadding = 24;
inline constexpr double cardWidth = 380;

// The panel's origin for a card of `size` beside the anchor: left of a right-edge Dock,
// right of a left-edge one, above any other.
zavorovu::Point origin(const Anchor& anchor, Size size);

// The origin kept inside the usable area; a card larger than it keeps its left and top
// edges inside.
zavorovu::Point clamped(zavorovu::Point origin, Size size, const zavorovu::Rect& usable);

// The screen a card for that anchor goes on: the first whose frame holds the anchor's
// centre, else the first the anchor meets; none when it is off every screen.
std::optional<std::size_t> screenIndex(const zavorovu::Rect& anchor, const std::vector<zavorovu::Rect>& frames);

// What a Dock panel shows of the Dock: the panel frame, or its content viewport moved by
// the frame's origin; during a slide only its part inside the frame; the frame itself
// when nothing of it is inside.
zavorovu::Rect anchorFrame(const zavorovu::Rect& panelFrame, const std::optional<zavorovu::Rect>& viewport,
                           const std::optional<zavorovu::Rect>& slideFrame);

struct Tip {
    std::string symbol;
    std::string text;
};

struct Texts {
    std::string title;
    std::vector<Tip> tips;
    std::string detail;
    std::string footnote;
    std::string primary;
    std::string dismiss;
};

// The card's texts; `displayAboveOrBelow` chooses the switcher card's second tip.
Texts texts(Kind kind, bool displayAboveOrBelow);

}  // namespace CoachMark

}  // namespace veskadock
