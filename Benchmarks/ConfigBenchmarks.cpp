/*
 * Measures reading, checking and writing a large configuration, as one round trip and as separate
 * steps. The benchmarks all start from the same generated configuration, built before the timed
 * loop, so their times can be set against each other. Those that decode first encode it to text
 * and then read that text again in every iteration.
 */
#include <benchmark/benchmark.h>

#include "ZavoRovu/model/ConfigCoding.h"

#include <string>

namespace {

// 32 Docks of 256 items each, every item with a few options and files: the largest
// configuration a user plausibly keeps, well inside the validation limits.
zavorovu::AppConfig largeConfiguration() {
    using namespace zavorovu;
    // Local to this call, so each call starts with a new generator; config, docks and items all
    // draw from it.
    SequentialUuidGenerator uuids;
    AppConfig config(uuids);
    for (int d = 0; d < 32; ++d) {
        DockConfig dock("Dock " + std::to_string(d), uuids);
        dock.displayIDs = {"37D8832A-2D66-02CA-B9F7-8F30A301B230"};
        // Uses the same display ID as the line above, so the placement belongs to a display the
        // Dock is listed for.
        dock.screenPlacements["37D8832A-2D66-02CA-B9F7-8F30A301B230"] = dock.placement;
        for (int i = 0; i < 256; ++i) {
            // Cycles through the kinds but leaves out the last one in the list: with n kinds, item
            // n - 1 starts again at the first.
            const ItemKind kind = allItemKinds[static_cast<std::size_t>(i) % (allItemKinds.size() - 1)];
            DockItem item(kind, std::nullopt, "/Applications/Application " + std::to_string(i) + ".app",
                          ItemsMode::separate, uuids);
            item.options["layout"] = "grid";
            item.options["sort"] = "name";
            item.files = {"/Users/me/Documents/a.txt", "/Users/me/Documents/b.txt"};
            dock.items.push_back(std::move(item));
        }
        config.docks.push_back(std::move(dock));
    }
    return config;
}

void BM_ConfigDecodeValidateEncode(benchmark::State& state) {
    const std::string bytes = zavorovu::encodeAppConfig(largeConfiguration());
    zavorovu::SequentialUuidGenerator uuids;
    for (auto _ : state) {
        const zavorovu::AppConfig config = zavorovu::decodeAppConfig(bytes, uuids).validated();
        benchmark::DoNotOptimize(zavorovu::encodeAppConfig(config));
    }
    // Counts the encoded size once per iteration, although the text is both read and written: the
    // rate is configuration size per full round trip.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_ConfigDecodeValidateEncode)->Unit(benchmark::kMillisecond);

void BM_ConfigDecode(benchmark::State& state) {
    const std::string bytes = zavorovu::encodeAppConfig(largeConfiguration());
    zavorovu::SequentialUuidGenerator uuids;
    for (auto _ : state) benchmark::DoNotOptimize(zavorovu::decodeAppConfig(bytes, uuids));
}
BENCHMARK(BM_ConfigDecode)->Unit(benchmark::kMillisecond);

// A document that is not laid out as the writer lays it out (here one key more) is
// read through the JSON tree, the slower general way.
void BM_ConfigDecodeHandEdited(benchmark::State& state) {
    // Drops the writer's opening brace and puts a new one in front with the extra key, so the rest
    // of the text stays exactly as BM_ConfigDecode reads it. The difference between the two times
    // is then the cost of the general way.
    const std::string bytes = "{\"comment\": \"\"," + zavorovu::encodeAppConfig(largeConfiguration()).substr(1);
    zavorovu::SequentialUuidGenerator uuids;
    for (auto _ : state) benchmark::DoNotOptimize(zavorovu::decodeAppConfig(bytes, uuids));
}
BENCHMARK(BM_ConfigDecodeHandEdited)->Unit(benchmark::kMillisecond);

// The configuration is const, so each iteration validates the same input and not the result of the
// one before.
void BM_ConfigValidate(benchmark::State& state) {
    const zavorovu::AppConfig config = largeConfiguration();
    for (auto _ : state) benchmark::DoNotOptimize(config.validated());
}
BENCHMARK(BM_ConfigValidate)->Unit(benchmark::kMillisecond);

// Encoding alone; together with BM_ConfigDecode and BM_ConfigValidate it shows which step
// dominates the round trip.
void BM_ConfigEncode(benchmark::State& state) {
    const zavorovu::AppConfig config = largeConfiguration();
    for (auto _ : state) benchmark::DoNotOptimize(zavorovu::encodeAppConfig(config));
}
BENCHMARK(BM_ConfigEncode)->Unit(benchmark::kMillisecond);

}  // namespace
