// Listing a large folder as a stack's browser does: 10,000 files and a few folders, by
// name with folders first, the folder's entries already in the kernel's cache. The
// browser shows such a folder at once when this stays under 50 ms.

#include "FileBenchmarkSupport.h"
#include "ZavoRovu/browser/BrowserFiles.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

namespace zavorovu::bench {
namespace {

void BM_ListTenThousandFilesByNameFoldersFirst(benchmark::State& state) {
    ScratchFolder scratch(executableFolder(), "browser-listing");
    if (scratch.path.empty()) {
        state.SkipWithError("no scratch folder");
        return;
    }
    for (int i = 0; i < 10000; ++i) std::ofstream(scratch.path / ("Report " + std::to_string(i) + ".txt")) << i;
    for (int i = 0; i < 20; ++i) std::filesystem::create_directory(scratch.path / ("Folder " + std::to_string(i)));
    BrowserReadRequest request;
    request.directory = scratch.path.string();
    request.sort = "name";
    request.foldersFirst = true;
    BrowserFiles::entries(request, FileSystem::system());  // warms the cache
    std::size_t rows = 0;
    for (auto _ : state) {
        const auto entries = BrowserFiles::entries(request, FileSystem::system());
        rows = entries.size();
        benchmark::DoNotOptimize(entries.data());
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_ListTenThousandFilesByNameFoldersFirst)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
}  // namespace zavorovu::bench
