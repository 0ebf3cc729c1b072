#pragma once

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "Platform/FailureReporter.h"

namespace platform {

// A reporter for tests that expect no failure: each report fails the running test.
inline FailureReporter failTestOnReport() {
    return [](const std::string& label, std::exception_ptr error) {
        ADD_FAILURE() << "unexpected failure of " << label << ": " << describeFailure(error);
    };
}

// Keeps what a scheduler reported, "label: description" per failure. Reports may come
// from a queue's worker thread.
class ReportedFailures {
public:
    FailureReporter reporter() {
        return [this](const std::string& label, std::exception_ptr error) {
            std::lock_guard lock(mutex_);
            failures_.push_back(label + ": " + describeFailure(error));
        };
    }

    std::vector<std::string> take() {
        std::lock_guard lock(mutex_);
        return std::exchange(failures_, {});
    }

private:
    std::mutex mutex_;
    std::vector<std::string> failures_;
};

}  // namespace platform
