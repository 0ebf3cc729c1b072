#pragma once

#include <map>
#include <memory>
#include <string>

#include "VeskaDock/docks/DockCoordinatorParts.h"
#include "ZavoRovu/diagnostics/DiagnosticTrail.h"
#include "ZavoRovu/storage/StorageFiles.h"

namespace platform {
class Scheduler;
}

namespace veskadock {

class DockStore;

// The event trail the coordinator records its passes into, the one owner of
// "Diagnostics/events.json" in the store's data directory.
class EventTrailPart final : public DockDiagnosticTrail {
public:
    explicit EventTrailPart(zavorovu::DiagnosticTrail::Environment environment) : trail_(std::move(environment)) {}

    void record(const std::string& kind, const std::map<std::string, std::string>& fields) override {
        trail_.record(kind, fields);
    }
    void flush() override { trail_.flush(); }

    const zavorovu::DiagnosticTrail& trail() const { return trail_; }

private:
    zavorovu::DiagnosticTrail trail_;
};

// The trail over the store's data directory and clock; the store's own events (old
// backups it could not delete) go to it from now on.
std::shared_ptr<EventTrailPart> makeEventTrail(DockStore& store, platform::Scheduler& scheduler,
                                               zavorovu::StorageFiles files);

}  // namespace veskadock
