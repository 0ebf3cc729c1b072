#pragma once

#include <map>
#include <optional>
#include <vector>

#include "ZavoRovu/rules/DockWorkArea.h"
#include "ZavoRovu/rules/Rect.h"

namespace veskadock {

// The panes of the settings window, in the order of their tabs.
enum class SettingsPane { docks, general, about };

struct Size {
    double width = 0;
    double height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

// How the shell window is sized on its screen. Frames are in screen space (y upward);
// a frame is the whole window, title bar and toolbar included.
namespace ShellSizing {

inline constexpr double toolbarCap = 640;
inline constexpr double pageWidth = 680;
inline constexpr double resizeDuration = 0.23;
inline constexpr double longestTick = 1.0 / 30;
inline constexpr double dockClearance = 8;

// What the window adds around its content: the title bar and toolbar above it and the
// window manager's borders.
struct Chrome {
    double top = 0;
    double bottom = 0;
    double left = 0;
    double right = 0;
    friend bool operator==(const Chrome&, const Chrome&) = default;

    Size frameSize(Size content) const { return {content.width + left + right, content.height + top + bottom}; }
    Size contentSize(Size frame) const { return {frame.width - left - right, frame.height - top - bottom}; }
};

// The screen's area free of the menu bar beside the shown Docks that reserve an edge;
// the base area when they would leave nothing.
zavorovu::Rect workArea(const zavorovu::Rect& base, const std::vector<zavorovu::EdgeReservation>& reservations);

// The largest content a page may take in that area; the frame capped at 640 pt high once
// the settings toolbar is in.
Size contentLimit(const zavorovu::Rect& area, const Chrome& chrome, bool toolbarInstalled);

// A wanted frame size fitted into the area, centred there or keeping the anchor's top
// edge and horizontal centre, and never outside it.
zavorovu::Rect fit(Size wanted, const std::optional<zavorovu::Rect>& anchor, const zavorovu::Rect& area);

// The smoothstep between two frames.
zavorovu::Rect transitionFrame(const zavorovu::Rect& from, const zavorovu::Rect& to, double progress);

// A sheet hanging from the top of the content may reach down to the area's bottom.
Size sheetLimit(const zavorovu::Rect& area, double contentTop);

// The zoomed frame: the current width, as tall as the area allows, top edge kept.
zavorovu::Rect zoomed(const zavorovu::Rect& frame, const zavorovu::Rect& area);

// The progress of an animated resize: the first tick stays at 0, every later one adds
// the time since the one before, at most 1/30 s and never less than nothing.
class ResizeProgress {
public:
    double tick(double now);
    double elapsed() const { return elapsed_; }

private:
    bool first_ = true;
    double previous_ = 0;
    double elapsed_ = 0;
};

// The last measured page height of each pane.
using PaneHeights = std::map<SettingsPane, double>;

struct SizedPane {
    SettingsPane pane = SettingsPane::docks;
    Size size;
    friend bool operator==(const SizedPane&, const SizedPane&) = default;
};

// The page width for a content limit.
double pageWidthFor(const std::optional<Size>& limit);

// The size the window should take for the pane shown: none until that page has been
// measured under a limit.
std::optional<SizedPane> fittedPage(const std::optional<Size>& limit, const PaneHeights& heights, SettingsPane pane);

// What fitting a new page size does to the window.
struct FitDecision {
    bool resize = false;
    bool animated = false;
    friend bool operator==(const FitDecision&, const FitDecision&) = default;
};
// `last`: the pane fitted before; `running`: a resize animation runs.
FitDecision fitting(const std::optional<SettingsPane>& last, const SizedPane& next, bool hasLayout, bool running,
                    bool reduceMotion);

}  // namespace ShellSizing

}  // namespace veskadock
