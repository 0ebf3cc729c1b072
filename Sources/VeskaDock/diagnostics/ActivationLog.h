#pragma once

#include <functional>
#include <memory>
#include <string>

#include "Platform/Cancellable.h"
#include "VeskaDock/diagnostics/ActivationLogMessage.h"
#include "ZavoRovu/diagnostics/ActivationLogBuffer.h"
#include "ZavoRovu/storage/StorageFiles.h"

namespace platform {
class Scheduler;
}

namespace veskadock {

// The activation log every subsystem records through: each line goes to the system's
// log at once and, once the launch has set the folder, to "Diagnostics/activation.log".
// Silent in a background test, where no message is even built. Main thread only.
class ActivationLog {
public:
    struct Environment {
        platform::Scheduler& scheduler;
        zavorovu::StorageFiles files;
        // Seconds since 2001-01-01 00:00:00 UTC.
        std::function<double()> now;
        bool silent;
        // The system's log; the application's is `SystemJournal::write`.
        std::function<void(const std::string&)> system;
    };

    explicit ActivationLog(Environment environment);

    void record(const ActivationLogMessage& message);
    // The data directory's "Diagnostics" folder; set once by the launch.
    void setDirectory(const std::string& diagnosticsFolder);
    // At quit: the lines of the last half second reach the file too.
    void flush();

    // What a hook of a lower layer calls with a message of the catalogue.
    std::function<void(const ActivationLogMessage&)> recorder();

    const zavorovu::ActivationLogBuffer& buffer() const { return *buffer_; }

private:
    std::function<void(const std::string&)> system_;
    std::unique_ptr<zavorovu::ActivationLogBuffer> buffer_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Deferred work on the scheduler, for the core's diagnostics.
zavorovu::DeferredWork deferredWork(platform::Scheduler& scheduler, std::string label);

}  // namespace veskadock
