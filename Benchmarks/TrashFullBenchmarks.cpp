// Whether the Trash is full, as the Trash items show it: a Trash of 10,000 entries, read
// again after each change of it, the folder's entries already in the kernel's cache. It
// runs on the main thread after every change, so it stays under 5 ms.

#include "FileBenchmarkSupport.h"
#include "VeskaDock/drops/DockTrashWatch.h"
#include "ZavoRovu/fileops/FileSystem.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

namespace zavorovu::bench {
namespace {

void BM_TrashFullCheckOfTenThousandEntries(benchmark::State& state) {
    ScratchFolder scratch(executableFolder(), "trash-full");
    if (scratch.path.empty()) {
        state.SkipWithError("no scratch folder");
        return;
    }
    const std::filesystem::path files = scratch.path / "files";
    std::filesystem::create_directory(files);
    for (int i = 0; i < 10000; ++i) std::ofstream(files / ("Deleted " + std::to_string(i) + ".txt")) << i;
    bool full = false;
    for (auto _ : state) {
        full = veskadock::DockTrashWatch::holdsEntries(FileSystem::system(), files.string()).value_or(false);
        benchmark::DoNotOptimize(full);
    }
    if (!full) state.SkipWithError("the Trash did not show full");
}
BENCHMARK(BM_TrashFullCheckOfTenThousandEntries)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zavorovu::bench
