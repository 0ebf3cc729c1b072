#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ZavoRovu/diagnostics/DeferredWork.h"
#include "ZavoRovu/storage/StorageFiles.h"

namespace zavorovu {

// The rolling file "activation.log" of the activation log: the newest 300 lines, each a
// UTC time stamp, one blank and the message, rewritten whole and atomically 0.5 s after
// the first line not yet written. Lines reach it only once its folder is set, so those
// recorded before never do. Main thread only.
class ActivationLogBuffer {
public:
    static constexpr std::size_t maximumLines = 300;
    static constexpr double writeDelay = 0.5;
    static constexpr const char* fileName = "activation.log";
    // A file larger than this is no log of ours: it is replaced, never read.
    static constexpr std::size_t maximumFileBytes = 4 * 1024 * 1024;

    struct Environment {
        StorageFiles files;
        // Seconds since 2001-01-01 00:00:00 UTC.
        std::function<double()> now;
        DeferredWork defer;
        // A background test writes nothing, and builds no message.
        bool silent = false;
    };

    explicit ActivationLogBuffer(Environment environment);
    ~ActivationLogBuffer();
    ActivationLogBuffer(const ActivationLogBuffer&) = delete;
    ActivationLogBuffer& operator=(const ActivationLogBuffer&) = delete;

    bool silent() const { return environment_.silent; }

    // The folder of the file; set once by the launch.
    void setDirectory(std::string folder);
    const std::optional<std::string>& directory() const { return directory_; }

    // Adds the message as one line, unless silent; the message is asked for only then,
    // and once. Returns the message, for the system log.
    std::optional<std::string> record(const std::function<std::string()>& message);
    // The same for a message already built.
    void append(const std::string& message);

    // Writes the lines now if a write is due, and cancels the scheduled one: at quit.
    void flush();

    const std::vector<std::string>& lines() const { return lines_; }
    bool writePending() const { return static_cast<bool>(cancelWrite_); }

private:
    void load();
    void write();
    std::string path() const;

    Environment environment_;
    std::optional<std::string> directory_;
    std::vector<std::string> lines_;
    std::function<void()> cancelWrite_;
};

}  // namespace zavorovu
