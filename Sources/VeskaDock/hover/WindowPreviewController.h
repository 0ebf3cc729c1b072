#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QImage>

#include "Platform/Cancellable.h"
#include "Platform/Coordinates.h"
#include "Platform/Displays.h"
#include "VeskaDock/hover/DockNameCoordinator.h"
#include "VeskaDock/hover/WindowPreviewStrip.h"
#include "ZavoRovu/model/Edge.h"
#include "ZavoRovu/rules/Rect.h"

namespace platform {
class Scheduler;
class SerialQueue;
class WindowCapture;
struct CapturableWindow;
}  // namespace platform

namespace veskadock {

// One window's picture as the strip shows it.
struct WindowPreview {
    std::uint32_t id = 0;
    std::string title;
    QImage image;
    // The picture's size in points (at most 236 x 118).
    double width = 0;
    double height = 0;
    // The window's frame when it was captured, window-server space.
    zavorovu::Rect frame;
    // The process that shows it: any of its application's.
    std::int32_t pid = 0;
};

// The window that shows the strip: made once, moved, filled and ordered out by the
// controller. It takes clicks but never the focus. Main thread.
class WindowPreviewSurface {
public:
    virtual ~WindowPreviewSurface() = default;
    // Shows the strip at `frame` (screen space) with its tiles laid out as given.
    virtual void show(const std::vector<WindowPreview>& previews, const WindowPreviewStrip::Layout& layout,
                      const zavorovu::Rect& frame) = 0;
    virtual void setHovered(std::optional<std::uint32_t> id) = 0;
    virtual void hide() = 0;
    virtual bool shown() const = 0;
    // Set by the controller: a tile was clicked.
    std::function<void(std::uint32_t id)> open;
};

// The live pictures of a hovered application's windows in a panel beside its icon: the
// name label hands each hovered icon over; after a delay the windows are captured one at
// a time off the main thread, the panel opens, follows the pointer while it rests on the
// panel, the icon or the way between them, and a click on a picture brings that window
// forward. One for the whole application. Main thread.
class WindowPreviewController final : public DockNamePreviews {
public:
    static constexpr double defaultDelay = 0.55;
    static constexpr double watchInterval = 1.0 / 30;
    static constexpr double outsideAllowance = 0.25;
    static constexpr double aimAllowance = 0.3;
    static constexpr double aimRetryLimit = 0.1;
    static constexpr double panelGap = 10;
    static constexpr double screenMargin = 8;
    static constexpr double captureDeadline = 0.4;
    static constexpr double retryDelay = 0.25;
    static constexpr int lastAttempt = 3;
    static constexpr double tilePitch = 258;
    static constexpr double sideAllowance = 32;
    static constexpr int mostPreviews = 6;
    static constexpr int pixelFactor = 2;
    // Larger windows are not captured at all.
    static constexpr double largestWindow = 16384;

    // A window the user asked for by clicking its picture.
    struct Opened {
        std::int32_t pid = 0;
        std::uint32_t window = 0;
        std::string title;
        zavorovu::Rect frame;  // window-server space
    };

    struct Environment {
        platform::Scheduler* scheduler = nullptr;
        // Where the windows are listed and captured; none: nothing is captured.
        platform::SerialQueue* queue = nullptr;
        platform::WindowCapture* capture = nullptr;
        // The pointer, screen space.
        std::function<zavorovu::Point()> pointer;
        std::function<std::vector<platform::Screen>()> screens;
        std::function<std::optional<platform::CoordinateFlip>()> flip;
        // The panel; none: nothing is ever shown (headless runs).
        std::function<std::unique_ptr<WindowPreviewSurface>()> makePanel;
        // The height of a title's line, asked when the first previews are laid out, so that
        // no font is loaded before anything is shown; none: 14 points.
        std::function<double()> titleLine;
        // Tells one run of an application from a later one under the same process id;
        // none: the process id alone.
        std::function<std::optional<std::string>(std::int32_t pid)> instance;
        // The processes of the application that `pid` is one of, whose windows the
        // previews show together; none: that process alone.
        std::function<std::set<std::int32_t>(std::int32_t pid)> applicationPIDs;
        // Brings the clicked window forward and activates its application.
        std::function<void(const Opened&)> raise;
        std::function<void(const std::string&)> log;
        bool backgroundTest = false;
    };

    explicit WindowPreviewController(Environment environment);
    ~WindowPreviewController() override;
    WindowPreviewController(const WindowPreviewController&) = delete;
    WindowPreviewController& operator=(const WindowPreviewController&) = delete;

    // Switches the previews on or off and takes the delay from the application's preferences.
    void refresh(const std::map<std::string, std::string>& preferences);
    void setRaise(std::function<void(const Opened&)> raise) { environment_.raise = std::move(raise); }

    // DockNamePreviews
    bool holdsAim(const std::string& key, std::function<void()> retry) override;
    void hovered(const std::string& key, std::int32_t pid, const zavorovu::Rect& icon, zavorovu::Edge edge,
                 Reach reach, std::function<void()> hideName) override;
    bool showing(const std::string& key) const override;
    void released(const std::string& key) override;
    void withdrawn(const std::string& scope) override;
    bool holdsDock(const std::string& scope, zavorovu::Point point) const override;

    void scheduleCapture(double delay, int attempt);
    // The capture side only: a panel on screen stays.
    void cancelCapture();
    void close();
    void endAim();
    // A click on the picture of that window.
    void open(std::uint32_t window);

    bool active() const { return active_; }
    double showDelay() const { return showDelay_; }
    const std::optional<std::string>& owner() const { return owner_; }
    std::int32_t pid() const { return pid_; }
    bool panelShown() const { return panel_ && panel_->shown(); }
    std::optional<zavorovu::Rect> panelFrame() const;
    const std::vector<std::uint32_t>& shownPreviewIDs() const { return shownPreviewIDs_; }
    const std::vector<WindowPreview>& shownPreviews() const { return shownPreviews_; }
    const WindowPreviewStrip::Layout& layout() const { return layout_; }
    std::optional<std::uint32_t> hoveredPreview() const { return hovered_; }
    bool capturing() const { return attempt_ != nullptr; }
    bool watching() const { return watchTimer_.isPending(); }

    // The rules, as pure functions.
    // Previews that fit beside the Dock in that much room.
    static int previewCount(double availableWidth);
    // The room the strip has: the usable width for a bottom, top or floating Dock, the
    // width beside the artwork for a side Dock (so the strip never covers the icon).
    static double availableWidth(const zavorovu::Rect& usable, const zavorovu::Rect& artwork, zavorovu::Edge edge);
    // The pixel size of a window's picture, and its size in points; none for a window
    // too small, too large or of no finite size.
    struct Scaled {
        int pixelsWide = 0;
        int pixelsHigh = 0;
        double width = 0;
        double height = 0;
        friend bool operator==(const Scaled&, const Scaled&) = default;
    };
    static std::optional<Scaled> scaled(double width, double height);
    // The opaque part of `image` as drawn inside `icon`, inset on each side by `inset` times
    // its width and height, found in a 64 x 64 picture of its alpha; the icon's frame for
    // no image or nothing opaque.
    static zavorovu::Rect artworkFrame(const QImage& image, const zavorovu::Rect& icon, double inset);
    // The panel's frame beside the artwork, kept 8 pt inside the usable area.
    static zavorovu::Rect placement(const zavorovu::Rect& artwork, double width, double height, zavorovu::Edge edge,
                                    const zavorovu::Rect& usable);
    // Whether the point lies in the band that widens from the icon to the panel.
    static bool inCorridor(zavorovu::Point point, const zavorovu::Rect& panel, const zavorovu::Rect& icon,
                           const zavorovu::Rect& dock, zavorovu::Edge edge);
    // Whether the pointer, since it left `origin`, still moves toward the panel.
    static bool heading(zavorovu::Point point, zavorovu::Point origin, const zavorovu::Rect& panel,
                        zavorovu::Edge edge);
    // Whether the point lies beyond the panel's side that faces the Dock.
    static bool beyondNearSide(zavorovu::Point point, const zavorovu::Rect& panel, zavorovu::Edge edge);
    // The frames on the display first, each group in the order given.
    static std::vector<std::size_t> preferredWindowIndices(const std::vector<zavorovu::Rect>& frames,
                                                           const zavorovu::Rect& display);

private:
    struct Attempt;

    void show(int attempt);
    void listed(const std::shared_ptr<Attempt>& attempt, std::optional<std::vector<platform::CapturableWindow>> list);
    void captureNext(const std::shared_ptr<Attempt>& attempt);
    void captured(const std::shared_ptr<Attempt>& attempt, QImage image);
    void finish(const std::shared_ptr<Attempt>& attempt);
    void startCaptureDeadline(const std::shared_ptr<Attempt>& attempt);
    void captureDidTimeOut(const std::shared_ptr<Attempt>& attempt);
    bool stale(const Attempt& attempt) const;
    void updatePresented(std::vector<WindowPreview> previews, const platform::Screen& screen, bool hadFailure);
    void present(std::vector<WindowPreview> previews, const platform::Screen& screen);
    void watchPointer();
    bool isOverIcon(zavorovu::Point point) const;
    // The Dock's frame the corridor starts from: the Dock's own, else the icon's.
    zavorovu::Rect dockFrame() const { return reach_.dock.value_or(presentedIcon_); }
    std::optional<platform::Screen> iconScreen() const;
    zavorovu::Point pointer() const;
    double now() const;
    double titleLine();
    void log(const std::string& line) const;
    std::optional<std::string> instanceOf(std::int32_t pid) const;

    Environment environment_;
    std::optional<double> titleLine_;
    bool active_ = false;
    double showDelay_ = defaultDelay;
    std::optional<std::string> owner_;
    std::int32_t pid_ = 0;
    std::optional<std::string> instance_;
    zavorovu::Rect icon_{};
    zavorovu::Edge edge_ = zavorovu::Edge::bottom;
    Reach reach_;
    std::function<void()> hideName_;
    zavorovu::Rect presentedIcon_{};
    zavorovu::Rect presentedArtwork_{};
    platform::ScopedCancellable showTimer_;
    platform::ScopedCancellable watchTimer_;
    std::optional<double> outsideSince_;
    std::optional<zavorovu::Point> aimOrigin_;
    std::optional<double> aimStarted_;
    std::function<void()> aimRetry_;
    platform::ScopedCancellable aimTimer_;
    std::shared_ptr<Attempt> attempt_;
    platform::ScopedCancellable captureDeadline_;
    std::vector<std::uint32_t> shownPreviewIDs_;
    std::vector<WindowPreview> shownPreviews_;
    std::vector<WindowPreview> pendingPreviews_;
    std::unique_ptr<WindowPreviewSurface> panel_;
    WindowPreviewStrip::Layout layout_;
    std::optional<zavorovu::Rect> panelFrame_;
    std::optional<std::uint32_t> hovered_;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace veskadock
