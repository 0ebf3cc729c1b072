#pragma once

// Helpers of the file-operation benchmarks: scratch folders, sample data, settings
// from the environment and timing of reference programs.

#include "ZavoRovu/fileops/VolumeIdentifier.h"

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace zavorovu::bench {

using Clock = std::chrono::steady_clock;

// A size from the environment; `fallback` when unset, not a whole number or 0.
std::size_t sizeSetting(const char* name, std::size_t fallback);

// The engine as the application runs it: this machine's file system, random UUIDs and
// the real volume identifiers.
const MoveContext& engine();

// Runs a program (no shell) with its output discarded; seconds it took. Aborts when it
// cannot be started or does not exit with 0.
double runProgram(const std::vector<std::string>& arguments);

template <typename Work>
double timed(Work work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The folder of the benchmark executable, so on the build's file system.
std::filesystem::path executableFolder();

// A fresh folder "<prefix>-XXXXXX" in `parent`, removed with its contents at the end;
// `path` is empty when it could not be made.
class ScratchFolder {
public:
    ScratchFolder(const std::filesystem::path& parent, const std::string& prefix);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::filesystem::path path;
};

// A file of `bytes` pseudo-random bytes that depend on `seed`.
void writeSampleFile(const std::filesystem::path& path, std::size_t bytes, unsigned seed);

// A file of `bytes` bytes that holds `dataBytes` of pseudo-random data in four runs
// spread over it; the rest are holes.
void writeSparseSampleFile(const std::filesystem::path& path, std::size_t bytes, std::size_t dataBytes);

// `files` small files in folders of 100 ("d<n>/f<i>"), file i of
// `smallest + (i * sizeStep) % 4096` bytes.
void writeSmallFileTree(const std::filesystem::path& path, std::size_t files, std::size_t smallest,
                        std::size_t sizeStep);

}  // namespace zavorovu::bench
