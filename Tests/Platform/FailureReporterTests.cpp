#include "Platform/FailureReporter.h"

#include <gtest/gtest.h>

#include <QString>
#include <QtGlobal>

#include <stdexcept>
#include <string>
#include <vector>

namespace platform {
namespace {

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
    reporter("zidiv.edadadova.badges", std::make_exception_ptr(42));
    qInstallMessageHandler(previous);
    logged = nullptr;

    const std::vector<std::pair<QtMsgType, std::string>> expected{
        {QtWarningMsg, "store.save failed: disk full"},
        {QtWarningMsg, "zidiv.edadadova.badges failed: an exception of an unknown type"}};
    EXPECT_EQ(messages, expected);
}

}  // namespace
}  // namespace platform
