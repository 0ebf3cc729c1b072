#pragma once

#include "ZavoRovu/foundation/RawValues.h"

#include <array>
#include <string_view>
#include <utility>

namespace zavorovu {

// The settings of a Dock's behaviour that take one of a few texts. DockBehavior keeps
// the texts as stored, since a behaviour that is not yet normalised may hold any text;
// code compares them through these enumerations and writes them with rawValue.
enum class CollapseAnchor { start, center, end };
enum class HandlePosition { start, end, hidden };
enum class FloatingHandleSide { automatic, edge, inward, start, end };
enum class ExpandTrigger { hover, drag, both };
enum class ExpandUsing { automatic, handle, dock, click };
enum class RevealMode { edge, near };
enum class RevealArea { narrow, standard, wide };
enum class NotchIdle { show, pill, hidden };
// The window level. Normalisation does not repair it; the Dock windows honour these.
enum class DockLevel { dock, floating, desktop };

// Each setting's cases with their texts, in the order the settings list them, and the
// case that normalisation puts in place of any other text.
template <>
struct RawValues<CollapseAnchor> {
    static constexpr std::array cases{std::pair{CollapseAnchor::start, std::string_view("start")},
                                      std::pair{CollapseAnchor::center, std::string_view("center")},
                                      std::pair{CollapseAnchor::end, std::string_view("end")}};
    static constexpr CollapseAnchor replacement = CollapseAnchor::start;
};

template <>
struct RawValues<HandlePosition> {
    static constexpr std::array cases{std::pair{HandlePosition::start, std::string_view("start")},
                                      std::pair{HandlePosition::end, std::string_view("end")},
                                      std::pair{HandlePosition::hidden, std::string_view("hidden")}};
    static constexpr HandlePosition replacement = HandlePosition::start;
};

template <>
struct RawValues<FloatingHandleSide> {
    static constexpr std::array cases{std::pair{FloatingHandleSide::automatic, std::string_view("automatic")},
                                      std::pair{FloatingHandleSide::edge, std::string_view("edge")},
                                      std::pair{FloatingHandleSide::inward, std::string_view("inward")},
                                      std::pair{FloatingHandleSide::start, std::string_view("start")},
                                      std::pair{FloatingHandleSide::end, std::string_view("end")}};
    static constexpr FloatingHandleSide replacement = FloatingHandleSide::automatic;
};

template <>
struct RawValues<ExpandTrigger> {
    static constexpr std::array cases{std::pair{ExpandTrigger::hover, std::string_view("hover")},
                                      std::pair{ExpandTrigger::drag, std::string_view("drag")},
                                      std::pair{ExpandTrigger::both, std::string_view("both")}};
    static constexpr ExpandTrigger replacement = ExpandTrigger::hover;
};

template <>
struct RawValues<ExpandUsing> {
    static constexpr std::array cases{std::pair{ExpandUsing::automatic, std::string_view("automatic")},
                                      std::pair{ExpandUsing::handle, std::string_view("handle")},
                                      std::pair{ExpandUsing::dock, std::string_view("dock")},
                                      std::pair{ExpandUsing::click, std::string_view("click")}};
    static constexpr ExpandUsing replacement = ExpandUsing::automatic;
};

template <>
struct RawValues<RevealMode> {
    static constexpr std::array cases{std::pair{RevealMode::edge, std::string_view("edge")},
                                      std::pair{RevealMode::near, std::string_view("near")}};
    static constexpr RevealMode replacement = RevealMode::edge;
};

template <>
struct RawValues<RevealArea> {
    static constexpr std::array cases{std::pair{RevealArea::narrow, std::string_view("narrow")},
                                      std::pair{RevealArea::standard, std::string_view("standard")},
                                      std::pair{RevealArea::wide, std::string_view("wide")}};
    static constexpr RevealArea replacement = RevealArea::standard;
};

template <>
struct RawValues<NotchIdle> {
    static constexpr std::array cases{std::pair{NotchIdle::show, std::string_view("show")},
                                      std::pair{NotchIdle::pill, std::string_view("pill")},
                                      std::pair{NotchIdle::hidden, std::string_view("hidden")}};
    static constexpr NotchIdle replacement = NotchIdle::pill;
};

template <>
struct RawValues<DockLevel> {
    static constexpr std::array cases{std::pair{DockLevel::dock, std::string_view("dock")},
                                      std::pair{DockLevel::floating, std::string_view("floating")},
                                      std::pair{DockLevel::desktop, std::string_view("desktop")}};
};

// The settings above; DockBehavior reads and writes each through its own field.
template <typename Setting>
concept BehaviorSetting = HasRawValues<Setting>;

}  // namespace zavorovu
