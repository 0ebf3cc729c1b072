/*
 * Reads and writes the frame of one window for a placement, and refuses when the window or the
 * target display is no longer fit for it. NativeWindowPlacementBackend passes its gate, available,
 * before it reads or writes through Accessibility; readFrame and readFullscreen go around that
 * gate. ScreenValidatedPlacement wraps another backend and compares the display's current geometry
 * with the expected one around the calls. Callers see a missing frame or false, while the reason
 * goes to the log and, for a display problem, also to failure().
 */
#include "VeskaDock/activation/WindowPlacementBackend.h"

#include <cmath>
#include <utility>

#include "VeskaDock/activation/PlacementText.h"

namespace veskadock {

namespace ax = platform::ax;
namespace text = placementText;

namespace {

bool finite(double value) { return std::isfinite(value); }

std::string code(ax::Error error) { return std::to_string(static_cast<std::int32_t>(error)); }

}  // namespace

// The context, the Accessibility service and the pointer input are held by reference and must
// outlive the backend. targetAvailable must hold a callable, since available calls it without
// testing it.
NativeWindowPlacementBackend::NativeWindowPlacementBackend(const WindowActionsContext& context,
                                                           platform::Accessibility& accessibility,
                                                           const platform::PointerInput& pointer, ax::Element window,
                                                           std::function<bool()> targetAvailable)
    : context_(context),
      accessibility_(accessibility),
      pointer_(pointer),
      window_(window),
      targetAvailable_(std::move(targetAvailable)) {}

// The gate makes up to two Accessibility reads and readFrame two more, so with 0.25 s each a frame
// can take about 1 s in the worst case.
std::optional<zavorovu::Rect> NativeWindowPlacementBackend::frame() {
    if (!available(false)) return std::nullopt;
    return readFrame();
}

bool NativeWindowPlacementBackend::setSize(double width, double height) {
    if (!available(true)) return false;
    // A size that is not a number encodes as nothing and is never handed on.
    std::optional<ax::Value> value;
    // With a width or height that is not finite the value stays empty, and write turns that into a
    // log entry and false.
    if (finite(width) && finite(height)) value = ax::Value{ax::Size{width, height}};
    return write(ax::attribute::size, value);
}

// Position and size are separate attributes and separate writes, so one can succeed while the
// other is refused.
bool NativeWindowPlacementBackend::setPosition(zavorovu::Point topLeft) {
    if (!available(true)) return false;
    std::optional<ax::Value> value;
    if (finite(topLeft.x) && finite(topLeft.y)) value = ax::Value{ax::Point{topLeft.x, topLeft.y}};
    return write(ax::attribute::position, value);
}

// The other side is unwrapped before the cast, so a ScreenValidatedPlacement around this window
// still matches. The availability callbacks are not compared: two backends made for different
// actions on one window are the same here.
bool NativeWindowPlacementBackend::isSameWindow(const WindowPlacementBackend& other) const {
    const auto* native = dynamic_cast<const NativeWindowPlacementBackend*>(&other.unwrapped());
    return native && &native->accessibility_ == &accessibility_ && native->window_ == window_;
}

// Position and size come from two calls, so a window changing in between can give a mixed frame.
// Callers that skip frame() must check availability themselves, as gather does.
std::optional<zavorovu::Rect> NativeWindowPlacementBackend::readFrame() {
    const PlacementLog& log = context_.log();
    const auto position = accessibility_.attribute(window_, ax::attribute::position, messagingTimeout);
    const ax::Point* point = position.ok() ? ax::as<ax::Point>(position.value()) : nullptr;
    if (!point) {
        log.note([&] {
            // A logged code of 0 means that the read succeeded but the value had another type.
            return "position read failed ax=" + (position.ok() ? std::string("0") : code(position.error())) +
                   " validValue=false";
        });
        return std::nullopt;
    }
    const auto size = accessibility_.attribute(window_, ax::attribute::size, messagingTimeout);
    const ax::Size* extent = size.ok() ? ax::as<ax::Size>(size.value()) : nullptr;
    if (!extent) {
        log.note([&] {
            return "size read failed ax=" + (size.ok() ? std::string("0") : code(size.error())) + " validValue=false";
        });
        return std::nullopt;
    }
    if (!finite(point->x) || !finite(point->y) || !finite(extent->width) || !finite(extent->height)) {
        log.note([] { return std::string("frame decode failed non-finite position or size"); });
        return std::nullopt;
    }
    return zavorovu::Rect{point->x, point->y, extent->width, extent->height};
}

// Conditions known without asking the window come first, and its own state is read last. The first
// refusal returns, so the log names one reason even when several apply.
bool NativeWindowPlacementBackend::available(bool forWrite) {
    const PlacementLog& log = context_.log();
    if (context_.backgroundTest()) {
        log.note([] { return std::string("native unavailable background=true"); });
        return false;
    }
    if (!targetAvailable_()) {
        log.note([] { return std::string("native unavailable targetAvailable=false"); });
        return false;
    }
    if (!accessibility_.isProcessTrusted()) {
        log.note([] { return std::string("native unavailable trusted=false"); });
        return false;
    }
    // A held button may belong to a drag of the window, which a write would disturb. Reads go on
    // during it.
    if (forWrite) {
        if (const platform::MouseButtonMask held = pointer_.pressedButtons(); held != 0) {
            log.note([&] { return "native write blocked pressedMouseButtons=" + std::to_string(held); });
            return false;
        }
    }
    // An unknown state refuses just as a true one does. An attribute the window does not support
    // reads as false, so a window without full screen still passes.
    for (const std::string_view attribute : {ax::attribute::minimized, ax::attribute::fullScreen}) {
        const WindowFullscreenRead state = readBoolean(attribute);
        switch (state.kind) {
            case WindowFullscreenRead::Kind::failed:
                log.note([&] {
                    return "native state read attribute=" + std::string(attribute) +
                           " ax=" + std::to_string(state.code);
                });
                return false;
            case WindowFullscreenRead::Kind::invalidValue:
                log.note(
                    [&] { return "native state read attribute=" + std::string(attribute) + " ax=0 invalid-value"; });
                return false;
            case WindowFullscreenRead::Kind::value:
                if (state.flag) {
                    log.note([&] { return "native unavailable " + std::string(attribute) + "=true"; });
                    return false;
                }
                // Leaves the switch and not the loop, so fullScreen is still checked after
                // minimized.
                break;
        }
    }
    return true;
}

bool NativeWindowPlacementBackend::write(std::string_view attribute, const std::optional<ax::Value>& value) {
    const PlacementLog& log = context_.log();
    if (!value) {
        log.note([&] { return "native write attribute=" + std::string(attribute) + " encode-failed"; });
        return false;
    }
    // Success means that the call was accepted, not that the window has the requested frame; an
    // application may limit its size. Reading the frame again shows the outcome.
    if (const ax::Error error = accessibility_.setAttribute(window_, attribute, *value, messagingTimeout);
        error != ax::Error::success) {
        log.note([&] { return "native write attribute=" + std::string(attribute) + " ax=" + code(error); });
        return false;
    }
    return true;
}

WindowFullscreenRead NativeWindowPlacementBackend::readBoolean(std::string_view attribute) {
    const auto answer = accessibility_.attribute(window_, attribute, messagingTimeout);
    if (!answer.ok()) {
        // Only an unsupported attribute counts as false. Other errors, noValue included, keep
        // their code, so that available can refuse and log it.
        if (answer.error() == ax::Error::attributeUnsupported) return WindowFullscreenRead::value(false);
        return WindowFullscreenRead::failed(static_cast<std::int32_t>(answer.error()));
    }
    if (const bool* flag = ax::as<bool>(answer.value())) return WindowFullscreenRead::value(*flag);
    return WindowFullscreenRead::invalidValue();
}

ScreenValidatedPlacement::ScreenValidatedPlacement(std::shared_ptr<WindowPlacementBackend> base,
                                                   std::optional<std::string> displayID, WindowScreenGeometry expected,
                                                   ReadTopology readTopology, PlacementLog log)
    : base_(std::move(base)),
      displayID_(std::move(displayID)),
      expected_(expected),
      readTopology_(std::move(readTopology)),
      log_(std::move(log)) {}

// The base read takes several calls, during which the displays can change. The second check drops
// a frame that was read across such a change. If the frame is missing while failure() is empty,
// the base refused it.
std::optional<zavorovu::Rect> ScreenValidatedPlacement::frame() {
    if (!current()) return std::nullopt;
    auto frame = base_->frame();
    if (!current()) return std::nullopt;
    return frame;
}

// The base is not touched once the display check fails. A change during the write itself is
// noticed by the next operation.
bool ScreenValidatedPlacement::setSize(double width, double height) {
    return current() && base_->setSize(width, height);
}

bool ScreenValidatedPlacement::setPosition(zavorovu::Point topLeft) { return current() && base_->setPosition(topLeft); }

bool ScreenValidatedPlacement::current() {
    // The first failure stays for the life of this object, even if the display comes back, and the
    // topology is not read again.
    if (failure_) return false;
    const auto topology = readTopology_();
    const auto geometry = topology ? topology->resolve(displayID_, log_) : std::nullopt;
    if (!geometry) {
        log_.note([&] {
            return "target unavailable during placement idPresent=" + text::flag(displayID_ && !displayID_->empty());
        });
        failure_ = WindowActionFailure::displayUnavailable;
        return false;
    }
    // A display that still resolves but with another geometry is kept apart from a lost one, as
    // displayChanged, because areas worked out from expected_ no longer fit it.
    if (*geometry != expected_) {
        log_.note([&] { return "target changed expected=" + describe(expected_) + " actual=" + describe(*geometry); });
        failure_ = WindowActionFailure::displayChanged;
        return false;
    }
    return true;
}

}  // namespace veskadock
