#pragma once

#include <exception>
#include <string>

// Failure texts for messages and reports, the same whatever the process locale is:
// strerror and std::error_code::message follow LC_MESSAGES, these never do.
namespace zavorovu {

// The C library's English description of an errno ("Permission denied"), or
// "Unknown error <code>" for a number it does not know.
std::string errnoText(int code);

// The text of a failure: for an operating-system failure (std::system_error in the
// generic or system category) the description of its errno; for any other exception
// its what(), which for a refusal is its already localized message.
std::string failureText(const std::exception& error);

}  // namespace zavorovu
