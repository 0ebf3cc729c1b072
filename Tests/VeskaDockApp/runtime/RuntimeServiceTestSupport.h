/*
 * Gives runtime tests a service wired to a simulated desktop, so that a test changes the desktop,
 * moves the scheduler and then looks at the service's state and signals. The constructor prepares
 * the desktop alone: `make` has to run before anything that goes through `service`. The desktop,
 * the queues and the service share one scheduler, and signal names gather in `heard` until `take`
 * empties it.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/ManualScheduler.h"
#include "Platform/Platform.h"
#include "Platform/ReportedFailures.h"
#include "Platform/SerialQueue.h"
#include "Platform/sim/Desktop.h"
#include "VeskaDock/runtime/RuntimeService.h"

namespace veskadock::testing {

// A runtime model on the simulated desktop, in virtual time, with one 1920 × 1080
// display and a wall clock the test may step. It counts the three change signals.
class RuntimeServiceTest : public ::testing::Test {
protected:
    using Setup = platform::sim::Desktop::ApplicationSetup;
    using Application = RuntimeService::Application;

    explicit RuntimeServiceTest(platform::sim::Desktop::Options options = {}) : desktop(scheduler, options) {
        desktop.displays().addDisplay(platform::Screen{.frame = {0, 0, 1920, 1080}});
    }

    // A second call replaces the service, so references from an earlier call dangle. The callbacks
    // capture `this`, which ties the service to the fixture's lifetime.
    RuntimeService& make(RuntimeInjections injections = {}, bool backgroundTest = false) {
        service = std::make_unique<RuntimeService>(
            RuntimeEnvironment{scheduler, platform,
                               [this](const std::string& label) {
                                   return std::make_shared<platform::InlineSerialQueue>(scheduler, label);
                               },
                               uuids, zavorovu::FileSystem::system(), [this] { return wallDate; }, backgroundTest,
                               std::string("org.example.Files")},
            std::move(injections));
        // Connected after construction, so a signal sent by the constructor itself would not be
        // recorded.
        QObject::connect(service.get(), &RuntimeService::layoutChanges, [this] { heard.push_back("layout"); });
        QObject::connect(service.get(), &RuntimeService::cellChanges, [this] { heard.push_back("cell"); });
        QObject::connect(service.get(), &RuntimeService::applicationPresentationChanges,
                         [this] { heard.push_back("presentation"); });
        QObject::connect(service.get(), &RuntimeService::runningChanged,
                         [this](const RuntimeService::Applications&) { heard.push_back("running"); });
        return *service;
    }

    // The path is built before `name` is moved from: "Mail" gives
    // /wharfline-test/applications/Mail.desktop. An empty identifier leaves the bundle identifier
    // unset.
    static Setup app(std::string name, std::string identifier = {}) {
        Setup setup;
        setup.bundlePath = "/wharfline-test/applications/" + name + ".desktop";
        if (!identifier.empty()) setup.bundleIdentifier = identifier;
        setup.name = std::move(name);
        return setup;
    }

    std::vector<std::string> names() const {
        std::vector<std::string> result;
        for (const auto& each : service->running()) result.push_back(each->localizedName().value_or("(none)"));
        return result;
    }

    std::vector<std::string> take() { return std::exchange(heard, {}); }

    std::size_t windowListReads() { return desktop.calls().callsTo("WindowServer", "windowList").size(); }

    // Failures a test provokes are kept here while it expects them; any other fails it.
    bool failuresExpected = false;
    // Declared before the scheduler, whose failure handler uses it, and so destroyed after it.
    platform::ReportedFailures reported;
    platform::ManualScheduler scheduler{[this](const std::string& label, std::exception_ptr error) {
        if (failuresExpected)
            reported.reporter()(label, error);
        else
            platform::failTestOnReport()(label, error);
    }};
    platform::sim::Desktop desktop;
    platform::Platform platform{desktop.platformServices()};
    zavorovu::SequentialUuidGenerator uuids;
    // Independent of the scheduler: advancing virtual time does not move it.
    double wallDate = 800'000'000;
    std::vector<std::string> heard;
    // Declared last, so it is destroyed first, while the scheduler and platform it refers to still
    // exist.
    std::unique_ptr<RuntimeService> service;
};

}  // namespace veskadock::testing
