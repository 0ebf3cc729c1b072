/*
 * Turns errno values and exceptions into message text that does not depend on the locale.
 */
#include "ZavoRovu/foundation/FailureText.h"

#include <cstring>
#include <system_error>

#include "ZavoRovu/foundation/DecimalText.h"

namespace zavorovu {

std::string errnoText(int code) {
    // Not strerror: its text follows the process locale.
    if (const char* text = ::strerrordesc_np(code)) return text;
    return "Unknown error " + decimal::formatInteger(code);
}

std::string failureText(const std::exception& error) {
    if (const auto* system = dynamic_cast<const std::system_error*>(&error)) {
        const std::error_category& category = system->code().category();
        const int code = system->code().value();
        // Only these two categories carry errno values; a number from another category would get
        // an unrelated description. Code 0 is no error, so it too falls back to what().
        if (code != 0 && (category == std::generic_category() || category == std::system_category()))
            return errnoText(code);
    }
    return error.what();
}

}  // namespace zavorovu
