#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "ZavoRovu/fileops/TemporaryDirectory.h"
#include "ZavoRovu/model/AppConfig.h"
#include "ZavoRovu/model/ConfigCoding.h"
#include "ZavoRovu/storage/StorageFiles.h"

namespace zavorovu::test {

// A valid configuration told apart from others by one preference; equal markers give
// equal configurations (the template Dock's id is fixed).
inline AppConfig markedConfig(const std::string& marker) {
    SequentialUuidGenerator uuids(7000);
    AppConfig config(uuids);
    config.preferences["marker"] = marker;
    return config;
}

// A configuration that decodes but fails validation.
inline AppConfig unsupportedConfig() {
    AppConfig config = markedConfig("unsupported");
    config.version = 2;
    return config;
}

inline std::string configBytes(const AppConfig& config) { return encodeAppConfig(config); }

inline std::string markerOf(const AppConfig& config) {
    const auto found = config.preferences.find("marker");
    return found == config.preferences.end() ? std::string() : found->second;
}

struct FileState {
    std::string bytes;
    std::int64_t modifiedNanoseconds = 0;
    unsigned mode = 0;
    bool operator==(const FileState&) const = default;
};

// Every regular file below `root` by relative path, with its bytes and stamps.
inline std::map<std::string, FileState> treeState(const std::string& root) {
    std::map<std::string, FileState> state;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file() || entry.is_symlink()) continue;
        struct stat status {};
        ::lstat(entry.path().c_str(), &status);
        state[std::filesystem::relative(entry.path(), root).string()] =
            FileState{readTextFile(entry.path().string()),
                      static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec,
                      static_cast<unsigned>(status.st_mode & 0777)};
    }
    return state;
}

// Relative paths of every entry below `root`, folders included, sorted.
inline std::vector<std::string> treeNames(const std::string& root) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        names.push_back(std::filesystem::relative(entry.path(), root).string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A fresh data directory with "config.json" as the configuration file's path.
class StorageTest : public ::testing::Test {
protected:
    TemporaryDirectory directory;
    SequentialUuidGenerator uuids;
    std::string data = directory / "Data";
    std::string path = data + "/config.json";

    // Predictable names and ids, on the real file system unless another is given.
    StorageFiles files() { return files(FileSystem::system()); }
    StorageFiles files(FileSystem& fileSystem, FaultPoints* faults = nullptr) {
        return StorageFiles(fileSystem, uuids, faults);
    }
    // Random names: forked children would repeat the parent's sequence.
    StorageFiles randomlyNamedFiles(FaultPoints* faults = nullptr) {
        return StorageFiles(FileSystem::system(), UuidGenerator::system(), faults);
    }
};

}  // namespace zavorovu::test
