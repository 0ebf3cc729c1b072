/*
 * Checks the text that failures are reported with, both as lines sent to Qt's log and as the
 * result of describeFailure. The log test swaps in its own Qt message handler and collects what
 * arrives through a file-level pointer.
 */
#include "Platform/FailureReporter.h"

#include <gtest/gtest.h>

#include <QString>
#include <QtGlobal>

#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "ZavoRovu/foundation/TranslatedMessages.h"

namespace platform {
namespace {

// Qt takes a plain function as handler, which can't capture, so the destination is passed through
// this pointer. It must be set before keepMessage is installed.
std::vector<std::pair<QtMsgType, std::string>>* logged = nullptr;

void keepMessage(QtMsgType type, const QMessageLogContext&, const QString& message) {
    logged->emplace_back(type, message.toStdString());
}

TEST(FailureReporter, TheApplicationsReporterWritesOneWarningLinePerFailure) {
    std::vector<std::pair<QtMsgType, std::string>> messages;
    logged = &messages;
    const QtMessageHandler previous = qInstallMessageHandler(keepMessage);
    const FailureReporter reporter = loggingFailureReporter();
    reporter("store.save", std::make_exception_ptr(std::runtime_error("disk full")));
    // An int carries no what() text, so the line falls back to a fixed description.
    reporter("zidiv.edadadova.badges", std::make_exception_ptr(42));
    // The handler goes back before the pointer is cleared, or a message in between would
    // dereference null.
    qInstallMessageHandler(previous);
    logged = nullptr;

    const std::vector<std::pair<QtMsgType, std::string>> expected{
        {QtWarningMsg, "store.save failed: disk full"},
        {QtWarningMsg, "zidiv.edadadova.badges failed: an exception of an unknown type"}};
    EXPECT_EQ(messages, expected);
}

TEST(FailureReporter, DescribesOperatingSystemFailuresWhateverTheLocale) {
    const zavorovu::test::TranslatedMessages german;
    if (!german.active()) GTEST_SKIP() << "no locale with translated system messages is available";
    EXPECT_EQ(describeFailure(std::make_exception_ptr(std::system_error(EACCES, std::generic_category(), "openat"))),
              "Permission denied");
    EXPECT_EQ(describeFailure(std::make_exception_ptr(std::runtime_error("disk full"))), "disk full");
    EXPECT_EQ(describeFailure(nullptr), "no failure");
}

}  // namespace
}  // namespace platform
