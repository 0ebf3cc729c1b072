#pragma once

#include <exception>

namespace zavorovu {

// Thrown by work that stops because it was cancelled: a file task whose control was
// cancelled, a task whose token was. The one cancellation of the whole system; whoever
// meets it treats it as the cancelled outcome, never as a failure or its message.
class CancellationError final : public std::exception {
public:
    const char* what() const noexcept override { return "cancelled"; }
};

// Whether `error` is a cancellation.
inline bool isCancellation(const std::exception_ptr& error) noexcept {
    if (!error) return false;
    try {
        std::rethrow_exception(error);
    } catch (const CancellationError&) {
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace zavorovu
