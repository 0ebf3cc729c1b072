/*
 * Turns the drag events of panels into at most one live preview, whose entry key is held in
 * previewing_. Enter and move events go through update, which switches previews when the hovered
 * key changes. A release goes to finish, which leaves the clearing to the timer in linger_, while
 * stop and forget clear without that wait.
 */
#include "VeskaDock/docks/DockDragHover.h"

#include "VeskaDock/docks/DockPanel.h"

namespace veskadock {

using Phase = PanelWindow::DragEvent::Phase;

void DockDragHover::dragged(const std::string& key, const PanelWindow::DragEvent& event) {
    switch (event.phase) {
        case Phase::enter:
            // A new drag, or the same one on another panel: a pending clean-up is void.
            linger_.cancel();
            watching_ = true;
            update(key, event.location, event.files);
            break;
        case Phase::move:
            watching_ = true;
            update(key, event.location, event.files);
            break;
        case Phase::leave:
            // Without a buttonHeld function a leave counts as a release, so the preview lingers.
            if (environment_.buttonHeld && environment_.buttonHeld()) {
                watching_ = false;
                clearPreview();
            } else {
                finish();
            }
            break;
        case Phase::drop: finish(); break;
    }
}

void DockDragHover::update(const std::string& key, zavorovu::Point point, const std::vector<std::string>& files) {
    DockPanelContent* bar = environment_.barAt ? environment_.barAt(key, point) : nullptr;
    const std::optional<std::string> hovered = bar ? std::optional(key) : std::nullopt;
    if (!previewing_ && !hovered) return;
    if (previewing_ != hovered) {
        clearPreview();
        previewing_ = hovered;
        // The pointer left the content, so there is nothing to preview on. Beyond this check bar
        // is never null.
        if (!bar) return;
    }
    // A drag without files (text, say) has nothing to drop on an item.
    if (!files.empty()) bar->previewDraggedFiles(files, point);
}

void DockDragHover::clearPreview() {
    // previewing_ is emptied before the bar is told, and a bar that has gone is skipped.
    const std::optional<std::string> key = std::exchange(previewing_, std::nullopt);
    if (!key || !environment_.bar) return;
    if (DockPanelContent* bar = environment_.bar(*key)) bar->clearDraggedFilesPreview();
}

void DockDragHover::finish() {
    watching_ = false;
    if (!previewing_) return;
    const std::string shown = *previewing_;
    // A move does not cancel this timer, but it sets watching_, which makes the timer do nothing.
    // The captured key protects a preview that has since gone to another Dock.
    linger_ = environment_.scheduler.after(releaseLinger, "docks.drag hover linger", [this, shown] {
        if (!watching_ && previewing_ == shown) stop();
    });
}

void DockDragHover::stop() {
    linger_.cancel();
    watching_ = false;
    clearPreview();
}

void DockDragHover::forget(const std::string& key) {
    if (previewing_ != key) return;
    linger_.cancel();
    clearPreview();
}

}  // namespace veskadock
