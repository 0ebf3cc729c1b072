/*
 * Turns an exception into text: a ConfigError's own message, else the description of its system
 * error code, else what().
 */
#include "ZavoRovu/fileops/FileEngineContext.h"

#include "ZavoRovu/model/ConfigError.h"

#include <cstring>
#include <system_error>

namespace zavorovu {

std::string failureDescription(const std::exception& error) {
    if (const auto* config = dynamic_cast<const ConfigError*>(&error)) return config->message();
    if (const int code = errorCodeOf(error); code != 0) {
        // Not strerror: its text follows the process locale.
        const char* text = ::strerrordesc_np(code);
        // strerrordesc_np gives null for unknown codes: 9999 becomes "Unknown error 9999".
        return text != nullptr ? text : "Unknown error " + std::to_string(code);
    }
    return error.what();
}

}  // namespace zavorovu
