#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>

#include <QObject>

#include "VeskaDock/store/DockEditSession.h"
#include "ZavoRovu/foundation/Uuid.h"

namespace veskadock {

// What in-place Dock editing shares with the bar, the strip, the menus and the Dock
// windows: the open session, its hint, the item dragged off for removal, the revision
// stamped into drop tickets and a diagnostic trace hook. The store owns it and hands it
// out as `store.editing()`. Published properties announce as the store's do; plain ones
// announce nothing. Main thread only.
class DockEditState final : public QObject {
    Q_OBJECT

public:
    using Trace = std::function<void(const std::string& event, const std::map<std::string, std::string>& details)>;

    explicit DockEditState(zavorovu::UuidGenerator& uuids, QObject* parent = nullptr);

    // Published.
    const std::optional<DockEditSession>& dockEditSession() const { return dockEditSession_; }
    const std::optional<DockEditHint>& dockEditHint() const { return dockEditHint_; }
    const std::optional<DockDirectRemoval>& dockDirectRemoval() const { return dockDirectRemoval_; }
    void setDockEditSession(std::optional<DockEditSession> value);
    void setDockEditHint(std::optional<DockEditHint> value);
    void setDockDirectRemoval(std::optional<DockDirectRemoval> value);

    // Plain. A new revision whenever an edit session begins or ends.
    const zavorovu::Uuid& dockEditRevision() const { return dockEditRevision_; }
    void renewDockEditRevision();
    // A direct icon drag is under way: its quiet session is not a leftover.
    bool directDragRunning() const { return directDragRunning_; }
    void setDirectDragRunning(bool value) { directDragRunning_ = value; }
    // Called with the edit-drag and drop trace events when set; nothing sets it.
    const Trace& dockEditTrace() const { return dockEditTrace_; }
    void setDockEditTrace(Trace trace);

signals:
    void objectWillChange();
    void dockEditSessionChanged(const std::optional<DockEditSession>& value);
    void dockEditHintChanged(const std::optional<DockEditHint>& value);
    void dockDirectRemovalChanged(const std::optional<DockDirectRemoval>& value);

private:
    zavorovu::UuidGenerator& uuids_;
    std::optional<DockEditSession> dockEditSession_;
    std::optional<DockEditHint> dockEditHint_;
    std::optional<DockDirectRemoval> dockDirectRemoval_;
    zavorovu::Uuid dockEditRevision_;
    Trace dockEditTrace_;
    bool directDragRunning_ = false;
};

}  // namespace veskadock
