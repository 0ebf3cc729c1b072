/*
 * Awaits a download task and keeps its bytes or its exception, so that a test can compare the
 * ending as one short text.
 */
#pragma once

#include <exception>
#include <optional>
#include <string>

#include "Platform/CancellationToken.h"
#include "Platform/Task.h"
#include "VeskaDock/store/HttpClient.h"
#include "ZavoRovu/model/ConfigError.h"

namespace veskadock::test {

// What one download task ended with, once it has.
struct DownloadOutcome {
    bool done = false;
    std::optional<std::string> bytes;
    std::exception_ptr error;

    // "bytes", the refusal's message, "url error <code>" or "cancelled".
    std::string summary() const {
        if (!done) return "running";
        if (!error) return "bytes";
        try {
            // Throwing the stored exception again lets the handlers sort it by type; anything they
            // don't name becomes "other".
            std::rethrow_exception(error);
        } catch (const zavorovu::ConfigError& refusal) {
            return refusal.message();
        } catch (const UrlLoadingError& failure) {
            return "url error " + std::to_string(static_cast<int>(failure.code()));
        } catch (const zavorovu::CancellationError&) {
            return "cancelled";
        } catch (...) {
            return "other";
        }
    }
};

// The outcome is held by reference across the suspension, so it must outlive this task.
inline platform::Task<void> capture(platform::Task<std::string> task, DownloadOutcome& outcome) {
    try {
        outcome.bytes = co_await std::move(task);
    } catch (...) {
        outcome.error = std::current_exception();
    }
    // Set last on both paths, so "running" is reported until the bytes or the error are in place.
    outcome.done = true;
}

inline std::string urlError(UrlLoadingError::Code code) {
    return "url error " + std::to_string(static_cast<int>(code));
}

}  // namespace veskadock::test
