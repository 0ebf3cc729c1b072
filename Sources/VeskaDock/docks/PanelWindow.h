#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Cancellable.h"
#include "Platform/Displays.h"
#include "Platform/PointerInput.h"
#include "ZavoRovu/rules/Rect.h"

namespace veskadock {

// The collection-behaviour bits of a panel, with the platform's numbers.
namespace panelBehavior {
inline constexpr std::uint32_t canJoinAllSpaces = 1;
inline constexpr std::uint32_t stationary = 16;
inline constexpr std::uint32_t ignoresCycle = 64;
inline constexpr std::uint32_t fullScreenAuxiliary = 256;
inline constexpr std::uint32_t fullScreenNone = 512;
}  // namespace panelBehavior

// The window of a Dock panel as its logic drives it: a borderless window that never
// takes focus. Frames are in screen space; the content frame is in the window's own
// coordinates (origin at its bottom-left corner, y upward). Setters take effect at once,
// as the window server sees them. Main thread only.
class PanelWindow {
public:
    PanelWindow() = default;
    PanelWindow(const PanelWindow&) = delete;
    PanelWindow& operator=(const PanelWindow&) = delete;
    virtual ~PanelWindow() = default;

    virtual zavorovu::Rect frame() const = 0;
    virtual void setFrame(const zavorovu::Rect& frame) = 0;

    virtual double alpha() const = 0;
    virtual void setAlpha(double alpha) = 0;

    virtual bool isVisible() const = 0;
    virtual void orderFront() = 0;
    virtual void orderOut() = 0;

    virtual std::int32_t level() const = 0;
    virtual void setLevel(std::int32_t level) = 0;
    // panelBehavior bits.
    virtual std::uint32_t behavior() const = 0;
    virtual void setBehavior(std::uint32_t behavior) = 0;
    // The desktop (Space) the panel is pinned to; nothing: its behaviour decides (every
    // desktop, or the one it was shown on).
    virtual std::optional<std::uint32_t> pinnedDesktop() const = 0;
    virtual void setPinnedDesktop(std::optional<std::uint32_t> desktop) = 0;

    // Whether pointer events pass through the whole window.
    virtual bool ignoresMouseEvents() const = 0;
    virtual void setIgnoresMouseEvents(bool ignores) = 0;
    // Where the window takes pointer input, in screen space; outside it events reach the
    // windows below. Nothing: the whole window.
    virtual std::optional<zavorovu::Rect> inputRegion() const = 0;
    virtual void setInputRegion(const std::optional<zavorovu::Rect>& region) = 0;

    // Where the hosted content lies in the window, and whether it is clipped to the window.
    virtual zavorovu::Rect contentFrame() const = 0;
    virtual void setContentFrame(const zavorovu::Rect& frame) = 0;
    virtual bool clipsContent() const = 0;
    virtual void setClipsContent(bool clips) = 0;

    // Windows that belong to this one (labels, overlays); they go with it off screen.
    virtual std::vector<PanelWindow*> children() const = 0;
    virtual void addChild(PanelWindow* child) = 0;
    virtual void removeChild(PanelWindow* child) = 0;

    // The display that shows most of the window; nothing when none does.
    virtual std::optional<platform::DisplayNumber> screenNumber() const = 0;
    // Called after the window moved, and after it went to another display (or to none).
    virtual platform::Cancellable addMoveObserver(std::function<void()> observer) = 0;
    virtual platform::Cancellable addScreenObserver(std::function<void()> observer) = 0;

    // Sees every pointer event that reaches the window before its content does; an
    // event it answers true for goes no further.
    using EventHandler = std::function<bool(const platform::PointerEvent&)>;
    virtual void setEventHandler(EventHandler handler) = 0;

    // A drag of any application over the window: it entered, moved, left or was dropped.
    struct DragEvent {
        enum class Phase { enter, move, leave, drop };
        Phase phase = Phase::move;
        // In screen space; nothing on leave.
        zavorovu::Point location = {};
        // The local files it carries, at most maximumFiles; empty when it carries none.
        std::vector<std::string> files;

        static constexpr std::size_t maximumFiles = 128;
        friend bool operator==(const DragEvent&, const DragEvent&) = default;
    };
    // Hears every drag over the window. It only watches: the window takes no drop for it,
    // so a release over it ends the drag as a leave.
    using DragHandler = std::function<void(const DragEvent&)>;
    virtual void setDragHandler(DragHandler) {}

    // Takes the window off screen for good.
    virtual void close() = 0;
};

}  // namespace veskadock
