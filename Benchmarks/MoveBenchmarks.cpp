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

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::size_t sizeSetting(const char* name, std::size_t fallback) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') return fallback;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 10);
    return *end == '\0' && value > 0 ? static_cast<std::size_t>(value) : fallback;
}

// Runs a program (no shell) with its output discarded; seconds it took.
double spawn(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const auto start = Clock::now();
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) std::abort();
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::abort();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

dev_t deviceOf(const fs::path& path) {
    struct stat record {};
    return ::stat(path.c_str(), &record) == 0 ? record.st_dev : 0;
}

// Scratch folders on both volumes, removed at exit.
struct Places {
    fs::path here;
    fs::path there;
    bool usable = false;

    Places() {
        std::string local = (fs::read_symlink("/proc/self/exe").parent_path() / "move-bench-XXXXXX").string();
        const char* other = std::getenv("WHARFLINE_BENCH_OTHER_VOLUME");
        std::string remote = std::string(other != nullptr && *other != '\0' ? other : "/dev/shm") + "/move-bench-XXXXXX";
        if (::mkdtemp(local.data()) == nullptr || ::mkdtemp(remote.data()) == nullptr) return;
        here = local;
        there = remote;
        usable = deviceOf(here) != deviceOf(there);
    }
    ~Places() {
        std::error_code ignored;
        fs::remove_all(here, ignored);
        fs::remove_all(there, ignored);
    }
};

Places& places() {
    static Places instance;
    return instance;
}

void fill(const fs::path& path, std::size_t bytes, unsigned seed) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    std::vector<unsigned char> block(std::min<std::size_t>(bytes, 1 << 20) + 1);
    std::uint32_t value = seed * 2246822519u + 7;
    for (auto& byte : block) byte = static_cast<unsigned char>((value = value * 1103515245u + 12345u) >> 23);
    while (bytes > 0) {
        const std::size_t count = std::min(bytes, block.size());
        if (::write(fd, block.data(), count) != static_cast<ssize_t>(count)) std::abort();
        bytes -= count;
        ++block[0];
    }
    ::close(fd);
}

// The data set, made once; each iteration moves a fresh copy of it.
const fs::path& master(bool tree) {
    static const fs::path file = [] {
        const fs::path path = places().here / "master.bin";
        fill(path, sizeSetting("WHARFLINE_BENCH_MOVE_FILE_MIB", 256) << 20, 3);
        return path;
    }();
    static const fs::path folder = [] {
        const fs::path path = places().here / "master-tree";
        fs::create_directory(path);
        const std::size_t files = sizeSetting("WHARFLINE_BENCH_MOVE_TREE_FILES", 5000);
        for (std::size_t i = 0; i < files; ++i) {
            const fs::path sub = path / ("d" + std::to_string(i / 100));
            if (i % 100 == 0) fs::create_directory(sub);
            fill(sub / ("f" + std::to_string(i)), 256 + (i * 53) % 4096, static_cast<unsigned>(i));
        }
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
        spawn({"cp", "-a", "--reflink=never", data.string(), source.string()});
        ::sync();
    };
    double ours = 0;
    double plain = 0;
    double required = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fresh();
        state.ResumeTiming();
        const auto start = Clock::now();
        zavorovu::FolderMove::move(source.string(), target.string(), zavorovu::FileEntryIdentity::read(source.string()),
                                   nullptr, journals);
        const double mine = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(mine);
        ours += mine;

        state.PauseTiming();
        fs::remove_all(target);
        fresh();
        double shell = spawn({"cp", "-a", "--reflink=never", source.string(), target.string()});
        shell += spawn({"sync"});
        const double reads = 3 * spawn(readAll(source, tree)) + 2 * spawn(readAll(target, tree));
        shell += spawn({"rm", "-r", source.string()});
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
