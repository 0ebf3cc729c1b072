/*
 * Times parsing a UUID from its text and writing one as text; the random value is made before each
 * loop, outside the timing.
 */
#include <benchmark/benchmark.h>

#include "ZavoRovu/foundation/Uuid.h"

static void BM_UuidParse(benchmark::State& state) {
    const std::string text = zavorovu::Uuid::random().text();
    for (auto _ : state) benchmark::DoNotOptimize(zavorovu::Uuid::parse(text));
}
BENCHMARK(BM_UuidParse);

static void BM_UuidText(benchmark::State& state) {
    const zavorovu::Uuid uuid = zavorovu::Uuid::random();
    for (auto _ : state) benchmark::DoNotOptimize(uuid.text());
}
BENCHMARK(BM_UuidText);
