// The stack browser's Duplicate and Compress against `cp -a` and `zip -r`, on the file
// system of the build. Sizes come from the environment:
//   WHARFLINE_BENCH_TREE_FILES       small files in the duplicated tree (default 20000)
//   WHARFLINE_BENCH_ARCHIVE_MIB      pseudo-random data in the compressed folder (default 256)
// Duplicate runs the work its transfer runs on the file queue: the next free duplicate
// name, then the journaled copy with a progress control; its goal is within 1.3 times
// `cp -a` followed by `sync`, since the duplicate is durable once it reports. Compress runs
// the whole archive as the browser makes it (staging record, zip written through the
// file-system seam and synced, published by rename) beside `zip -r -q` and `zip -r -q`
// followed by `sync`; zip is run only where it is installed.
#include <benchmark/benchmark.h>

#include "VeskaDock/browser/ArchiveLibrary.h"
#include "VeskaDock/browser/ZipArchive.h"
#include "ZavoRovu/fileops/BrowserDuplicate.h"
#include "ZavoRovu/fileops/FileTransferControl.h"
#include "ZavoRovu/fileops/FolderArchive.h"
#include "ZavoRovu/fileops/FolderTransfer.h"

#include "FileBenchmarkSupport.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace zavorovu::bench;

const fs::path& scratchRoot() {
    static const ScratchFolder instance(executableFolder(), "browser-actions-bench");
    if (instance.path.empty()) std::abort();
    return instance.path;
}

double uptime() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

bool installed(const std::string& program) {
    for (const char* folder : {"/usr/bin/", "/bin/", "/usr/local/bin/"})
        if (::access((std::string(folder) + program).c_str(), X_OK) == 0) return true;
    return false;
}

// The 20,000 small files in folders of 100.
const fs::path& duplicatedTree() {
    static const fs::path path = [] {
        const fs::path parent = scratchRoot() / "duplicate";
        fs::create_directories(parent);
        const fs::path tree = parent / "tree";
        writeSmallFileTree(tree, sizeSetting("WHARFLINE_BENCH_TREE_FILES", 20000), 512, 37);
        ::sync();
        return tree;
    }();
    return path;
}

// A folder of photographs as a user has them: a few large files that do not compress,
// and a few hundred small ones.
const fs::path& archivedFolder() {
    static const fs::path path = [] {
        const fs::path folder = scratchRoot() / "archive" / "Photos";
        fs::create_directories(folder);
        const std::size_t mebibytes = sizeSetting("WHARFLINE_BENCH_ARCHIVE_MIB", 256);
        for (unsigned index = 0; index < 8; ++index)
            writeSampleFile(folder / ("large-" + std::to_string(index) + ".jpg"), (mebibytes << 20) / 8, index + 1);
        writeSmallFileTree(folder / "thumbnails", 400, 2048, 131);
        ::sync();
        return folder;
    }();
    return path;
}

std::uintmax_t treeBytes(const fs::path& root) {
    std::uintmax_t bytes = 0;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file()) bytes += entry.file_size();
    return bytes;
}

void BM_DuplicateTwentyThousandFilesVsCp(benchmark::State& state) {
    const fs::path& source = duplicatedTree();
    const std::string data = (scratchRoot() / "data").string();
    fs::create_directories(data);
    const fs::path theirs = source.parent_path() / "theirs";
    double oursSeconds = 0, cpSeconds = 0, cpSyncSeconds = 0;
    for (auto _ : state) {
        std::string made;
        const double mine = timed([&] {
            zavorovu::FileTransferControl control([](const auto&) {}, uptime);
            control.prepare({source.string()}, engine().fs());
            const std::string destination = zavorovu::BrowserDuplicate::destination(source.string(), engine().fs());
            made = zavorovu::FolderTransfer::copy(source.string(), destination, &control, data, std::nullopt, engine())
                       .path;
        });
        state.SetIterationTime(mine);
        oursSeconds += mine;
        state.PauseTiming();
        fs::remove_all(made);
        ::sync();
        cpSeconds += runProgram({"cp", "-a", "--reflink=never", source.string(), theirs.string()});
        fs::remove_all(theirs);
        ::sync();
        cpSyncSeconds +=
            runProgram({"cp", "-a", "--reflink=never", source.string(), theirs.string()}) + runProgram({"sync"});
        fs::remove_all(theirs);
        ::sync();
        state.ResumeTiming();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_s"] = oursSeconds / n;
    state.counters["cp_s"] = cpSeconds / n;
    state.counters["cp_sync_s"] = cpSyncSeconds / n;
    state.counters["time_vs_cp_sync"] = oursSeconds / cpSyncSeconds;  // goal <= 1.3
    state.counters["time_vs_cp"] = oursSeconds / cpSeconds;
}
BENCHMARK(BM_DuplicateTwentyThousandFilesVsCp)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_CompressFolderVsZip(benchmark::State& state) {
    const fs::path& folder = archivedFolder();
    const std::string data = (scratchRoot() / "data").string();
    fs::create_directories(data);
    const bool zip = installed("zip");
    const fs::path theirs = scratchRoot() / "theirs.zip";
    double oursSeconds = 0, zipSeconds = 0, zipSyncSeconds = 0;
    for (auto _ : state) {
        std::string made;
        const double mine = timed([&] {
            zavorovu::FileTransferControl control([](const auto&) {}, uptime);
            control.prepare({folder.string()}, engine().fs());
            made = zavorovu::FolderArchive::make(
                {folder.string()}, "Photos",
                [&](const std::vector<std::string>& items, const std::string& archive) {
                    veskadock::writeZipArchive(items, archive, &control, engine().fs(),
                                               veskadock::ArchiveLibrary::system());
                },
                data, engine());
        });
        state.SetIterationTime(mine);
        oursSeconds += mine;
        state.PauseTiming();
        fs::remove(made);
        ::sync();
        if (zip) {
            // Given an absolute path, zip keeps its folders in the names: the same bytes to
            // read and compress, a few more to write.
            const std::vector<std::string> command{"zip", "-r", "-q", theirs.string(), folder.string()};
            zipSeconds += runProgram(command);
            fs::remove(theirs);
            ::sync();
            zipSyncSeconds += runProgram(command) + runProgram({"sync"});
            fs::remove(theirs);
            ::sync();
        }
        state.ResumeTiming();
    }
    const double n = static_cast<double>(state.iterations());
    const double mebibytes = static_cast<double>(treeBytes(folder)) * n / (1 << 20);
    state.counters["ours_MiBps"] = mebibytes / oursSeconds;
    if (zip) {
        state.counters["zip_MiBps"] = mebibytes / zipSeconds;
        state.counters["zip_sync_MiBps"] = mebibytes / zipSyncSeconds;
        state.counters["throughput_vs_zip_sync"] = zipSyncSeconds / oursSeconds;
        state.counters["throughput_vs_zip"] = zipSeconds / oursSeconds;
    }
}
BENCHMARK(BM_CompressFolderVsZip)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
