/*
 * Places and times a toast, leaving the drawing to the surface. visible_ falls as soon as hide()
 * is called, while onScreen_ stays true until the surface is told to hide 0.22 s later; a show()
 * in that gap cancels the removal and reuses the surface. Timers and the undo wrapper hold self_
 * weakly, so they may outlive the toast.
 */
#include "VeskaDock/switcher/SwitcherToast.h"

#include "Platform/Displays.h"
#include "Platform/PointerInput.h"
#include "Platform/Scheduler.h"

namespace veskadock {

SwitcherToast::SwitcherToast(platform::Scheduler& scheduler, const platform::Displays& displays,
                             const platform::PointerInput& pointer, SwitcherToastSurface& surface)
    : scheduler_(scheduler), displays_(displays), pointer_(pointer), surface_(surface) {}

SwitcherToast::~SwitcherToast() {
    hideTimer_.cancel();
    orderOut_.cancel();
}

void SwitcherToast::show(std::string message, std::function<void()> undo) {
    message_ = std::move(message);
    const std::vector<platform::Screen> screens = displays_.screens();
    const auto flip = displays_.coordinateFlip();
    if (screens.empty() || !flip) return;
    const zavorovu::Point pointer = pointer_.location();
    // The first display serves when the pointer is on none. The upper bounds below are exclusive,
    // so a pointer on the edge between two displays belongs to one of them.
    zavorovu::Rect screen = screens.front().frame;
    for (const platform::Screen& candidate : screens)
        if (pointer.x >= candidate.frame.minX() && pointer.x < candidate.frame.maxX() &&
            pointer.y >= candidate.frame.minY() && pointer.y < candidate.frame.maxY()) {
            screen = candidate.frame;
            break;
        }
    // Screen space: the toast's lower edge sits 52 pt above the display's.
    const zavorovu::Rect frame{screen.x + (screen.w - width) / 2, screen.y + bottomGap, width, height};
    std::weak_ptr<SwitcherToast*> weak = self_;
    std::function<void()> wrapped;
    if (undo)
        wrapped = [weak, undo = std::move(undo)] {
            // Hiding comes first: if undo() shows a toast of its own, hiding afterwards would take
            // that one down.
            if (auto self = weak.lock()) (*self)->hide();
            undo();
        };
    orderOut_.cancel();
    visible_ = true;
    onScreen_ = true;
    surface_.show(message_, std::move(wrapped), flip->windowServerRect(frame));
    hideTimer_.cancel();
    hideTimer_ = scheduler_.after(duration, "switcher.toast", [weak] {
        if (auto self = weak.lock()) (*self)->hide();
    });
}

void SwitcherToast::hide() {
    hideTimer_.cancel();
    visible_ = false;
    if (!onScreen_) return;
    std::weak_ptr<SwitcherToast*> weak = self_;
    orderOut_ = scheduler_.after(orderOutDelay, "switcher.toast.out", [weak] {
        auto self = weak.lock();
        // A toast shown in the meantime keeps the surface.
        if (!self || (*self)->visible_) return;
        (*self)->onScreen_ = false;
        (*self)->surface_.hide();
    });
}

}  // namespace veskadock
