#pragma once

#include <optional>

#include <QObject>

#include "VeskaDock/store/DockIconResize.h"

namespace veskadock {

// The icon-size drag as the bar, the strip and the Dock windows share it: the drag as
// last published, an update not yet published, whether its publication is scheduled and
// when the last one was, and whether the bar draws the preview itself. The store owns it
// and hands it out as `store.iconResize()`. Published properties announce as the store's
// do; plain ones announce nothing. Main thread only.
class DockIconResizeState final : public QObject {
    Q_OBJECT

public:
    explicit DockIconResizeState(QObject* parent = nullptr);

    // Published.
    const std::optional<DockIconResize>& dockIconResize() const { return dockIconResize_; }
    void setDockIconResize(std::optional<DockIconResize> value);

    // Plain.
    const std::optional<DockIconResize>& pendingIconResize() const { return pendingIconResize_; }
    void setPendingIconResize(std::optional<DockIconResize> value);
    bool iconResizeFlushScheduled() const { return iconResizeFlushScheduled_; }
    void setIconResizeFlushScheduled(bool value);
    bool iconResizeDrawnByLayers() const { return iconResizeDrawnByLayers_; }
    void setIconResizeDrawnByLayers(bool value);
    // Scheduler uptime of the last publication.
    double lastIconResizePublish() const { return lastIconResizePublish_; }
    void setLastIconResizePublish(double value);

signals:
    void objectWillChange();
    void dockIconResizeChanged(const std::optional<DockIconResize>& value);

private:
    std::optional<DockIconResize> dockIconResize_;
    std::optional<DockIconResize> pendingIconResize_;
    bool iconResizeFlushScheduled_ = false;
    bool iconResizeDrawnByLayers_ = false;
    double lastIconResizePublish_ = 0;
};

}  // namespace veskadock
