/*
 * Prepares what file benchmarks run on: a scratch folder, sample files with repeatable contents,
 * sizes read from the environment and the wall time of external programs. Failures while writing a
 * sample file or running a program abort the process, so no figure is reported from incomplete
 * work. A scratch folder that cannot be made only leaves its path empty, which callers have to
 * check. The tree writer builds on the plain file writer, using each file's index as its seed.
 */
#include "FileBenchmarkSupport.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

extern char** environ;

namespace zavorovu::bench {

const MoveContext& engine() {
    static const MoveContext context(FileSystem::system(), UuidGenerator::system(), VolumeIdentifier::system());
    return context;
}

namespace fs = std::filesystem;

std::size_t sizeSetting(const char* name, std::size_t fallback) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') return fallback;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 10);
    // The whole text has to be digits: "64k" stops at the k and gives the fallback, not 64.
    return end != nullptr && *end == '\0' && value > 0 ? static_cast<std::size_t>(value) : fallback;
}

double runProgram(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    // The pointers borrow from `arguments`, which outlives the child's start.
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // Started before the spawn, so the result includes process creation as well as the run.
    const auto start = Clock::now();
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) std::abort();
    int status = 0;
    ::waitpid(child, &status, 0);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::abort();
    return seconds;
}

fs::path executableFolder() { return fs::read_symlink("/proc/self/exe").parent_path(); }

ScratchFolder::ScratchFolder(const fs::path& parent, const std::string& prefix) {
    // mkdtemp replaces the Xs in place, so afterwards `pattern` holds the real name.
    std::string pattern = (parent / (prefix + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) != nullptr) path = pattern;
}

ScratchFolder::~ScratchFolder() {
    if (path.empty()) return;
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ignored;
    fs::remove_all(path, ignored);
}

void writeSampleFile(const fs::path& path, std::size_t bytes, unsigned seed) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) std::abort();
    // A small file needs no more than its own bytes of the pattern.
    std::vector<unsigned char> block(std::min<std::size_t>(bytes, 1 << 20));
    std::uint32_t state = seed * 2654435761u + 1;
    for (auto& byte : block) {
        state = state * 1664525u + 1013904223u;
        // The top bits are taken because the low bits of such a generator repeat after short
        // periods.
        byte = static_cast<unsigned char>(state >> 24);
    }
    while (bytes > 0) {
        const std::size_t count = std::min(bytes, block.size());
        if (::write(fd, block.data(), count) != static_cast<ssize_t>(count)) std::abort();
        bytes -= count;
        // Makes the next block differ from this one. With 0 bytes the block is empty, but the loop
        // never gets here.
        block[0]++;
    }
    ::close(fd);
}

void writeSparseSampleFile(const fs::path& path, std::size_t bytes, std::size_t dataBytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // Setting the length first makes the whole file a hole, which the runs below partly fill.
    if (fd < 0 || ::ftruncate(fd, static_cast<off_t>(bytes)) != 0) std::abort();
    const std::size_t run = dataBytes / 4;
    std::vector<unsigned char> block(run);
    std::uint32_t state = 12345;
    for (auto& byte : block) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<unsigned char>(state >> 24);
    }
    for (std::size_t i = 0; i < 4 && run > 0; ++i) {
        // For 1 GiB with 4 MiB of data, the 1 MiB runs start at 0, 341, 682 and 1023 MiB, so the
        // last ends at the file's end. `bytes` must not be less than `run`, or the unsigned
        // difference wraps.
        const auto offset = static_cast<off_t>((bytes - run) / 3 * i);
        if (::pwrite(fd, block.data(), run, offset) != static_cast<ssize_t>(run)) std::abort();
    }
    ::close(fd);
}

void writeSmallFileTree(const fs::path& path, std::size_t files, std::size_t smallest, std::size_t sizeStep) {
    fs::create_directory(path);
    for (std::size_t i = 0; i < files; ++i) {
        const fs::path folder = path / ("d" + std::to_string(i / 100));
        // The first file of each hundred makes the folder: file 250 goes into d2, made at 200.
        if (i % 100 == 0) fs::create_directory(folder);
        writeSampleFile(folder / ("f" + std::to_string(i)), smallest + (i * sizeStep) % 4096, static_cast<unsigned>(i));
    }
}

}  // namespace zavorovu::bench
