#pragma once

#include <exception>
#include <functional>
#include <string>

namespace platform {

// Where a failure goes that escaped work with nobody waiting for its outcome: a
// scheduler's posted, delayed or repeating callback, a serial queue's job. It is told
// once per failure, with the label of the work and what it threw, on the thread the
// work ran on; so it must be safe to call from any thread, and whatever it throws is
// dropped. The application's start-up chooses it; tests choose their own.
using FailureReporter = std::function<void(const std::string& label, std::exception_ptr error)>;

// A failure as one line of text: zavorovu::failureText of a standard exception, else
// a fixed text. No locale changes it.
std::string describeFailure(std::exception_ptr error);

// The application's reporter: one warning line per failure on the Qt message log.
FailureReporter loggingFailureReporter();

namespace detail {
// Calls `reporter` and drops what it throws; a failing report must not become a
// second failure of the work. Work that stopped because it was cancelled
// (zavorovu::CancellationError) did not fail and is not reported.
void report(const FailureReporter& reporter, const std::string& label, std::exception_ptr error) noexcept;
}  // namespace detail

}  // namespace platform
