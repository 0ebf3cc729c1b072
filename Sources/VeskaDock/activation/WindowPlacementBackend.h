#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Accessibility.h"
#include "Platform/PointerInput.h"
#include "VeskaDock/activation/WindowActionResult.h"
#include "VeskaDock/activation/WindowActionsContext.h"
#include "VeskaDock/activation/WindowScreenTopology.h"
#include "ZavoRovu/rules/Rect.h"

namespace veskadock {

// A Boolean attribute of a window as read: its value (an attribute the window does not
// have reads as false), the Accessibility error of a failed read, or a read that gave no
// Boolean.
struct WindowFullscreenRead {
    enum class Kind { value, failed, invalidValue };
    Kind kind = Kind::invalidValue;
    bool flag = false;
    std::int32_t code = 0;

    static WindowFullscreenRead value(bool flag) { return {Kind::value, flag, 0}; }
    static WindowFullscreenRead failed(std::int32_t code) { return {Kind::failed, false, code}; }
    static WindowFullscreenRead invalidValue() { return {Kind::invalidValue, false, 0}; }

    friend bool operator==(const WindowFullscreenRead&, const WindowFullscreenRead&) = default;
};

// How the placement reaches one window: its frame in window-server space, and writes of
// its size and of its top-left corner (window-server space). Every refusal is a missing
// frame or a false write, with its reason in the activation log.
class WindowPlacementBackend {
public:
    WindowPlacementBackend() = default;
    WindowPlacementBackend(const WindowPlacementBackend&) = delete;
    WindowPlacementBackend& operator=(const WindowPlacementBackend&) = delete;
    virtual ~WindowPlacementBackend() = default;

    virtual std::optional<zavorovu::Rect> frame() = 0;
    virtual bool setSize(double width, double height) = 0;
    virtual bool setPosition(zavorovu::Point topLeft) = 0;

    // The backend beneath any wrappers: the one that touches the window.
    virtual const WindowPlacementBackend& unwrapped() const { return *this; }
    // Whether both act on one window. Wrappers are looked through on both sides, so a
    // wrapped and a bare backend of one window supersede each other whichever asks.
    virtual bool isSameWindow(const WindowPlacementBackend& other) const = 0;
};

// One window of another application through the Accessibility service. It neither reads
// nor writes while the window is minimized or in full screen, while its application is no
// longer the one meant, without trust or in the background test mode, and it writes
// nothing while a mouse button is held.
class NativeWindowPlacementBackend final : public WindowPlacementBackend {
public:
    // Bounds every Accessibility call of a placement, so a hung application cannot hold
    // the main thread long.
    static constexpr double messagingTimeout = 0.25;

    // `targetAvailable`: whether the window's application is still the one the action was
    // meant for (not terminated, not hidden); asked before every read and write.
    NativeWindowPlacementBackend(const WindowActionsContext& context, platform::Accessibility& accessibility,
                                 const platform::PointerInput& pointer, platform::ax::Element window,
                                 std::function<bool()> targetAvailable);

    std::optional<zavorovu::Rect> frame() override;
    bool setSize(double width, double height) override;
    bool setPosition(zavorovu::Point topLeft) override;
    bool isSameWindow(const WindowPlacementBackend& other) const override;

    // The frame without the availability gate. A frame that is not finite is no frame.
    std::optional<zavorovu::Rect> readFrame();
    // "AXFullScreen", for the activation's full-screen check.
    WindowFullscreenRead readFullscreen() { return readBoolean(platform::ax::attribute::fullScreen); }

    const platform::ax::Element& window() const { return window_; }

private:
    bool available(bool forWrite);
    bool write(std::string_view attribute, const std::optional<platform::ax::Value>& value);
    WindowFullscreenRead readBoolean(std::string_view attribute);

    const WindowActionsContext& context_;
    platform::Accessibility& accessibility_;
    const platform::PointerInput& pointer_;
    platform::ax::Element window_;
    std::function<bool()> targetAvailable_;
};

// Lets reads and writes through to `base` only while the target display still resolves to
// the geometry it had when the move began. The first failed check is remembered
// (`displayUnavailable` or `displayChanged`) and every later operation refuses silently.
class ScreenValidatedPlacement final : public WindowPlacementBackend {
public:
    using ReadTopology = std::function<std::optional<WindowScreenTopology>()>;

    ScreenValidatedPlacement(std::shared_ptr<WindowPlacementBackend> base, std::optional<std::string> displayID,
                             WindowScreenGeometry expected, ReadTopology readTopology, PlacementLog log);

    // Checked before the read and again after it.
    std::optional<zavorovu::Rect> frame() override;
    bool setSize(double width, double height) override;
    bool setPosition(zavorovu::Point topLeft) override;
    const WindowPlacementBackend& unwrapped() const override { return base_->unwrapped(); }
    bool isSameWindow(const WindowPlacementBackend& other) const override { return base_->isSameWindow(other); }

    const std::optional<WindowActionFailure>& failure() const { return failure_; }

private:
    bool current();

    std::shared_ptr<WindowPlacementBackend> base_;
    std::optional<std::string> displayID_;
    WindowScreenGeometry expected_;
    ReadTopology readTopology_;
    PlacementLog log_;
    std::optional<WindowActionFailure> failure_;
};

}  // namespace veskadock
