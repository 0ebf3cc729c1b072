// Reading a Chromium-family browser's profiles as the profile menu of its Dock item does,
// off the main thread: a "Local State" of the largest size read (4 MiB) listing 100
// profiles, each with its folder. The menu offers the profiles without a visible wait when
// this stays under 40 ms.

#include "FileBenchmarkSupport.h"
#include "VeskaDock/windows/ChromiumProfileDirectory.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

namespace zavorovu::bench {
namespace {

void BM_ReadFourMebibyteStateWithOneHundredProfiles(benchmark::State& state) {
    ScratchFolder scratch(executableFolder(), "browser-profiles");
    if (scratch.path.empty()) {
        state.SkipWithError("no scratch folder");
        return;
    }
    const std::filesystem::path data = scratch.path / "config" / "chromium";
    std::string profiles;
    for (int i = 0; i < 100; ++i) {
        const std::string id = i == 0 ? "Default" : "Profile " + std::to_string(i);
        std::filesystem::create_directories(data / id);
        if (i > 0) profiles += ",";
        profiles += "\"" + id + "\":{\"name\":\"Person " + std::to_string(i) + "\",\"is_ephemeral\":false}";
    }
    // The rest of the file is what a browser keeps there besides: read, and left alone.
    const std::string head = "{\"profile\":{\"info_cache\":{" + profiles + "},\"last_used\":\"Default\"},\"other\":\"";
    const std::string tail = "\"}";
    const std::size_t limit = veskadock::ChromiumProfileDirectory::stateLimit;
    std::ofstream(data / "Local State", std::ios::binary)
        << head << std::string(limit - head.size() - tail.size(), 'x') << tail;
    if (std::filesystem::file_size(data / "Local State") != limit) {
        state.SkipWithError("the state file is not 4 MiB");
        return;
    }
    const veskadock::ChromiumProfileDirectory directory((scratch.path / "config").string(),
                                                        (scratch.path / "home").string());
    const veskadock::ChromiumBrowser browser = *veskadock::ChromiumBrowser::matching("chromium.desktop");
    std::size_t read = 0;
    for (auto _ : state) {
        const veskadock::ChromiumProfileInventory inventory = directory.inventory(browser);
        read = inventory.profiles.size();
        benchmark::DoNotOptimize(inventory.profiles.data());
    }
    if (read != 100) state.SkipWithError("not every profile was read");
    state.counters["profiles"] = double(read);
}
BENCHMARK(BM_ReadFourMebibyteStateWithOneHundredProfiles)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
}  // namespace zavorovu::bench
