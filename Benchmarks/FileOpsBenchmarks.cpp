// Copy and digest throughput of the file-operation engine against cp and OpenSSL on
// the same file system as the build. Sizes come from the environment:
//   WHARFLINE_BENCH_LARGE_FILE_MIB  size of the large file (default 1024)
//   WHARFLINE_BENCH_TREE_FILES      number of small files in the tree (default 20000)
// Each benchmark times ours and the reference in the same iterations and reports the
// ratio the goal is stated in.
#include <benchmark/benchmark.h>

#include "ZavoRovu/fileops/FileContentDigest.h"
#include "ZavoRovu/fileops/FolderTransfer.h"

#include "FileBenchmarkSupport.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace zavorovu::bench;

// A scratch folder beside the benchmark executable, so on the build's file system.
const fs::path& scratchRoot() {
    static const ScratchFolder instance(executableFolder(), "fileops-bench");
    if (instance.path.empty()) std::abort();
    return instance.path;
}

const fs::path& largeFile() {
    static const fs::path path = [] {
        const fs::path file = scratchRoot() / "large.bin";
        writeSampleFile(file, sizeSetting("WHARFLINE_BENCH_LARGE_FILE_MIB", 1024) << 20, 1);
        ::sync();
        return file;
    }();
    return path;
}

// As large as the large file, with 4 MiB of data and holes elsewhere.
const fs::path& sparseFile() {
    static const fs::path path = [] {
        const fs::path file = scratchRoot() / "sparse.bin";
        writeSparseSampleFile(file, sizeSetting("WHARFLINE_BENCH_LARGE_FILE_MIB", 1024) << 20, 4 << 20);
        ::sync();
        return file;
    }();
    return path;
}

const fs::path& smallTree() {
    static const fs::path path = [] {
        const fs::path tree = scratchRoot() / "tree";
        writeSmallFileTree(tree, sizeSetting("WHARFLINE_BENCH_TREE_FILES", 20000), 512, 37);
        ::sync();
        return tree;
    }();
    return path;
}

// Ours and cp -a, alternating, each into a fresh name that is removed afterwards.
void compareCopy(benchmark::State& state, const fs::path& source, bool throughput) {
    const fs::path ours = scratchRoot() / "ours";
    const fs::path theirs = scratchRoot() / "theirs";
    const std::string data = (scratchRoot() / "data").string();
    double oursSeconds = 0;
    double cpSeconds = 0;
    for (auto _ : state) {
        const double mine = timed([&] {
            zavorovu::FolderTransfer::copy(source.string(), ours.string(), nullptr, data, std::nullopt, engine());
        });
        const double cp = runProgram({"cp", "-a", "--reflink=never", source.string(), theirs.string()});
        state.SetIterationTime(mine);
        oursSeconds += mine;
        cpSeconds += cp;
        state.PauseTiming();
        fs::remove_all(ours);
        fs::remove_all(theirs);
        ::sync();
        state.ResumeTiming();
    }
    if (throughput) {
        const double bytes = static_cast<double>(fs::file_size(source)) * static_cast<double>(state.iterations());
        state.counters["ours_MiBps"] = bytes / oursSeconds / (1 << 20);
        state.counters["cp_MiBps"] = bytes / cpSeconds / (1 << 20);
        state.counters["throughput_vs_cp"] = cpSeconds / oursSeconds;  // goal >= 0.9
    } else {
        state.counters["ours_s"] = oursSeconds / static_cast<double>(state.iterations());
        state.counters["cp_s"] = cpSeconds / static_cast<double>(state.iterations());
        state.counters["time_vs_cp"] = oursSeconds / cpSeconds;  // goal <= 1.3
    }
}

void BM_CopyLargeFileVsCp(benchmark::State& state) { compareCopy(state, largeFile(), true); }
BENCHMARK(BM_CopyLargeFileVsCp)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_CopySmallFileTreeVsCp(benchmark::State& state) { compareCopy(state, smallTree(), false); }
BENCHMARK(BM_CopySmallFileTreeVsCp)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_CopySparseFileVsCp(benchmark::State& state) { compareCopy(state, sparseFile(), false); }
BENCHMARK(BM_CopySparseFileVsCp)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_DigestLargeFileVsOpenssl(benchmark::State& state) {
    const fs::path& file = largeFile();
    zavorovu::FileContentDigest::read(file.string(), nullptr, false, engine().fs());  // into the cache
    double oursSeconds = 0;
    double opensslSeconds = 0;
    for (auto _ : state) {
        const double mine = timed([&] {
            benchmark::DoNotOptimize(zavorovu::FileContentDigest::read(file.string(), nullptr, false, engine().fs()));
        });
        opensslSeconds += runProgram({"openssl", "dgst", "-sha256", file.string()});
        state.SetIterationTime(mine);
        oursSeconds += mine;
    }
    const double bytes = static_cast<double>(fs::file_size(file)) * static_cast<double>(state.iterations());
    state.counters["ours_MiBps"] = bytes / oursSeconds / (1 << 20);
    state.counters["openssl_MiBps"] = bytes / opensslSeconds / (1 << 20);
    state.counters["throughput_vs_openssl"] = opensslSeconds / oursSeconds;  // goal >= 0.95
}
BENCHMARK(BM_DigestLargeFileVsOpenssl)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
