#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Cancellable.h"
#include "Platform/Scheduler.h"
#include "VeskaDock/store/WindowOpeningFeedback.h"
#include "ZavoRovu/model/DockConfig.h"
#include "ZavoRovu/rules/Rect.h"

namespace veskadock {

// Where the bubble stands and how big it is; all in points, screen space (y up).
namespace windowOpeningLayout {

inline constexpr double minimumBoundsWidth = 160;
inline constexpr double minimumBoundsHeight = 80;
inline constexpr double margin = 14;
inline constexpr double closeSize = 32;
inline constexpr double gap = 12;

// Beside the anchor on the side that faces the display, the first of four candidates
// that fits the bounds less 8 points, else the first moved into them.
zavorovu::Rect frame(const zavorovu::Rect& anchor, const zavorovu::Rect& bounds, zavorovu::Edge edge, double width,
                     double height);

// How long an unhovered bubble stays: its characters / 18 seconds, within 6 and 15.
double duration(const std::string& message);

struct Size {
    double width = 0;
    double height = 0;
    double textWidth = 0;
    // The visible text area and the text's whole height; it scrolls when that is taller.
    double textHeight = 0;
    double documentHeight = 0;
    bool scrolls = false;
};
// `textHeight(width)`: the wrapped message's height at that width.
Size size(const zavorovu::Rect& bounds, const std::function<double(double width)>& textHeight, double scrollerWidth);

}  // namespace windowOpeningLayout

// The window of a shown bubble.
class WindowOpeningSurface {
public:
    struct Content {
        std::string title;
        std::string message;
        std::string closeLabel;
        // The showing's id, as the window's identifier.
        std::string identifier;
        windowOpeningLayout::Size size;
    };
    struct Callbacks {
        std::function<void(bool inside)> hovered;
        std::function<void()> closePressed;
    };

    virtual ~WindowOpeningSurface() = default;
    virtual void place(const zavorovu::Rect& frame) = 0;
    virtual void orderFront() = 0;
    virtual void close() = 0;
};

// One message at a time beside a Dock: it closes by itself `duration` seconds after the
// pointer last left it (or after showing, when the pointer is not over it), on its close
// button, or when the owner closes it. An expiry or hover report of an earlier showing
// never touches a later one. Main thread.
class WindowOpeningPresentation final {
public:
    struct Services {
        platform::Scheduler& scheduler;
        // Makes the bubble's window; none: nothing is shown (headless).
        std::function<std::unique_ptr<WindowOpeningSurface>(const WindowOpeningSurface::Content&,
                                                            WindowOpeningSurface::Callbacks)>
            makeSurface;
        // The wrapped message's height at a width, and the scroll bar's width.
        std::function<double(const std::string& message, double width)> textHeight;
        double scrollerWidth = 0;
        // The pointer in screen space.
        std::function<zavorovu::Point()> pointer;
        // The application's name for the title.
        std::string productName;
        bool backgroundTest = false;
    };

    explicit WindowOpeningPresentation(Services services);
    ~WindowOpeningPresentation();
    WindowOpeningPresentation(const WindowOpeningPresentation&) = delete;
    WindowOpeningPresentation& operator=(const WindowOpeningPresentation&) = delete;

    // `anchor`: the Dock panel's resting frame; `bounds`: its display's usable area.
    void show(const WindowOpeningFeedback& message, const zavorovu::Rect& anchor, const zavorovu::Rect& bounds,
              zavorovu::Edge edge, const std::string& title);
    void close();
    void setHovered(bool hovered, const zavorovu::Uuid& token);

    bool isShown() const { return static_cast<bool>(surface_); }
    const std::optional<zavorovu::Uuid>& dock() const { return dock_; }
    const std::optional<WindowOpeningOrigin>& origin() const { return origin_; }
    const std::optional<zavorovu::Uuid>& shownID() const { return shown_; }
    std::optional<zavorovu::Rect> frame() const { return frame_; }
    double duration() const { return duration_; }
    bool hovered() const { return hovered_; }
    bool expiryPending() const { return expiry_.isPending(); }

private:
    void scheduleExpiry(const zavorovu::Uuid& token);

    Services services_;
    std::optional<zavorovu::Uuid> dock_;
    std::optional<WindowOpeningOrigin> origin_;
    std::unique_ptr<WindowOpeningSurface> surface_;
    std::optional<zavorovu::Uuid> shown_;
    std::optional<zavorovu::Rect> frame_;
    bool hovered_ = false;
    platform::ScopedCancellable expiry_;
    double duration_ = 6;
    // Lets callbacks of a window outlive this without reaching it.
    std::shared_ptr<WindowOpeningPresentation*> self_;
};

}  // namespace veskadock
