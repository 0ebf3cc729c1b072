#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <string>

#include "Platform/FailureReporter.h"
#include "Platform/ManualScheduler.h"
#include "VeskaDock/diagnostics/ActivationLog.h"
#include "ZavoRovu/fileops/FileSystem.h"
#include "ZavoRovu/foundation/Uuid.h"

namespace {

// 10,000 lines recorded on the main thread in a burst, then the one write they make: what
// a busy session costs the main thread (target: under 20 ms for the recording).
void BM_ActivationLogTenThousandRecords(benchmark::State& state) {
    QTemporaryDir temporary;
    platform::ManualScheduler scheduler{platform::loggingFailureReporter()};
    veskadock::ActivationLog log(
        {scheduler, zavorovu::StorageFiles(zavorovu::FileSystem::system(), zavorovu::UuidGenerator::system()),
         [&scheduler] { return 762'513'342 + scheduler.uptime(); }, false,
         [](const std::string& line) { benchmark::DoNotOptimize(line.size()); }});
    log.setDirectory(temporary.path().toStdString() + "/Diagnostics");
    const auto record = log.recorder();
    for (auto _ : state) {
        for (int index = 0; index < 10'000; ++index)
            record(veskadock::ActivationLogMessage::launchWindow(index, index % 2 == 0, index % 7));
        state.PauseTiming();
        scheduler.advance(0.5);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 10'000);
}
BENCHMARK(BM_ActivationLogTenThousandRecords)->Unit(benchmark::kMillisecond);

}  // namespace
