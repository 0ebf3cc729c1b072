#include <benchmark/benchmark.h>

#include "ZavoRovu/localization/LocalizedPatterns.h"

#include <map>
#include <memory>

namespace {

class BenchmarkResources final : public zavorovu::LocalizationResources {
public:
    std::optional<std::string> localizedString(std::string_view key) const override {
        if (key == "权限不足") return std::string("permission denied");
        return std::nullopt;
    }
    std::optional<std::string> resourceData(std::string_view name, std::string_view extension) const override {
        if (name != "Patterns" || extension != "plist") return std::nullopt;
        return std::string(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
            "<key>无法把{}移到{}：{}。</key><string>Couldn’t move {} to {}: {}.</string>"
            "<key>打开失败：{}</key><string>Couldn’t open: {}</string>"
            "</dict></plist>");
    }
};

// 20,000 characters that begin like the three-hole template and are full of all its
// pieces but do not end like it when `matching` is false: a backtracking expression
// tries every split of such a text (half a minute for a third of this length).
std::string longChineseText(bool matching) {
    std::string text = "无法把";
    std::size_t characters = 3;
    while (characters + 6 + 3 <= 20000) {
        text += "文件移到：。";
        characters += 6;
    }
    text += matching ? "权限。" : "权限不";
    return text;
}

// Each iteration asks a fresh instance, so every call is a cache miss.
void translateUncached(benchmark::State& state, bool matching) {
    const auto resources = std::make_shared<const BenchmarkResources>();
    const std::string text = longChineseText(matching);
    for (auto _ : state) {
        state.PauseTiming();
        auto patterns = std::make_unique<zavorovu::LocalizedPatterns>(resources);
        state.ResumeTiming();
        benchmark::DoNotOptimize(patterns->translate(text));
        state.PauseTiming();
        patterns.reset();
        state.ResumeTiming();
    }
}

void BM_LocalizeLongChineseTextNoTemplateMatches(benchmark::State& state) { translateUncached(state, false); }
void BM_LocalizeLongChineseTextThreeHoleMatch(benchmark::State& state) { translateUncached(state, true); }

void BM_LocalizeCachedChineseText(benchmark::State& state) {
    const zavorovu::LocalizedPatterns patterns(std::make_shared<const BenchmarkResources>());
    const std::string text = longChineseText(false);
    patterns.translate(text);
    for (auto _ : state) benchmark::DoNotOptimize(patterns.translate(text));
}

}  // namespace

BENCHMARK(BM_LocalizeLongChineseTextNoTemplateMatches)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LocalizeLongChineseTextThreeHoleMatch)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LocalizeCachedChineseText)->Unit(benchmark::kMicrosecond);
