#pragma once

#include <functional>
#include <optional>

#include "ZavoRovu/foundation/Uuid.h"

namespace veskadock {

// The one drag in flight of an edited Dock's icons, bound to a fresh id. A late callback
// of an earlier drag, or of one the keyboard already ended, carries an id the lease no
// longer holds, and changes nothing. Main thread.
class DockEditDragLease {
public:
    using Callback = std::function<void(const zavorovu::Uuid&)>;

    // `began` hears each new lease; `ended` each cleared one, as it was when that lease
    // began.
    DockEditDragLease(Callback began, Callback ended);

    // A new lease, or none while another is held. `began` may clear it at once: the
    // caller asks `holds` before it starts the drag.
    std::optional<zavorovu::Uuid> take(zavorovu::UuidGenerator& uuids);
    bool holds(const zavorovu::Uuid& id) const { return active_ && active_->id == id; }
    bool held() const { return active_.has_value(); }
    // Ends the lease of that id and tells its `ended`; true when it was held.
    bool clear(const zavorovu::Uuid& id);

private:
    struct Lease {
        zavorovu::Uuid id;
        Callback ended;
    };

    Callback began_;
    Callback ended_;
    std::optional<Lease> active_;
};

}  // namespace veskadock
