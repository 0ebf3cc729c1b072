// A cross-volume move (verified copy, receipt, removal of the staged item) of a large
// file and of a small-file tree, from the build's file system to another volume,
// against the shell's work for the same data. Settings from the environment:
//   WHARFLINE_BENCH_MOVE_FILE_MIB     size of the large file (default 256)
//   WHARFLINE_BENCH_MOVE_TREE_FILES   number of small files in the tree (default 5000)
//   WHARFLINE_BENCH_OTHER_VOLUME      a folder on another volume (default /dev/shm)
// Two references are timed in the same iterations: `cp -a`, `sync`, `rm -r`; and that
// plus the reads a verified move requires (the source three times, the copy twice, by
// `openssl dgst -sha256`). The goal is time_vs_required <= 1.1.
#include <benchmark/benchmark.h>

#include "ZavoRovu/fileops/FolderMove.h"

#include "FileBenchmarkSupport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace zavorovu::bench;

dev_t deviceOf(const fs::path& path) {
    struct stat record {};
    return ::stat(path.c_str(), &record) == 0 ? record.st_dev : 0;
}

fs::path otherVolumeFolder() {
    const char* other = std::getenv("WHARFLINE_BENCH_OTHER_VOLUME");
    return other != nullptr && *other != '\0' ? other : "/dev/shm";
}

// Scratch folders on both volumes, removed at exit.
struct Places {
    ScratchFolder local{executableFolder(), "move-bench"};
    ScratchFolder remote{otherVolumeFolder(), "move-bench"};
    const fs::path& here = local.path;
    const fs::path& there = remote.path;
    bool usable = !here.empty() && !there.empty() && deviceOf(here) != deviceOf(there);
};

Places& places() {
    static Places instance;
    return instance;
}

// The data set, made once; each iteration moves a fresh copy of it.
const fs::path& master(bool tree) {
    static const fs::path file = [] {
        const fs::path path = places().here / "master.bin";
        writeSampleFile(path, sizeSetting("WHARFLINE_BENCH_MOVE_FILE_MIB", 256) << 20, 3);
        return path;
    }();
    static const fs::path folder = [] {
        const fs::path path = places().here / "master-tree";
        writeSmallFileTree(path, sizeSetting("WHARFLINE_BENCH_MOVE_TREE_FILES", 5000), 256, 53);
        return path;
    }();
    return tree ? folder : file;
}

// The SHA-256 of every regular file below `path` (or of `path` itself).
std::vector<std::string> readAll(const fs::path& path, bool tree) {
    if (!tree) return {"openssl", "dgst", "-sha256", path.string()};
    return {"find", path.string(), "-type", "f", "-exec", "openssl", "dgst", "-sha256", "{}", "+"};
}

void compareMove(benchmark::State& state, bool tree) {
    if (!places().usable) {
        state.SkipWithError("no second volume: set WHARFLINE_BENCH_OTHER_VOLUME to a folder on another file system");
        return;
    }
    const fs::path& data = master(tree);
    const fs::path source = places().here / "item";
    const fs::path target = places().there / "item";
    const std::string journals = (places().here / "journals").string();
    const auto fresh = [&] {
        runProgram({"cp", "-a", "--reflink=never", data.string(), source.string()});
        ::sync();
    };
    double ours = 0;
    double plain = 0;
    double required = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fresh();
        state.ResumeTiming();
        const double mine = timed([&] {
            zavorovu::FolderMove::move(source.string(), target.string(),
                                       zavorovu::FileEntryIdentity::read(source.string(), engine().fs()), nullptr,
                                       journals, engine());
        });
        state.SetIterationTime(mine);
        ours += mine;

        state.PauseTiming();
        fs::remove_all(target);
        fresh();
        double shell = runProgram({"cp", "-a", "--reflink=never", source.string(), target.string()});
        shell += runProgram({"sync"});
        const double reads = 3 * runProgram(readAll(source, tree)) + 2 * runProgram(readAll(target, tree));
        shell += runProgram({"rm", "-r", source.string()});
        plain += shell;
        required += shell + reads;
        fs::remove_all(target);
        ::sync();
        state.ResumeTiming();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_s"] = ours / n;
    state.counters["cp_sync_rm_s"] = plain / n;
    state.counters["required_s"] = required / n;
    state.counters["time_vs_cp_sync_rm"] = ours / plain;
    state.counters["time_vs_required"] = ours / required;  // goal <= 1.1
}

void BM_CrossVolumeMoveLargeFile(benchmark::State& state) { compareMove(state, false); }
BENCHMARK(BM_CrossVolumeMoveLargeFile)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_CrossVolumeMoveSmallFileTree(benchmark::State& state) { compareMove(state, true); }
BENCHMARK(BM_CrossVolumeMoveSmallFileTree)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
