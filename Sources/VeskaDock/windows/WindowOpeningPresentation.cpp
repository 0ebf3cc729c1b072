/*
 * Measures, places and times one message bubble. The layout functions are pure arithmetic on
 * rectangles whose y grows upwards; the presentation feeds them the message and display, then owns
 * the resulting surface until it is closed. One message is shown at a time, and its id serves as a
 * token by which surface callbacks and the expiry timer recognise whether they still concern it.
 * Hovering suspends the expiry.
 */
#include "VeskaDock/windows/WindowOpeningPresentation.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "ZavoRovu/foundation/UnicodeText.h"
#include "ZavoRovu/localization/Localization.h"

namespace veskadock {

namespace windowOpeningLayout {

namespace {

// When the range is empty, with high below low, the result is low; std::clamp would be undefined
// there.
double clampInto(double value, double low, double high) { return std::min(std::max(value, low), std::max(high, low)); }

}  // namespace

// Keeps 8 points free at each side of the bounds and centres the bubble on the anchor along the
// Dock's edge. With bounds from 0 to 1000, a width of 320 and an anchor centred at 60, x would be
// -100 and becomes 8.
zavorovu::Rect frame(const zavorovu::Rect& anchor, const zavorovu::Rect& bounds, zavorovu::Edge edge, double width,
                     double height) {
    const zavorovu::Rect area{bounds.x + 8, bounds.y + 8, std::max(bounds.w - 16, 0.0), std::max(bounds.h - 16, 0.0)};
    const double w = std::clamp(width, 0.0, area.w);
    const double h = std::clamp(height, 0.0, area.h);
    const double cx = clampInto(anchor.midX() - w / 2, area.minX(), area.maxX() - w);
    const double cy = clampInto(anchor.midY() - h / 2, area.minY(), area.maxY() - h);
    const zavorovu::Rect above{cx, anchor.maxY() + gap, w, h};
    const zavorovu::Rect below{cx, anchor.minY() - gap - h, w, h};
    const zavorovu::Rect left{anchor.minX() - gap - w, cy, w, h};
    const zavorovu::Rect right{anchor.maxX() + gap, cy, w, h};
    // The first entry is the side facing away from the Dock's edge, followed by the opposite side
    // and the two others. A floating Dock is treated like one at the bottom.
    std::array<zavorovu::Rect, 4> order;
    switch (edge) {
        case zavorovu::Edge::top: order = {below, above, left, right}; break;
        case zavorovu::Edge::left: order = {right, left, above, below}; break;
        case zavorovu::Edge::right: order = {left, right, above, below}; break;
        case zavorovu::Edge::bottom:
        case zavorovu::Edge::floating: order = {above, below, left, right}; break;
    }
    for (const auto& candidate : order)
        if (candidate.minX() >= area.minX() && candidate.minY() >= area.minY() && candidate.maxX() <= area.maxX() &&
            candidate.maxY() <= area.maxY())
            return candidate;
    // No side has room, so the preferred one is pushed into the area, where it may cover part of
    // the anchor.
    zavorovu::Rect moved = order.front();
    moved.x = clampInto(moved.x, area.minX(), area.maxX() - w);
    moved.y = clampInto(moved.y, area.minY(), area.maxY() - h);
    return moved;
}

// Seconds at 18 characters each: 180 characters give 10, anything up to 108 gives 6, and 270 or
// more gives 15.
double duration(const std::string& message) {
    return std::clamp(static_cast<double>(zavorovu::unicode::characterCount(message)) / 18.0, 6.0, 15.0);
}

// Text that measures 300 high needs 304, exceeds the limit of 240 and scrolls in a box 268 high.
// Text that measures 10 is raised to 18, the text area to 32 and the box to 60.
Size size(const zavorovu::Rect& bounds, const std::function<double(double width)>& textHeight, double scrollerWidth) {
    Size made;
    made.width = std::min(bounds.w - 16, 320.0);
    made.textWidth = made.width - 2 * margin - closeSize - 8;
    const auto heightAt = [&](double width) { return std::max(std::ceil(textHeight(width)) + 4, 18.0); };
    const double full = heightAt(made.textWidth);
    // 44 is the 28 added around the text plus the 8 kept free above and below, so in bounds 200
    // high the text gets 156 and the box 184, which just fits.
    const double largest = std::min(bounds.h - 44, 240.0);
    made.documentHeight = full;
    if (full > largest) {
        made.scrolls = true;
        // The scroller takes width from the text, which may then wrap into more lines, so the
        // height is measured again.
        if (scrollerWidth > 0) made.documentHeight = heightAt(made.textWidth - scrollerWidth);
    }
    made.textHeight = std::max(std::min(largest, made.documentHeight), 32.0);
    made.height = made.textHeight + 28;
    return made;
}

}  // namespace windowOpeningLayout

// Callbacks and the timer hold a weak reference to this shared cell instead of a plain this, so
// they can find out that the object is gone.
WindowOpeningPresentation::WindowOpeningPresentation(Services services)
    : services_(std::move(services)), self_(std::make_shared<WindowOpeningPresentation*>(this)) {}

// The cell is emptied before close(), so a callback fired while the surface closes does not reach
// the object being destroyed.
WindowOpeningPresentation::~WindowOpeningPresentation() {
    *self_ = nullptr;
    close();
}

// The refusals come before close(), so they leave the current bubble and its timer as they were.
// The negated comparisons also refuse a size that is not a number.
void WindowOpeningPresentation::show(const WindowOpeningFeedback& message, const zavorovu::Rect& anchor,
                                     const zavorovu::Rect& bounds, zavorovu::Edge edge, const std::string& title) {
    if (services_.backgroundTest || !services_.makeSurface) return;
    // Too small a display shows nothing, and what was shown stays.
    if (!(bounds.w >= windowOpeningLayout::minimumBoundsWidth) ||
        !(bounds.h >= windowOpeningLayout::minimumBoundsHeight))
        return;
    // Clears the Dock and origin, so those of the new message have to be set after it.
    close();
    dock_ = message.dock;
    origin_ = message.origin;
    duration_ = windowOpeningLayout::duration(message.message);
    const auto measure = [&](double width) {
        return services_.textHeight ? services_.textHeight(message.message, width) : 0.0;
    };
    WindowOpeningSurface::Content content;
    content.title = zavorovu::LF("%@ · %@", services_.productName, title);
    content.message = message.message;
    content.closeLabel = zavorovu::L("关闭提示");
    content.identifier = message.id.text();
    content.size = windowOpeningLayout::size(bounds, measure, services_.scrollerWidth);
    const zavorovu::Uuid token = message.id;
    std::weak_ptr<WindowOpeningPresentation*> weak = self_;
    WindowOpeningSurface::Callbacks callbacks;
    callbacks.hovered = [weak, token](bool inside) {
        if (const auto self = weak.lock(); self && *self) (*self)->setHovered(inside, token);
    };
    callbacks.closePressed = [weak, token] {
        // A press from the surface of an earlier message carries an old token and does not close
        // the present one.
        if (const auto self = weak.lock(); self && *self && (*self)->shown_ == token) (*self)->close();
    };
    surface_ = services_.makeSurface(content, std::move(callbacks));
    if (!surface_) return;
    shown_ = token;
    frame_ = windowOpeningLayout::frame(anchor, bounds, edge, content.size.width, content.size.height);
    surface_->place(*frame_);
    // The pointer may already be over the new bubble, in which case no timer starts until it
    // leaves. The left and lower edges count as inside, the right and upper ones do not.
    if (services_.pointer) {
        const zavorovu::Point p = services_.pointer();
        hovered_ = p.x >= frame_->minX() && p.x < frame_->maxX() && p.y >= frame_->minY() && p.y < frame_->maxY();
    }
    surface_->orderFront();
    scheduleExpiry(token);
}

// Can be called when nothing is shown. The surface is moved out before it is closed, so a nested
// call from its close() does not close it a second time.
void WindowOpeningPresentation::close() {
    expiry_.cancel();
    if (auto surface = std::move(surface_)) surface->close();
    shown_.reset();
    frame_.reset();
    dock_.reset();
    origin_.reset();
    hovered_ = false;
}

// Leaving starts the full duration again, not the rest of it: a 10 second message left after 7
// seconds stays 10 more.
void WindowOpeningPresentation::setHovered(bool hovered, const zavorovu::Uuid& token) {
    if (!surface_ || shown_ != token) return;
    hovered_ = hovered;
    scheduleExpiry(token);
}

void WindowOpeningPresentation::scheduleExpiry(const zavorovu::Uuid& token) {
    expiry_.cancel();
    if (hovered_) return;
    std::weak_ptr<WindowOpeningPresentation*> weak = self_;
    expiry_ = services_.scheduler.after(duration_, [weak, token] {
        const auto self = weak.lock();
        if (!self || !*self) return;
        WindowOpeningPresentation& presentation = **self;
        // Checked again when the timer fires, so it closes neither a hovered bubble nor one that
        // shows a later message.
        if (presentation.hovered_ || presentation.shown_ != token) return;
        presentation.close();
    });
}

}  // namespace veskadock
