/*
 * Turns escaped exceptions into text and hands them to a reporter; report() drops empty and
 * cancelled ones before the reporter sees them.
 */
#include "Platform/FailureReporter.h"

#include <QDebug>

#include "ZavoRovu/foundation/Cancellation.h"
#include "ZavoRovu/foundation/FailureText.h"

namespace platform {

std::string describeFailure(std::exception_ptr error) {
    if (!error) return "no failure";
    // An exception_ptr gives no direct access to its object, so it is rethrown here and caught by
    // type.
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& exception) {
        return zavorovu::failureText(exception);
    } catch (...) {
        return "an exception of an unknown type";
    }
}

FailureReporter loggingFailureReporter() {
    return [](const std::string& label, std::exception_ptr error) {
        qWarning().nospace().noquote() << QString::fromStdString(label)
                                       << " failed: " << QString::fromStdString(describeFailure(error));
    };
}

namespace detail {

void report(const FailureReporter& reporter, const std::string& label, std::exception_ptr error) noexcept {
    if (!reporter || !error || zavorovu::isCancellation(error)) return;
    // The function is noexcept, so an exception leaving the reporter uncaught would terminate the
    // program.
    try {
        reporter(label, error);
    } catch (...) {}
}

}  // namespace detail

}  // namespace platform
