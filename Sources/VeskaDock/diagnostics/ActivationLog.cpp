/*
 * Passes each message's text to an optional system sink and then to a buffer, whose delayed work
 * runs on the platform scheduler.
 */
#include "VeskaDock/diagnostics/ActivationLog.h"

#include "Platform/Scheduler.h"

namespace veskadock {

// Holds the scheduler by reference, so it must outlive the returned function; each call there
// schedules one piece of work and returns a function that cancels it.
zavorovu::DeferredWork deferredWork(platform::Scheduler& scheduler, std::string label) {
    return [&scheduler, label = std::move(label)](double seconds, std::function<void()> work) {
        platform::Cancellable handle = scheduler.after(seconds, label, std::move(work));
        return std::function<void()>([handle]() mutable { handle.cancel(); });
    };
}

ActivationLog::ActivationLog(Environment environment)
    : system_(std::move(environment.system)),
      buffer_(std::make_unique<zavorovu::ActivationLogBuffer>(zavorovu::ActivationLogBuffer::Environment{
          std::move(environment.files), std::move(environment.now),
          deferredWork(environment.scheduler, "diagnostics.activation-log"), environment.silent})) {}

void ActivationLog::record(const ActivationLogMessage& message) {
    // Silence covers the system sink too, and the text is not even built.
    if (buffer_->silent()) return;
    const std::string text = message.text();
    // The system's log first: it never waits for the file.
    if (system_) system_(text);
    buffer_->append(text);
}

void ActivationLog::setDirectory(const std::string& diagnosticsFolder) { buffer_->setDirectory(diagnosticsFolder); }

void ActivationLog::flush() { buffer_->flush(); }

std::function<void(const ActivationLogMessage&)> ActivationLog::recorder() {
    return [this, alive = std::weak_ptr<bool>(alive_)](const ActivationLogMessage& message) {
        // The recorder may outlive the log: once alive_ is gone the lock fails and the message is
        // dropped without touching this.
        if (alive.lock()) record(message);
    };
}

}  // namespace veskadock
