/*
 * Runs a call and turns the exception it ends with into a string, catching std::system_error
 * before its base std::exception so that the error number is kept.
 */
#include "ZavoRovu/fileops/FailureMessage.h"

#include "ZavoRovu/model/ConfigError.h"

#include <system_error>

namespace zavorovu::test {

std::string messageOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const ConfigError& error) {
        return error.message();
    } catch (const std::system_error& error) {
        return "errno " + std::to_string(error.code().value());
    } catch (const std::exception& error) {
        return std::string("other: ") + error.what();
    }
    return "";
}

}  // namespace zavorovu::test
