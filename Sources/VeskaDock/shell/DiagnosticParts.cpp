#include "VeskaDock/shell/DiagnosticParts.h"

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
    store.setDiagnosticEvents([weak = std::weak_ptr<EventTrailPart>(trail)](
                                  const std::string& kind, const std::map<std::string, std::string>& fields) {
        if (auto held = weak.lock()) held->record(kind, fields);
    });
    return trail;
}

std::shared_ptr<PerformancePart> makePerformanceSampler(DockStore& store, platform::Scheduler& scheduler,
                                                        bool backgroundTest) {
    auto date = [clock = &store.clock()] { return clock->now(); };
    return std::make_shared<PerformancePart>(
        std::make_unique<ProcessPerformanceRecorder>(scheduler, !backgroundTest, nativeProcessPerformance(date), date,
                                                     nativeProcessCpuSeconds));
}

}  // namespace veskadock
