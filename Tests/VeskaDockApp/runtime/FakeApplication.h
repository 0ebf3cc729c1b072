/*
 * Stands in for a running process in tests: each override returns a public field, so a test
 * changes what the code under test reads by writing to that field, even after the object has been
 * handed over through its shared pointer. fakeApplication builds one from a pid, a path, a launch
 * date and an identifier, and dateAt supplies the launch dates, counted from one fixed instant so
 * that they do not depend on when the test runs.
 */
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Workspace.h"

namespace veskadock::testing {

// A running application whose every property the test sets, for the rules that read
// applications without a desktop around them.
class FakeApplication final : public platform::RunningApplication {
public:
    std::int32_t pid() const override { return pidValue; }
    std::optional<std::string> bundleIdentifier() const override { return identifier; }
    std::optional<std::string> bundlePath() const override { return path; }
    std::optional<std::string> localizedName() const override { return name; }
    platform::ActivationPolicy activationPolicy() const override { return policy; }
    std::optional<Date> launchDate() const override { return launched; }
    bool isFinishedLaunching() const override { return finished; }
    bool isTerminated() const override { return terminated; }
    bool isActive() const override { return active; }
    bool isHidden() const override { return hidden; }

    std::int32_t pidValue = 0;
    std::optional<std::string> identifier{};
    std::optional<std::string> path{};
    std::optional<std::string> name{};
    platform::ActivationPolicy policy = platform::ActivationPolicy::regular;
    std::optional<Date> launched{};
    bool finished = true;
    bool terminated = false;
    bool active = false;
    bool hidden = false;
};

// Offsets may be negative: dateAt(-900) lies 900 seconds before the base, and is still a known
// date.
inline platform::RunningApplication::Date dateAt(int seconds) {
    return platform::RunningApplication::Date{} + std::chrono::seconds(1'767'225'600 + seconds);
}

inline std::shared_ptr<FakeApplication> fakeApplication(std::int32_t pid, std::optional<std::string> path,
                                                        std::optional<int> launchedAt = 0,
                                                        std::optional<std::string> identifier = {}) {
    auto application = std::make_shared<FakeApplication>();
    application->pidValue = pid;
    application->path = std::move(path);
    // An offset of 0 is a real date; std::nullopt is what leaves the field empty, for a process
    // whose launch date is unknown.
    if (launchedAt) application->launched = dateAt(*launchedAt);
    application->identifier = std::move(identifier);
    return application;
}

}  // namespace veskadock::testing
