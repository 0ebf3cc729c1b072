#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "VeskaDock/diagnostics/ProcessPerformanceRecorder.h"
#include "VeskaDock/docks/DockCoordinatorParts.h"
#include "ZavoRovu/diagnostics/DiagnosticTrail.h"
#include "ZavoRovu/storage/StorageFiles.h"

namespace platform {
class Scheduler;
namespace x11 {
class PowerProfileWatch;
}
}  // namespace platform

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

// The coordinator's performance sampler: the process sampled every 5 s while the Docks
// run, its power profile followed from the first start on (the watch asks the system bus,
// which a background test, never sampled, does not reach).
class PerformancePart final : public DockPerformanceSampler {
public:
    PerformancePart(platform::Scheduler& scheduler, bool allowed, std::function<double()> date);
    ~PerformancePart() override;
    void start() override;
    void stop() override { recorder_->stop(); }
    const ProcessPerformanceRecorder& recorder() const { return *recorder_; }

private:
    bool allowed_;
    std::unique_ptr<platform::x11::PowerProfileWatch> profile_;
    std::unique_ptr<ProcessPerformanceRecorder> recorder_;
};

// The sampler over this machine's reading of its own process and the store's clock;
// disabled in a background test.
std::shared_ptr<PerformancePart> makePerformanceSampler(DockStore& store, platform::Scheduler& scheduler,
                                                        bool backgroundTest);

// The trail over the store's data directory and clock; the store's own events (old
// backups it could not delete) go to it from now on.
std::shared_ptr<EventTrailPart> makeEventTrail(DockStore& store, platform::Scheduler& scheduler,
                                               zavorovu::StorageFiles files);

}  // namespace veskadock
