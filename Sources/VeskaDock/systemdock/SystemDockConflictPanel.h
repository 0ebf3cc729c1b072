#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "VeskaDock/systemdock/SystemDockConflict.h"

namespace platform {
class Displays;
}

namespace veskadock {

// What the warning about a shared edge shows and does. Free of Qt.
struct SystemDockConflictPanelModel {
    static constexpr double width = 315;
    // The height when the content cannot tell its own.
    static constexpr double fallbackHeight = 155;
    static constexpr double padding = 14;
    static constexpr double spacing = 10;
    static constexpr double buttonSpacing = 6;
    static constexpr double cornerRadius = 12;
    // The pop-up menu level.
    static constexpr std::int32_t level = 101;
    // Seconds until it closes by itself.
    static constexpr double lifetime = 12;

    std::string title;
    std::string message;
    std::string closeLabel;
    std::string hideLabel;
    std::string moveLabel;
    // The collection behaviour of the Dock's panel.
    std::uint32_t collection = 0;
    std::function<void()> close;
    std::function<void()> hide;
    std::function<void()> move;

    // The texts for that conflict; the actions are the caller's.
    static SystemDockConflictPanelModel make(const SystemDockConflict& conflict, std::uint32_t collection);
    // The panel's frame in screen space for content of that intrinsic size: just beyond
    // the Dock's resting frame on the side facing the middle of the display, centred
    // along it, 4 points inside the visible frame, on the half-point grid.
    static zavorovu::Rect frame(const zavorovu::Rect& anchor, const zavorovu::Rect& screen, zavorovu::Edge edge,
                                double intrinsicWidth, double intrinsicHeight);
};

// The warning panel as the monitor drives it.
class SystemDockConflictPanel {
public:
    virtual ~SystemDockConflictPanel() = default;
    // The content's own size; 0 where it cannot tell.
    virtual std::pair<double, double> intrinsicSize() const = 0;
    // Screen space.
    virtual void setFrame(const zavorovu::Rect& frame) = 0;
    // In front, without taking focus.
    virtual void orderFront() = 0;
    // Ordered out and gone; the panel is not used again.
    virtual void close() = 0;
};

using SystemDockConflictPanelFactory =
    std::function<std::unique_ptr<SystemDockConflictPanel>(const SystemDockConflictPanelModel&)>;

// The panel as a top-level Qt widget that never takes focus, placed through the
// primary display's coordinate flip.
std::unique_ptr<SystemDockConflictPanel> makeQtConflictPanel(const SystemDockConflictPanelModel& model,
                                                             const platform::Displays& displays);

}  // namespace veskadock
