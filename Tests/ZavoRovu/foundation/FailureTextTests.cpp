#include <gtest/gtest.h>

#include <cerrno>
#include <future>
#include <stdexcept>
#include <string>
#include <system_error>

#include "ZavoRovu/foundation/FailureText.h"
#include "ZavoRovu/foundation/TranslatedMessages.h"
#include "ZavoRovu/model/ConfigError.h"

using zavorovu::errnoText;
using zavorovu::failureText;

namespace {

std::string textOf(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& caught) {
        return failureText(caught);
    }
}

}  // namespace

TEST(FailureText, DescribesEachKindOfFailure) {
    struct Case {
        const char* name;
        std::exception_ptr error;
        std::string text;
    };
    const Case cases[] = {
        {"errno with the call", std::make_exception_ptr(std::system_error(EACCES, std::generic_category(), "unlinkat")),
         "Permission denied"},
        {"errno without a call", std::make_exception_ptr(std::system_error(ENOENT, std::generic_category())),
         "No such file or directory"},
        {"system category", std::make_exception_ptr(std::system_error(EIO, std::system_category(), "read")),
         "Input/output error"},
        {"unknown errno", std::make_exception_ptr(std::system_error(4242, std::generic_category(), "x")),
         "Unknown error 4242"},
        {"refusal", std::make_exception_ptr(zavorovu::ConfigError::invalid("无效的安全快照原因")),
         "无效的安全快照原因"},
        {"other exception", std::make_exception_ptr(std::runtime_error("disk full")), "disk full"},
        {"other category keeps its own text",
         std::make_exception_ptr(std::future_error(std::future_errc::broken_promise)),
         std::future_error(std::future_errc::broken_promise).what()},
    };
    for (const Case& c : cases) EXPECT_EQ(textOf(c.error), c.text) << c.name;
    EXPECT_EQ(errnoText(EEXIST), "File exists");
    EXPECT_EQ(errnoText(-3), "Unknown error -3");
}

TEST(FailureText, IgnoresTheProcessLocale) {
    const zavorovu::test::TranslatedMessages german;
    if (!german.active()) GTEST_SKIP() << "no locale with translated system messages is available";
    // Thrown while the locale is active, so that its what() is German.
    const std::system_error thrown(EACCES, std::generic_category(), "openat");
    EXPECT_EQ(failureText(thrown), "Permission denied");
    EXPECT_EQ(errnoText(EACCES), "Permission denied");
}
