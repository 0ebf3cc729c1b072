#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ZavoRovu/storage/StorageFiles.h"

namespace platform {
class Scheduler;
class SerialQueue;
}  // namespace platform

namespace veskadock {

// The optional record of how smoothly the hover's frame clocks ran: started with
// "--hover-trace=<path>" naming "<version>-live-hover.json" in the folder "artifacts"
// beside the application's folder, each frame-clock session that ends replaces the file
// with its summary, for 900 s after the first one. Nothing is written otherwise.
class DockFrameTrace {
public:
    static constexpr double lifetime = 900;
    static constexpr const char* option = "--hover-trace=";
    // The queue the files are written on.
    static constexpr const char* queueLabel = "zidiv.edadadova.frame-trace";

    struct Environment {
        bool backgroundTest = false;
        // The folder that holds the executable and its resources; none: not run from one.
        std::optional<std::string> bundle;
        std::vector<std::string> arguments;
        std::string currentDirectory;
        // Of the running build.
        std::string version;
        std::string build;
        long pid = 0;
    };

    // `writer` writes the files one at a time; `log` hears why a given path is ignored.
    DockFrameTrace(Environment environment, zavorovu::StorageFiles files, platform::Scheduler& scheduler,
                   platform::SerialQueue& writer, std::function<void(const std::string&)> log = {});

    // The only name the trace file may have.
    static std::string fileName(const std::string& version) { return version + "-live-hover.json"; }
    // Where the trace goes; none: no trace for the life of the process.
    const std::optional<std::string>& destination() const { return destination_; }

    // One ended session's summary; returns at once, the file is written on the writer.
    void save(nlohmann::json summary);

private:
    std::optional<std::string> chooseDestination(const std::function<void(const std::string&)>& log) const;

    Environment environment_;
    zavorovu::StorageFiles files_;
    platform::Scheduler& scheduler_;
    platform::SerialQueue& writer_;
    std::optional<std::string> destination_;
    std::optional<double> expires_;
};

}  // namespace veskadock
