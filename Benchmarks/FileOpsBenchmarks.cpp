// Copy and digest throughput of the file-operation engine against cp and OpenSSL on
// the same file system as the build. Sizes come from the environment:
//   WHARFLINE_BENCH_LARGE_FILE_MIB  size of the large file (default 1024)
//   WHARFLINE_BENCH_TREE_FILES      number of small files in the tree (default 20000)
// Each benchmark times ours and the reference in the same iterations and reports the
// ratio the goal is stated in.
#include <benchmark/benchmark.h>

#include "ZavoRovu/fileops/FileContentDigest.h"
#include "ZavoRovu/fileops/FolderTransfer.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::size_t environmentSize(const char* name, std::size_t fallback) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') return fallback;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 10);
    return end != nullptr && *end == '\0' && value > 0 ? static_cast<std::size_t>(value) : fallback;
}

// A scratch folder beside the benchmark executable, so on the build's file system.
class Scratch {
public:
    Scratch() {
        const fs::path base = fs::read_symlink("/proc/self/exe").parent_path();
        std::string pattern = (base / "fileops-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        root = pattern;
    }
    ~Scratch() {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    fs::path root;
};

Scratch& scratch() {
    static Scratch instance;
    return instance;
}

double run(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const auto start = Clock::now();
    pid_t child = 0;
    if (posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ) != 0) std::abort();
    int status = 0;
    ::waitpid(child, &status, 0);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::abort();
    return seconds;
}

template <typename Work>
double timed(Work work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void writeFile(const fs::path& path, std::size_t bytes, unsigned seed) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    std::vector<unsigned char> block(1 << 20);
    std::uint32_t state = seed * 2654435761u + 1;
    for (auto& byte : block) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<unsigned char>(state >> 24);
    }
    while (bytes > 0) {
        const std::size_t count = std::min(bytes, block.size());
        if (::write(fd, block.data(), count) != static_cast<ssize_t>(count)) std::abort();
        bytes -= count;
        block[0]++;
    }
    ::close(fd);
}

const fs::path& largeFile() {
    static const fs::path path = [] {
        const fs::path file = scratch().root / "large.bin";
        writeFile(file, environmentSize("WHARFLINE_BENCH_LARGE_FILE_MIB", 1024) << 20, 1);
        ::sync();
        return file;
    }();
    return path;
}

const fs::path& smallTree() {
    static const fs::path path = [] {
        const fs::path tree = scratch().root / "tree";
        const std::size_t files = environmentSize("WHARFLINE_BENCH_TREE_FILES", 20000);
        fs::create_directory(tree);
        for (std::size_t i = 0; i < files; ++i) {
            const fs::path folder = tree / ("d" + std::to_string(i / 100));
            if (i % 100 == 0) fs::create_directory(folder);
            writeFile(folder / ("f" + std::to_string(i)), 512 + (i * 37) % 4096, static_cast<unsigned>(i));
        }
        ::sync();
        return tree;
    }();
    return path;
}

// Ours and cp -a, alternating, each into a fresh name that is removed afterwards.
void compareCopy(benchmark::State& state, const fs::path& source, bool throughput) {
    const fs::path ours = scratch().root / "ours";
    const fs::path theirs = scratch().root / "theirs";
    const std::string data = (scratch().root / "data").string();
    double oursSeconds = 0;
    double cpSeconds = 0;
    for (auto _ : state) {
        const double mine = timed([&] {
            zavorovu::FolderTransfer::copy(source.string(), ours.string(), nullptr, data, std::nullopt);
        });
        const double cp = run({"cp", "-a", "--reflink=never", source.string(), theirs.string()});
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

void BM_DigestLargeFileVsOpenssl(benchmark::State& state) {
    const fs::path& file = largeFile();
    zavorovu::FileContentDigest::read(file.string(), nullptr, false);  // into the cache
    double oursSeconds = 0;
    double opensslSeconds = 0;
    for (auto _ : state) {
        const double mine =
            timed([&] { benchmark::DoNotOptimize(zavorovu::FileContentDigest::read(file.string(), nullptr, false)); });
        opensslSeconds += run({"openssl", "dgst", "-sha256", file.string()});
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
