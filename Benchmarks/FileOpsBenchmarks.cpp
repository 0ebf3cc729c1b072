// Copy and digest throughput of the file-operation engine against cp and OpenSSL on
// the same file system as the build. Sizes come from the environment:
//   WHARFLINE_BENCH_LARGE_FILE_MIB  size of the large file (default 1024)
//   WHARFLINE_BENCH_TREE_FILES      number of small files in the tree (default 20000)
// Each benchmark times ours and the references in the same iterations and reports the
// ratio the goal is stated in. A copy is durable once it reports success, so its goal
// is against `cp -a` followed by `sync`; beside it stand the same copy without the syncs
// of what it copied (as it was before it synced them) and `cp -a` alone, so that the
// cost of durability is visible.
#include <benchmark/benchmark.h>

#include "ZavoRovu/fileops/FileContentDigest.h"
#include "ZavoRovu/fileops/FileTreeCopier.h"
#include "ZavoRovu/fileops/FolderCopyJournal.h"
#include "ZavoRovu/fileops/FolderTransfer.h"

#include "FileBenchmarkSupport.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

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

// The copy as it was before it synced what it copied: the same record, copier and
// publishing rename, with only the folder synced after it.
void copyWithoutSyncs(const fs::path& source, const fs::path& target, const std::string& data) {
    using namespace zavorovu;
    FileSystem& files = engine().fs();
    const auto ticket = FolderCopyJournal::begin(target.parent_path().string(), data, engine());
    FileDescriptor from = openFile(files, AT_FDCWD, source.parent_path().string(), O_RDONLY | O_DIRECTORY);
    FileDescriptor into = openFile(files, AT_FDCWD, target.parent_path().string(), O_RDONLY | O_DIRECTORY);
    FileTreeCopier copier(engine(), nullptr);
    copier.copy(from.get(), source.filename().string(), FileEntryIdentity::read(source.string(), files), into.get(),
                ticket->entry().stagingName());
    files.renameNoReplace(into.get(), ticket->entry().stagingName(), into.get(), target.filename().string());
    files.fsync(into.get());
    FolderCopyJournal::finish(*ticket, data, engine());
}

// Ours, ours without the syncs, cp -a and cp -a with sync, one after the other in each
// iteration, each into a fresh name that is removed (and the removal synced) before
// the next starts.
void compareCopy(benchmark::State& state, const fs::path& source, bool throughput) {
    const fs::path ours = scratchRoot() / "ours";
    const fs::path theirs = scratchRoot() / "theirs";
    const std::string data = (scratchRoot() / "data").string();
    const std::vector<std::string> cp = {"cp", "-a", "--reflink=never", source.string(), theirs.string()};
    const auto clear = [&] {
        fs::remove_all(ours);
        fs::remove_all(theirs);
        ::sync();
    };
    double oursSeconds = 0;
    double unsyncedSeconds = 0;
    double cpSeconds = 0;
    double cpSyncSeconds = 0;
    for (auto _ : state) {
        const double mine = timed([&] {
            zavorovu::FolderTransfer::copy(source.string(), ours.string(), nullptr, data, std::nullopt, engine());
        });
        state.SetIterationTime(mine);
        oursSeconds += mine;
        state.PauseTiming();
        clear();
        unsyncedSeconds += timed([&] { copyWithoutSyncs(source, ours, data); });
        clear();
        cpSeconds += runProgram(cp);
        clear();
        cpSyncSeconds += runProgram(cp) + runProgram({"sync"});
        clear();
        state.ResumeTiming();
    }
    const double n = static_cast<double>(state.iterations());
    if (throughput) {
        const double mebibytes = static_cast<double>(fs::file_size(source)) * n / (1 << 20);
        state.counters["ours_MiBps"] = mebibytes / oursSeconds;
        state.counters["cp_sync_MiBps"] = mebibytes / cpSyncSeconds;
        state.counters["throughput_vs_cp_sync"] = cpSyncSeconds / oursSeconds;  // goal >= 0.9
        state.counters["unsynced_MiBps"] = mebibytes / unsyncedSeconds;
        state.counters["cp_MiBps"] = mebibytes / cpSeconds;
        state.counters["unsynced_throughput_vs_cp"] = cpSeconds / unsyncedSeconds;
    } else {
        state.counters["ours_s"] = oursSeconds / n;
        state.counters["cp_sync_s"] = cpSyncSeconds / n;
        state.counters["time_vs_cp_sync"] = oursSeconds / cpSyncSeconds;  // goal <= 1.3
        state.counters["unsynced_s"] = unsyncedSeconds / n;
        state.counters["cp_s"] = cpSeconds / n;
        state.counters["unsynced_time_vs_cp"] = unsyncedSeconds / cpSeconds;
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
