#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>

#include <QPointer>

#include "VeskaDock/shell/DockVisibilityAction.h"
#include "VeskaDock/store/DockVisibilitySource.h"
#include "ZavoRovu/foundation/Uuid.h"
#include "ZavoRovu/operations/FocusDockSelection.h"

namespace veskadock {

class DockStore;

// The one door through which Shortcuts actions, the Focus filter and URL commands
// change which Docks show. It keeps the store weakly and refuses requests that name
// Docks the configuration no longer has. Main thread only.
class AutomationBridge final {
public:
    // Focus revisions are drawn from `uuids`, which must outlive the bridge.
    explicit AutomationBridge(zavorovu::UuidGenerator& uuids) : uuids_(&uuids), focusRevision_(uuids.next()) {}

    // What the bridge asks of the Dock windows after a change; each call holds the
    // coordinator weakly. Either may be empty.
    struct Coordinator {
        std::function<void()> reconcile;
        std::function<void()> visibilityPass;
    };

    // Called once the store and the Dock windows exist; renews the Focus revision.
    void connect(DockStore* store, Coordinator coordinator);

    DockStore* store() const { return store_.data(); }

    // Renewed by every Focus selection that passes its checks, so a Focus poll that
    // was under way meanwhile can tell that its reading is out of date.
    const zavorovu::Uuid& focusRevision() const { return focusRevision_; }

    // Shows, hides or toggles the named Docks (all Docks when `dockIDs` is absent),
    // then asks for a visibility pass. Throws ConfigError without a store or when an
    // id names no Dock; nothing changes then.
    void set(DockVisibilityAction action, const std::optional<std::set<zavorovu::Uuid>>& dockIDs,
             DockVisibilitySource source);

    // Applies the Focus filter's choice (an unrestricted one counts as none) and asks
    // the Dock windows to reconcile when it changed. Docks the configuration no longer
    // has are left out of it and logged: the rest of the filter still holds. Throws
    // ConfigError without a store, and when every Dock it names or every Dock its
    // allow-list names is gone; nothing changes then.
    void setFocusSelection(const std::optional<zavorovu::FocusDockSelection>& selection);

    // Where the bridge notes what it left out; none: nowhere.
    void setLog(std::function<void(const std::string& line)> log) { log_ = std::move(log); }

private:
    DockStore& connectedStore() const;

    zavorovu::UuidGenerator* uuids_;
    QPointer<DockStore> store_;
    Coordinator coordinator_;
    zavorovu::Uuid focusRevision_;
    std::function<void(const std::string& line)> log_;
};

}  // namespace veskadock
