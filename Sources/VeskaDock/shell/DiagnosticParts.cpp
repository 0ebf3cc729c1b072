/*
 * Connects the store's clock, directory and events to an event trail, and process sampling to a
 * power profile watch. Both parts read the time through a pointer to the store's clock, so the
 * store must outlive their use of it.
 */
#include "VeskaDock/shell/DiagnosticParts.h"

#include <QDBusConnection>

#include "Platform/linux/PowerProfileWatch.h"
#include "VeskaDock/diagnostics/ActivationLog.h"
#include "VeskaDock/diagnostics/ActivationLogMessage.h"
#include "VeskaDock/store/DockStore.h"

namespace veskadock {

std::shared_ptr<EventTrailPart> makeEventTrail(DockStore& store, platform::Scheduler& scheduler,
                                               zavorovu::StorageFiles files) {
    auto trail = std::make_shared<EventTrailPart>(zavorovu::DiagnosticTrail::Environment{
        zavorovu::DiagnosticLedgerFile(store.directory(), std::move(files)),
        [clock = &store.clock()] { return clock->now(); }, deferredWork(scheduler, "diagnostics.trail"),
        std::string(ActivationLogMessage::version)});
    // The store keeps this callback, and the weak pointer stops it from keeping the trail alive as
    // well. Events that come after the trail has gone are dropped.
    store.setDiagnosticEvents([weak = std::weak_ptr<EventTrailPart>(trail)](
                                  const std::string& kind, const std::map<std::string, std::string>& fields) {
        if (auto held = weak.lock()) held->record(kind, fields);
    });
    return trail;
}

// The sampling callback looks at profile_ when it runs, not now: until start() has made the watch,
// a sample counts as taken without power saving.
PerformancePart::PerformancePart(platform::Scheduler& scheduler, bool allowed, std::function<double()> date)
    : allowed_(allowed),
      recorder_(std::make_unique<ProcessPerformanceRecorder>(
          scheduler, allowed, [this, date] { return nativeProcessSample(date(), profile_ && profile_->powerSaver()); },
          date, nativeProcessCpuSeconds)) {}

PerformancePart::~PerformancePart() = default;

void PerformancePart::start() {
    // Followed from the first sample on, so that no sample waits on the bus.
    if (allowed_ && !profile_)
        profile_ = std::make_unique<platform::x11::PowerProfileWatch>(QDBusConnection::systemBus());
    // Reached when sampling is not allowed too; the recorder was given the same flag.
    recorder_->start();
}

std::shared_ptr<PerformancePart> makePerformanceSampler(DockStore& store, platform::Scheduler& scheduler,
                                                        bool backgroundTest) {
    return std::make_shared<PerformancePart>(scheduler, !backgroundTest,
                                             [clock = &store.clock()] { return clock->now(); });
}

}  // namespace veskadock
